#include "core/FileUtilities.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/GzStream.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"

namespace {

const size_t kCopyBlock = 512;
const size_t kGzipBlock = 20000;

// Moves blocks until the source ends or a read fails; false when a write failed.
bool CopyBlocks(std::FILE* source, std::FILE* target) {
  char block[kCopyBlock];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, source)) > 0) {
    if (std::fwrite(block, 1, got, target) != got) return false;
  }
  return true;
}

// Copies between real paths; false when either cannot be opened or the copy fails. With sync,
// the copy is on the disk when this returns true.
bool CopyRealFile(const std::string& source, const std::string& target, bool sync = false) {
  std::FILE* in = OpenResolvedFile(source, "rb");
  if (!in) return false;
  std::FILE* out = OpenResolvedFile(target, "wb");
  if (!out) {
    std::fclose(in);
    return false;
  }
  bool ok = CopyBlocks(in, out) && !std::ferror(in);
  std::fclose(in);
  if (ok && sync) ok = Sys_SyncStream(out);
  if (std::fclose(out) != 0) ok = false;
  return ok;
}

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string WithoutSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// A data root the user's settings may set to any folder: one that is the home folder or holds
// the user folder or the program would open whole trees far beyond the game's own data to
// deletion, so it then counts for nothing.
bool DataRootMayHoldTrees(const std::string& data, const std::string& user) {
  if (data.empty() || data == CanonicalFolder(Sys_GetHomeFolder())) return false;
  for (const std::string& folder : {user, CanonicalFolder(Sys_GetProgramFolder())}) {
    if (folder == data || IsInsideFolder(folder, data)) return false;
  }
  return true;
}

// Whole folder trees are deleted and replaced only inside the user folder or the data folder,
// never at them, never through a link and never by climbing out with "..".
bool TreeTargetAllowed(const std::string& real, const char* shown, const char* action) {
  SysFileInfo info;
  if (real.empty() || HasParentStep(real)) {
    CConsole::print(1, "Refusing to %s the folder \"%s\"", action, shown);
    return false;
  }
  if (Sys_GetFileInfo(real, &info, false) && info.isLink) {
    CConsole::print(1, "Refusing to %s \"%s\": it is a link", action, shown);
    return false;
  }
  std::string canonical = CanonicalFolder(real);
  std::string user = CanonicalFolder(Sys_GetUserFolder());
  std::string data = CanonicalFolder(Sys_ResolvePath(gFileSystem.GetDataRoot()));
  bool root = canonical == user || canonical == data;
  if (!root && (IsInsideFolder(canonical, user) ||
                (IsInsideFolder(canonical, data) && DataRootMayHoldTrees(data, user))))
    return true;
  CConsole::print(1, "Refusing to %s the folder \"%s\": only folders inside the user or data "
                  "folder may be", action, shown);
  return false;
}

int DeleteRealTree(const std::string& folder) {
  std::vector<std::string> names;
  Sys_ListFolder(folder, &names);
  for (const std::string& name : names) {
    std::string child = WithSlash(folder) + name;
    SysFileInfo info;
    if (Sys_GetFileInfo(child, &info, false) && info.isFolder)
      DeleteRealTree(child);
    else
      Sys_RemoveFile(child);
  }
  return Sys_RemoveFolder(folder) ? 0 : -1;
}

// Copies every file and folder of the source (links are passed over, and so is a source file
// that cannot be opened), each file and folder stored on the disk. False, with an error line, at
// the first file or folder of the target that cannot be made or written whole.
bool CopyRealTree(const std::string& source, const std::string& target) {
  std::vector<std::string> names;
  Sys_ListFolder(source, &names);
  for (const std::string& name : names) {
    std::string from = WithSlash(source) + name;
    std::string to = WithSlash(target) + name;
    SysFileInfo info;
    if (!Sys_GetFileInfo(from, &info, false) || info.isLink) continue;
    if (info.isFolder) {
      if (!Sys_MakeFolders(to)) {
        CConsole::print(1, "Cannot create the folder \"%s\"", to.c_str());
        return false;
      }
      if (!CopyRealTree(from, to)) return false;
    } else if (!CopyRealFile(from, to, true)) {
      std::FILE* readable = OpenResolvedFile(from, "rb");
      if (!readable) continue;
      std::fclose(readable);
      CConsole::print(1, "Cannot write \"%s\" whole", to.c_str());
      return false;
    }
  }
  if (!Sys_SyncFolder(target)) {
    CConsole::print(1, "Cannot store the folder \"%s\" on the disk", target.c_str());
    return false;
  }
  return true;
}

// A tree copy is made beside its target under the first name and swapped in through the second;
// a crash leaves one of them behind.
const char kCopyBeingMade[] = ".copying~";
const char kCopyPutAside[] = ".replaced~";

bool PathExists(const std::string& path) {
  SysFileInfo info;
  return Sys_GetFileInfo(path, &info, false);
}

// Removes a tree put aside. It is renamed to the name of a copy being made first: cut short, its
// remains then count as a copy to remove and can never come back in place of a target.
void DiscardTreePutAside(const std::string& aside, const std::string& making) {
  DeleteRealTree(Sys_RenameFile(aside, making) ? making : aside);
}

// Puts right what a tree copy cut short by a crash left beside its target: a copy being made is
// removed; the old tree put aside comes back when the target is missing (the crash fell between
// the two renames), else it goes.
void RecoverRealTreeCopy(const std::string& target) {
  const std::string making = target + kCopyBeingMade;
  const std::string aside = target + kCopyPutAside;
  if (PathExists(making)) {
    CConsole::print(2, "Removing \"%s\", a copy cut short", making.c_str());
    DeleteRealTree(making);
  }
  if (!PathExists(aside)) return;
  if (!PathExists(target) && Sys_RenameFile(aside, target)) {
    CConsole::print(2, "Restored \"%s\", whose replacement was cut short", target.c_str());
    return;
  }
  DiscardTreePutAside(aside, making);
}

}  // namespace

int CopyFile(const char* source, const char* target) {
  if (std::strcmp(source, target) == 0) return 1;
  std::FILE* in = OpenDataFile(source, "rb");
  if (!in) return 1;
  std::FILE* out = OpenDataFile(target, "wb");
  if (!out) {
    std::fclose(in);
    return 1;
  }
  int result = CopyStream(in, out);
  std::fclose(in);
  if (std::fclose(out) != 0) result = 1;
  return result;
}

int CopyStream(std::FILE* source, std::FILE* target) {
  if (!source || !target) return 1;
  return CopyBlocks(source, target) ? 0 : 1;
}

bool FileExists(const char* path) {
  if (!path || !*path) return false;
  std::string real = Sys_ResolvePath(path);
  if (real.empty()) return false;
  SysFileInfo info;
  size_t slash = real.rfind('/');
  std::string last = slash == std::string::npos ? real : real.substr(slash + 1);
  if (last.find_first_of("*?") == std::string::npos) return Sys_GetFileInfo(real, &info, false);
  std::string folder = slash == std::string::npos ? std::string() : real.substr(0, slash + 1);
  std::vector<std::string> names;
  if (!Sys_ListFolder(folder, &names)) return false;
  for (const std::string& name : names) {
    if (Sys_NameMatches(last.c_str(), name.c_str())) return true;
  }
  return false;
}

int DeleteTree(const char* folder) {
  if (!folder || std::strlen(folder) < 6) return -1;
  std::string real = Sys_ResolvePath(folder);
  if (!TreeTargetAllowed(real, folder, "delete")) return -1;
  return DeleteRealTree(real);
}

int DeleteFilesInFolder(const char* folder) {
  if (!folder || !folder[0]) return -1;
  // The caller decides which folders may be emptied (a scene's lightmaps: inside the scenes
  // folder); here only a link or a ".." step is refused, so the folder is the one named.
  const std::string real = Sys_ResolvePath(folder);
  SysFileInfo folderInfo;
  if (real.empty() || HasParentStep(real) ||
      (Sys_GetFileInfo(real, &folderInfo, false) && folderInfo.isLink)) {
    CConsole::print(1, "Refusing to delete the files of the folder \"%s\"", folder);
    return -1;
  }
  std::vector<std::string> names;
  if (!Sys_ListFolder(real, &names)) return -1;
  int removed = 0;
  for (const std::string& name : names) {
    // The listing leaves these out already; they must never reach the removal whatever it holds.
    if (name == "." || name == "..") continue;
    const std::string child = WithSlash(real) + name;
    SysFileInfo info;
    if (!Sys_GetFileInfo(child, &info, false) || info.isFolder || info.isLink) continue;
    if (Sys_RemoveFile(child)) ++removed;
  }
  return removed;
}

bool CopyTree(const char* source, const char* target) {
  if (std::strcmp(source, target) == 0) return true;
  std::string from = Sys_ResolvePath(source);
  std::string to = Sys_ResolvePath(target);
  if (from.empty() || !TreeTargetAllowed(to, target, "replace")) return false;
  // A target inside the source would be copied into itself without end.
  std::string canonicalFrom = Sys_CanonicalPath(from);
  std::string canonicalTo = Sys_CanonicalPath(to);
  if (canonicalFrom == canonicalTo) return true;
  if (IsInsideFolder(canonicalTo, canonicalFrom)) {
    CConsole::print(1, "Refusing to copy \"%s\" into its own subfolder \"%s\"", source, target);
    return false;
  }
  // The old tree stays whole until the new one is whole on the disk; then two renames swap
  // them, so a crash at any point leaves the old tree or the new one (RecoverTreeCopies).
  to = WithoutSlash(to);
  RecoverRealTreeCopy(to);
  const std::string making = to + kCopyBeingMade;
  const std::string aside = to + kCopyPutAside;
  const size_t slash = to.rfind('/');
  const std::string parent = slash == std::string::npos || slash == 0 ? "/" : to.substr(0, slash);
  if (!Sys_MakeFolders(making)) {
    CConsole::print(1, "Cannot create the folder \"%s\"", making.c_str());
    return false;
  }
  if (!CopyRealTree(from, making) || !Sys_SyncFolder(parent)) {
    DeleteRealTree(making);
    return false;
  }
  const bool replaces = PathExists(to);
  if (replaces && !Sys_RenameFile(to, aside)) {
    CConsole::print(1, "Cannot move \"%s\" aside to replace it", target);
    DeleteRealTree(making);
    return false;
  }
  if (!Sys_RenameFile(making, to)) {
    CConsole::print(1, "Cannot put the copy in place of \"%s\"", target);
    if (replaces) Sys_RenameFile(aside, to);
    DeleteRealTree(making);
    return false;
  }
  Sys_SyncFolder(parent);
  if (replaces) DiscardTreePutAside(aside, making);
  return true;
}

void RecoverTreeCopies(const char* folder) {
  const std::string real = Sys_ResolvePath(folder);
  std::vector<std::string> names;
  if (real.empty() || !Sys_ListFolder(real, &names)) return;
  for (const std::string& name : names) {
    for (const char* suffix : {kCopyBeingMade, kCopyPutAside}) {
      const size_t length = std::strlen(suffix);
      if (name.size() > length && name.compare(name.size() - length, length, suffix) == 0)
        RecoverRealTreeCopy(WithSlash(real) + name.substr(0, name.size() - length));
    }
  }
}

bool IsInsideFolder(const std::string& path, const std::string& folder, std::string* below) {
  if (folder.empty()) return false;
  const std::string prefix = WithSlash(folder);
  if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return false;
  if (below) *below = path.substr(prefix.size());
  return true;
}

std::string CanonicalFolder(const std::string& folder) {
  return WithoutSlash(Sys_CanonicalPath(folder));
}

bool IsNameKeptInsideFolder(const char* name) {
  if (!name || !name[0] || name[0] == '/' || name[0] == '\\') return false;
  return !std::strchr(name, ':') && !HasParentStep(name);
}

bool HasParentStep(std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

bool IsFileOlder(const char* first, const char* second) {
  SysFileInfo a, b;
  if (!Sys_GetFileInfo(Sys_ResolvePath(first), &a, true) ||
      !Sys_GetFileInfo(Sys_ResolvePath(second), &b, true))
    return true;
  return a.modifiedNs < b.modifiedNs;
}

void MakePathFolders(const char* path) {
  std::string real = Sys_ResolvePath(path);
  size_t slash = real.rfind('/');
  if (slash == std::string::npos || slash == 0) return;
  Sys_MakeFolders(real.substr(0, slash));
}

char* ReadWholeFile(const char* path, const char* mode, long* size) {
  std::FILE* file = OpenDataFile(path, mode);
  if (!file) return nullptr;
  long length = StreamSize(file);
  if (length < 0) {
    std::fclose(file);
    return nullptr;
  }
  char* buffer = new (std::nothrow) char[size_t(length) + 1]();
  if (!buffer) {
    std::fclose(file);
    CConsole::print(1, "Not enough memory to read \"%s\" (%ld bytes)", path, length);
    return nullptr;
  }
  size_t got = std::fread(buffer, 1, size_t(length), file);
  std::fclose(file);
  if (size) *size = long(got);
  return buffer;
}

bool ReadStreamText(std::FILE* file, long size, long maxSize, const char* shownPath,
                    std::string& text) {
  text.clear();
  if (size < 0) {
    CConsole::print(1, "Cannot read %s", shownPath);
    return false;
  }
  if (size > maxSize) {
    CConsole::print(1, "%s is larger than %ld bytes; not read", shownPath, maxSize);
    return false;
  }
  text.resize(size_t(size));
  if (size > 0 && std::fread(&text[0], 1, size_t(size), file) != size_t(size)) {
    CConsole::print(1, "Cannot read %s whole", shownPath);
    text.clear();
    return false;
  }
  return true;
}

void BackupFile(const char* root, const char* file) {
  size_t rootLength = std::strlen(root);
  std::string backup;
  if (std::strlen(file) >= rootLength && EqualsNoCase(std::string_view(file, rootLength), root)) {
    backup = gFileSystem.GetBackupFolder();
    if (rootLength > 0 && (root[rootLength - 1] == '\\' || root[rootLength - 1] == '/'))
      backup += '\\';
    backup += file + rootLength;
    MakePathFolders(backup.c_str());
  } else {
    backup = std::string(file) + ".bak";
  }
  if (backup != file) CopyFile(file, backup.c_str());
}

bool GzipStreamToFile(std::FILE* source, long length, const char* target) {
  SysAtomicFile* out = BeginAtomicDataWrite(target);
  if (!out) return false;
  GzStream* stream = GzOpenWriter(Sys_GetAtomicStream(out));
  std::unique_ptr<char[]> block(new char[kGzipBlock]);
  bool ok = stream != nullptr;
  while (ok && length > 0) {
    size_t want = length < long(kGzipBlock) ? size_t(length) : kGzipBlock;
    size_t got = std::fread(block.get(), 1, want, source);
    if (got > 0 && GzWrite(stream, block.get(), unsigned(got)) != int(got)) ok = false;
    if (got < want) break;  // the source is shorter than it measured: what there was is written
    length -= long(got);
  }
  if (stream && GzClose(stream) != 0) ok = false;
  return Sys_EndAtomicWrite(out, ok);
}

namespace {

// The member's stored length, block by block, to `take`; then whether the member ended soundly
// there (its trailer agrees). False when it ends early or `take` refuses a block.
template <typename Take>
bool GunzipStream(GzStream* stream, Take take) {
  uint32_t left = GzGetStoredLength(stream);
  std::unique_ptr<char[]> block(new char[kGzipBlock]);
  while (left > 0) {
    unsigned want = left < kGzipBlock ? left : unsigned(kGzipBlock);
    int got = GzRead(stream, block.get(), want);
    if (got <= 0) return false;  // the member ended before its stored length
    if (!take(block.get(), size_t(got))) return false;
    left -= unsigned(got);
  }
  uint8_t after;
  return GzRead(stream, &after, 1) == 0;
}

}  // namespace

bool GunzipStreamToFile(GzStream* stream, std::FILE* target) {
  return GunzipStream(stream, [target](const char* data, size_t size) {
    return !target || std::fwrite(data, 1, size, target) == size;
  });
}

bool GunzipStreamToBytes(GzStream* stream, std::string& bytes) {
  const int whole = GzReadWhole(stream, bytes);
  if (whole >= 0) return whole == 1;
  bytes.reserve(GzGetStoredLength(stream));
  return GunzipStream(stream, [&bytes](const char* data, size_t size) {
    bytes.append(data, size);
    return true;
  });
}

bool GunzipMember(std::FILE* file, long available, std::FILE* target) {
  GzStream* stream = available >= 0 ? GzOpenMember(file, available) : nullptr;
  bool ok = stream && GunzipStreamToFile(stream, target);
  if (stream) GzClose(stream);
  return ok;
}

int GzipFile(const char* source, const char* target) {
  std::FILE* in = OpenDataFile(source, "rb");
  if (!in) return 1;
  long length = StreamSize(in);
  bool ok = length >= 0 && GzipStreamToFile(in, length, target);
  std::fclose(in);
  if (!ok) CConsole::print(1, "Cannot write the compressed file \"%s\"", target);
  return ok ? 0 : 1;
}

int GunzipFile(const char* source, const char* target) {
  std::FILE* in = OpenDataFile(source, "rb");
  if (!in) return 0;
  // Expanded beside the target and renamed over it only once the member proves sound, so a
  // damaged file never costs the old target.
  SysAtomicFile* out = BeginAtomicDataWrite(target);
  if (!out) {
    std::fclose(in);
    return 0;
  }
  bool ok = GunzipMember(in, StreamSize(in), Sys_GetAtomicStream(out));
  std::fclose(in);
  if (!ok) CConsole::print(1, "Cannot expand \"%s\": the compressed file is damaged", source);
  return Sys_EndAtomicWrite(out, ok) ? 1 : 0;
}
