// The two model caches, ".meshbin" and ".xbn", come from files: any bytes must read without a
// fault. A refused file leaves the model not loaded; an accepted one must stand up to what the
// game does with it (its edges, its height-sorted triangles, segment tests, its pose).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzFileSupport.h"
#include "core/ChunkFile.h"
#include "mesh/MeshModel.h"

namespace {

void Use(CMeshModel& model) {
  model.BuildEdges();
  model.RebindEdgeVertices();
  model.SortTrianglesByHeight();
  model.GroupTrianglesBySubObject();
  const Vector start(-1000, -1000, -1000, 1), end(1000, 1000, 1000, 1);
  model.IntersectsSegment(start, end, nullptr, 0, false);
  float t = 0;
  model.RayNearestInNode(0, start, Vector(1, 1, 1, 0), t);
  for (const sMeshEdge& edge : model.edges) {
    for (const sMeshVertex* v : edge.vertices) {
      if (v && (v < model.vertices.data() || v >= model.vertices.data() + model.vertices.size()))
        std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartOnFolderTree();
  if (size == 0) return 0;
  const bool xbn = data[0] & 1;
  const std::string path = WriteScratchFile(xbn ? "model.xbn" : "model.meshbin", data + 1, size - 1);
  CMeshModel model;
  bool read = false;
  if (xbn) {
    read = model.ReadXbn(path.c_str());
  } else {
    CChunkFile file;
    if (file.Open(CChunkFile::MODE_READ, path.c_str())) {
      read = model.TransferMeshbin(file);
      file.Close();
    }
  }
  std::remove(path.c_str());
  if (!read && model.kind != MESH_NOT_LOADED) std::abort();
  if (read) Use(model);
  return 0;
}
