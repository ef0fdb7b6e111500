// The scene text's reader alone, linked with the foundation only: any text reads into records
// without a fault, and the text written from them is the text its own records write again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/TextReader.h"
#include "world/scene/SceneText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CTextReader reader(std::string_view(reinterpret_cast<const char*>(data), size));
  sSceneRecords records;
  if (!CSceneText::Read(reader, records)) return 0;
  const std::string text = CSceneText::Write(records);
  CTextReader again(text);
  sSceneRecords reread;
  if (!CSceneText::Read(again, reread)) std::abort();
  if (CSceneText::Write(reread) != text) std::abort();
  return 0;
}
