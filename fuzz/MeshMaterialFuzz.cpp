// A template's "material" sections come from data files: any text must read as a section without
// a fault (nor a write past the three stages), and what it leaves must write and read back to the
// same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzFileSupport.h"
#include "core/TextReader.h"
#include "mesh/MeshMaterial.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  CMeshMaterial material("fuzz");
  CTextReader reader(std::string_view(reinterpret_cast<const char*>(data), size));
  material.ReadText(reader);
  std::string written;
  material.WriteText(written);

  CMeshMaterial again("fuzz");
  CTextReader back(written);
  again.ReadText(back);
  std::string rewritten;
  again.WriteText(rewritten);
  if (written != rewritten) std::abort();
  return 0;
}
