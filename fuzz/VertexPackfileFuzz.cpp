// Vertex packfiles are read by the editor's lightmap tools from whatever lies in a scene's
// folder: any bytes must read without a fault, as they stand and as the packfile's body under
// each version; what was read must hold only sound lists, and must write and read back the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzFileSupport.h"
#include "core/LittleEndian.h"
#include "world/lightmaps/VertexPackfile.h"

namespace {

void Check(const CVertexPackfile& pack) {
  for (const sVertexPackEntry& entry : pack.entries) {
    if (entry.vertexCount < 0 || !entry.colours) std::abort();
    if (entry.level < 0 || entry.level >= CVertexPackfile::kLevels) std::abort();
    // Every colour is read: the address checker catches a list shorter than its count.
    volatile uint32_t sink = 0;
    for (int32_t i = 0; i < entry.vertexCount; ++i) sink = sink + entry.colours[i];
  }
}

void ReadBack(CVertexPackfile& pack, const std::string& path) {
  if (pack.entries.count == 0) return;
  if (!pack.Save(path.c_str())) std::abort();
  CVertexPackfile again;
  if (!again.Load(path.c_str()) || again.entries.count != pack.entries.count) std::abort();
  for (int i = 0; i < pack.entries.count; ++i) {
    const sVertexPackEntry& a = pack.entries[i];
    const sVertexPackEntry& b = again.entries[i];
    if (a.objectId != b.objectId || a.level != b.level || a.vertexCount != b.vertexCount ||
        std::memcmp(a.colours, b.colours, 4 * size_t(a.vertexCount)) != 0)
      std::abort();
  }
  unlink(path.c_str());
}

void Read(const uint8_t* data, size_t size, const char* name) {
  const std::string path = WriteScratchFile(name, data, size);
  CVertexPackfile pack;
  pack.Load(path.c_str());
  Check(pack);
  ReadBack(pack, path + ".again");
  unlink(path.c_str());
}

void AppendHeader(std::string& file, const char* tag, uint32_t size) {
  uint8_t header[8];
  std::memcpy(header, tag, 4);
  StoreU32(header + 4, size);
  file.append(reinterpret_cast<const char*>(header), 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartOnFolderTree();
  if (size > (1u << 20)) return 0;
  Read(data, size, "vertexpack");
  // The input as the body of a packfile of each version: "pack" { "vers" v, the input }.
  for (int32_t version = 0; version <= CVertexPackfile::kVersion; ++version) {
    std::string file;
    AppendHeader(file, "pack", uint32_t(12 + size));
    AppendHeader(file, "vers", 4);
    uint8_t word[4];
    StoreI32(word, version);
    file.append(reinterpret_cast<const char*>(word), 4);
    file.append(reinterpret_cast<const char*>(data), size);
    Read(reinterpret_cast<const uint8_t*>(file.data()), file.size(), "vertexpack-body");
  }
  return 0;
}
