// Lightmap paks come with a scene, from anybody's editor or a damaged archive: any bytes must
// read without a fault, plain and as the gzip member of a compressed pak, as they stand and as
// the pak's body under every version; what was kept must hold only sound entries whose bytes
// lie in the data, and must write and read back to the same directory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzFileSupport.h"
#include "core/FileUtilities.h"
#include "core/LittleEndian.h"
#include "world/lightmaps/LightmapPak.h"

namespace {

// The pak is read from a file and written back: in memory where the system offers a folder
// there, so the writes' flushes to disk do not slow every run.
std::string Scratch(const char* name, const uint8_t* data, size_t size) {
  static const bool shm = access("/dev/shm", W_OK) == 0;
  if (!shm) return WriteScratchFile(name, data, size);
  return WriteFileAt(ScratchFolderUnder("/dev/shm") + "/" + name, data, size);
}

void Check(const CLightmapPak& pak, int total) {
  int64_t sum = 0;
  for (const sLightmapPakEntry& entry : pak.entries) {
    if (!CLightmapPak::IsEntrySound(entry) || entry.offset != sum || entry.bytes) std::abort();
    sum += entry.size;
  }
  if (sum != total || pak.dataSize != total || (total > 0 && !pak.data)) std::abort();
}

void ReadBack(CLightmapPak& pak, const std::string& path) {
  if (pak.entries.count == 0) return;
  if (!pak.Save(path.c_str(), false, pak.dataSize)) std::abort();
  CLightmapPak again;
  const int total = again.Load(path.c_str(), false, false);
  Check(again, total);
  if (total != pak.dataSize || again.entries.count != pak.entries.count ||
      std::memcmp(again.data, pak.data, size_t(total)) != 0)
    std::abort();
}

void Read(const uint8_t* data, size_t size, const std::string& plain, const std::string& packed) {
  const std::string written = Scratch(plain.c_str(), data, size);
  CLightmapPak pak;
  int total = pak.Load(written.c_str(), false, false);
  Check(pak, total);
  ReadBack(pak, written + ".again");
  // The same bytes as the member of a compressed pak.
  const std::string member = Scratch(packed.c_str(), nullptr, 0);
  if (GzipFile(written.c_str(), member.c_str()) == 0) {
    total = pak.Load(member.c_str(), true, false);
    Check(pak, total);
  }
  unlink(written.c_str());
  unlink((written + ".again").c_str());
  unlink(member.c_str());
}

void AppendHeader(std::string& file, const char* tag, uint32_t size) {
  uint8_t header[8];
  std::memcpy(header, tag, 4);
  StoreU32(header + 4, size);
  file.append(reinterpret_cast<const char*>(header), 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The scratch files are read from the folder tree, not the game's archives.
  StartOnFolderTree();
  if (size > (1u << 20)) return 0;
  Read(data, size, "pak", "pak.pkz");
  // The input as the body of a pak of each version: "pack" { "vers" v, the input }.
  for (int32_t version = 0; version <= CLightmapPak::kVersion; ++version) {
    std::string file;
    AppendHeader(file, "pack", uint32_t(12 + size));
    AppendHeader(file, "vers", 4);
    uint8_t word[4];
    StoreI32(word, version);
    file.append(reinterpret_cast<const char*>(word), 4);
    file.append(reinterpret_cast<const char*>(data), size);
    Read(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "body", "body.pkz");
  }
  return 0;
}
