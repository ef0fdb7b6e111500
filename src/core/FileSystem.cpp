/*
 * Finds a data file's bytes and hands them over as an open stream or a whole buffer. Open and
 * ReadWhole try a packed variant first, then, with DATA_USER_COPY_FIRST, the user folder's copy,
 * and last OpenFrom, which picks the archive or the folder tree by the game mode. What is found is
 * held by a CDataFile, whose Close gives the stream back to its archive or to the C library. Read
 * is Open followed by ReadOpen, which expands gzip members. The two folder strings share
 * FoldersLock.
 */
#include "core/FileSystem.h"

#include "core/Console.h"
#include "core/FileUtilities.h"
#include "core/GzStream.h"
#include "core/PackedVariants.h"
#include "core/PakFile.h"
#include "platform/Platform.h"

CFileSystem gFileSystem;

namespace {

// An empty prefix matches nothing, so an empty user or program folder does not claim every path.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

// The copy's place as the system will find it, re-rooted on the user folder as written: a ".."
// or a link in its folder part cannot carry a write out of the user folder, however the path
// text begins. Empty when that place is not inside the user folder.
std::string PlaceInUserFolder(const std::string& copy, const std::string& user) {
  const size_t slash = copy.rfind('/');
  const std::string name = slash == std::string::npos ? copy : copy.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::string();
  // For "/a.ini" the slash is at 0 and the folder must stay "/"; cutting at 0 would leave an empty
  // string.
  const std::string folder =
      slash == std::string::npos ? std::string(".") : copy.substr(0, slash == 0 ? 1 : slash);
  std::string place = CanonicalFolder(folder);
  if (place.empty() || place.back() != '/') place += '/';
  std::string below;
  if (!IsInsideFolder(place + name, CanonicalFolder(user), &below)) return std::string();
  return user + below;
}

// The user folder's copy of a resolved path (see GetUserCopyPath).
std::string UserCopyOf(const std::string& resolved) {
  if (resolved.empty()) return std::string();
  const std::string user = Sys_GetUserFolder();
  // Tested before the program folder: should the user folder lie inside it, a path already there
  // would otherwise be re-rooted a second time.
  if (StartsWith(resolved, user)) return PlaceInUserFolder(resolved, user);
  if (resolved[0] != '/') return PlaceInUserFolder(Sys_ResolvePath(user + resolved), user);
  const std::string program = Sys_GetProgramFolder();
  // With program folder "/game/" and user folder "/home/u/", "/game/cfg/a.ini" maps to
  // "/home/u/cfg/a.ini". An absolute path outside both folders gets no copy.
  if (StartsWith(resolved, program))
    return PlaceInUserFolder(Sys_ResolvePath(user + resolved.substr(program.size())), user);
  return std::string();
}

bool ReadData(const CDataFile& file, long maxSize, const char* shownPath, std::string& text) {
  return ReadStreamText(file.GetStream(), file.GetSize(), maxSize, shownPath, text);
}

CPakFile* PakArchive(ePakArchive archive) {
  // The enum value is the index, so this order must match ePakArchive; the index is not
  // range-checked.
  CPakFile* const archives[PAK_ARCHIVE_COUNT] = {&gTemplatesPak, &gLightmapsPak,
                                                 &gFreeSpaceMapsPak, &gTexturesPak,
                                                 &gSoundsPak, &gScenesPak, &gGlobalsPak};
  return archives[archive];
}

// A gzip member's bytes whole; false when it is not sound or holds more than maxSize bytes.
bool ReadGzipMember(const CDataFile& file, long maxSize, std::string& bytes) {
  GzStream* stream = GzOpenMember(file.GetStream(), file.GetSize());
  // The stored length is compared before expanding, so a member that declares more than maxSize is
  // refused without being unpacked.
  bool ok = stream && GzGetStoredLength(stream) <= uint64_t(maxSize) &&
            GunzipStreamToBytes(stream, bytes);
  // Closing is part of the check: a nonzero result fails the read even when the bytes came out,
  // and they are then dropped.
  if (stream && GzClose(stream) != 0) ok = false;
  if (!ok) bytes.clear();
  return ok;
}

}  // namespace

// An archive's stream has to go back through that archive, which tracks it by slot. The fields are
// reset so that a second Close, such as the destructor's, does nothing.
void CDataFile::Close() {
  if (Stream && Archive)
    Archive->Close(Stream);
  else if (Stream)
    std::fclose(Stream);
  Stream = nullptr;
  Archive = nullptr;
  Start = Size = 0;
  GzipMember = false;
}

// Null restores the starting value "."; the lock keeps a getter on another thread from copying a
// half-changed string.
void CFileSystem::SetDataRoot(const char* folder) {
  std::lock_guard<std::mutex> guard(FoldersLock);
  DataRoot = folder ? folder : ".";
}

std::string CFileSystem::GetDataRoot() const {
  std::lock_guard<std::mutex> guard(FoldersLock);
  return DataRoot;
}

void CFileSystem::SetBackupFolder(const char* folder) {
  std::lock_guard<std::mutex> guard(FoldersLock);
  BackupFolder = folder ? folder : "Backup";
}

std::string CFileSystem::GetBackupFolder() const {
  std::lock_guard<std::mutex> guard(FoldersLock);
  return BackupFolder;
}

std::string CFileSystem::GetUserCopyPath(const char* path) const {
  return path && *path ? UserCopyOf(Sys_ResolvePath(path)) : std::string();
}

// An empty result does no harm to a pure archive read: OpenFrom then passes on the path as written
// and does not use `real`.
std::string CFileSystem::ResolveFor(CPakFile* archive, const char* path, unsigned flags) const {
  // Archives match names as text: the folder tree is looked at only where it may be read.
  const bool treeRead = !(archive && IsGameMode()) || (flags & DATA_USER_COPY_FIRST);
  return treeRead && path && *path ? Sys_ResolvePath(path) : std::string();
}

bool CFileSystem::OpenPlain(CDataFile& file, const std::string& real) {
  file.Stream = OpenResolvedFile(real, "rb");
  // A failed open also gives -1, so the one test below covers both a missing file and a stream
  // that cannot be measured.
  file.Size = file.Stream ? StreamSize(file.Stream) : -1;
  if (file.Size >= 0) return true;
  file.Close();
  return false;
}

bool CFileSystem::OpenFrom(CDataFile& file, CPakFile* archive, const char* path,
                           const std::string& real, unsigned flags) {
  if (!(archive && IsGameMode())) {
    if (archive) CPakFile::WarnRuntimeAccess(path, "rb");
    return OpenPlain(file, real);
  }
  std::FILE* stream = archive->Open(path, "rb", (flags & DATA_QUIET) != 0, false);
  // The slot's entry supplies the offset and size. Without one the stream is returned here,
  // because `file` does not own it yet and its Close would not release it.
  const sPakEntry* entry = stream ? archive->FindSlot(stream) : nullptr;
  if (!entry) {
    if (stream) archive->Close(stream);
    return false;
  }
  file.Stream = stream;
  file.Archive = archive;
  file.Start = long(entry->offset);
  file.Size = long(entry->size);
  return true;
}

const sPackedVariant* CFileSystem::PackedVariantFor(CPakFile* archive, const char* path) const {
  if (!IsGameMode() || !path || !*path) return nullptr;
  const sPackedVariant* variant = FindPackedVariant(path);
  // A variant kept in a different archive than the one the caller named is ignored, and the path
  // is then looked up under its own name.
  return variant && (!archive || archive == PakArchive(variant->archive)) ? variant : nullptr;
}

bool CFileSystem::OpenPacked(CDataFile& file, const sPackedVariant& variant, const char* path,
                             unsigned flags) {
  const std::string packed = PackedVariantPath(variant, path);
  // The empty real path relies on PackedVariantFor having yielded a variant, which it does in game
  // mode alone, where OpenFrom reads the archive.
  if (!OpenFrom(file, PakArchive(variant.archive), packed.c_str(), std::string(), flags))
    return false;
  file.GzipMember = variant.form == PACKED_GZIP_MEMBER;
  return true;
}

bool CFileSystem::ReadsFromArchive(CPakFile* archive, const char* path) const {
  return IsGameMode() && (archive || PackedVariantFor(nullptr, path));
}

std::string CFileSystem::GetStoredPath(CPakFile* archive, const char* path) const {
  const sPackedVariant* variant = PackedVariantFor(archive, path);
  return variant ? PackedVariantPath(*variant, path) : std::string(path ? path : "");
}

bool CFileSystem::Open(CDataFile& file, CPakFile* archive, const char* path, unsigned flags) {
  // Releases whatever a reused object still holds, since the open helpers overwrite its fields
  // without closing.
  file.Close();
  if (!path || !*path) return false;
  if (const sPackedVariant* variant = PackedVariantFor(archive, path))
    return OpenPacked(file, *variant, path, flags);
  const std::string real = ResolveFor(archive, path, flags);
  if (flags & DATA_USER_COPY_FIRST) {
    // A copy equal to the real path is skipped because OpenFrom would open that same file anyway;
    // a copy that fails to open falls through to the shipped file.
    const std::string copy = UserCopyOf(real);
    if (!copy.empty() && copy != real && OpenPlain(file, copy)) return true;
  }
  return OpenFrom(file, archive, path, real, flags);
}

eDataRead CFileSystem::ReadOpen(CDataFile& file, long maxSize, std::string& bytes) const {
  if (file.IsGzipMember()) return ReadGzipMember(file, maxSize, bytes) ? DATA_READ : DATA_UNREADABLE;
  bytes.clear();
  const long size = file.GetSize();
  // The size is checked before the resize, so maxSize also bounds the memory taken. A file of
  // exactly maxSize bytes passes, and an empty one succeeds with no bytes.
  if (size < 0 || size > maxSize) return DATA_UNREADABLE;
  bytes.resize(size_t(size));
  if (size > 0 && std::fread(&bytes[0], 1, size_t(size), file.GetStream()) != size_t(size)) {
    bytes.clear();
    return DATA_UNREADABLE;
  }
  return DATA_READ;
}

eDataRead CFileSystem::Read(CPakFile* archive, const char* path, long maxSize, std::string& bytes,
                            unsigned flags) {
  bytes.clear();
  CDataFile file;
  // Any failed open counts as missing; DATA_UNREADABLE is kept for a file that opened but was too
  // large, damaged or cut short.
  if (!Open(file, archive, path, flags)) return DATA_MISSING;
  return ReadOpen(file, maxSize, bytes);
}

// Open settles for a user copy that opens; here the copy must also read whole, so the lookup steps
// are taken one by one.
bool CFileSystem::ReadWhole(CPakFile* archive, const char* path, long maxSize, std::string& text,
                            unsigned flags) {
  text.clear();
  if (!path || !*path) return false;
  if (const sPackedVariant* variant = PackedVariantFor(archive, path)) {
    CDataFile file;
    if (!OpenPacked(file, *variant, path, flags)) return false;
    const std::string packed = PackedVariantPath(*variant, path);
    if (ReadOpen(file, maxSize, text) == DATA_READ) return true;
    CConsole::print(1, "Cannot expand the pakfile entry \"%s\"", packed.c_str());
    return false;
  }
  const std::string real = ResolveFor(archive, path, flags);
  CDataFile file;
  if (flags & DATA_USER_COPY_FIRST) {
    // A copy that cannot be read whole leaves the file as shipped to be read.
    const std::string copy = UserCopyOf(real);
    if (!copy.empty() && copy != real && OpenPlain(file, copy) &&
        ReadData(file, maxSize, path, text))
      return true;
    // The copy may have opened and then failed to read; without this its stream would be lost when
    // OpenFrom stores the next one.
    file.Close();
  }
  return OpenFrom(file, archive, path, real, flags) && ReadData(file, maxSize, path, text);
}

bool CFileSystem::WriteAtomically(const char* path, const void* data, size_t size) {
  const std::string real = path && *path ? Sys_ResolvePath(path) : std::string();
  return !real.empty() && Sys_WriteFileAtomically(real, data, size);
}

std::FILE* OpenDataFile(const char* path, const char* mode) {
  if (!path || !*path || !mode) return nullptr;
  return OpenResolvedFile(Sys_ResolvePath(path), mode);
}

std::FILE* OpenResolvedFile(const std::string& realPath, const char* mode) {
  return realPath.empty() || !mode ? nullptr : std::fopen(realPath.c_str(), mode);
}

SysAtomicFile* BeginAtomicDataWrite(const char* path) {
  const std::string real = path && *path ? Sys_ResolvePath(path) : std::string();
  return real.empty() ? nullptr : Sys_BeginAtomicWrite(real);
}

// Measures the whole underlying file, which is why OpenFrom takes an archive entry's size from the
// entry instead. The position is restored, so the caller can read on from where it was.
long StreamSize(std::FILE* file) {
  long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
  long size = std::ftell(file);
  std::fseek(file, here, SEEK_SET);
  return size;
}
