// Pak archives: in the game's start mode every data file is read out of seven archives instead
// of the data folder tree. Callers keep using full data paths; an archive maps the path to an
// entry and hands out a plain C stream on the archive file positioned at the entry's first byte.
//
// Layout (little-endian): u32 version 1, u32 count N, the entries' bytes (each followed by the
// u32 0x1A, except compressed entries written by sessions), at D the N records (u32 offset,
// u32 size), then N names (u32 length with the NUL, the name, the NUL), and last the u32 D.
// Names are relative to the main data folder, with backslashes, compared without case. A session
// starts the file with the header alone (count 0) and appends the directory when it ends; that
// 8-byte start is itself an empty archive.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "core/Dynarray.h"

struct sPakEntry {
  char* name;  // owned
  uint32_t size;
  uint32_t offset;
  uint8_t reserved;    // always 0
  uint8_t compressed;  // building only: stored as a length-prefixed gzip member
};

class CPakFile {
 public:
  enum : int { kMaxOpenFiles = 32, kPathSize = 260 };

  struct sOpenSlot {
    int entry;          // -1 when free
    std::FILE* stream;  // null when free
  };

  CPakFile();
  ~CPakFile();
  CPakFile(const CPakFile&) = delete;
  CPakFile& operator=(const CPakFile&) = delete;

  void Lock() { Mutex.lock(); }
  void Unlock() { Mutex.unlock(); }

  // Reads the directory. False, with an error line and an empty table, when the file cannot be
  // opened or its directory does not fit the file. The header alone with no entries (what
  // CreateEmpty writes) is an empty archive.
  bool Load(const char* path);
  bool Exists(const char* path);
  // A stream positioned at the entry's first byte (game mode), or the plain file. Only reading
  // modes open entries. With extract and a reading mode, the entry (a gzip member) is expanded
  // into a temporary file, returned open; the file is removed once the stream closes.
  std::FILE* Open(const char* path, const char* mode, bool quiet, bool extract);
  int Close(std::FILE* stream);
  int Seek(std::FILE* stream, long offset, int origin);
  long GetSize(std::FILE* stream);
  bool Eof(std::FILE* stream);
  // The entry a stream reads, or null. The pointer stays valid while the table is unchanged.
  const sPakEntry* FindSlot(std::FILE* stream);
  int GetEntryCount() const { return Entries.count; }
  const char* GetEntryName(int index) const;
  // Expands the entry (a gzip member, bounded by the entry) into the target, written atomically:
  // a failure keeps an existing target as it was.
  bool ExtractEntry(const char* path, const char* target);
  // While the game plays unpaused, opening data stalls a frame: the warning that says so.
  static void WarnRuntimeAccess(const char* path, const char* mode);

  // Building archives.
  bool AddEntry(const char* path, bool checkExists, bool compressed);
  bool RemoveEntry(const char* path);
  bool Save(const char* path);
  bool CreateEmpty(const char* path);
  bool AddFileToSession(const char* source, bool compress, const char* path);
  bool AddStreamToSession(std::FILE* source, long count, const char* path);
  bool WriteDirectory();
  bool SaveCompressed();
  void ClearEntries();

  // Parses a directory region (the bytes from D up to the final word) for an archive of
  // fileSize bytes; false when anything does not fit. Entries receive owned names.
  static bool ParseDirectory(const uint8_t* directory, size_t size, uint32_t count,
                             uint32_t directoryOffset, uint64_t fileSize,
                             Dynarray<sPakEntry>* entries);

 private:
  int FindEntry(const char* path, bool convertSlashes, bool warn, const char** relative);
  int FindSlotIndex(std::FILE* stream);
  bool ExpandEntry(const char* path, std::FILE* target);
  void AppendEntry(const char* name, bool compressed);
  void RemoveAt(int index);
  void RebuildIndex();
  void IndexEntry(int index);
  bool AppendSource(std::FILE* archive, std::FILE* source, long length, bool marker, int index);

  sOpenSlot pkFILE[kMaxOpenFiles];
  Dynarray<sPakEntry> Entries;
  // The entries' lookup index: open addressing over a power-of-two number of slots, each an
  // entry index or -1, at least twice as many slots as entries. Archives hold tens of thousands
  // of entries and every data file the game opens is looked up, so a lookup must not walk the
  // table. Empty until a table is loaded or an entry added.
  std::vector<int> Slots;
  char Path[kPathSize];
  std::mutex Mutex;
  std::string RealPath;  // Path through the resolver
};

// Game mode: data files come from the archives (start mode 2, which the application hands to the
// file system).
bool IsPakGameMode();

// The seven archives, in start-up order.
extern CPakFile gTemplatesPak;
extern CPakFile gLightmapsPak;
extern CPakFile gFreeSpaceMapsPak;
extern CPakFile gTexturesPak;
extern CPakFile gSoundsPak;
extern CPakFile gScenesPak;
extern CPakFile gGlobalsPak;

// Start-up and shutdown: loads the seven archives from the main data folder, and frees their
// tables.
void LoadPakFiles();
void ClearPakFiles();
