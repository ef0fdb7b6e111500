// "Material.set" comes from the data folder: any text must read without a fault, and the list it
// leaves must write and read back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzFileSupport.h"
#include "core/TextReader.h"
#include "properties/EnvironmentMaterialManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  CEnvironmentMaterialManager list;
  CTextReader reader(std::string_view(reinterpret_cast<const char*>(data), size));
  list.Read(reader);
  std::string written;
  list.Write(written);

  CEnvironmentMaterialManager again;
  CTextReader back(written);
  again.Read(back);
  std::string rewritten;
  again.Write(rewritten);
  if (written != rewritten) std::abort();
  return 0;
}
