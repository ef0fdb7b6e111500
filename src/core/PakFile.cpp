/*
 * Reads and writes pak archives: an 8-byte header (version, entry count), the entries' bytes, then
 * a directory whose own offset fills the last four bytes. In game mode Open looks a name up
 * through the hash slots in Slots and returns a new stream on the archive, placed at the entry and
 * noted in pkFILE, so that Seek, GetSize and Eof can work relative to the entry; otherwise these
 * calls act on plain files. An archive is built either at once by Save or in a session:
 * CreateEmpty, then AddFileToSession or AddStreamToSession, then WriteDirectory. Mutex guards
 * pkFILE.
 */
#include "core/PakFile.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/Console.h"
#include "core/DistReport.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/LittleEndian.h"
#include "core/NameKey.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"

CPakFile gTemplatesPak;
CPakFile gLightmapsPak;
CPakFile gFreeSpaceMapsPak;
CPakFile gTexturesPak;
CPakFile gSoundsPak;
CPakFile gScenesPak;
CPakFile gGlobalsPak;

namespace {

const uint32_t kVersion = 1;
// Written after an entry's bytes when AppendSource is asked for it. It is not counted in the
// entry's size, and loading does not look for it.
const uint32_t kEndMarker = 0x1A;
const size_t kCopyBlock = 20000;


// The copy is allocated with new[] and belongs to the table entry that receives it; ClearEntries,
// RemoveAt and a failed ParseDirectory release it with delete[].
char* CopyName(const char* text, size_t length) {
  char* name = new char[length + 1];
  std::memcpy(name, text, length);
  name[length] = '\0';
  return name;
}

// "rb" passes; "r+b" does not, because the '+' would allow writing into the archive.
bool ReadingMode(const char* mode) {
  return std::strchr(mode, 'r') && !std::strpbrk(mode, "wa+");
}

}  // namespace

bool IsPakGameMode() { return gFileSystem.IsGameMode(); }

void CPakFile::WarnRuntimeAccess(const char* path, const char* mode) {
  if (gFileSystem.IsGamePlaying())
    CConsole::print(2, "Runtime packfile access: %s (%s)", path, mode);
}

CPakFile::CPakFile() {
  for (sOpenSlot& slot : pkFILE) slot = {-1, nullptr};
  Path[0] = '\0';
}

// The names are freed with the table: a table left to program exit must not leak them.
CPakFile::~CPakFile() { ClearEntries(); }

// Any index outside the table gives null, including the -1 of a free slot, so Open can list its
// slots without checking them first.
const char* CPakFile::GetEntryName(int index) const {
  return index >= 0 && index < Entries.count ? Entries.data[index].name : nullptr;
}

// Takes the directory apart into `entries`, which must come in empty: a failure clears the whole
// table but frees only the names added here. All offset and size pairs come first, then the names
// in the same order, hence the two passes.
bool CPakFile::ParseDirectory(const uint8_t* directory, size_t size, uint32_t count,
                              uint32_t directoryOffset, uint64_t fileSize,
                              Dynarray<sPakEntry>* entries) {
  // Each entry needs at least its 8-byte record, so a count of 1,000 with an 18-byte directory
  // fails here (8,000 > 18) before the table grows. The sums are 64-bit so that large 32-bit
  // fields cannot wrap.
  if (uint64_t(directoryOffset) + size > fileSize || uint64_t(count) * 8 > size) return false;
  CFieldReader reader(directory, size);
  const int first = entries->Grow(int(count));
  if (first < 0) return false;
  // The names must be null before anything can fail, since the cleanup below runs delete[] over
  // all `count` of them, parsed or not.
  for (uint32_t i = 0; i < count; i++) entries->data[first + i] = {nullptr, 0, 0, 0, 0};
  bool ok = true;
  for (uint32_t i = 0; i < count && ok; i++) {
    sPakEntry& entry = entries->data[first + i];
    // An entry must lie between the 8-byte header and the directory. With the directory at 22, 10
    // bytes at offset 8 end at 18 and pass; 10 bytes at offset 20 would end at 30 and fail.
    ok = reader.U32(&entry.offset) && reader.U32(&entry.size) && entry.offset >= 8 &&
         uint64_t(entry.offset) + entry.size <= directoryOffset;
  }
  for (uint32_t i = 0; i < count && ok; i++) {
    uint32_t length = 0;
    const uint8_t* text = reader.U32(&length) && length > 0 ? reader.Bytes(length) : nullptr;
    // The stored length includes the terminating zero. Requiring it here keeps the strlen below
    // inside the directory buffer.
    ok = text && text[length - 1] == '\0';
    if (!ok) break;
    sPakEntry& entry = entries->data[first + i];
    // The text is only a view into the caller's buffer, which Load frees, so the entry needs its
    // own copy.
    entry.name = CopyName(reinterpret_cast<const char*>(text), std::strlen((const char*)text));
    for (char* c = entry.name; *c; c++) {
      // Lookups that convert slashes compare against backslashes, so the stored names are brought
      // to the same form.
      if (*c == '/') *c = '\\';
    }
    // A name stands for a file below the data root (saving the archive reads it from there):
    // a ".." step would lead out of it.
    ok = !HasParentStep(entry.name);
  }
  if (!ok) {
    for (uint32_t i = 0; i < count; i++) delete[] entries->data[first + i].name;
    entries->Clear();
  }
  return ok;
}

bool CPakFile::Load(const char* path) {
  Path[0] = '\0';
  RealPath.clear();
  std::FILE* file = OpenDataFile(path, "rb");
  if (!file) {
    CConsole::print(1, "Cannot open the pakfile \"%s\"", path);
    return false;
  }
  std::snprintf(Path, sizeof Path, "%s", path);
  RealPath = Sys_ResolvePath(path);
  ClearEntries();
  long fileSize = StreamSize(file);
  uint8_t header[8], tail[4];
  // A session's archive before its directory is written (CreateEmpty) holds the header alone:
  // with no entries that is a whole, empty archive.
  const bool haveHeader = fileSize >= 8 && std::fread(header, 1, 8, file) == 8;
  // The lone header is accepted only with the right version and a count of zero; a count above
  // zero without a directory is a broken archive.
  const bool headerOnly =
      haveHeader && fileSize == 8 && LoadU32(header) == kVersion && LoadU32(header + 4) == 0;
  // Header and trailing directory offset together take 12 bytes, the least a finished archive can
  // have.
  bool ok = haveHeader && fileSize >= 12 && std::fseek(file, fileSize - 4, SEEK_SET) == 0 &&
            std::fread(tail, 1, 4, file) == 4;
  uint32_t count = ok ? LoadU32(header + 4) : 0;
  uint32_t directoryOffset = ok ? LoadU32(tail) : 0;
  // The directory must start after the header and end no later than the trailing offset field, so
  // the size computed below cannot be negative.
  ok = ok && directoryOffset >= 8 && uint64_t(directoryOffset) + 4 <= uint64_t(fileSize);
  if (ok) {
    // For one 10-byte entry named "\a.c" with its marker, the data begin at 8, the marker at 18
    // and the directory at 22. The directory takes 8 + 4 + 5 = 17 bytes, the file 43, and 43 - 4 -
    // 22 gives 17 again.
    size_t size = size_t(fileSize - 4 - long(directoryOffset));
    std::unique_ptr<uint8_t[]> directory(new (std::nothrow) uint8_t[size + 1]);
    ok = directory && std::fseek(file, long(directoryOffset), SEEK_SET) == 0 &&
         std::fread(directory.get(), 1, size, file) == size &&
         ParseDirectory(directory.get(), size, count, directoryOffset, uint64_t(fileSize),
                        &Entries);
  }
  std::fclose(file);
  ok = ok || headerOnly;
  if (ok) {
    RebuildIndex();
  } else {
    CConsole::print(1, "Broken pakfile \"%s\": its directory does not fit the file", path);
    ClearEntries();
  }
  return ok;
}

void CPakFile::RebuildIndex() {
  // The size is a power of two, so a mask can replace the remainder, and at least twice the entry
  // count, so every probe run meets an empty slot and ends. Five entries get 16 slots; four still
  // fit in 8.
  size_t size = 8;
  while (size < 2 * size_t(Entries.count)) size *= 2;
  Slots.assign(size, -1);
  for (int i = 0; i < Entries.count; i++) IndexEntry(i);
}

// Linear probing: a taken slot sends the entry to the next one, wrapping at the end, so with 8
// slots a collision at slot 7 goes on to slot 0. It needs a free slot, which the sizing in
// RebuildIndex and AppendEntry provides.
void CPakFile::IndexEntry(int index) {
  const size_t mask = Slots.size() - 1;
  size_t slot = NameKey(Entries.data[index].name) & mask;
  while (Slots[slot] >= 0) slot = (slot + 1) & mask;
  Slots[slot] = index;
}

// Gives the table index, or -1. `relative` tells the two failures apart: null when the path does
// not lie under the data root, otherwise the part after the root, which is the form the table
// keeps. AddEntry relies on this to know whether an unlisted path can be added.
int CPakFile::FindEntry(const char* path, bool convertSlashes, bool warn, const char** relative) {
  const std::string root = gFileSystem.GetDataRoot();
  size_t rootLength = root.size();
  size_t pathLength = path ? std::strlen(path) : 0;
  // The length test comes first: it also catches a null path and keeps the view of the root's
  // length inside the string.
  if (pathLength <= rootLength || !EqualsNoCase(std::string_view(path, rootLength), root)) {
    if (warn) CConsole::print(2, "Bad pakfile entry name \"%s\"", path ? path : "");
    if (relative) *relative = nullptr;
    return -1;
  }
  std::string name(path + rootLength);
  if (relative) *relative = path + rootLength;
  if (convertSlashes) {
    for (char& c : name) {
      if (c == '/') c = '\\';
    }
  }
  // A cleared table has no slots, and the mask below would then wrap to the largest size_t.
  if (Slots.empty()) return -1;
  // Slots are only ever filled in table order (a rebuild goes through the table, an append adds
  // the last entry, a removal rebuilds), so along a probe run entries sharing a key come in
  // table order and the first match is the first entry in table order.
  const size_t mask = Slots.size() - 1;
  for (size_t slot = NameKey(name) & mask; Slots[slot] >= 0; slot = (slot + 1) & mask) {
    const int i = Slots[slot];
    // The key only picks where to start; different names can share a slot, so the names themselves
    // decide.
    if (EqualsNoCase(name, Entries.data[i].name)) return i;
  }
  return -1;
}

// Callers hold Mutex. A linear search is enough for the fixed number of slots.
int CPakFile::FindSlotIndex(std::FILE* stream) {
  if (!stream) return -1;
  for (int i = 0; i < kMaxOpenFiles; i++) {
    if (pkFILE[i].stream == stream) return i;
  }
  return -1;
}

bool CPakFile::Exists(const char* path) {
  if (!IsPakGameMode()) return FileExists(path);
  return FindEntry(path, true, false, nullptr) >= 0;
}

// Outside game mode this is a plain file open. In game mode the result is either a stream on the
// archive itself, which must be closed through Close to free its slot, or with `extract` a stream
// on an expanded temporary copy, which takes no slot.
std::FILE* CPakFile::Open(const char* path, const char* mode, bool quiet, bool extract) {
  if (!path || !mode) return nullptr;
  WarnRuntimeAccess(path, mode);
  if (!IsPakGameMode()) return OpenDataFile(path, mode);

  // This branch must stay ahead of the lock below: ExpandEntry calls Open, GetSize and Close,
  // which each take Mutex, and a std::mutex cannot be locked twice by one thread. It passes
  // extract as false, so the call does not recurse further.
  if (extract && std::strchr(mode, 'r')) {
    // The temporary is new and the program's own, so it is filled in place: a file read at once
    // and then dropped needs no rename and no trip to the disk.
    std::string temporary = Sys_MakeTempFile("fisav");
    if (temporary.empty()) return nullptr;
    std::FILE* expanded = OpenResolvedFile(temporary, "wb");
    bool ok = expanded && ExpandEntry(path, expanded);
    // Buffered bytes may reach the disk only at the close, so a failed fclose counts as a failed
    // expansion.
    if (expanded && std::fclose(expanded) != 0) ok = false;
    std::FILE* file = ok ? OpenResolvedFile(temporary, mode) : nullptr;
    // Removed at once: the open stream keeps the data until it is closed, however it is.
    Sys_RemoveFile(temporary);
    return file;
  }
  // A writing mode would open the whole archive for writing.
  if (!ReadingMode(mode)) {
    CConsole::print(1, "Pakfile entries open only for reading: %s (%s)", path, mode);
    return nullptr;
  }

  std::lock_guard<std::mutex> guard(Mutex);
  int free = -1;
  for (int i = 0; i < kMaxOpenFiles && free < 0; i++) {
    if (!pkFILE[i].stream) free = i;
  }
  if (free < 0) {
    CConsole::print(1, "Too many opened files in pkFILE");
    for (const sOpenSlot& slot : pkFILE) {
      const char* name = GetEntryName(slot.entry);
      CConsole::print("%s", name ? name : "");
    }
    return nullptr;
  }
  const char* relative = nullptr;
  int index = FindEntry(path, true, true, &relative);
  if (index < 0) {
    if (relative && !quiet)
      CConsole::print(2, "Pakfile entry not found \"%s\" [%s]", relative, path);
    return nullptr;
  }
  // Each opened entry gets its own stream on the archive, so readers of different entries do not
  // disturb each other's position. The slot is filled only once the open has succeeded.
  std::FILE* stream = OpenResolvedFile(RealPath, mode);
  if (!stream) return nullptr;
  pkFILE[free] = {index, stream};
  std::fseek(stream, long(Entries.data[index].offset), SEEK_SET);
  return stream;
}

int CPakFile::Close(std::FILE* stream) {
  if (!stream) return -1;
  if (!IsPakGameMode()) return std::fclose(stream);
  std::lock_guard<std::mutex> guard(Mutex);
  int slot = FindSlotIndex(stream);
  // The slot is released before the stream: a later open may get the same FILE address, and a
  // stale slot would then be taken for it. A stream without a slot, such as an extracted
  // temporary, is simply closed.
  if (slot >= 0) pkFILE[slot] = {-1, nullptr};
  std::fclose(stream);
  return 0;
}

int CPakFile::Seek(std::FILE* stream, long offset, int origin) {
  if (!stream) return -1;
  if (IsPakGameMode()) {
    std::unique_lock<std::mutex> guard(Mutex);
    int slot = FindSlotIndex(stream);
    if (slot >= 0) {
      // Positions are translated from the entry to the archive: position 10 of an entry at offset
      // 100 is byte 110. The lock covers only the table lookup, not the seek.
      long start = long(Entries.data[pkFILE[slot].entry].offset);
      guard.unlock();
      return std::fseek(stream, start + offset, SEEK_SET);
    }
  }
  return std::fseek(stream, offset, origin);
}

long CPakFile::GetSize(std::FILE* stream) {
  if (!stream) return 0;
  if (!IsPakGameMode()) return StreamSize(stream);
  std::lock_guard<std::mutex> guard(Mutex);
  int slot = FindSlotIndex(stream);
  return slot >= 0 ? long(Entries.data[pkFILE[slot].entry].size) : 0;
}

// For an entry the end is judged by position, because feof would report only the end of the whole
// archive, while the entry is followed by other bytes. An entry at 8 of 10 bytes ends at position
// 18.
bool CPakFile::Eof(std::FILE* stream) {
  if (!stream) return true;
  if (!IsPakGameMode()) return std::feof(stream) != 0;
  long end;
  {
    std::lock_guard<std::mutex> guard(Mutex);
    int slot = FindSlotIndex(stream);
    if (slot < 0) return true;
    const sPakEntry& entry = Entries.data[pkFILE[slot].entry];
    end = long(entry.offset) + long(entry.size);
  }
  return std::ftell(stream) >= end;
}

// The lock is released on return, but the pointer leads into the table: it holds only until
// entries are added, removed or cleared.
const sPakEntry* CPakFile::FindSlot(std::FILE* stream) {
  std::lock_guard<std::mutex> guard(Mutex);
  int slot = FindSlotIndex(stream);
  return slot >= 0 ? &Entries.data[pkFILE[slot].entry] : nullptr;
}

bool CPakFile::ExpandEntry(const char* path, std::FILE* target) {
  std::FILE* entry = Open(path, "rb", false, false);
  if (!entry) return false;
  // The member is bounded by its entry: one running past it would expand its neighbour's bytes.
  bool ok = GunzipMember(entry, GetSize(entry), target);
  Close(entry);
  if (!ok) CConsole::print(1, "Cannot expand the pakfile entry \"%s\"", path);
  return ok;
}

bool CPakFile::ExtractEntry(const char* path, const char* target) {
  // Expanded beside the target and renamed over it only when whole, so a failure keeps the old
  // target.
  SysAtomicFile* out = BeginAtomicDataWrite(target);
  if (!out) return false;
  // ExpandEntry's result decides whether the write is committed.
  return Sys_EndAtomicWrite(out, ExpandEntry(path, Sys_GetAtomicStream(out)));
}

void CPakFile::AppendEntry(const char* name, bool compressed) {
  sPakEntry entry = {CopyName(name, std::strlen(name)), 0, 0, 0, uint8_t(compressed ? 1 : 0)};
  const int index = Entries.Add(entry, true);
  // Keeps the slots at least twice the entries. After ClearEntries there are no slots at all, so
  // the first entry always comes through RebuildIndex.
  if (2 * size_t(Entries.count) > Slots.size()) {
    RebuildIndex();
  } else {
    IndexEntry(index);
  }
}

void CPakFile::RemoveAt(int index) {
  delete[] Entries.data[index].name;
  for (int i = index; i + 1 < Entries.count; i++) Entries.data[i] = Entries.data[i + 1];
  Entries.count--;
  // Every later entry moved down one place, so the slots are laid anew rather than patched.
  RebuildIndex();
}

// True does not mean that an entry was added: without gDistReport nothing is recorded, and a
// listed name is left as it is. The session methods therefore compare Entries.count before and
// after. `compressed` makes Save gzip the file.
bool CPakFile::AddEntry(const char* path, bool checkExists, bool compressed) {
  if (!gDistReport) return true;
  const char* relative = nullptr;
  if (FindEntry(path, false, true, &relative) >= 0) return true;
  if (!relative) return false;
  if (checkExists && !FileExists(path)) return false;
  if (*relative) AppendEntry(relative, compressed);
  return true;
}

bool CPakFile::RemoveEntry(const char* path) {
  std::lock_guard<std::mutex> guard(Mutex);
  const char* relative = nullptr;
  int index = FindEntry(path, true, true, &relative);
  if (index < 0) {
    if (relative) CConsole::print(2, "Pakfile entry not found \"%s\" [%s]", relative, path);
    return false;
  }
  RemoveAt(index);
  return true;
}

// Copies up to `length` bytes, or to the source's end when it is negative, and records where they
// landed. A source that ends early is no error: the size is what was really copied. With 10 bytes
// at 8 and a marker, the next entry starts at 22.
bool CPakFile::AppendSource(std::FILE* archive, std::FILE* source, long length, bool marker,
                            int index) {
  long start = std::ftell(archive);
  std::unique_ptr<char[]> block(new char[kCopyBlock]);
  long copied = 0;
  bool ok = start >= 0;
  while (ok && (length < 0 || copied < length)) {
    size_t want = length < 0 || length - copied > long(kCopyBlock) ? kCopyBlock
                                                                   : size_t(length - copied);
    size_t got = std::fread(block.get(), 1, want, source);
    if (got == 0) break;
    ok = std::fwrite(block.get(), 1, got, archive) == got;
    copied += long(got);
  }
  if (marker) ok = ok && WriteU32(archive, kEndMarker);
  // Offsets and sizes are 32-bit fields.
  if (uint64_t(start) + uint64_t(copied) + 4 > 0xFFFFFFFFull) ok = false;
  Entries.data[index].size = uint32_t(copied);
  Entries.data[index].offset = uint32_t(start);
  return ok;
}

namespace {

// The directory: records, names, then its own offset.
bool WriteDirectoryRecords(std::FILE* archive, const Dynarray<sPakEntry>& entries) {
  // The stream must stand where the directory is to begin, as this position becomes the archive's
  // last field. ParseDirectory expects this same order.
  long directory = std::ftell(archive);
  bool ok = directory >= 0;
  for (const sPakEntry& entry : entries)
    ok = ok && WriteU32(archive, entry.offset) && WriteU32(archive, entry.size);
  for (const sPakEntry& entry : entries) {
    // The terminating zero is counted and written, since ParseDirectory rejects a name without it.
    uint32_t length = uint32_t(std::strlen(entry.name) + 1);
    ok = ok && WriteU32(archive, length) && std::fwrite(entry.name, 1, length, archive) == length;
  }
  return ok && WriteU32(archive, uint32_t(directory));
}

}  // namespace

// Writes a whole archive from the files the table names, each read from below the data root.
// Offsets and sizes are known only once the data are copied, which is why the directory comes
// last.
bool CPakFile::Save(const char* path) {
  std::snprintf(Path, sizeof Path, "%s", path);
  RealPath = Sys_ResolvePath(path);
  std::FILE* archive = OpenDataFile(path, "wb");
  if (!archive) {
    CConsole::print(1, "Couldn't open pakFile for save [%s]", path);
    return false;
  }
  bool ok = WriteU32(archive, kVersion) && WriteU32(archive, uint32_t(Entries.count));
  for (int i = 0; i < Entries.count && ok; i++) {
    std::string source = gFileSystem.GetDataRoot() + Entries.data[i].name;
    std::string temporary;
    if (Entries.data[i].compressed) {
      temporary = Sys_MakeTempFile("fisav");
      // A failed compression leaves `in` null below, so it is reported and ends the loop like a
      // source that cannot be opened.
      if (temporary.empty() || GzipFile(source.c_str(), temporary.c_str()) != 0) ok = false;
      source = temporary;
    }
    std::FILE* in = ok ? OpenDataFile(source.c_str(), "rb") : nullptr;
    if (!in) {
      CConsole::print(1, "Couldn't input file for copy [%s]", source.c_str());
      ok = false;
    } else {
      ok = AppendSource(archive, in, -1, true, i);
      std::fclose(in);
    }
    if (!temporary.empty()) Sys_RemoveFile(temporary);
  }
  ok = ok && WriteDirectoryRecords(archive, Entries);
  if (std::fclose(archive) != 0) ok = false;
  return ok;
}

bool CPakFile::CreateEmpty(const char* path) {
  std::snprintf(Path, sizeof Path, "%s", path);
  RealPath = Sys_ResolvePath(path);
  std::FILE* archive = OpenDataFile(path, "wb");
  if (!archive) return false;
  // The zero count stands until WriteDirectory puts the real one in at byte 4.
  bool ok = WriteU32(archive, kVersion) && WriteU32(archive, 0);
  return std::fclose(archive) == 0 && ok;
}

bool CPakFile::AddFileToSession(const char* source, bool compress, const char* path) {
  int before = Entries.count;
  if (!AddEntry(path, false, false)) return false;
  // An unchanged count means AddEntry recorded nothing, so there is nothing to copy. Otherwise the
  // new entry is the last one, and each failure below must take it out again, or the directory
  // would list data that are not there.
  if (Entries.count == before) return true;
  const int index = Entries.count - 1;
  std::FILE* archive = OpenResolvedFile(RealPath, "ab");
  if (!archive) {
    RemoveAt(index);
    return false;
  }
  // In append mode the position before the first write need not be the end, and AppendSource takes
  // the entry's offset from it.
  std::fseek(archive, 0, SEEK_END);
  std::string temporary;
  const char* from = source;
  if (compress) {
    temporary = Sys_MakeTempFile("zipsessionfile");
    if (!temporary.empty() && GzipFile(source, temporary.c_str()) == 0) from = temporary.c_str();
  }
  std::FILE* in = nullptr;
  for (int attempt = 0; attempt < 5 && !in; attempt++) {
    // Five attempts with half a second between them give a file that is briefly unavailable up to
    // two seconds.
    if (attempt > 0) Sys_Sleep(500);
    in = OpenDataFile(from, "rb");
    if (!in)
      CConsole::print(1, "AddToSession:file open error: : %s\n", std::strerror(errno));
  }
  bool ok = false;
  if (in) {
    ok = AppendSource(archive, in, -1, !compress, index);
    std::fclose(in);
    if (!ok) {
      CConsole::print(1, "File \"%s\" cannot be added to session (write error)", source);
      RemoveAt(index);
    }
  } else {
    if (compress)
      CConsole::print(1, "File \"%s\":[compressed \"%s\"] cannot be added to session (couldn't "
                      "be opened or not exists)", source, temporary.c_str());
    else
      CConsole::print(1, "File \"%s\" cannot be added to session (couldn't be opened or not "
                      "exists)", source);
    RemoveAt(index);
  }
  if (!temporary.empty()) Sys_RemoveFile(temporary);
  if (std::fclose(archive) != 0) ok = false;
  return ok;
}

bool CPakFile::AddStreamToSession(std::FILE* source, long count, const char* path) {
  int before = Entries.count;
  if (!AddEntry(path, false, false)) return false;
  if (Entries.count == before) return true;
  const int index = Entries.count - 1;
  // With no source the entry just made is withdrawn, and the call still counts as a success.
  if (!source) {
    RemoveAt(index);
    return true;
  }
  std::FILE* archive = OpenResolvedFile(RealPath, "ab");
  if (!archive) {
    RemoveAt(index);
    return false;
  }
  std::fseek(archive, 0, SEEK_END);
  bool ok = AppendSource(archive, source, count, true, index);
  if (std::fclose(archive) != 0) ok = false;
  if (!ok) RemoveAt(index);
  return ok;
}

// Ends a session: the directory is appended, the count is put into the header, and the table is
// emptied whether or not this worked.
bool CPakFile::WriteDirectory() {
  std::FILE* archive = OpenResolvedFile(RealPath, "ab");
  if (!archive) return false;
  std::fseek(archive, 0, SEEK_END);
  bool ok = WriteDirectoryRecords(archive, Entries);
  if (std::fclose(archive) != 0) ok = false;
  // The count needs a second open: in append mode every write goes to the end of the file,
  // whatever the seek. It is written only after the directory has been closed without error.
  archive = ok ? OpenResolvedFile(RealPath, "r+b") : nullptr;
  if (archive) {
    ok = std::fseek(archive, 4, SEEK_SET) == 0 && WriteU32(archive, uint32_t(Entries.count));
    if (std::fclose(archive) != 0) ok = false;
  } else {
    ok = false;
  }
  ClearEntries();
  return ok;
}

// Compresses the archive's bytes as they stand on disk, so in a session WriteDirectory has to come
// first.
bool CPakFile::SaveCompressed() {
  std::string target = std::string(Path) + ".z";
  CConsole::print("Saving zip pakfile %s", target.c_str());
  std::FILE* archive = OpenResolvedFile(RealPath, "rb");
  if (!archive) return false;
  long size = StreamSize(archive);
  bool ok = size >= 0 && GzipStreamToFile(archive, size, target.c_str());
  std::fclose(archive);
  // The plain archive goes only once its compressed copy is complete.
  if (ok) Sys_RemoveFile(RealPath);
  return ok;
}

void CPakFile::ClearEntries() {
  for (sPakEntry& entry : Entries) delete[] entry.name;
  Entries.Clear();
  // Assigning a new vector leaves no slots, which FindEntry reads as an empty table.
  Slots = std::vector<int>();
}

// Load's result is not used: an archive that fails prints its message and the others still load.
// An archive added here also belongs in the list in ClearPakFiles.
void LoadPakFiles() {
  static const struct {
    CPakFile* pak;
    const char* name;
  } kArchives[] = {
      {&gTemplatesPak, "templates"}, {&gLightmapsPak, "lightmaps"},
      {&gFreeSpaceMapsPak, "freespacemaps"}, {&gTexturesPak, "textures"},
      {&gSoundsPak, "sounds"}, {&gScenesPak, "scenes"}, {&gGlobalsPak, "globals"},
  };
  for (const auto& archive : kArchives) {
    char path[CPakFile::kPathSize + 32];
    std::snprintf(path, sizeof path, "%s\\%s.pak", gFileSystem.GetDataRoot().c_str(),
                  archive.name);
    archive.pak->Load(path);
  }
}

void ClearPakFiles() {
  for (CPakFile* pak : {&gTemplatesPak, &gLightmapsPak, &gFreeSpaceMapsPak, &gTexturesPak,
                        &gSoundsPak, &gScenesPak, &gGlobalsPak})
    pak->ClearEntries();
}
