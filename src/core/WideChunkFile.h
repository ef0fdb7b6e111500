// The chunk file with the wide-text items of string tables and dialog files: UTF-16 code units,
// little-endian, with their terminating zero; the item's size counts the bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "core/ChunkFile.h"

class CWideChunkFile : public CChunkFile {
 public:
  virtual ~CWideChunkFile() = default;

  // A text in the caller's buffer of capacity code units (its zero included): an item longer
  // than the buffer, or of odd size, is refused with a console line and the text kept.
  CWideChunkFile& ItemWideBuffer(const char* tag, char16_t* text, int capacity) {
    ItemWideString(tag, text, capacity);
    return *this;
  }
  template <size_t N>
  CWideChunkFile& ItemWideBuffer(const char* tag, char16_t (&text)[N]) {
    return ItemWideBuffer(tag, text, int(N));
  }
  // An owned text (new[]): null is written as an item of size 0 and read back as null. A stored
  // text that lost its zero is terminated; one of odd size is refused and the field kept.
  CWideChunkFile& ItemOwnedWideString(const char* tag, char16_t** text);
};

// The length of a zero-terminated wide text; 0 for null.
size_t WideLength(const char16_t* text);
// new[] copies of a wide or narrow text, null for null.
char16_t* CopyWide(const char16_t* text);
char* CopyText(const char* text);

// A counted list of chunks: the count item, then one chunk of the tag per element, filled by
// `each`. On reading the list is refilled and the count only bounds the loop: elements are
// appended only as their chunks are found, so a huge count allocates nothing.
template <class T, class F>
void TransferChunkList(CChunkFile& file, const char* countTag, const char* chunkTag,
                       std::vector<T>& list, F&& each) {
  const bool reading = file.GetMode() == CChunkFile::MODE_READ;
  int32_t count = reading ? 0 : int32_t(list.size());
  file.ItemI32(countTag, &count);
  if (reading) list.clear();
  for (int32_t i = 0; i < count; i++) {
    if (!file.BeginNextChunk(chunkTag)) break;
    if (reading) list.emplace_back();
    each(list[size_t(i)]);
    file.EndChunk(chunkTag);
  }
}
