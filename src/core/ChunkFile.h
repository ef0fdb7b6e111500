// The chunk file: the engine's binary container (saved games, key bindings, script state,
// visualisations, dialogs, string tables, mesh caches, lightmap packs).
//
// A chunk is a 4-character tag, a u32 payload size and a payload of items, raw data and further
// chunks; an item is a tag, a u32 size and its bytes. Each class writes one transfer routine that
// issues the same operations in both modes: writing emits bytes, reading looks the tags up in the
// enclosing payload and fills the same variables. So reading tolerates changed order and versions:
// an item or chunk that is not found leaves its variables as they were, and everything inside a
// missing chunk is a no-op.
//
// Every read is bounded by the enclosing payload and by its destination: a header whose size
// runs past its payload, an item larger than where it goes (or smaller than the value it is to
// replace whole), or a count that cannot fit is reported on the console and skipped. A compressed
// file is checked whole (length and CRC) when it is opened. Files are written atomically.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/Dynarray.h"
#include "core/FileSystem.h"

class CPakFile;
struct GzStream;
struct SysAtomicFile;

struct sChunkOp {
  int operation;       // 0 open a chunk, 1 close a chunk, 2 item, 3 raw data
  const char* tag;     // its first four characters are used
  int size;            // bytes to write; on reading, the room at data (or target) for the bytes
  void* data;          // the bytes to write, or the storage to read into
  void* target;        // what a reading item kind fills (kind 1: a char** owned buffer)
  int kind;            // how a reading item is stored (the kinds below)
};

// Reading item kinds.
enum eChunkItemKind : int {
  CHUNK_BYTES = 0,           // the stored bytes into data
  CHUNK_OWNED_BUFFER = 1,    // target: char**, replaced by a new[] buffer (null for size 0)
  CHUNK_OBJECT_ARRAY = 2,    // target: Dynarray<void*>*, one slot and one fix-up per stored id
  CHUNK_U32_VALUES = 3,      // stored 32-bit values into data's existing storage
  CHUNK_OBJECT = 4,          // target: void**, a fix-up for the stored id
  CHUNK_OBJECT_AND_INT = 5,  // target: sChunkObjectPair*, the int at once, a fix-up for the id
  CHUNK_VALUE_CELL = 6,      // a value cell (stored by the reference items of saved games)
  CHUNK_NAME = 7,            // target: the address recorded with the stored text, resolved later
  CHUNK_DICTIONARY = 8,      // an event-name index (stored by the reference items of saved games)
  CHUNK_VALUE = 9,           // exactly size bytes into data: an item of any other size is refused
};

// A reference read from a file, resolved once every object of a load exists.
struct sChunkFixup {
  void* target;     // the variable to set
  int32_t savedId;  // -1 for none
  int kind;         // 0 object pointer, 1 value cell, 2 the pointer heading an (object, int) pair
};

// An (object pointer, int) pair as kind 5 fills it.
struct sChunkObjectPair {
  void* object;
  int32_t value;
};

// A name read from a file, with the address it is to be resolved into.
struct sChunkName {
  char* name;  // owned
  void* target;
};

class CChunkFile {
 public:
  enum : int { kMaxDepth = 15, kPathSize = 260, kRelativePathSize = 1024 };
  enum : int { MODE_WRITE = 0, MODE_READ = 1, MODE_CLOSED = 2 };

  CChunkFile();
  ~CChunkFile();
  CChunkFile(const CChunkFile&) = delete;
  CChunkFile& operator=(const CChunkFile&) = delete;

  // Set before Open: the file is one length-prefixed gzip member (a member that is not sound
  // fails the Open with an error line); reads go through the archive.
  bool Compressed = false;
  CPakFile* Pak = nullptr;

  bool Open(int mode, const char* path);
  // Finishes the file. Writing: true only when everything was written and the file is in place
  // (it is written under a unique temporary name beside the target, stored on disk and renamed
  // over the target; a failed write removes the temporary and keeps the old file).
  bool Close();

  CChunkFile& Process(const sChunkOp& op);
  CChunkFile& BeginChunk(const char* tag);
  CChunkFile& EndChunk(const char* tag);
  CChunkFile& BeginCountedChunk(const char* tag, uint32_t* count);

  // A value of size bytes stored as they are; on reading an item of another size is refused and
  // the value left alone (kind 9).
  CChunkFile& Item(const char* tag, void* data, int size);
  // 32-bit fields, little-endian (kind 9).
  CChunkFile& ItemU32(const char* tag, uint32_t* value);
  CChunkFile& ItemI32(const char* tag, int32_t* value);
  CChunkFile& ItemFloat(const char* tag, float* value);
  // 32-bit values of an array with room for count values (kind 3).
  CChunkFile& ItemU32Array(const char* tag, uint32_t* values, int count);
  CChunkFile& ItemString(const char* tag, char* text, int capacity);
  template <size_t N>
  CChunkFile& ItemString(const char* tag, char (&text)[N]) {
    return ItemString(tag, text, int(N));
  }
  // An owned text (new[]); an empty item for null, and null back for an empty item.
  CChunkFile& ItemOwnedString(const char* tag, char** text);
  CChunkFile& ItemWideString(const char* tag, char16_t* text, int capacity);
  // Written from the value; on reading the value is left as it was.
  CChunkFile& ItemPointedInt(const char* tag, const int32_t* value);
  CChunkFile& ItemStringAt(const char* tag, char** text, int capacity);
  CChunkFile& ItemRelativePath(const char* tag, char* path, int capacity, const char* root);
  CChunkFile& ItemOwnedRelativePath(const char* tag, char** path, const char* root);

  // Raw bytes of the stream: the count read (0 inside a missing chunk), or whether written.
  int ReadRaw(void* buffer, int count);
  bool WriteRaw(const void* buffer, int count);
  bool SeekTo(long position);
  long Tell();

  // Saved ids at or above the limit stand for no object (-1).
  int32_t IdLimit = INT32_MAX;
  // What reading leaves for the saved-game driver to resolve; kept across Close until
  // ClearReferences.
  Dynarray<sChunkFixup> Fixups;
  Dynarray<sChunkName> Names;
  Dynarray<void*> LoadedObjects;
  void ClearReferences();

  int GetMode() const { return Mode; }
  int GetDepth() const { return Depth; }
  // Reading: whether the innermost open chunk was not found.
  bool IsMissing() const;
  // Reading: whether the last item was found and stored.
  bool ItemFound() const { return LastItemStored; }
  // Reading: whether a "Damaged chunk file" line was printed since Open, so a loader can refuse
  // what it read as a whole (a save) instead of going on with whatever parts survived.
  bool IsDamaged() const { return DamagedFile; }

 private:
  struct sStackEntry {
    long position;
    bool missing;
    long size;
  };

  bool FindHeader(const char* tag, long* size);
  long RangeStart() const;
  long RangeEnd() const;
  long Position();
  bool SeekPosition(long position);
  long ReadBytes(void* buffer, long count);
  bool WriteBytes(const void* buffer, size_t count);
  void ReadItem(const sChunkOp& op);
  bool Damaged(const char* what, const char* tag);
  bool DamagedLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void CloseStream();
  bool ReadExact(void* buffer, long size, const char* tag);
  bool ReadFixed(uint8_t* buffer, long size, long expected, const char* tag);
  void AddFixup(void* target, int32_t savedId, int kind);

  CDataFile Data;  // what a read opens
  std::FILE* File = nullptr;  // Data's stream, or the temporary file a write fills
  SysAtomicFile* Pending = nullptr;  // a plain write, until Close puts it in place
  sStackEntry Stack[kMaxDepth];
  long HeaderSize = 0;
  int Mode = MODE_CLOSED;
  GzStream* Gz = nullptr;
  char TemporaryPath[kPathSize + 16];
  char TargetPath[kPathSize];
  int Depth = -1;
  int Overflow = 0;  // chunks refused beyond the deepest nesting, still to be closed
  bool WriteFailed = false;
  bool LastItemStored = false;
  bool DamagedFile = false;
  long StreamStart = 0;  // the whole stream's range when no chunk is open
  long StreamEnd = 0;
};
