// Dialog files ("DLGF" chunk files) come from the globals archive or the data folder: any bytes
// must read without a fault into owners, dialogs, actions of every kind and flags, with their
// references resolved, and what was read must write, read and write again to the same bytes.
// (fuzz/corpus/DialogFileFuzz holds a file with an action of every kind.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzFileSupport.h"
#include "core/FileSystem.h"
#include "properties/CategoryTable.h"
#include "ui/DialogManager.h"

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    QuietConsole();
    gFileSystem.SetGameMode(false);
    gCategoryTable.FillDefaultRows();
    return true;
  }();
  (void)ready;
  const std::string path = WriteScratchFile("fuzz.dialog", data, size);
  const std::string first = FuzzScratchPath("first.dialog");
  const std::string second = FuzzScratchPath("second.dialog");
  CDialogManager manager;
  manager.SerializeFile(1, path.c_str());
  if (!manager.SerializeFile(0, first.c_str())) std::abort();
  manager.Unload();
  manager.SerializeFile(1, first.c_str());
  if (!manager.SerializeFile(0, second.c_str())) std::abort();
  if (ReadBytes(first) != ReadBytes(second)) std::abort();
  manager.Unload();
  return 0;
}
