// Item blocks come from settings files, templates, scenes and saves: any text must read into an
// item without a fault, and once an item has written its block, that block must read back to
// itself (the first write may still settle values such as a text ending in a carriage return).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/TextReader.h"
#include "properties/Item.h"
#include "support/TestItems.h"

using namespace test_support;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool built = [] {
    BuildTestSchemas();
    return true;
  }();
  (void)built;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CTestItem item;
  CTextReader reader(text);
  CPropertySchema::ReadFields(&item, reader);

  std::string written;
  item.GetSchema()->WriteFields(&item, written);
  CTestItem copy;
  CopyItemProperties(&copy, &item);
  CTextReader first(written);
  CPropertySchema::ReadFields(&copy, first);
  std::string settled;
  copy.GetSchema()->WriteFields(&copy, settled);

  CTestItem again;
  CTextReader second(settled);
  CPropertySchema::ReadFields(&again, second);
  std::string rewritten;
  again.GetSchema()->WriteFields(&again, rewritten);
  if (settled != rewritten) std::abort();
  return 0;
}
