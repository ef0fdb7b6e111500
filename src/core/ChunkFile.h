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
#include <vector>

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
  CHUNK_OBJECT_AND_INT = 5,  // target: sChunkObjectPair* (or void** with data the int32_t*): the
                             // int at once, a fix-up for the id
  CHUNK_VALUE_CELL = 6,      // target: a value cell, through References
  CHUNK_NAME = 7,            // target: the address recorded with the stored text, resolved later
  CHUNK_DICTIONARY = 8,      // target: int32_t*, the interned index of the stored text
  CHUNK_VALUE = 9,           // exactly size bytes into data: an item of any other size is refused
};

// A reference read from a file, resolved once every object of a load exists.
struct sChunkFixup {
  void* target;     // the variable to set
  int32_t savedId;  // -1 for none
  int kind;         // 0 object pointer, 1 value cell, 2 the pointer heading an (object, int) pair
};

// A value cell as the reference items store it: its kind (7 a number, 8 empty, any other an
// object of some kind) with the number or the object.
struct sChunkCell {
  int32_t kind;
  float number;
  const void* object;
};

// What the reference items need of the world above the foundation: object ids, value cells,
// templates by name and the event-name dictionary. The world implements it and the saved-game
// driver (or any other user of the items) hands it to the chunk file. Objects and templates
// travel as void*: the address of the object itself, as its class's pointer gives it.
class CChunkReferences {
 public:
  virtual ~CChunkReferences() = default;
  // The id an object is saved under: -1 for null or an object that is no longer alive.
  virtual int32_t GetObjectId(const void* object) = 0;
  // The cell's content, its object whether alive or not.
  virtual sChunkCell ReadCell(const void* cell) = 0;
  // Sets the cell to a number of the kind, to empty (kind 8), or to an object (null empties it).
  virtual void SetCellNumber(void* cell, int32_t kind, float number) = 0;
  virtual void SetCellEmpty(void* cell) = 0;
  virtual void SetCellObject(void* cell, void* object) = 0;
  // A template's internal name ("" for null); the template of an internal name, loaded on its
  // first use, or null when no template has that name.
  virtual const char* GetTemplateName(const void* t) = 0;
  virtual void* GetTemplateByName(const char* name) = 0;
  // The dictionary's text of an index; interns a text into the index variable.
  virtual const char* GetDictionaryText(int32_t index) = 0;
  virtual void Intern(int32_t* index, const char* text) = 0;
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
  // The longest template name and dictionary text a reference item reads.
  enum : int { kTemplateNameSize = 512, kDictionaryTextSize = 1024 };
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
  // Up to 16 floats as one item of 4 x count bytes, little-endian; read back only whole.
  CChunkFile& ItemFloats(const char* tag, float* values, int count);
  // A 64-bit field (8 bytes), such as a game time's ticks.
  CChunkFile& ItemI64(const char* tag, int64_t* value);
  // 32-bit values of an array with room for count values (kind 3).
  CChunkFile& ItemU32Array(const char* tag, uint32_t* values, int count);
  CChunkFile& ItemString(const char* tag, char* text, int capacity);
  template <size_t N>
  CChunkFile& ItemString(const char* tag, char (&text)[N]) {
    return ItemString(tag, text, int(N));
  }
  // An owned text (new[]); an empty item for null, and null back for an empty item.
  CChunkFile& ItemOwnedString(const char* tag, char** text);
  // UTF-16 code units and their zero, (length + 1) x 2 bytes; on reading an item of odd size is
  // refused and the text left alone, and what is read is terminated within the capacity.
  CChunkFile& ItemWideString(const char* tag, char16_t* text, int capacity);
  // Written from the value; on reading the value is left as it was.
  CChunkFile& ItemPointedInt(const char* tag, const int32_t* value);
  CChunkFile& ItemStringAt(const char* tag, char** text, int capacity);
  CChunkFile& ItemRelativePath(const char* tag, char* path, int capacity, const char* root);
  CChunkFile& ItemOwnedRelativePath(const char* tag, char** path, const char* root);

  // The reference items of saved games, through References (without it they write "no object"
  // and read nothing). An object is written as its id (-1 for none or one no longer alive) and
  // read as a fix-up that ResolveFixups turns into the loaded object.
  CChunkFile& ItemObjectRef(const char* tag, void** object);
  // The object and an int beside it (8 bytes); the int is read at once. An id at or above the
  // limit is written as -1.
  CChunkFile& ItemObjectRefPair(const char* tag, void** object, int32_t* value);
  // A value cell: 4 bytes (kind 8) when empty, or the kind and a number or an object's id.
  CChunkFile& ItemEValue(const char* tag, void* cell);
  // A template by its internal name; reading always sets the variable, to null when the item
  // is missing or names no registered template.
  CChunkFile& ItemTemplateRef(const char* tag, void** t);
  // The 32-bit values of an array, read into the room it has (kind 3).
  CChunkFile& ItemIntArray(const char* tag, Dynarray<int32_t>* values);
  // An index of the event-name dictionary, as its text; read texts are interned again.
  CChunkFile& ItemDictString(const char* tag, int32_t* index);
  template <class T>
  CChunkFile& ItemObjectRef(const char* tag, T** object) {
    return ItemObjectRef(tag, reinterpret_cast<void**>(object));
  }
  template <class T>
  CChunkFile& ItemObjectRefPair(const char* tag, T** object, int32_t* value) {
    return ItemObjectRefPair(tag, reinterpret_cast<void**>(object), value);
  }
  template <class T>
  CChunkFile& ItemTemplateRef(const char* tag, T** t) {
    return ItemTemplateRef(tag, reinterpret_cast<void**>(t));
  }
  CChunkReferences* References = nullptr;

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
  // Turns the fix-ups into pointers, in the order recorded: -1, or an id no loaded object has,
  // gives null (an empty cell); of two loaded objects with one id the later one wins. The fix-ups
  // are dropped afterwards; the loaded-objects list stays.
  void ResolveFixups();

  int GetMode() const { return Mode; }
  int GetDepth() const { return Depth; }
  // Reading: whether the innermost open chunk was not found.
  bool IsMissing() const;
  // Reading: the bytes of the innermost open chunk's payload after the current position (of the
  // whole stream when none is open); 0 inside a missing chunk.
  long BytesLeft();
  // Reading: whether the last item was found and stored.
  bool ItemFound() const { return LastItemStored; }
  // Elements of a counted list, for a count that only bounds the loop: reading opens the next
  // chunk of the tag at or after the position, and is false (nothing left open) when the
  // enclosing payload holds no more of them; writing opens the chunk and is true.
  bool BeginNextChunk(const char* tag);
  // After an item of such a list: true when it was found at or after `before` (stored or
  // refused). Otherwise (none left, or only one before that position) the stream goes back to
  // `before` and the answer is false. Writing: always true.
  bool AdvancedFrom(long before);
  // Reading: the stored size of the last item found, stored or refused (0 when none was found).
  long LastItemSize() const { return FoundItemSize; }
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
  bool FlushOut();
  void ReadItem(const sChunkOp& op);
  bool Damaged(const char* what, const char* tag);
  bool DamagedLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void CloseStream();
  bool ReadExact(void* buffer, long size, const char* tag);
  bool ReadFixed(uint8_t* buffer, long size, long expected, const char* tag);
  void AddFixup(void* target, int32_t savedId, int kind);
  bool ReadValueCell(void* cell, long size, const char* tag);
  int32_t SavedId(const void* object);

  // The value cell kinds the items store apart from objects.
  enum : int32_t { kCellNumber = 7, kCellEmpty = 8, kCellConstant = 10 };

  CDataFile Data;  // what a read opens
  std::FILE* File = nullptr;  // Data's stream, or the temporary file a write fills
  SysAtomicFile* Pending = nullptr;  // a plain write, until Close puts it in place
  std::vector<uint8_t> Out;  // what a write produced so far; Close hands it to the stream
  size_t WriteAt = 0;        // the write position in it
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
  long FoundItemSize = 0;
  bool DamagedFile = false;
  long StreamStart = 0;  // the whole stream's range when no chunk is open
  long StreamEnd = 0;
};

// The one chunk file of saved games: every transfer routine of a save writes into or reads from
// it.
extern CChunkFile gSaveFile;
