// Settings files come from the user folder and the data: any text must read into the nine
// sections without a fault, and whatever it leaves in the standard sections must save and read
// back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/TextReader.h"
#include "properties/FeelManager.h"
#include "properties/PropertySchema.h"

namespace {

std::string SaveAll() {
  std::string text;
  for (eFeelFileKind kind : {FEEL_PROJECT_FILE, FEEL_STANDARD_FILE, FEEL_SCENE})
    gFeelManager->WriteSections(text, kind);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool built = [] {
    BuildAllPropertySchemas();
    return true;
  }();
  (void)built;
  CreateFeelSections();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CTextReader reader(text);
  char word[260];
  if (reader.ReadWord(word, sizeof word) && std::strcmp(word, "settings") == 0)
    gFeelManager->ReadSections(reader);
  else
    gFeelManager->ReadSections(reader);  // the blocks alone, as a scene file carries them

  // A first save may still settle values (a text cut to its field, a number read loosely); from
  // then on saving and reading must agree.
  const std::string settled = SaveAll();
  DeleteFeelSections();
  CreateFeelSections();
  CTextReader again(settled);
  gFeelManager->ReadSections(again);
  const std::string rewritten = SaveAll();
  DeleteFeelSections();
  if (settled != rewritten) std::abort();
  return 0;
}
