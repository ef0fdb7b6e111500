// Visualisation files (".vis" chunk files of the globals archive): any bytes must read without a
// fault into primitives of the known kinds, play through the library's bounds computation, and
// what was read must write, read and write again to the same bytes.
// (fuzz/corpus/VisFileFuzz holds the demo's generated visualisations, one of every drawing shape
// kind among them.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzFileSupport.h"
#include "core/ChunkFile.h"
#include "visuals/Efx3dPrimitive.h"
#include "visuals/Efx3dVisLibrary.h"

namespace {

void Read(const std::string& path, Dynarray<CEfx3dPrimitive*>& primitives) {
  CChunkFile file;
  if (!file.Open(CChunkFile::MODE_READ, path.c_str())) return;
  TransferEfx3dPrimitives(file, primitives);
  file.Close();
}

void Write(const std::string& path, Dynarray<CEfx3dPrimitive*>& primitives) {
  CChunkFile file;
  if (!file.Open(CChunkFile::MODE_WRITE, path.c_str())) std::abort();
  TransferEfx3dPrimitives(file, primitives);
  if (!file.Close()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartOnFolderTree();
  const std::string path = WriteScratchFile("fuzz.vis", data, size);
  const std::string first = FuzzScratchPath("first.vis");
  const std::string second = FuzzScratchPath("second.vis");
  sEfx3dVisualization visualization;
  Read(path, visualization.primitives);
  CEfx3dVisLibrary::ComputeBounds(visualization);
  // Copies, as the effect elements that play a visualisation make them.
  for (CEfx3dPrimitive* primitive : visualization.primitives) {
    CEfx3dPrimitive* copy = CreateEfx3dPrimitive(primitive->type);
    if (!copy) std::abort();
    copy->CopyFrom(*primitive);
    delete copy;
  }
  Write(first, visualization.primitives);
  Read(first, visualization.primitives);
  Write(second, visualization.primitives);
  if (ReadFileBytes(first) != ReadFileBytes(second)) std::abort();
  DeleteEfx3dPrimitives(visualization.primitives);
  return 0;
}
