// Template headers come from every ".tmpdata" file of the data folders and archives: any bytes
// must either register with a name that fits a slot, or be refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "world/templates/TemplateManager.h"
#include "world/templates/TemplatePlug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t kind = 0;
  int32_t version = 0;
  std::string name;
  if (CTemplateManager::ParseTemplateHeader("fuzz.tmpdata", reinterpret_cast<const char*>(data),
                                            size, &kind, &name, &version) &&
      (name.size() > size_t(CTemplatePlug::kNameLength) || name.empty()))
    std::abort();
  return 0;
}
