// Dialog files ("DLGF" chunk files) come from the globals archive or the data folder: any bytes
// must read without a fault into owners, dialogs, actions of every kind and flags, with their
// references resolved, and what was read must write, read and write again to the same bytes.
// (fuzz/corpus/DialogFileFuzz holds a file with an action of every kind.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzFileSupport.h"
#include "properties/CategoryTable.h"
#include "ui/DialogManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartOnFolderTree();
  static const bool rows = (gCategoryTable.FillDefaultRows(), true);
  (void)rows;
  const std::string path = WriteScratchFile("fuzz.dialog", data, size);
  const std::string first = FuzzScratchPath("first.dialog");
  const std::string second = FuzzScratchPath("second.dialog");
  CDialogManager manager;
  manager.SerializeFile(1, path.c_str());
  if (!manager.SerializeFile(0, first.c_str())) std::abort();
  manager.Unload();
  manager.SerializeFile(1, first.c_str());
  if (!manager.SerializeFile(0, second.c_str())) std::abort();
  if (ReadFileBytes(first) != ReadFileBytes(second)) std::abort();
  manager.Unload();
  return 0;
}
