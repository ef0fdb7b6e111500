// The mesh model's triangle queries, shader-kind masks and texture hooks.
#include <cmath>

#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "mesh/TransformFunctions.h"
#include "render/TextureManager.h"
#include "render/VertexData.h"

// Answers questions about single triangles from the index and vertex arrays, and passes texture
// work to the global texture manager one material at a time. GetCorner turns a triangle and a
// corner from 0 to 2 into a vertex or null, and the vertex, vector and plane getters fail as a
// whole when one corner is null. Facing values take two steps in order: ComputeTriangleNormals
// fills triangleNormals, then ComputeTriangleDistances measures a light or point against them, so
// new normals need new distances.
const sMeshVertex* CMeshModel::GetCorner(int32_t t, int corner) const {
  if (t < 0 || t >= TriangleCount()) return nullptr;
  const int32_t index = triangles[size_t(3 * t + corner)];
  return index >= 0 && index < VertexCount() ? &vertices[size_t(index)] : nullptr;
}

// Normals are left unnormalised, so their length is twice the triangle's area; users that need
// unit length scale them themselves. Positions come from the vertex data when it has them, four
// floats apiece, else from the model's own records.
void CMeshModel::ComputeTriangleNormals(const CVertexData* vertexData) {
  const int32_t count = TriangleCount();
  triangleNormals.assign(size_t(count), CVector3(0, 0, 0));
  const bool fromData = vertexData && vertexData->positions;
  const int32_t positionCount = fromData ? vertexData->vertexCount : VertexCount();
  auto position = [&](int32_t index) {
    const float* p = fromData ? vertexData->positions + 4 * index : vertices[size_t(index)].position;
    return CVector3(p[0], p[1], p[2]);
  };
  for (int32_t t = 0; t < count; ++t) {
    const int32_t* corners = &triangles[size_t(3 * t)];
    bool inside = true;
    for (int c = 0; c < 3; ++c) inside = inside && corners[c] >= 0 && corners[c] < positionCount;
    if (!inside) continue;  // a broken index has no normal
    const CVector3 c0 = position(corners[0]);
    // Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1): the winding decides which side counts as the
    // front.
    triangleNormals[size_t(t)] = (position(corners[1]) - c0).cross(position(corners[2]) - c0);
  }
}

// A zero fourth component makes p a direction, the same for every triangle; otherwise p is a
// point, measured from corner 0. Only the sign is a true facing test, since the normals carry the
// area.
void CMeshModel::ComputeTriangleDistances(const float p[4]) {
  triangleDistances.assign(triangleNormals.size(), 0.0f);
  const CVector3 point(p[0], p[1], p[2]);
  for (size_t t = 0; t < triangleNormals.size(); ++t) {
    if (p[3] == 0) {
      triangleDistances[t] = triangleNormals[t].dot(point);
      continue;
    }
    const sMeshVertex* c0 = GetCorner(int32_t(t), 0);
    // A missing corner keeps the 0 assigned above, which the shadow volume counts as lit and the
    // glow outline does not.
    if (c0)
      triangleDistances[t] =
          triangleNormals[t].dot(point - CVector3(c0->position[0], c0->position[1], c0->position[2]));
  }
}

// On false, out is filled only up to the failing corner, which is null.
bool CMeshModel::GetTriangleVertexRecords(int32_t t, const sMeshVertex* out[3]) const {
  for (int c = 0; c < 3; ++c) {
    out[c] = GetCorner(t, c);
    if (!out[c]) return false;
  }
  return true;
}

bool CMeshModel::GetTriangleVertices(int32_t t, float out[9]) const {
  const sMeshVertex* corners[3];
  if (!GetTriangleVertexRecords(t, corners)) return false;
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 3; ++i) out[3 * c + i] = corners[c]->position[i];
  }
  return true;
}

bool CMeshModel::GetTriangleVectors(int32_t t, float out[12]) const {
  const sMeshVertex* corners[3];
  if (!GetTriangleVertexRecords(t, corners)) return false;
  for (int c = 0; c < 3; ++c) CopyVector4(out + 4 * c, corners[c]->position);
  return true;
}

// The plane is a unit normal and an offset d, with n·x + d = 0 on the triangle. Corners (0,2,0),
// (0,2,1), (1,2,0) give (0,1,0,-2).
bool CMeshModel::GetTrianglePlane(int32_t t, Vector& out) const {
  const sMeshVertex* corners[3];
  if (!GetTriangleVertexRecords(t, corners)) return false;
  const CVector3 c0(corners[0]->position[0], corners[0]->position[1], corners[0]->position[2]);
  const CVector3 a = CVector3(corners[1]->position[0], corners[1]->position[1],
                              corners[1]->position[2]) - c0;
  const CVector3 b = CVector3(corners[2]->position[0], corners[2]->position[1],
                              corners[2]->position[2]) - c0;
  CVector3 n = a.cross(b);
  const float length = n.length();
  // A triangle without area has no normal to divide by; it gets the plane through corner 0 facing
  // along x and still succeeds.
  if (length == 0) {
    out.Set(1, 0, 0, -c0.x);
    return true;
  }
  n = n / length;
  out.Set(n.x, n.y, n.z, -n.dot(c0));
  return true;
}

// Each material covers the triangles below its triangleEnd not taken by an earlier one, so the
// list must be in ascending order. With ends 10 and 25, triangle 9 is in the first, 10 in the
// second, and 25 gets 0.
int32_t CMeshModel::GetTriangleObstacle(int32_t t) const {
  for (const CMeshMaterial* m = materials; m; m = m->next) {
    if (m->triangleEnd > t) return m->obstacle;
  }
  return 0;
}

int32_t CMeshModel::GetNodeTriangleCount(int32_t i) const {
  if (i < 0 || i >= NodeCount()) return 0;
  return nodes[size_t(i)].trianglesEnd - nodes[size_t(i)].trianglesFirst;
}

bool CMeshModel::GetNodeTriangleVectors(int32_t i, int32_t k, float out[12]) const {
  if (i < 0 || i >= NodeCount() || k < 0 || k >= GetNodeTriangleCount(i)) return false;
  // Node ranges number the triangles in sub-object order.
  const std::vector<int32_t>& list = groupedTriangles.empty() ? triangles : groupedTriangles;
  // The sum is made in 64 bits so that a large first triangle plus k cannot wrap past the range
  // check.
  const int64_t t = int64_t(nodes[size_t(i)].trianglesFirst) + k;
  if (t < 0 || 3 * t + 2 >= int64_t(list.size())) return false;
  for (int c = 0; c < 3; ++c) {
    const int32_t vertex = list[size_t(3 * t + c)];
    if (vertex < 0 || vertex >= VertexCount()) return false;
    // The position is read from the shared vectors through the vertex's vectorIndex, not from the
    // vertex record's own position.
    const int32_t vector = vertices[size_t(vertex)].vectorIndex;
    if (vector < 0 || vector >= VectorCount()) return false;
    CopyVector4(out + 4 * c, &vectors[size_t(vector)].x);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Texture hooks

namespace {

// Null without a manager or for a slot outside its table, so the hooks below can skip such
// materials.
CTextureSlot* ValidSlot(int32_t slot) {
  if (!gTextureManager || slot < 0 || slot >= int32_t(gTextureManager->Slots.size()))
    return nullptr;
  return &gTextureManager->Slots[size_t(slot)];
}

}  // namespace

void CMeshModel::LoadTextures() {
  if (!gTextureManager) return;
  for (CMeshMaterial* m = materials; m; m = m->next) {
    const int32_t answer = gTextureManager->Load(m->textureSlot, 0);
    // A different, non-negative answer is the slot to use instead: it is loaded and stored in the
    // material. A negative one leaves the material's slot as it was.
    if (answer == m->textureSlot || answer < 0) continue;
    gTextureManager->Load(answer, 0);
    m->textureSlot = answer;
  }
}

void CMeshModel::PrecompressTextures() {
  if (!gTextureManager) return;
  for (CMeshMaterial* m = materials; m; m = m->next)
    gTextureManager->PrecompressTexture(m->name.c_str(), m->textureType);
}

void CMeshModel::ReleaseTextures() {
  for (CMeshMaterial* m = materials; m; m = m->next) {
    if (CTextureSlot* slot = ValidSlot(m->textureSlot)) slot->FreeImage();
  }
}

void CMeshModel::UploadTextures() {
  for (CMeshMaterial* m = materials; m; m = m->next) {
    CTextureSlot* slot = ValidSlot(m->textureSlot);
    // -1 marks a material whose slot is not valid.
    m->boundTexture = slot ? int32_t(slot->Bind(true)) : -1;
  }
}

void CMeshModel::UnloadTextures() {
  for (CMeshMaterial* m = materials; m; m = m->next) {
    if (CTextureSlot* slot = ValidSlot(m->textureSlot)) slot->Release();
  }
}
