/*
 * Connects a mesh object to its mesh template: binding copies the collision behaviour, while the
 * model and the lightmap switches are looked up through Template on each call.
 */
#include "world/MeshObject.h"

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "world/MeshTemplate.h"

void CMeshObject::BindTemplate(CBaseTemplate* t) {
  CBaseObject::BindTemplate(t);
  // A template of another kind leaves DCBehaviour as it was.
  if (const auto* mesh = dynamic_cast<const CMeshTemplate*>(t)) DCBehaviour = mesh->DC_behaviour;
}

CMeshModel* CMeshObject::GetCurrentMesh() const {
  auto* mesh = dynamic_cast<CMeshTemplate*>(Template);
  return mesh ? mesh->GetMainModel() : nullptr;
}

bool CMeshObject::UsesLightmap() const {
  const auto* mesh = dynamic_cast<const CMeshTemplate*>(Template);
  return mesh && !mesh->Disable_lightmaps && mesh->Cast_lightmap_shadow && Cast_shadow;
}

int CMeshObject::GetMeshTriangleMaterial(int triangle) const {
  if (triangle < 0 || triangle >= GetMeshTriangleCount()) {
    CConsole::print(2, "Unknown triangle! %d\n", triangle);
    return -1;
  }
  return 0;
}

Matrix CMeshObject::GetPureMountPosition(int marker) {
  return Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

CVector3 CMeshObject::GetCenterUsingMarkers() {
  // The centre is taken from the end point of the line of sight.
  Vector end;
  GetLOSEnd(end);
  return CVector3(end);
}

void CMeshObject::Serialize(CChunkFile& file) {
  // This order is the layout of the saved data; swapping the two calls would misread existing
  // files.
  CBaseObject::Serialize(file);
  shadowMesh.Transfer(file, this);
}
