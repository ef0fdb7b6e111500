/*
 * Carries owned wide texts through a chunk file, as little-endian bytes that are read back through
 * the narrow ItemOwnedString. Reading goes into a temporary, and the caller's text is replaced
 * only after the size check, so a missing or refused item leaves it untouched.
 */
#include "core/WideChunkFile.h"

#include <cstring>
#include <vector>

#include "core/Console.h"
#include "core/LittleEndian.h"

size_t WideLength(const char16_t* text) {
  size_t length = 0;
  if (text)
    while (text[length]) ++length;
  return length;
}

char16_t* CopyWide(const char16_t* text) {
  if (!text) return nullptr;
  const size_t length = WideLength(text);
  char16_t* copy = new char16_t[length + 1];
  std::memcpy(copy, text, (length + 1) * sizeof(char16_t));
  return copy;
}

char* CopyText(const char* text) {
  if (!text) return nullptr;
  const size_t size = std::strlen(text) + 1;
  char* copy = new char[size];
  std::memcpy(copy, text, size);
  return copy;
}

CWideChunkFile& CWideChunkFile::ItemOwnedWideString(const char* tag, char16_t** text) {
  if (GetMode() == MODE_WRITE) {
    if (!*text) {
      char* none = nullptr;
      ItemOwnedString(tag, &none);
      return *this;
    }
    const size_t length = WideLength(*text);
    // The terminating zero is stored too: a text of two units takes 6 bytes.
    std::vector<uint8_t> bytes((length + 1) * 2);
    for (size_t i = 0; i <= length; i++) StoreU16(bytes.data() + 2 * i, uint16_t((*text)[i]));
    Item(tag, bytes.data(), int(bytes.size()));
    return *this;
  }
  char* stored = nullptr;
  ItemOwnedString(tag, &stored);
  if (!ItemFound()) return *this;
  const long size = LastItemSize();
  if (size % 2 != 0) {
    CConsole::print(1, "Chunk item \"%.4s\" of %ld bytes holds no whole wide text", tag, size);
    delete[] stored;
    return *this;
  }
  char16_t* read = nullptr;
  if (size > 0) {
    const size_t units = size_t(size) / 2;
    // The extra unit holds a zero in case the stored text lost its own: 6 bytes fill 3 of 4 units.
    read = new char16_t[units + 1];
    for (size_t i = 0; i < units; i++)
      read[i] = char16_t(LoadU16(reinterpret_cast<const uint8_t*>(stored) + 2 * i));
    read[units] = 0;
  }
  delete[] stored;
  // The old text must be null or come from new[].
  delete[] *text;
  *text = read;
  return *this;
}
