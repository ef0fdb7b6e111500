/*
 * Reads and writes files of nested, tagged chunks, where a chunk or item is a four-byte tag, a
 * four-byte little-endian size and the payload. The public transfer methods pack their arguments
 * into an sChunkOp for Process, which writes or reads by the open mode, so one transfer routine
 * can serve both directions. Writing gathers the file in Out until Close; reading looks a tag up
 * inside the innermost chunk on Stack, and LastItemStored tells whether a value arrived. Object
 * references are read as saved ids and become pointers when ResolveFixups runs after loading.
 */
#include "core/ChunkFile.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Console.h"
#include "core/FileUtilities.h"
#include "core/GzStream.h"
#include "core/LittleEndian.h"

CChunkFile gSaveFile;
#include "core/PakFile.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"

namespace {

// Stands in the size field of a chunk while it is open. It also bounds the length: a chunk must
// end up shorter than this value.
const uint32_t kOpenSize = 0xFFFFFFFFu;

// Tags compare as 32-bit values of their first four characters; a shorter tag is zero-padded.
uint32_t TagValue(const char* tag) {
  // "AB" gives the bytes 41 42 00 00 and so the value 0x4241. Characters after the fourth are
  // ignored, so tags must differ within their first four, and a null tag gives 0.
  uint8_t bytes[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4 && tag && tag[i]; i++) bytes[i] = uint8_t(tag[i]);
  return LoadU32(bytes);
}

// StoreU32 undoes the LoadU32 of TagValue, so the file holds the tag's characters in reading
// order.
void TagBytes(const char* tag, uint8_t out[4]) { StoreU32(out, TagValue(tag)); }

}  // namespace

CChunkFile::CChunkFile() {
  // An empty TemporaryPath means there is no temporary file to remove, which the destructor relies
  // on.
  TemporaryPath[0] = '\0';
  TargetPath[0] = '\0';
}

// Does not call Close, so a write still open is abandoned: the bytes in Out are never flushed and
// the target file stays as it was.
CChunkFile::~CChunkFile() {
  ClearReferences();
  // The gzip reader goes before the stream it reads from.
  if (Gz) GzClose(Gz);
  Gz = nullptr;
  CloseStream();
  // Only a compressed write has a temporary path. Its stream is closed by now, since some
  // platforms refuse to remove an open file.
  if (Mode == MODE_WRITE && TemporaryPath[0]) Sys_RemoveFile(TemporaryPath);
}

// Names owns its texts, which ReadItem allocated; the other two lists hold pointers that are not
// freed here. Neither Open nor Close calls this, so the lists outlast the file and can be resolved
// after it is closed.
void CChunkFile::ClearReferences() {
  for (sChunkName& name : Names) delete[] name.name;
  Names.Clear();
  Fixups.Clear();
  LoadedObjects.Clear();
}

// Notes a place to be filled by ResolveFixups; the target itself is not touched yet and must stay
// at its address until then. An id at or above IdLimit becomes -1, which resolves to null. Kind 1
// marks a value cell, other kinds a plain pointer.
void CChunkFile::AddFixup(void* target, int32_t savedId, int kind) {
  Fixups.Add({target, savedId >= IdLimit ? -1 : savedId, kind});
}

// A short read counts as damage. A size of 0 succeeds without touching the buffer.
bool CChunkFile::ReadExact(void* buffer, long size, const char* tag) {
  if (ReadBytes(buffer, size) == size) return true;
  return Damaged("cannot read the item", tag);
}

bool CChunkFile::ReadFixed(uint8_t* buffer, long size, long expected, const char* tag) {
  // The size is compared before reading, because the callers pass arrays of exactly the expected
  // length.
  if (size != expected) return Damaged("a reference of the wrong size in", tag);
  return ReadExact(buffer, size, tag);
}

// File has one of three owners: Data when reading, Pending for an atomic write, or this object for
// a temporary file. Only the last is closed with fclose, whose failure counts as a failed write
// because buffered bytes may reach the disk only then.
void CChunkFile::CloseStream() {
  if (Data.IsOpen()) {
    Data.Close();
  } else if (Pending) {
    Sys_EndAtomicWrite(Pending, false);  // a write Close did not put in place
    Pending = nullptr;
  } else if (File && std::fclose(File) != 0) {
    WriteFailed = true;
  }
  File = nullptr;
}

// A file still open is closed first, even if the new request is then refused. Compressed is read
// here, so it has to be set before the call. On failure Mode stays MODE_CLOSED and the operations
// do nothing.
bool CChunkFile::Open(int mode, const char* path) {
  if (Mode != MODE_CLOSED) Close();
  Depth = -1;
  Overflow = 0;
  Out.clear();
  WriteAt = 0;
  WriteFailed = false;
  LastItemStored = false;
  DamagedFile = false;
  TemporaryPath[0] = '\0';
  if (!path || !*path || (mode != MODE_WRITE && mode != MODE_READ)) return false;
  std::snprintf(TargetPath, sizeof TargetPath, "%s", path);

  if (mode == MODE_WRITE) {
    // Written under another name and put in place by Close, so a failed save never replaces a
    // good file. A compressed file is first written plainly to a temporary file of the user
    // folder, and its member goes into place the same way.
    if (!Compressed) {
      Pending = BeginAtomicDataWrite(path);
      File = Sys_GetAtomicStream(Pending);
      if (!File) return false;
      Mode = MODE_WRITE;
      return true;
    }
    std::string temporary = Sys_MakeTempFile("chksav");
    // A name too long for TemporaryPath is refused, as a cut one would point at another file. The
    // temporary file exists already and has to be removed.
    if (temporary.empty() || temporary.size() >= sizeof TemporaryPath) {
      if (!temporary.empty()) Sys_RemoveFile(temporary);
      return false;
    }
    std::snprintf(TemporaryPath, sizeof TemporaryPath, "%s", temporary.c_str());
    File = OpenResolvedFile(TemporaryPath, "wb");
    if (!File) {
      Sys_RemoveFile(TemporaryPath);
      TemporaryPath[0] = '\0';
      return false;
    }
    Mode = MODE_WRITE;
    return true;
  }

  if (!gFileSystem.Open(Data, Pak, path)) return false;
  // The stream still belongs to Data, which is why CloseStream closes Data and not File.
  File = Data.GetStream();
  Mode = MODE_READ;
  if (Compressed || Data.IsGzipMember()) {
    // Reads seek about in the uncompressed bytes and may never reach the member's end, where its
    // trailer is checked: the whole member is expanded once (into nothing) and checked first.
    Gz = GzOpenMember(File, Data.GetSize());
    // The check uses up the stream, so it has to be rewound before the first chunk can be read.
    if (!Gz || !GunzipStreamToFile(Gz, nullptr) || GzRewind(Gz) != 0) {
      CConsole::print(1, "Cannot read the compressed chunk file \"%s\"",
                      gFileSystem.GetStoredPath(Pak, path).c_str());
      if (Gz) GzClose(Gz);
      Gz = nullptr;
      CloseStream();
      Mode = MODE_CLOSED;
      return false;
    }
    StreamStart = 0;
    StreamEnd = long(GzGetStoredLength(Gz));
  } else {
    // Data may lie inside a larger file, so positions are offsets in that file: data of 200 bytes
    // at 1000 gives the range 1000 to 1200. A compressed file counts from 0 instead.
    StreamStart = Data.GetStart();
    StreamEnd = StreamStart + Data.GetSize();
  }
  return true;
}

// For a write this is where success is decided: unclosed chunks, any earlier WriteFailed, the
// flush and the final move all count. A read returns true even after damage, which DamagedFile
// records. Closing twice returns false.
bool CChunkFile::Close() {
  if (Mode == MODE_CLOSED) return false;
  bool ok = true;
  if (Mode == MODE_READ) {
    if (Gz) GzClose(Gz);
    Gz = nullptr;
    CloseStream();
  } else {
    // Depth is the index of the innermost chunk, so Depth + 1 are on Stack, and Overflow counts
    // those beyond the limit. With Depth 1 and Overflow 2 the message says 4.
    if (Depth >= 0 || Overflow > 0) {
      CConsole::print(1, "Chunk file \"%s\" closed with %d chunks open", TargetPath,
                      Depth + 1 + Overflow);
      ok = false;
    }
    FlushOut();
    if (Pending) {
      // Called on failure too, with false, so the unfinished write is dropped and the old file
      // kept. File belonged to Pending and is cleared with it.
      ok = Sys_EndAtomicWrite(Pending, ok && !WriteFailed);
      Pending = nullptr;
      File = nullptr;
    } else {
      CloseStream();
      // The stream was closed just before, so all bytes are in the temporary file and WriteFailed
      // is final. After a failure the && skips GzipFile and the target is not touched.
      ok = ok && !WriteFailed && GzipFile(TemporaryPath, TargetPath) == 0;
      Sys_RemoveFile(TemporaryPath);
      TemporaryPath[0] = '\0';
    }
    if (!ok) CConsole::print(1, "Cannot write the chunk file \"%s\"", TargetPath);
  }
  Mode = MODE_CLOSED;
  Depth = -1;
  Overflow = 0;
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Stream access: file positions, or uncompressed positions of a compressed file.

long CChunkFile::Position() {
  if (Mode == MODE_WRITE) return long(WriteAt);
  return Gz ? GzTell(Gz) : std::ftell(File);
}

bool CChunkFile::SeekPosition(long position) {
  // GzSeek returns the position it reached, so anything but the wanted one is a failure.
  if (Gz) return GzSeek(Gz, position, SEEK_SET) == position;
  if (Mode == MODE_WRITE) {
    // A write position may lie anywhere in the bytes written so far or right at their end, never
    // beyond, so no gap can arise.
    if (position < 0 || size_t(position) > Out.size()) return false;
    WriteAt = size_t(position);
    return true;
  }
  return std::fseek(File, position, SEEK_SET) == 0;
}

long CChunkFile::ReadBytes(void* buffer, long count) {
  if (count <= 0) return 0;
  if (Gz) {
    // GzRead may deliver less than asked, so it is repeated until the count is full or it reports
    // the end or an error. The caller sees either as a short count.
    long total = 0;
    while (total < count) {
      int got = GzRead(Gz, static_cast<uint8_t*>(buffer) + total, unsigned(count - total));
      if (got <= 0) break;
      total += got;
    }
    return total;
  }
  return long(std::fread(buffer, 1, size_t(count), File));
}

// Writing fills memory: closing a chunk puts its size in place without a seek of the stream,
// and Close hands the whole file to the stream at once.
bool CChunkFile::WriteBytes(const void* buffer, size_t count) {
  // After one failure nothing more is added. A count of 0 returns before memcpy, so empty items
  // may pass a null buffer.
  if (count == 0 || WriteFailed) return !WriteFailed;
  // Grows only by what passes the end: with 100 bytes in Out and WriteAt at 90, writing 20
  // overwrites ten and extends Out to 110.
  if (WriteAt + count > Out.size()) Out.resize(WriteAt + count);
  std::memcpy(Out.data() + WriteAt, buffer, count);
  WriteAt += count;
  return true;
}

bool CChunkFile::FlushOut() {
  if (!Out.empty() && std::fwrite(Out.data(), 1, Out.size(), File) != Out.size()) WriteFailed = true;
  // Swapping with an empty vector gives the memory back, where clear would keep the capacity of
  // the whole file.
  std::vector<uint8_t>().swap(Out);
  WriteAt = 0;
  return !WriteFailed;
}

// RangeStart and RangeEnd bound the payload of the innermost chunk, or the whole stream when none
// is open. A missing chunk has position and size 0, so callers test IsMissing first.
long CChunkFile::RangeStart() const { return Depth >= 0 ? Stack[Depth].position : StreamStart; }

long CChunkFile::RangeEnd() const {
  return Depth >= 0 ? Stack[Depth].position + Stack[Depth].size : StreamEnd;
}

// Gives 0 when not reading, inside a missing chunk, and when the position is past the end of the
// chunk.
long CChunkFile::BytesLeft() {
  if (Mode != MODE_READ || IsMissing()) return 0;
  const long here = Position();
  return here < 0 || here > RangeEnd() ? 0 : RangeEnd() - here;
}

bool CChunkFile::IsMissing() const {
  // Looking at the innermost chunk is enough, because Process marks a chunk opened inside a
  // missing one as missing too.
  return Overflow > 0 || (Depth >= 0 && Stack[Depth].missing);
}

bool CChunkFile::Damaged(const char* what, const char* tag) {
  // Always returns false, so a reader can report and fail in one statement. The %.4s prints just
  // the part of the tag that counts.
  return DamagedLine("%s \"%.4s\"", what, tag ? tag : "");
}

// Every damage report goes through here, so none can miss the flag.
bool CChunkFile::DamagedLine(const char* format, ...) {
  char detail[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(detail, sizeof detail, format, args);
  va_end(args);
  CConsole::print(1, "Damaged chunk file \"%s\": %s", TargetPath, detail);
  DamagedFile = true;
  return false;
}

// Finds the header with the tag in the enclosing payload: at the current position by its tag
// alone, else by a scan from the payload's start. Not found: the stream is where it was.
bool CChunkFile::FindHeader(const char* tag, long* size) {
  const uint32_t wanted = TagValue(tag);
  const long here = Position();
  const long end = RangeEnd();
  uint8_t header[8];
  // Items read in the order they were written are found here with a single header read. The match
  // is with the next header, so repeated tags come one after another.
  if (here >= 0 && here + 8 <= end && ReadBytes(header, 8) == 8) {
    if (LoadU32(header) == wanted) {
      long stored = long(LoadU32(header + 4));
      // The size is compared with the room left after the header: with the header at 150 and the
      // chunk ending at 200, at most 42 bytes fit.
      if (stored <= end - here - 8) {
        *size = HeaderSize = stored;
        return true;
      }
      // Goes back before the header, so a damaged one also leaves the position unchanged. No scan
      // is tried.
      SeekPosition(here);
      return Damaged("a header runs past its chunk at", tag);
    }
    if (Gz) CConsole::print(2, "Performance warning: Used fseek in zipped file.");
  }
  bool found = false;
  // Steps from header to header without entering payloads: a header at 100 with size 12 puts the
  // next at 120. The first match wins, so with repeated tags this finds the earliest one, possibly
  // one already read.
  for (long at = RangeStart(); at + 8 <= end;) {
    if (!SeekPosition(at) || ReadBytes(header, 8) != 8) break;
    long stored = long(LoadU32(header + 4));
    if (stored > end - at - 8) {
      Damaged("a header runs past its chunk, searching for", tag);
      break;
    }
    if (LoadU32(header) == wanted) {
      *size = HeaderSize = stored;
      found = true;
      break;
    }
    at += 8 + stored;
  }
  if (!found) SeekPosition(here);
  return found;
}

// ---------------------------------------------------------------------------------------------
// The core operation

CChunkFile& CChunkFile::Process(const sChunkOp& op) {
  // Cleared by every operation, so LastItemStored speaks only for the latest one. Operation 0
  // opens a chunk, 1 closes it, 2 is a tagged item and 3 is raw bytes without a header.
  LastItemStored = false;
  FoundItemSize = 0;
  if (Mode == MODE_CLOSED || !File) return *this;

  if (Mode == MODE_WRITE) {
    uint8_t header[8];
    switch (op.operation) {
      case 0:
        // A chunk beyond the limit is only counted, so that its closing can be matched to it. Just
        // the first one prints a message, but the write is marked failed and Close will not put
        // the file in place.
        if (Overflow > 0 || Depth + 1 >= kMaxDepth) {
          if (Overflow++ == 0)
            CConsole::print(1, "Chunk \"%.4s\" nested deeper than %d chunks in \"%s\"", op.tag,
                            kMaxDepth, TargetPath);
          WriteFailed = true;
          break;
        }
        TagBytes(op.tag, header);
        StoreU32(header + 4, kOpenSize);
        WriteBytes(header, 8);
        // While writing, position is the offset of the size field to fill in later; while reading,
        // it is the start of the payload.
        Stack[++Depth] = {long(WriteAt) - 4, false, 0};
        break;
      case 1: {
        if (Overflow > 0) {
          Overflow--;
          break;
        }
        if (Depth < 0) {
          CConsole::print(1, "Chunk \"%.4s\" closed but not open in \"%s\"", op.tag, TargetPath);
          WriteFailed = true;
          break;
        }
        // The tag is not compared with the opened one, so calls must be paired by the caller. For
        // a chunk begun at 0 the size field is at 4; after 20 payload bytes WriteAt is 28 and the
        // length 28 - 4 - 4 = 20.
        const long sizeField = Stack[Depth--].position;
        const long length = long(WriteAt) - sizeField - 4;
        if (length < 0 || length >= long(kOpenSize)) {
          WriteFailed = true;
        } else {
          // Written straight into Out, so WriteAt stays at the end and writing goes on there.
          StoreU32(Out.data() + sizeField, uint32_t(length));
        }
        break;
      }
      case 2:
        // Items inside a chunk beyond the limit are dropped, as no header was written for that
        // chunk.
        if (Overflow > 0 || op.size < 0) break;
        TagBytes(op.tag, header);
        StoreU32(header + 4, uint32_t(op.size));
        WriteBytes(header, 8);
        WriteBytes(op.data, size_t(op.size));
        break;
      case 3:
        if (Overflow > 0 || op.size < 0) break;
        WriteBytes(op.data, size_t(op.size));
        break;
    }
    return *this;
  }

  switch (op.operation) {
    case 0: {
      if (Overflow > 0 || Depth + 1 >= kMaxDepth) {
        if (Overflow++ == 0)
          CConsole::print(1, "Chunk \"%.4s\" nested deeper than %d chunks in \"%s\"", op.tag,
                          kMaxDepth, TargetPath);
        break;
      }
      long size = 0;
      // A chunk that is not found is still pushed, as missing. Its EndChunk then pairs up, and the
      // reads in between do nothing and leave the caller's values alone.
      if (IsMissing() || !FindHeader(op.tag, &size)) {
        Stack[++Depth] = {0, true, 0};
      } else {
        Stack[++Depth] = {Position(), false, size};
      }
      break;
    }
    case 1:
      if (Overflow > 0) {
        Overflow--;
        break;
      }
      if (Depth < 0) {
        CConsole::print(1, "Chunk \"%.4s\" closed but not open in \"%s\"", op.tag, TargetPath);
        break;
      }
      // Moves to the end of the payload however much of it was read, so the next sibling is found
      // without a scan.
      if (!Stack[Depth].missing) SeekPosition(Stack[Depth].position + Stack[Depth].size);
      Depth--;
      break;
    case 2:
      if (!IsMissing()) ReadItem(op);
      break;
    case 3:
      if (!IsMissing()) ReadRaw(op.data, op.size);
      break;
  }
  return *this;
}

// The kind decides how the payload becomes a value and where it goes, through op.data or
// op.target. FoundItemSize is set even if the item is then refused; LastItemStored is set only
// once a branch has finished.
void CChunkFile::ReadItem(const sChunkOp& op) {
  long size = 0;
  FoundItemSize = 0;
  if (!FindHeader(op.tag, &size)) return;
  FoundItemSize = size;
  const long dataStart = Position();
  switch (op.kind) {
    case CHUNK_OWNED_BUFFER: {
      // An owned buffer, zero-terminated one byte past the stored bytes so a text that lost its
      // NUL still ends.
      char** target = static_cast<char**>(op.target);
      // Stays null for an empty item, so the target ends up null instead of pointing at an empty
      // text.
      char* buffer = nullptr;
      if (size > 0) {
        buffer = new (std::nothrow) char[size_t(size) + 1];
        if (!buffer || !ReadExact(buffer, size, op.tag)) {
          delete[] buffer;
          break;
        }
        buffer[size] = '\0';
      }
      // The old buffer goes only after the new one has been read, so a failed read keeps it. It
      // must be null or come from new char[].
      delete[] *target;
      *target = buffer;
      LastItemStored = true;
      break;
    }
    case CHUNK_OBJECT_ARRAY: {
      if (size % 4 != 0) {
        Damaged("a reference list of odd size in", op.tag);
        break;
      }
      std::vector<uint8_t> bytes(size_t(size) + 1);
      if (!ReadExact(bytes.data(), size, op.tag)) break;
      Dynarray<void*>* array = static_cast<Dynarray<void*>*>(op.target);
      array->Clear();
      // The array gets its full size before fix-ups take the addresses of its elements. Growing it
      // before ResolveFixups could move them and leave the fix-ups pointing at freed memory.
      if (array->Grow(int(size / 4), true) < 0) break;
      for (long i = 0; i < size / 4; i++)
        AddFixup(&array->data[i], LoadI32(bytes.data() + 4 * i), 0);
      LastItemStored = true;
      break;
    }
    case CHUNK_OBJECT: {
      uint8_t bytes[4];
      if (!ReadFixed(bytes, size, 4, op.tag)) break;
      AddFixup(op.target, LoadI32(bytes), 0);
      LastItemStored = true;
      break;
    }
    case CHUNK_OBJECT_AND_INT: {
      uint8_t bytes[8];
      if (!ReadFixed(bytes, size, 8, op.tag)) break;
      // A pair record, or (with data) the pointer and the int apart.
      void** object;
      int32_t* value;
      if (op.data) {
        object = static_cast<void**>(op.target);
        value = static_cast<int32_t*>(op.data);
      } else {
        sChunkObjectPair* pair = static_cast<sChunkObjectPair*>(op.target);
        object = &pair->object;
        value = &pair->value;
      }
      *value = LoadI32(bytes + 4);
      // The int is in place at once, while the pointer waits for ResolveFixups, which treats kind
      // 2 like kind 0.
      AddFixup(object, LoadI32(bytes), 2);
      LastItemStored = true;
      break;
    }
    case CHUNK_NAME: {
      char* name = new (std::nothrow) char[size_t(size) + 1];
      if (!name || !ReadExact(name, size, op.tag)) {
        delete[] name;
        break;
      }
      name[size] = '\0';
      // Names takes over the text and keeps it with its target; ClearReferences frees it.
      Names.Add({name, op.target}, true);
      LastItemStored = true;
      break;
    }
    case CHUNK_VALUE_CELL:
      if (ReadValueCell(op.target, size, op.tag)) LastItemStored = true;
      break;
    case CHUNK_DICTIONARY: {
      if (!References) {
        CConsole::print(1, "Chunk item \"%.4s\" of kind %d cannot be read here", op.tag, op.kind);
        break;
      }
      // Checked before reading, since the text goes into a fixed array on the stack.
      if (size > kDictionaryTextSize) {
        CConsole::print(1, "Chunk item \"%.4s\" of %ld bytes does not fit its %d-byte place",
                        op.tag, size, int(kDictionaryTextSize));
        break;
      }
      char text[kDictionaryTextSize + 1];
      if (!ReadExact(text, size, op.tag)) break;
      text[size] = '\0';
      References->Intern(static_cast<int32_t*>(op.target), text);
      LastItemStored = true;
      break;
    }
    case CHUNK_U32_VALUES: {
      // A shorter item is accepted and replaces only the leading values: 12 bytes for a place of
      // 40 set the first three of ten. A longer one is refused whole.
      if (size > op.size || size % 4 != 0) {
        CConsole::print(1, "Chunk item \"%.4s\" of %ld bytes does not fit its %d-byte place",
                        op.tag, size, op.size);
        break;
      }
      std::vector<uint8_t> bytes(size_t(size) + 1);
      if (!ReadExact(bytes.data(), size, op.tag)) break;
      uint32_t* values = static_cast<uint32_t*>(op.data);
      for (long i = 0; i < size / 4; i++) values[i] = LoadU32(bytes.data() + 4 * i);
      LastItemStored = true;
      break;
    }
    // Plain bytes. CHUNK_VALUE has to match the size exactly, while kind 0, used for texts, may be
    // shorter than its place.
    default:
      if (size > op.size) {
        CConsole::print(1, "Chunk item \"%.4s\" of %ld bytes does not fit its %d-byte place",
                        op.tag, size, op.size);
        break;
      }
      // A shorter item would replace only the value's first bytes, leaving a mix of old and new.
      if (op.kind == CHUNK_VALUE && size < op.size) {
        CConsole::print(1, "Chunk item \"%.4s\" of %ld bytes does not fill its %d-byte place",
                        op.tag, size, op.size);
        break;
      }
      if (!ReadExact(op.data, size, op.tag)) break;
      LastItemStored = true;
      break;
  }
  // The stream stands after the item whatever became of it (a stored item is there already).
  if (Position() != dataStart + size) SeekPosition(dataStart + size);
}

// ---------------------------------------------------------------------------------------------
// The operations of transfer routines

CChunkFile& CChunkFile::BeginChunk(const char* tag) {
  // The braces fill operation, tag, size, data, target and kind, in this order, here and in the
  // methods below.
  return Process({0, tag, 0, nullptr, nullptr, 0});
}

CChunkFile& CChunkFile::EndChunk(const char* tag) {
  return Process({1, tag, 0, nullptr, nullptr, 0});
}

// The count is stored as four raw bytes at the start of the payload, ahead of the first header. It
// has to be known before the elements are written.
CChunkFile& CChunkFile::BeginCountedChunk(const char* tag, uint32_t* count) {
  Process({0, tag, 0, nullptr, nullptr, 0});
  uint8_t bytes[4];
  if (Mode == MODE_WRITE) {
    StoreU32(bytes, *count);
    return Process({3, tag, 4, bytes, nullptr, 0});
  }
  // A missing chunk leaves *count as the caller set it, so it should hold a sensible value, such
  // as 0, beforehand.
  if (Mode != MODE_READ || IsMissing()) return *this;
  sStackEntry& chunk = Stack[Depth];
  if (chunk.size < 4 || ReadBytes(bytes, 4) != 4) {
    Damaged("no count in the chunk", tag);
    chunk.missing = true;
    return *this;
  }
  uint32_t stored = LoadU32(bytes);
  // Takes the count out of the payload, or a scan from its start would read the count as a header.
  // A payload at 100 of 24 bytes becomes one at 104 of 20, with the same end.
  chunk.position += 4;
  chunk.size -= 4;
  // Every counted element takes at least a byte of the payload.
  if (stored > uint64_t(chunk.size)) {
    DamagedLine("a count of %u in \"%.4s\" does not fit its %ld bytes", stored, tag, chunk.size);
    *count = 0;
    // EndChunk does not move the stream for a missing chunk, so the rest of this one is skipped
    // here.
    SeekPosition(chunk.position + chunk.size);
    chunk.missing = true;
    return *this;
  }
  *count = stored;
  return *this;
}

// Opens the next of several chunks with the same tag and serves as a loop condition when reading.
// On false the chunk is already ended, so the caller calls EndChunk only after true.
bool CChunkFile::BeginNextChunk(const char* tag) {
  if (Mode != MODE_READ) {
    BeginChunk(tag);
    return Mode == MODE_WRITE;
  }
  const long before = Tell();
  BeginChunk(tag);
  // A chunk found by the scan from the payload's start lies before the position: one of those
  // already read.
  if (!IsMissing() && Tell() > before) return true;
  // Ending an earlier chunk moves the stream to that chunk's end, so the old position is restored
  // afterwards.
  EndChunk(tag);
  SeekTo(before);
  return false;
}

// Makes the same test for a chunk the caller has opened, with before taken from Tell ahead of
// that. Unlike BeginNextChunk it leaves the chunk open.
bool CChunkFile::AdvancedFrom(long before) {
  if (Mode != MODE_READ) return Mode == MODE_WRITE;
  if (!IsMissing() && Tell() > before) return true;
  SeekTo(before);
  return false;
}

// Copies memory as it is, without converting byte order, so it suits byte data. An item of another
// size is refused on reading.
CChunkFile& CChunkFile::Item(const char* tag, void* data, int size) {
  return Process({2, tag, size, data, nullptr, CHUNK_VALUE});
}

// Goes through a little-endian buffer, so the file does not depend on the machine. If the item is
// absent or has another size, *value keeps its content.
CChunkFile& CChunkFile::ItemU32(const char* tag, uint32_t* value) {
  uint8_t bytes[4];
  StoreU32(bytes, *value);
  Process({2, tag, 4, bytes, nullptr, CHUNK_VALUE});
  if (Mode == MODE_READ && LastItemStored) *value = LoadU32(bytes);
  return *this;
}

CChunkFile& CChunkFile::ItemI32(const char* tag, int32_t* value) {
  // The cast keeps the bits, so -1 travels as 0xFFFFFFFF and comes back as -1.
  uint32_t bits = uint32_t(*value);
  ItemU32(tag, &bits);
  *value = int32_t(bits);
  return *this;
}

CChunkFile& CChunkFile::ItemFloat(const char* tag, float* value) {
  uint8_t bytes[4];
  StoreF32(bytes, *value);
  Process({2, tag, 4, bytes, nullptr, CHUNK_VALUE});
  if (Mode == MODE_READ && LastItemStored) *value = LoadF32(bytes);
  return *this;
}

CChunkFile& CChunkFile::ItemFloats(const char* tag, float* values, int count) {
  uint8_t bytes[64];
  // The buffer holds 16 floats of four bytes. Any other count is refused without writing or
  // reading anything.
  if (count < 0 || count > 16) return *this;
  for (int i = 0; i < count; i++) StoreF32(bytes + 4 * i, values[i]);
  Process({2, tag, 4 * count, bytes, nullptr, CHUNK_VALUE});
  if (Mode == MODE_READ && LastItemStored)
    for (int i = 0; i < count; i++) values[i] = LoadF32(bytes + 4 * i);
  return *this;
}

CChunkFile& CChunkFile::ItemI64(const char* tag, int64_t* value) {
  uint8_t bytes[8];
  StoreU64(bytes, uint64_t(*value));
  Process({2, tag, 8, bytes, nullptr, CHUNK_VALUE});
  if (Mode == MODE_READ && LastItemStored) *value = int64_t(LoadU64(bytes));
  return *this;
}

CChunkFile& CChunkFile::ItemU32Array(const char* tag, uint32_t* values, int count) {
  if (Mode == MODE_WRITE) {
    // The extra byte keeps the vector from being empty when count is 0.
    std::vector<uint8_t> bytes(size_t(count) * 4 + 1);
    for (int i = 0; i < count; i++) StoreU32(bytes.data() + 4 * i, values[i]);
    return Process({2, tag, count * 4, bytes.data(), nullptr, CHUNK_U32_VALUES});
  }
  return Process({2, tag, count * 4, values, nullptr, CHUNK_U32_VALUES});
}

// The capacity includes the NUL. With a capacity of 8, "abcdefghij" is written as seven characters
// and a NUL.
CChunkFile& CChunkFile::ItemString(const char* tag, char* text, int capacity) {
  if (capacity <= 0) return *this;
  if (Mode == MODE_WRITE) {
    size_t length = strnlen(text, size_t(capacity - 1));
    std::vector<char> bytes(text, text + length);
    bytes.push_back('\0');
    return Process({2, tag, int(bytes.size()), bytes.data(), nullptr, 0});
  }
  // Read aside, so a refused or damaged item leaves the text whole, then terminated in place.
  std::vector<char> bytes(size_t(capacity), '\0');
  Process({2, tag, capacity, bytes.data(), nullptr, 0});
  if (LastItemStored) {
    // Ends a text stored without a NUL that fills the whole buffer. Only the part up to the NUL is
    // copied, so the rest of text is left alone.
    bytes[size_t(capacity - 1)] = '\0';
    std::memcpy(text, bytes.data(), std::strlen(bytes.data()) + 1);
  }
  return *this;
}

CChunkFile& CChunkFile::ItemOwnedString(const char* tag, char** text) {
  if (Mode == MODE_WRITE) {
    // A null pointer is written with size 0 and an empty text with size 1, so reading can tell
    // them apart.
    int size = *text ? int(std::strlen(*text) + 1) : 0;
    return Process({2, tag, size, *text, nullptr, CHUNK_OWNED_BUFFER});
  }
  return Process({2, tag, 0, nullptr, text, CHUNK_OWNED_BUFFER});
}

CChunkFile& CChunkFile::ItemWideString(const char* tag, char16_t* text, int capacity) {
  if (capacity <= 0) return *this;
  if (Mode == MODE_WRITE) {
    std::vector<uint8_t> bytes;
    int length = 0;
    while (length < capacity - 1 && text[length]) length++;
    bytes.resize(size_t(length + 1) * 2);
    for (int i = 0; i < length; i++) StoreU16(bytes.data() + 2 * i, uint16_t(text[i]));
    StoreU16(bytes.data() + 2 * length, 0);
    return Process({2, tag, int(bytes.size()), bytes.data(), nullptr, 0});
  }
  std::vector<uint8_t> bytes(size_t(capacity) * 2, 0);
  Process({2, tag, capacity * 2, bytes.data(), nullptr, 0});
  // Kind 0 accepts any shorter size, so half a character has to be caught here. Clearing the flag
  // tells the caller that nothing was stored.
  if (LastItemStored && FoundItemSize % 2 != 0) {
    CConsole::print(1, "Chunk item \"%.4s\" of %ld bytes holds no whole wide text", tag,
                    FoundItemSize);
    LastItemStored = false;
  }
  if (LastItemStored) {
    for (int i = 0; i < capacity; i++) text[i] = char16_t(LoadU16(bytes.data() + 2 * i));
    text[capacity - 1] = 0;
  }
  return *this;
}

// Only writing uses the value. A read lands in the local bytes and is dropped, which steps over
// the item.
CChunkFile& CChunkFile::ItemPointedInt(const char* tag, const int32_t* value) {
  uint8_t bytes[4];
  StoreI32(bytes, *value);
  return Process({2, tag, 4, bytes, nullptr, 0});
}

CChunkFile& CChunkFile::ItemStringAt(const char* tag, char** text, int capacity) {
  // Without a buffer the item is skipped altogether, in writing as in reading.
  return *text ? ItemString(tag, *text, capacity) : *this;
}

namespace {

// The part of a path after the root's text; the whole path when it does not start with it.
const char* AfterRoot(const char* path, const char* root) {
  size_t length = std::strlen(root);
  // The length is tested first, so the view never runs past the path. With root "data/",
  // "Data/maps/a" gives "maps/a", as case is ignored.
  if (std::strlen(path) >= length && EqualsNoCase(std::string_view(path, length), root))
    return path + length;
  return path;
}

}  // namespace

// The root is cut off when writing and put in front again when reading, so a file can be loaded
// under a different root.
CChunkFile& CChunkFile::ItemRelativePath(const char* tag, char* path, int capacity,
                                         const char* root) {
  if (Mode == MODE_WRITE) {
    const char* stored = path[0] ? AfterRoot(path, root) : "";
    std::string copy(stored);
    return ItemString(tag, copy.data(), int(copy.size() + 1));
  }
  char buffer[kRelativePathSize];
  buffer[0] = '\0';
  ItemString(tag, buffer, kRelativePathSize);
  if (!LastItemStored || capacity <= 0) return *this;
  // An empty path stays empty instead of turning into the bare root.
  if (!buffer[0]) {
    path[0] = '\0';
    return *this;
  }
  // Measures the joined length without the NUL, so a capacity of 16 takes up to 15 characters. A
  // longer path is refused rather than cut, and the old one stays.
  if (std::snprintf(nullptr, 0, "%s%s", root, buffer) >= capacity) {
    CConsole::print(1, "Path \"%s%s\" too long in chunk item \"%.4s\"", root, buffer, tag);
    return *this;
  }
  std::snprintf(path, size_t(capacity), "%s%s", root, buffer);
  return *this;
}

CChunkFile& CChunkFile::ItemOwnedRelativePath(const char* tag, char** path, const char* root) {
  if (Mode == MODE_WRITE) {
    if (!*path) return Process({2, tag, 0, nullptr, nullptr, CHUNK_OWNED_BUFFER});
    std::string stored(AfterRoot(*path, root));
    return Process({2, tag, int(stored.size() + 1), stored.data(), nullptr, CHUNK_OWNED_BUFFER});
  }
  char* stored = nullptr;
  Process({2, tag, 0, nullptr, &stored, CHUNK_OWNED_BUFFER});
  // The old path is dropped whatever the read gave, so an absent, empty or damaged item leaves
  // null. The item methods for plain values keep the old value instead.
  delete[] *path;
  *path = nullptr;
  if (stored) {
    std::string full = std::string(root) + stored;
    *path = new char[full.size() + 1];
    std::memcpy(*path, full.c_str(), full.size() + 1);
  }
  delete[] stored;
  return *this;
}

// Kind 6: 4 bytes for an empty cell, else 8 (kind, value): kind 7 (and the constants, kind 10)
// a number, kind 8 empty, any other kind an object id left as a fix-up.
bool CChunkFile::ReadValueCell(void* cell, long size, const char* tag) {
  if (!References) {
    CConsole::print(1, "Chunk item \"%.4s\" of kind %d cannot be read here", tag,
                    int(CHUNK_VALUE_CELL));
    return false;
  }
  uint8_t bytes[8];
  // Allowing only 4 or 8 keeps the read within the buffer and makes sure the kind is there.
  if (size != 4 && size != 8) return Damaged("a value cell of the wrong size in", tag);
  if (!ReadExact(bytes, size, tag)) return false;
  const int32_t kind = LoadI32(bytes);
  // Accepted at either size, since ItemEValue writes eight bytes with an empty kind for an id
  // beyond the limit.
  if (kind == kCellEmpty) {
    References->SetCellEmpty(cell);
    return true;
  }
  if (size != 8) return Damaged("a value cell without its value in", tag);
  if (kind == kCellNumber || kind == kCellConstant) {
    References->SetCellNumber(cell, kind, LoadF32(bytes + 4));
    return true;
  }
  const int32_t id = LoadI32(bytes + 4);
  // With no object to wait for, the cell is emptied at once. Otherwise it keeps its content until
  // ResolveFixups sets it.
  if (id == -1 || id >= IdLimit) {
    References->SetCellEmpty(cell);
  } else {
    AddFixup(cell, id, 1);
  }
  return true;
}

// To be called once the loaded objects are in LoadedObjects, as an id not found there turns into
// null. The fix-ups are used up, while LoadedObjects and Names stay until ClearReferences.
void CChunkFile::ResolveFixups() {
  std::unordered_map<int32_t, void*> byId;
  byId.reserve(size_t(LoadedObjects.count));
  if (References) {
    for (void* object : LoadedObjects) {
      const int32_t id = References->GetObjectId(object);
      if (id != -1) byId[id] = object;  // in list order: of two with one id the later stays
    }
  }
  for (const sChunkFixup& fixup : Fixups) {
    void* object = nullptr;
    // If only an object with id 7 was loaded, a fix-up for 7 gets its address and one for 9 gets
    // null, as does one with -1.
    if (fixup.savedId != -1) {
      auto found = byId.find(fixup.savedId);
      if (found != byId.end()) object = found->second;
    }
    if (fixup.kind == 1) {
      if (References) References->SetCellObject(fixup.target, object);
    } else {
      *static_cast<void**>(fixup.target) = object;
    }
  }
  Fixups.Clear();
}

// ---------------------------------------------------------------------------------------------
// The reference items

int32_t CChunkFile::SavedId(const void* object) {
  // A null object, or having no References, gives -1, which is read back as null.
  return object && References ? References->GetObjectId(object) : -1;
}

CChunkFile& CChunkFile::ItemObjectRef(const char* tag, void** object) {
  if (Mode == MODE_WRITE) {
    uint8_t bytes[4];
    // The id is written without a look at IdLimit; AddFixup applies the limit when the item is
    // read.
    StoreI32(bytes, SavedId(*object));
    return Process({2, tag, 4, bytes, nullptr, CHUNK_OBJECT});
  }
  return Process({2, tag, 4, nullptr, object, CHUNK_OBJECT});
}

CChunkFile& CChunkFile::ItemObjectRefPair(const char* tag, void** object, int32_t* value) {
  if (Mode == MODE_WRITE) {
    int32_t id = SavedId(*object);
    if (id >= IdLimit) id = -1;
    uint8_t bytes[8];
    StoreI32(bytes, id);
    StoreI32(bytes + 4, *value);
    return Process({2, tag, 8, bytes, nullptr, CHUNK_OBJECT_AND_INT});
  }
  // Passing value as data makes ReadItem fill the pointer and the int separately instead of as one
  // pair record.
  return Process({2, tag, 8, value, object, CHUNK_OBJECT_AND_INT});
}

CChunkFile& CChunkFile::ItemEValue(const char* tag, void* cell) {
  if (Mode != MODE_WRITE) return Process({2, tag, 8, nullptr, cell, CHUNK_VALUE_CELL});
  uint8_t bytes[8];
  // Starts out as an empty cell of four bytes; only a number or an object with an id extends it to
  // eight.
  StoreI32(bytes, kCellEmpty);
  int size = 4;
  const sChunkCell content =
      References ? References->ReadCell(cell) : sChunkCell{kCellEmpty, 0, nullptr};
  if (content.kind == kCellNumber || content.kind == kCellConstant) {
    StoreI32(bytes, content.kind);
    StoreF32(bytes + 4, content.number);
    size = 8;
  } else if (content.kind != kCellEmpty) {
    // An object that is gone leaves an empty cell; one saved beyond the limit an empty kind.
    const int32_t id = SavedId(content.object);
    if (id != -1) {
      StoreI32(bytes, id >= IdLimit ? kCellEmpty : content.kind);
      StoreI32(bytes + 4, id);
      size = 8;
    }
  }
  return Process({2, tag, size, bytes, nullptr, CHUNK_VALUE_CELL});
}

// A template is saved by name, not by id, so it needs no fix-up. Reading always sets *t: an absent
// item, an empty name or no References gives null.
CChunkFile& CChunkFile::ItemTemplateRef(const char* tag, void** t) {
  if (Mode == MODE_WRITE) {
    std::string name = *t && References ? References->GetTemplateName(*t) : "";
    return ItemString(tag, name.data(), int(name.size() + 1));
  }
  if (Mode != MODE_READ) return *this;
  char name[kTemplateNameSize];
  name[0] = '\0';
  ItemString(tag, name, kTemplateNameSize);
  *t = name[0] && References ? References->GetTemplateByName(name) : nullptr;
  return *this;
}

// Does not resize the array: reading fills at most the count elements it already has, so the
// caller sets the count first.
CChunkFile& CChunkFile::ItemIntArray(const char* tag, Dynarray<int32_t>* values) {
  return ItemU32Array(tag, reinterpret_cast<uint32_t*>(values->data), values->count);
}

// The text is stored instead of the index, so the index may differ after loading, when Intern
// supplies it.
CChunkFile& CChunkFile::ItemDictString(const char* tag, int32_t* index) {
  if (Mode == MODE_WRITE) {
    std::string text = References ? References->GetDictionaryText(*index) : "";
    return ItemString(tag, text.data(), int(text.size() + 1));
  }
  return Process({2, tag, 0, nullptr, index, CHUNK_DICTIONARY});
}

// Returns the number of bytes read. A request that runs past the chunk reads nothing, while a
// stream that ends early gives a smaller number.
int CChunkFile::ReadRaw(void* buffer, int count) {
  if (Mode != MODE_READ || IsMissing() || count <= 0) return 0;
  long here = Position();
  if (here < 0 || count > RangeEnd() - here) {
    DamagedLine("%d raw bytes run past their chunk", count);
    return 0;
  }
  return int(ReadBytes(buffer, count));
}

bool CChunkFile::WriteRaw(const void* buffer, int count) {
  if (Mode != MODE_WRITE || count < 0) return false;
  // The cast only satisfies the type of the data member, as writing merely copies from it.
  Process({3, "", count, const_cast<void*>(buffer), nullptr, 0});
  // Also false when an earlier write of this file failed.
  return !WriteFailed;
}

// Takes positions that Tell returned for the same open file. The chunk stack is not adjusted, so
// the position should lie within the innermost open chunk.
bool CChunkFile::SeekTo(long position) {
  if (Mode == MODE_CLOSED || !File) return false;
  return SeekPosition(position);
}

long CChunkFile::Tell() { return Mode == MODE_CLOSED || !File ? -1 : Position(); }
