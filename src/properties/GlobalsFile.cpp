/*
 * Builds the path of a named file in the globals folder and reads such a file whole, leaving the
 * results in the caller's buffer and string.
 */
#include "properties/GlobalsFile.h"

#include <cstdio>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/PakFile.h"
#include "properties/MainFeel.h"

namespace {

// Far above any list a project keeps; a larger file is refused rather than filling memory.
constexpr long kMaxListFileSize = 16 << 20;

}  // namespace

bool BuildGlobalsFilePath(char* path, size_t size, const char* name) {
  if (size > 0) path[0] = '\0';
  if (!gMainFeel) {
    CConsole::print(1, "No Directories section: cannot find %s", name);
    return false;
  }
  const char* folder = gMainFeel->GetGlobalsDirectory();
  const int length = std::snprintf(path, size, "%s\\%s", folder, name);
  // snprintf returns the length it wanted without the terminator, so a length equal to size is
  // already cut: 10 bytes hold 9 characters.
  if (length < 0 || size_t(length) >= size) {
    CConsole::print(1, "The path of %s in \"%s\" is longer than %d characters", name, folder,
                    int(size) - 1);
    if (size > 0) path[0] = '\0';
    return false;
  }
  return true;
}

bool ReadGlobalsList(const char* path, std::string& text) {
  return gFileSystem.ReadWhole(&gGlobalsPak, path, kMaxListFileSize, text, DATA_QUIET);
}
