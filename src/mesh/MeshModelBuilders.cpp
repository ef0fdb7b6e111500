// The model builders that read dotXSI and ".xs" scenes, and the ones that take a mesh already
// read: one object of a scene, or the merge of objects' meshes. The scene readers come with the
// scene sources; until then a scene source leaves the model as it was.
#include <vector>

#include "mesh/MeshModel.h"
#include "mesh/XsMesh.h"
#include "mesh/XsiMesh.h"
#include "world/BaseObject.h"
#include "world/MeshTemplate.h"

namespace {

// The records and the triangles whose three indices name one of them.
void TakeRecords(CMeshModel& model, const std::vector<sMeshVertex>& vertices,
                 const std::vector<int32_t>& triangles, uint32_t kind) {
  model.Clear();
  model.vertices = vertices;
  const int32_t count = int32_t(vertices.size());
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    bool inside = true;
    for (size_t c = 0; c < 3; ++c)
      inside = inside && triangles[t + c] >= 0 && triangles[t + c] < count;
    if (inside) model.triangles.insert(model.triangles.end(), &triangles[t], &triangles[t] + 3);
  }
  model.kind = kind;
  model.ComputeBounds(nullptr, model.bounds);
  model.animatedBounds = model.bounds;
}

}  // namespace

void CMeshModel::ReadXsiText(CTextReader&) {}

void CMeshModel::LoadXsiSubObject(const char*, const char*, const char*, const char*) {}

void CMeshModel::LoadXsSubObject(const char*, const char*, const char*, const char*) {}

void CMeshModel::BuildFromXsiMesh(const CXsiMesh& mesh) {
  TakeRecords(*this, mesh.vertices, mesh.triangles, MESH_XSI_IMPORT);
}

void CMeshModel::BuildFromXsMesh(const CXsMesh& mesh) {
  TakeRecords(*this, mesh.vertices, mesh.triangles, MESH_XS_OBJECT);
}

void CMeshModel::BuildOptimized(const std::vector<CBaseObject*>& objects, int objectList) {
  std::vector<sMeshVertex> merged;
  std::vector<int32_t> triangles;
  for (CBaseObject* object : objects) {
    auto* source = object ? dynamic_cast<CMeshTemplate*>(object->GetTemplate()) : nullptr;
    if (!source || source->GetMainModel() == this) continue;
    const CMeshModel& model = *source->GetMainModel();
    const int32_t first = int32_t(merged.size());
    const Matrix& place = object->locationMatrix;
    for (sMeshVertex vertex : model.vertices) {
      const Vector p =
          place * Vector(vertex.position[0], vertex.position[1], vertex.position[2], 1);
      const Vector n = place * Vector(vertex.normal[0], vertex.normal[1], vertex.normal[2], 0);
      vertex.position[0] = p.x;
      vertex.position[1] = p.y;
      vertex.position[2] = p.z;
      vertex.normal[0] = n.x;
      vertex.normal[1] = n.y;
      vertex.normal[2] = n.z;
      vertex.vectorIndex = -1;
      merged.push_back(vertex);
    }
    for (int32_t index : model.triangles) triangles.push_back(first + index);
  }
  TakeRecords(*this, merged, triangles, objectList ? MESH_OBJECT_LIST : MESH_OPTIMISED_LIST);
}
