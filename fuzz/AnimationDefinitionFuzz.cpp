// Animation slot keys come from template files. Any text, zero bytes inside words included, must
// read without a fault into both kinds of definition, and what was read must write text that
// reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzFileSupport.h"
#include "core/TextReader.h"
#include "mesh/animation/AnimationDefinition.h"

namespace {

void ReadKeys(CAnimationDefinition& d, std::string_view text) {
  CTextReader reader(text);
  char key[64];
  while (reader.ReadWord(key, sizeof key)) d.ReadKey(nullptr, 0, reader, key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CAnimationDefinition plain;
  CLegsAnimationDefinition legs;
  ReadKeys(plain, text);
  ReadKeys(legs, text);
  std::string written;
  plain.Write(written);
  CAnimationDefinition again;
  ReadKeys(again, written);
  std::string rewritten;
  again.Write(rewritten);
  if (rewritten != written) std::abort();
  return 0;
}
