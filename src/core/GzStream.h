// Length-prefixed gzip members: every compressed file of the engine.
//
// A member is an 8-byte prefix (u32 uncompressed length, u32 compressed length) followed by one
// gzip member (RFC 1952) of exactly the compressed length. The prefix makes members
// self-delimiting: many lie back to back in a pak archive, and a reader opened at a member's
// prefix never reads past its end, whatever follows it in the file.
//
// Streams are written through GzOpen with "wb" (a new file, so the prefix is at its start) and
// read through GzDOpen with "rb" on a duplicate descriptor of an open file positioned at the
// prefix; GzOpenMember and GzOpenWriter do the duplication.
//
// A reading stream never delivers more than the stored length, and the member is sound only when
// its deflate data give exactly that many bytes and its trailer (CRC-32 and length) matches them.
// The check runs as soon as the stored length has been read, so a reader that stops there still
// learns of a bad member: its next read gives -1 (else 0), and closing it gives an error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct GzStream;

// The stream's last result codes, as zlib's.
enum : int {
  GZ_OK = 0,
  GZ_STREAM_END = 1,
  GZ_FILE_ERROR = -1,
  GZ_STREAM_ERROR = -2,
  GZ_DATA_ERROR = -3,
  GZ_BUF_ERROR = -5,
};

// Mode: 'r' reads; 'w' or 'a' writes; a digit sets the level, 'f' the filtered strategy, 'h'
// Huffman only; any other character goes to the file open. Null on any failure (a prefix of
// fewer than 8 bytes included).
GzStream* GzOpen(const char* path, const char* mode);
GzStream* GzDOpen(int descriptor, const char* mode);
// A reading stream on a duplicate of the file's descriptor, at the file's current position. The
// caller keeps (and later closes) its own file; a failed open leaves nothing behind. available:
// how many bytes from there on hold the member (an archive entry's size); a prefix whose member
// runs past them opens nothing. Negative: the member may run to the file's end.
GzStream* GzOpenMember(std::FILE* file, long available);
// A writing stream on a duplicate of the file's descriptor, the prefix at the file's current
// position; the caller keeps its file (GzClose closes only the duplicate).
GzStream* GzOpenWriter(std::FILE* file);

// Bytes delivered; 0 at the member's end (also when its input ends early); -1 after a data or
// file error (a bad trailer or a false stored length included); -2 for a null stream or one not
// reading.
int GzRead(GzStream* stream, void* buffer, unsigned count);
// Bytes consumed; -2 for a null stream or one not writing.
int GzWrite(GzStream* stream, const void* buffer, unsigned count);
// The whole content of a reading stream not yet read from, in one piece: all the member's
// compressed bytes are taken at once and decompressed into its stored length. 1 when the member
// is sound (the same checks as GzRead: exactly the stored length, the trailer's CRC-32 and
// length agreeing), with the stream then at the member's end; 0 when it is not, with the stream
// in the data error; -1 when the member does not suit the whole read (stored rather than
// compressed, already read from, or failed at its header), the stream untouched for GzRead.
int GzReadWhole(GzStream* stream, std::string& bytes);
// SEEK_SET or SEEK_CUR over the uncompressed bytes; the new position, or -1.
long GzSeek(GzStream* stream, long offset, int origin);
long GzTell(GzStream* stream);
// Finishes a writing stream (trailer, then the prefix filled in), closes the file and frees the
// stream. 0, or a negative error (a write that failed anywhere on the way included).
int GzClose(GzStream* stream);
// The uncompressed length the prefix announced (reading).
uint32_t GzGetStoredLength(GzStream* stream);
// The end flag of a reading stream (no more input for the member), else 0.
int GzEof(GzStream* stream);
// Back to the first uncompressed byte of a reading stream; 0, or -1.
int GzRewind(GzStream* stream);

// Further operations in the manner of zlib's gzip file functions; nothing in the engine needs
// them yet.
int GzSetParams(GzStream* stream, int level, int strategy);  // writing: flushes pending output
int GzGetC(GzStream* stream);                                // a byte, or -1
char* GzGetS(GzStream* stream, char* buffer, int length);    // up to a newline; null if none
int GzPutC(GzStream* stream, int c);
int GzPuts(GzStream* stream, const char* text);
// Formats into a 4,096-byte buffer; an empty result writes nothing.
int GzPrintf(GzStream* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int GzFlush(GzStream* stream, int flush);  // zlib's flush modes, then the file
// "<name>: <error text>"; "stream error" for a null stream. Valid until the next call.
const char* GzError(GzStream* stream, int* error);
