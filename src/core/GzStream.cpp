#include "core/GzStream.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/FileSystem.h"
#include "core/LittleEndian.h"
#include "platform/Platform.h"

namespace {

const unsigned kBufferSize = 16384;
const uint8_t kMagic[2] = {0x1F, 0x8B};
const uint8_t kOsCode = 11;

// Header flag bits.
const int kHeaderCrc = 0x02, kExtraField = 0x04, kOrigName = 0x08, kComment = 0x10,
          kReserved = 0xE0;

}  // namespace

struct GzStream {
  z_stream z = {};
  int error = GZ_OK;
  int atEnd = 0;
  std::FILE* file = nullptr;
  uint8_t* inBuffer = nullptr;
  uint8_t* outBuffer = nullptr;
  uint32_t crc = 0;
  std::string path;
  std::string message;  // built by GzError
  int transparent = 0;
  char mode = 0;
  long startPos = 0;
  long prefixPos = 0;
  uint32_t storedLength = 0;
  uint32_t remaining = 0;
  uint32_t compressedLength = 0;
  uint32_t headerLength = 0;  // compressed bytes before startPos (the gzip header)
  long position = 0;          // uncompressed bytes delivered (reading) or taken (writing)
  bool engineStarted = false;
};

namespace {

void Destroy(GzStream* s) {
  if (s->engineStarted) {
    if (s->mode == 'w')
      deflateEnd(&s->z);
    else
      inflateEnd(&s->z);
  }
  delete[] s->inBuffer;
  delete[] s->outBuffer;
  delete s;
}

// Takes the next piece of the member's compressed bytes into the input buffer; never asks the
// file for more than the member still holds.
void Refill(GzStream* s) {
  s->z.next_in = s->inBuffer;
  s->z.avail_in = 0;
  if (s->remaining == 0) {
    s->atEnd = 1;
    return;
  }
  unsigned want = s->remaining < kBufferSize ? s->remaining : kBufferSize;
  size_t got = std::fread(s->inBuffer, 1, want, s->file);
  s->remaining -= want;
  if (got == 0) {
    s->atEnd = 1;
    if (std::ferror(s->file)) s->error = GZ_FILE_ERROR;
  }
  s->z.avail_in = unsigned(got);
}

// The next compressed byte, or -1 when the member's input has run out.
int GetByte(GzStream* s) {
  if (s->atEnd && s->z.avail_in == 0) return -1;
  if (s->z.avail_in == 0) {
    Refill(s);
    if (s->z.avail_in == 0) return -1;
  }
  s->z.avail_in--;
  return *s->z.next_in++;
}

bool GetU32(GzStream* s, uint32_t* value) {
  uint8_t bytes[4];
  for (uint8_t& b : bytes) {
    int c = GetByte(s);
    if (c < 0) return false;
    b = uint8_t(c);
  }
  *value = LoadU32(bytes);
  return true;
}

void ReadHeader(GzStream* s) {
  // The stream is fresh: one refill holds the magic bytes if the member has them. Anything else
  // is delivered as it is, nothing taken from the buffer.
  Refill(s);
  if (s->z.avail_in < 2 || s->z.next_in[0] != kMagic[0] || s->z.next_in[1] != kMagic[1]) {
    s->transparent = 1;
    if (s->z.avail_in == 0) s->atEnd = 1;
    return;
  }
  s->z.next_in += 2;
  s->z.avail_in -= 2;
  int method = GetByte(s);
  int flags = GetByte(s);
  if (method != Z_DEFLATED || flags < 0 || (flags & kReserved) != 0) {
    s->error = GZ_DATA_ERROR;
    return;
  }
  for (int i = 0; i < 6; i++) GetByte(s);  // time, extra flags, OS
  if (flags & kExtraField) {
    int low = GetByte(s);
    int high = GetByte(s);
    long length = low < 0 || high < 0 ? 0 : long(low) | (long(high) << 8);
    while (length-- > 0 && GetByte(s) >= 0) {
    }
  }
  if (flags & kOrigName) {
    int c;
    while ((c = GetByte(s)) > 0) {
    }
  }
  if (flags & kComment) {
    int c;
    while ((c = GetByte(s)) > 0) {
    }
  }
  if (flags & kHeaderCrc) {
    GetByte(s);
    GetByte(s);
  }
  if (s->atEnd && s->z.avail_in == 0) s->error = GZ_DATA_ERROR;
}

// descriptorTaken: set once the descriptor belongs to a C stream (closed with it from then on).
// available: reading, the bytes from the prefix on that may belong to the member (negative: up
// to the file's end).
GzStream* Open(const char* path, int descriptor, const char* mode, bool* descriptorTaken,
               long available) {
  if (!path || !mode) return nullptr;
  GzStream* s = new GzStream;
  s->path = path;
  int level = Z_DEFAULT_COMPRESSION;
  int strategy = Z_DEFAULT_STRATEGY;
  char fileMode[16];
  size_t used = 0;
  for (const char* p = mode; *p && used + 1 < sizeof fileMode; p++) {
    if (*p == 'r') s->mode = 'r';
    if (*p == 'w' || *p == 'a') s->mode = 'w';
    if (*p >= '0' && *p <= '9') {
      level = *p - '0';
    } else if (*p == 'f') {
      strategy = Z_FILTERED;
    } else if (*p == 'h') {
      strategy = Z_HUFFMAN_ONLY;
    } else {
      fileMode[used++] = *p;
    }
  }
  fileMode[used] = '\0';
  if (s->mode == 0) {
    Destroy(s);
    return nullptr;
  }
  if (s->mode == 'w') {
    if (deflateInit2(&s->z, level, Z_DEFLATED, -MAX_WBITS, 8, strategy) != Z_OK) {
      Destroy(s);
      return nullptr;
    }
    s->outBuffer = new uint8_t[kBufferSize];
    s->z.next_out = s->outBuffer;
    s->z.avail_out = kBufferSize;
  } else {
    s->inBuffer = new uint8_t[kBufferSize];
    if (inflateInit2(&s->z, -MAX_WBITS) != Z_OK) {
      Destroy(s);
      return nullptr;
    }
    s->z.next_in = s->inBuffer;
  }
  s->engineStarted = true;
  s->crc = crc32(0L, Z_NULL, 0);

  s->file = descriptor < 0 ? OpenDataFile(path, fileMode)
                           : Sys_OpenDescriptor(descriptor, fileMode);
  if (!s->file) {
    Destroy(s);
    return nullptr;
  }
  if (descriptorTaken) *descriptorTaken = true;

  if (s->mode == 'w') {
    s->prefixPos = std::ftell(s->file);
    const uint8_t start[18] = {0, 0, 0, 0, 0, 0, 0, 0, kMagic[0], kMagic[1], Z_DEFLATED,
                               0, 0, 0, 0, 0, 0, kOsCode};
    if (std::fwrite(start, 1, sizeof start, s->file) != sizeof start) s->error = GZ_FILE_ERROR;
    return s;
  }

  uint8_t prefix[8];
  const bool read = std::fread(prefix, 1, 8, s->file) == 8;
  // A member that runs past what holds it (an archive entry) would read its neighbour's bytes.
  if (!read || (available >= 0 && 8 + uint64_t(LoadU32(prefix + 4)) > uint64_t(available))) {
    std::fclose(s->file);
    s->file = nullptr;
    Destroy(s);
    return nullptr;
  }
  s->storedLength = LoadU32(prefix);
  s->compressedLength = LoadU32(prefix + 4);
  s->remaining = s->compressedLength;
  ReadHeader(s);
  s->startPos = std::ftell(s->file) - long(s->z.avail_in);
  s->headerLength = s->compressedLength - s->remaining - s->z.avail_in;
  return s;
}

// Writes the full output buffer, or what deflate left in it when flushing.
bool FlushOutput(GzStream* s) {
  unsigned length = kBufferSize - s->z.avail_out;
  if (length > 0 && std::fwrite(s->outBuffer, 1, length, s->file) != length) {
    s->error = GZ_FILE_ERROR;
    return false;
  }
  s->z.next_out = s->outBuffer;
  s->z.avail_out = kBufferSize;
  return true;
}

// Runs deflate with the flush mode until all its output is in the file; false on any error.
bool DoFlush(GzStream* s, int flush) {
  s->z.avail_in = 0;
  for (bool done = false;;) {
    // Output first: a full buffer left by the last write would make deflate report no room.
    if (!FlushOutput(s)) return false;
    if (done) return true;
    int result = deflate(&s->z, flush);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
      s->error = GZ_STREAM_ERROR;
      return false;
    }
    done = s->z.avail_out != 0 || result == Z_STREAM_END;
  }
}

int ReadStored(GzStream* s, uint8_t* out, unsigned count) {
  unsigned delivered = 0;
  unsigned buffered = s->z.avail_in < count ? s->z.avail_in : count;
  if (buffered > 0) {
    std::memcpy(out, s->z.next_in, buffered);
    s->z.next_in += buffered;
    s->z.avail_in -= buffered;
    delivered = buffered;
  }
  if (delivered < count && s->remaining > 0) {
    unsigned want = count - delivered;
    if (want > s->remaining) want = s->remaining;
    size_t got = std::fread(out + delivered, 1, want, s->file);
    s->remaining -= unsigned(got);
    delivered += unsigned(got);
    if (got < want) s->remaining = 0;  // the file ended before the member did
  }
  if (delivered == 0) s->atEnd = 1;
  s->position += long(delivered);
  return int(delivered);
}

// Reads the trailer after the deflate data, which gave total bytes; the member ends there. The
// trailer and the prefix must both agree with what was inflated.
void ReadTrailer(GzStream* s, long total) {
  uint32_t storedCrc = 0, length = 0;
  if (!GetU32(s, &storedCrc) || !GetU32(s, &length) || storedCrc != s->crc ||
      length != uint32_t(total) || total != long(s->storedLength)) {
    s->error = GZ_DATA_ERROR;
    return;
  }
  s->error = GZ_STREAM_END;
  s->atEnd = 1;  // nothing after the trailer belongs to the member
}

// Runs the member on from its stored length to its end. A reader that takes exactly the stored
// length never makes inflate meet the end, so without this a wrong or missing trailer would pass
// unseen. Any byte beyond the stored length is an error too, which also stops a member that
// would inflate without end.
void FinishMember(GzStream* s) {
  uint8_t scratch[64];
  while (s->error == GZ_OK) {
    s->z.next_out = scratch;
    s->z.avail_out = sizeof scratch;
    if (s->z.avail_in == 0 && !s->atEnd) Refill(s);
    if (s->error != GZ_OK) break;
    const int result = inflate(&s->z, Z_NO_FLUSH);
    if (s->z.avail_out != sizeof scratch) {
      s->error = GZ_DATA_ERROR;
    } else if (result == Z_STREAM_END) {
      ReadTrailer(s, s->position);
    } else if (result != Z_OK) {
      // Z_BUF_ERROR here: the member's input ended before its deflate data did.
      s->error = result == Z_MEM_ERROR ? GZ_STREAM_ERROR : GZ_DATA_ERROR;
    }
  }
}

// A stream on a duplicate of the file's descriptor, which shares the file's position: the stream
// works from there on.
GzStream* OpenOnDuplicate(std::FILE* file, const char* name, const char* mode, long available) {
  int descriptor = Sys_DuplicateDescriptor(file);
  if (descriptor < 0) return nullptr;
  bool taken = false;
  GzStream* stream = Open(name, descriptor, mode, &taken, available);
  if (!taken) Sys_CloseDescriptor(descriptor);
  return stream;
}

}  // namespace

GzStream* GzOpen(const char* path, const char* mode) { return Open(path, -1, mode, nullptr, -1); }

GzStream* GzDOpen(int descriptor, const char* mode) {
  if (descriptor < 0) return nullptr;
  char name[32];
  std::snprintf(name, sizeof name, "<fd:%d>", descriptor);
  return Open(name, descriptor, mode, nullptr, -1);
}

GzStream* GzOpenMember(std::FILE* file, long available) {
  return OpenOnDuplicate(file, "<member>", "rb", available);
}

GzStream* GzOpenWriter(std::FILE* file) { return OpenOnDuplicate(file, "<member>", "wb", -1); }

int GzRead(GzStream* s, void* buffer, unsigned count) {
  if (!s || s->mode != 'r') return GZ_STREAM_ERROR;
  if (s->error < 0) return -1;
  if (s->error == GZ_STREAM_END) return 0;
  if (count == 0) return 0;
  // Never more than the prefix announced: a member that holds more is found out at that length.
  const long room = long(s->storedLength) - s->position;
  if (long(count) > room) count = unsigned(room > 0 ? room : 0);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (s->transparent) return ReadStored(s, out, count);

  s->z.next_out = out;
  s->z.avail_out = count;
  uint8_t* start = out;
  while (s->z.avail_out != 0) {
    if (s->z.avail_in == 0 && !s->atEnd) Refill(s);
    int result = inflate(&s->z, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      s->crc = crc32(s->crc, start, unsigned(s->z.next_out - start));
      start = s->z.next_out;
      ReadTrailer(s, s->position + long(count - s->z.avail_out));
      break;
    }
    if (result == Z_BUF_ERROR) break;  // no progress: the member's input ran out early
    if (result != Z_OK) {
      s->error = result == Z_MEM_ERROR ? GZ_STREAM_ERROR : GZ_DATA_ERROR;
      break;
    }
    if (s->error == GZ_FILE_ERROR) break;
  }
  s->crc = crc32(s->crc, start, unsigned(s->z.next_out - start));
  unsigned delivered = count - s->z.avail_out;
  s->position += long(delivered);
  if (s->error == GZ_OK && s->position == long(s->storedLength)) FinishMember(s);
  if (delivered > 0) return int(delivered);
  return s->error < 0 ? -1 : 0;
}

int GzReadWhole(GzStream* s, std::string& bytes) {
  bytes.clear();
  if (!s || s->mode != 'r' || s->transparent || s->position != 0 || s->error != GZ_OK ||
      s->z.total_in != 0)
    return -1;
  // What the header left in the buffer, then the rest of the member from the file, in growing
  // pieces: a false compressed length in the prefix of a whole file costs no more memory than
  // the file holds.
  std::string input(reinterpret_cast<const char*>(s->z.next_in), s->z.avail_in);
  while (s->remaining > 0) {
    const size_t piece =
        std::min<size_t>(s->remaining, std::max<size_t>(kBufferSize * 4, input.size()));
    const size_t start = input.size();
    input.resize(start + piece);
    const size_t got = std::fread(&input[start], 1, piece, s->file);
    input.resize(start + got);
    s->remaining -= uint32_t(got);
    if (got < piece) {
      if (std::ferror(s->file)) s->error = GZ_FILE_ERROR;
      break;
    }
  }
  s->z.avail_in = 0;
  s->remaining = 0;
  s->atEnd = 1;
  // Deflate expands at most 1,032 to 1: a stored length beyond that is false, and no room is
  // made for it.
  if (uint64_t(s->storedLength) > uint64_t(input.size()) * 1032 + 1032) {
    if (s->error == GZ_OK) s->error = GZ_DATA_ERROR;
    return 0;
  }
  bytes.resize(s->storedLength);
  const uint8_t* in = reinterpret_cast<const uint8_t*>(input.data());
  size_t used = 0;
  uint32_t crc = 0;
  const bool sound = s->error == GZ_OK &&
                     Sys_InflateWhole(in, input.size(), reinterpret_cast<uint8_t*>(&bytes[0]),
                                      bytes.size(), &used, &crc) &&
                     input.size() - used >= 8 && LoadU32(in + used) == crc &&
                     LoadU32(in + used + 4) == s->storedLength;
  if (!sound) {
    if (s->error == GZ_OK) s->error = GZ_DATA_ERROR;
    bytes.clear();
    return 0;
  }
  s->crc = crc;
  s->position = long(s->storedLength);
  s->error = GZ_STREAM_END;
  return 1;
}

int GzWrite(GzStream* s, const void* buffer, unsigned count) {
  if (!s || s->mode != 'w') return GZ_STREAM_ERROR;
  s->z.next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
  s->z.avail_in = count;
  while (s->z.avail_in != 0) {
    if (s->z.avail_out == 0 && !FlushOutput(s)) break;
    if (deflate(&s->z, Z_NO_FLUSH) != Z_OK) {
      s->error = GZ_STREAM_ERROR;
      break;
    }
  }
  unsigned consumed = count - s->z.avail_in;
  s->crc = crc32(s->crc, static_cast<const Bytef*>(buffer), consumed);
  s->position += long(consumed);
  return int(consumed);
}

int GzRewind(GzStream* s) {
  if (!s || s->mode != 'r') return -1;
  s->error = GZ_OK;
  s->atEnd = 0;
  s->z.avail_in = 0;
  s->z.next_in = s->inBuffer;
  s->crc = crc32(0L, Z_NULL, 0);
  s->position = 0;
  if (!s->transparent) inflateReset(&s->z);
  if (std::fseek(s->file, s->startPos, SEEK_SET) != 0) {
    s->error = GZ_FILE_ERROR;
    return -1;
  }
  s->remaining = s->compressedLength - s->headerLength;
  return 0;
}

long GzSeek(GzStream* s, long offset, int origin) {
  if (!s || origin == SEEK_END || s->error == GZ_FILE_ERROR || s->error == GZ_DATA_ERROR)
    return -1;
  long target = origin == SEEK_CUR ? s->position + offset : offset;
  if (target < 0) return -1;

  if (s->mode == 'w') {
    if (target < s->position) return -1;
    static const uint8_t zeros[1024] = {};
    while (s->position < target) {
      long piece = target - s->position;
      if (piece > long(sizeof zeros)) piece = long(sizeof zeros);
      if (GzWrite(s, zeros, unsigned(piece)) != piece) return -1;
    }
    return s->position;
  }

  if (s->transparent) {
    // Stored bytes: a direct seek within the member.
    if (target > long(s->compressedLength - s->headerLength)) return -1;
    if (GzRewind(s) != 0) return -1;
    if (target > 0) {
      if (std::fseek(s->file, s->startPos + target, SEEK_SET) != 0) return -1;
      s->remaining -= uint32_t(target);
      s->position = target;
    }
    return s->position;
  }

  if (target < s->position && GzRewind(s) != 0) return -1;
  uint8_t scratch[4096];
  while (s->position < target) {
    long piece = target - s->position;
    if (piece > long(sizeof scratch)) piece = long(sizeof scratch);
    if (GzRead(s, scratch, unsigned(piece)) <= 0) return -1;
  }
  return s->position;
}

long GzTell(GzStream* s) { return GzSeek(s, 0, SEEK_CUR); }

uint32_t GzGetStoredLength(GzStream* s) { return s ? s->storedLength : 0; }

int GzEof(GzStream* s) { return s && s->mode == 'r' ? s->atEnd : 0; }

int GzClose(GzStream* s) {
  if (!s) return GZ_STREAM_ERROR;
  int result = GZ_OK;
  if (s->mode == 'w') {
    bool finished = s->error == GZ_OK && DoFlush(s, Z_FINISH);
    if (finished) {
      uint8_t trailer[8];
      StoreU32(trailer, s->crc);
      StoreU32(trailer + 4, uint32_t(s->z.total_in));
      long end = -1;
      uint8_t prefix[8];
      finished = std::fwrite(trailer, 1, 8, s->file) == 8 && (end = std::ftell(s->file)) >= 0;
      if (finished) {
        StoreU32(prefix, uint32_t(s->z.total_in));
        StoreU32(prefix + 4, uint32_t(end - s->prefixPos - 8));
        finished = std::fseek(s->file, s->prefixPos, SEEK_SET) == 0 &&
                   std::fwrite(prefix, 1, 8, s->file) == 8 &&
                   std::fseek(s->file, end, SEEK_SET) == 0;
      }
    }
    if (!finished) result = s->error != GZ_OK ? s->error : GZ_FILE_ERROR;
  } else if (s->error < 0 && s->error != GZ_BUF_ERROR) {
    result = s->error;
  }
  if (s->file && std::fclose(s->file) != 0 && result == GZ_OK) result = GZ_FILE_ERROR;
  s->file = nullptr;
  Destroy(s);
  return result;
}

int GzSetParams(GzStream* s, int level, int strategy) {
  if (!s || s->mode != 'w') return GZ_STREAM_ERROR;
  if (s->z.avail_out == 0 && !FlushOutput(s)) return s->error;
  return deflateParams(&s->z, level, strategy);
}

int GzGetC(GzStream* s) {
  unsigned char c;
  return GzRead(s, &c, 1) == 1 ? c : -1;
}

char* GzGetS(GzStream* s, char* buffer, int length) {
  if (!buffer || length <= 0) return nullptr;
  char* at = buffer;
  while (--length > 0 && GzRead(s, at, 1) == 1 && *at++ != '\n') {
  }
  *at = '\0';
  return at == buffer ? nullptr : buffer;
}

int GzPutC(GzStream* s, int c) {
  unsigned char byte = static_cast<unsigned char>(c);
  return GzWrite(s, &byte, 1) == 1 ? byte : -1;
}

int GzPuts(GzStream* s, const char* text) {
  return text ? GzWrite(s, text, unsigned(std::strlen(text))) : GZ_STREAM_ERROR;
}

int GzPrintf(GzStream* s, const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length <= 0) return 0;
  if (length >= int(sizeof buffer)) length = int(sizeof buffer) - 1;
  return GzWrite(s, buffer, unsigned(length));
}

int GzFlush(GzStream* s, int flush) {
  if (!s || s->mode != 'w') return GZ_STREAM_ERROR;
  if (!DoFlush(s, flush)) return s->error;
  if (std::fflush(s->file) != 0) s->error = GZ_FILE_ERROR;
  return s->error == GZ_STREAM_END ? GZ_OK : s->error;
}

const char* GzError(GzStream* s, int* error) {
  if (!s) {
    if (error) *error = GZ_STREAM_ERROR;
    return "stream error";
  }
  if (error) *error = s->error;
  if (s->error == GZ_OK) return "";
  const char* text = s->error == GZ_FILE_ERROR ? std::strerror(errno)
                     : s->z.msg && s->error == GZ_DATA_ERROR ? s->z.msg
                                                             : zError(s->error);
  s->message = s->path + ": " + text;
  return s->message.c_str();
}
