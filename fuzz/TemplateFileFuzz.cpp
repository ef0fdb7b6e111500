// Template files come from the data folders and archives: any text must read into a template
// without a fault, keep its texts within their fields, and name no grouping file outside the
// template's folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "properties/PropertySchema.h"
#include "world/templates/PathTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool built = [] {
    BuildAllPropertySchemas();
    return true;
  }();
  (void)built;
  CPathTemplate t(0, "Fuzz", "fuzz\\fuzz.tmpdata");
  t.SetDefaults();
  t.LoadTemplateText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!t.Loaded || std::strlen(t.Name) > size_t(CTemplatePlug::kNameLength) ||
      std::strlen(t.Last_modified) > size_t(CBaseTemplate::kLastModifiedLength))
    std::abort();
  if (!t.GroupingFilePath.empty() && t.GroupingFilePath.compare(0, 5, "fuzz\\") != 0) std::abort();
  return 0;
}
