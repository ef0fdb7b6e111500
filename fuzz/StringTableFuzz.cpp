// String tables ("UNST" chunk files) come from the globals archive or the data folder: any bytes
// must load without a fault, and what loaded must save and load again to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzFileSupport.h"
#include "ui/UIStringTable.h"

namespace {

bool SameEntries(const CUIStringTable& a, const CUIStringTable& b) {
  if (a.Entries.count != b.Entries.count) return false;
  for (int i = 0; i < a.Entries.count; i++) {
    const sUIString& x = a.Entries[i];
    const sUIString& y = b.Entries[i];
    // A missing identifier is saved as an empty one.
    if (std::strcmp(x.Identifier ? x.Identifier : "", y.Identifier ? y.Identifier : "") != 0)
      return false;
    if ((x.Text == nullptr) != (y.Text == nullptr)) return false;
    if (x.Text && std::u16string(x.Text) != std::u16string(y.Text)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartOnFolderTree();
  const std::string path = WriteScratchFile("fuzz.gamestr", data, size);
  CUIStringTable table;
  table.Load(path.c_str());
  const std::string saved = FuzzScratchPath("saved.gamestr");
  if (!table.Save(saved.c_str())) std::abort();
  CUIStringTable again;
  again.Load(saved.c_str());
  if (!SameEntries(table, again)) std::abort();
  return 0;
}
