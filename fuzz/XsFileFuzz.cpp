// ".xs" scene files come from outside: any bytes read as records must finish without a fault,
// keep every mesh record's arrays at its counts and its corners inside its vertices, and build a
// model from each mesh record that only points inside what it made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzFileSupport.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "mesh/xsi/XsFile.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  CXsFile file;
  file.Read(data, size);
  for (int32_t i = 0; i < file.RecordCount(); ++i) {
    const CXsRecord* record = file.GetRecord(i);
    if (record->kindMarker != 0) continue;
    const auto& mesh = *static_cast<const CXsMeshRecord*>(record);
    const size_t n = size_t(mesh.vertexCount);
    Check(mesh.positions.size() == n * 3 && mesh.normals.size() == n * 3);
    Check(mesh.triangles.size() == size_t(mesh.triangleCount) * 3);
    for (int32_t index : mesh.triangles) Check(index >= 0 && size_t(index) < n);
    Check(mesh.materialTextures.size() == mesh.materialTriangleCounts.size());
    Check(mesh.materialTextures.empty() || mesh.coordinates.size() == n * 2);
    Check(file.FindMesh(mesh.name.c_str()) != nullptr);

    CMeshModel model;
    model.BuildFromXsMesh(mesh, "", "scene\\");
    Check(model.kind == MESH_XS_OBJECT);
    for (int32_t index : model.triangles) Check(index >= 0 && index < model.VertexCount());
    for (const CMeshMaterial* m = model.materials; m; m = m->next)
      Check(m->triangleEnd >= 0 && m->triangleEnd <= model.TriangleCount());
  }
  return 0;
}
