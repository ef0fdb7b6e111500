// The bytes an Ogg reader decodes: a data file opened through the file-system front (a plain
// file or an archive entry), read 4,096 bytes at a time so a long file costs no more memory than
// a short one, or a block of memory its caller keeps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/FileSystem.h"
#include "platform/Platform.h"

class COggByteSource final : public ISysByteSource {
 public:
  enum : int { kBlockBytes = 4096 };

  COggByteSource() = default;
  ~COggByteSource() { Close(); }
  COggByteSource(const COggByteSource&) = delete;
  COggByteSource& operator=(const COggByteSource&) = delete;

  // The data file at path, from wherever the front finds it (the archive given in the game's
  // start mode). False when it is nowhere or is kept in a packed form.
  bool OpenFile(CPakFile* archive, const char* path);
  // The size bytes at memory, which must outlive the source.
  void OpenMemory(const uint8_t* memory, size_t size);
  void Close();
  int64_t GetSize() const { return Size; }

  size_t Read(void* out, size_t size) override;
  bool Seek(int64_t offset, int origin) override;
  int64_t Tell() const override { return Position; }

 private:
  // Reads the block holding Position from the file.
  bool FillBlock();

  CDataFile File;
  const uint8_t* Memory = nullptr;
  int64_t Size = 0;
  int64_t Position = 0;
  uint8_t Block[kBlockBytes] = {};
  int64_t BlockStart = 0;  // the data offset of Block's first byte
  size_t BlockBytes = 0;   // bytes of Block that hold data
};
