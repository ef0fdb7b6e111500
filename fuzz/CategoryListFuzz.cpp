// "Categories.set" comes from the data folder: any text must add its names without a fault, the
// built-in names must stay where they are, and every name must be reachable by GetName.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "FuzzFileSupport.h"
#include "properties/CategoryTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  static CCategoryTable defaults;
  if (defaults.RowCount == 0) defaults.FillDefaultRows();
  CCategoryTable table;
  table.FillDefaultRows();
  table.Read(std::string_view(reinterpret_cast<const char*>(data), size));
  if (table.RowCount != CCategoryTable::kUsedRows) std::abort();
  static char name[4096];  // above the longest line kept
  for (int row = 0; row < table.RowCount; row++) {
    const Dynarray<char*>& names = table.Rows[row].Names;
    if (names.count < defaults.Rows[row].Names.count) std::abort();
    for (int column = 0; column < names.count; column++) {
      if (!table.GetName(row, column, name, sizeof name)) std::abort();
      if (column < defaults.Rows[row].Names.count &&
          std::strcmp(name, defaults.Rows[row].Names.data[column]) != 0)
        std::abort();
      if (table.FindName(row, name) > column) std::abort();
    }
  }
  return 0;
}
