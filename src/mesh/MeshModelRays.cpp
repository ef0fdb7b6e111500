// The mesh model's ray and segment tests (light-map shadow rays, nearest hits, the free-space
// map's texture queries) and the copy of the triangles sorted by height.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>

#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "render/Image.h"

namespace {

// The triangle the last segment test hit, tried first by the next one: shadow rays test long
// runs of segments against the same occluder. Only a hint, shared by all models; a light-map
// agent's computing thread tests segments too, hence the atomic.
std::atomic<int32_t> gLastHitTriangle{0};

Vector Corner(const sMeshVertex& v) { return Vector(v.position[0], v.position[1], v.position[2], 1); }

// The column or row of a wrapped coordinate, inside the image: rounding can put a coordinate
// just below 1 onto the far side of the last texel, and a coordinate that was not finite has no
// place at all (it takes the first).
int TexelIndex(float coordinate, int size) {
  const float at = coordinate * float(size);
  if (!(at >= 0)) return 0;
  return at < float(size) ? int(at) : size - 1;
}

// Whether the texel under the hit is opaque enough: alpha 128 or more. An image that is not
// 32 bits a pixel has no alpha, and every hit on it stands.
bool TexelIsOpaque(const CImage* image, const float uv[3][2], float u, float v) {
  if (!image || image->BitsPerPixel != 32 || !image->Pixels || image->Width <= 0 ||
      image->Height <= 0 || int64_t(image->DataSize) < int64_t(image->Width) * image->Height * 4)
    return true;
  const float w0 = 1 - u - v;
  float coordinates[2];
  for (int i = 0; i < 2; ++i) {
    const float c = w0 * uv[0][i] + u * uv[1][i] + v * uv[2][i];
    float wrapped = c - std::trunc(c);
    if (wrapped < 0) wrapped += 1;
    coordinates[i] = wrapped;
  }
  const int column = TexelIndex(coordinates[0], image->Width);
  const int row = TexelIndex(coordinates[1], image->Height);
  return image->Pixels[(size_t(row) * size_t(image->Width) + size_t(column)) * 4 + 3] >= 128;
}

}  // namespace

bool CMeshModel::IntersectRayTriangle(const Vector& start, const Vector& direction,
                                      int32_t triangle, float& t, float& u, float& v) const {
  const sMeshVertex* corners[3];
  if (!GetTriangleVertexRecords(triangle, corners)) return false;
  const Vector v0 = Corner(*corners[0]);
  const Vector e1 = Corner(*corners[1]) - v0;
  const Vector e2 = Corner(*corners[2]) - v0;
  const Vector p = direction.cross(e2);
  const float det = e1.dot3(p);
  if (std::fabs(det) < 1e-6f) return false;
  const Vector s = start - v0;
  const float hitU = s.dot3(p) / det;
  if (!(hitU >= 0 && hitU <= 1)) return false;
  const Vector q = s.cross(e1);
  const float hitV = direction.dot3(q) / det;
  if (!(hitV >= 0 && hitU + hitV <= 1)) return false;
  u = hitU;
  v = hitV;
  t = e2.dot3(q) / det;
  return true;
}

bool CMeshModel::IntersectTriangle(const Vector& start, const Vector& second, int32_t triangle,
                                   float& t) const {
  const CMeshMaterial* material = FindTriangleMaterial(triangle);
  if (material && !material->enabled) return false;
  const bool ray = second.w == 0;
  const Vector direction = ray ? second : second - start;
  float hitT = 0, u = 0, v = 0;
  if (!IntersectRayTriangle(start, direction, triangle, hitT, u, v)) return false;
  if (!(hitT > 0.0001f)) return false;
  if (!ray && !(hitT < 1)) return false;
  if (material && (material->shaderKind == 1 || material->shaderKind == 2 || material->alphaTest)) {
    const sMeshVertex* corners[3];
    GetTriangleVertexRecords(triangle, corners);
    const float uv[3][2] = {{corners[0]->uv[0], corners[0]->uv[1]},
                            {corners[1]->uv[0], corners[1]->uv[1]},
                            {corners[2]->uv[0], corners[2]->uv[1]}};
    if (!TexelIsOpaque(material->GetTexture(), uv, u, v)) return false;
  }
  t = hitT;
  return true;
}

bool CMeshModel::IntersectsSegment(const Vector& start, const Vector& end,
                                   const CMeshModel* excludedModel, int32_t excludedTriangle,
                                   bool excluded) const {
  if (!animatedBounds.IsNearLine(start, end - start)) return false;
  float t = 0;
  const int32_t hint = gLastHitTriangle.load(std::memory_order_relaxed);
  const bool hintExcluded = excludedModel == this && hint == excludedTriangle;
  if (hint >= 0 && hint < TriangleCount() && !hintExcluded && IntersectTriangle(start, end, hint, t))
    return true;
  const int32_t count = TriangleCount();
  for (int32_t i = 0; i < count; ++i) {
    if (excluded && i == excludedTriangle) continue;
    if (IntersectTriangle(start, end, i, t)) {
      gLastHitTriangle.store(i, std::memory_order_relaxed);
      return true;
    }
  }
  return false;
}

namespace {

// The nearest hit over triangles [first, end): its t and triangle, or false.
template <class Model>
bool NearestHit(const Model& model, int32_t first, int32_t end, const Vector& start,
                const Vector& second, float& t, int32_t& hitTriangle) {
  float best = FLT_MAX;
  for (int32_t i = first; i < end; ++i) {
    float hit = 0;
    if (model.IntersectTriangle(start, second, i, hit) && hit > 0 && hit < best) {
      best = hit;
      hitTriangle = i;
    }
  }
  t = best;
  return best < FLT_MAX;
}

}  // namespace

bool CMeshModel::RayNearest(const Vector& start, const Vector& second, float& t) const {
  int32_t hit = -1;
  return NearestHit(*this, 0, TriangleCount(), start, second, t, hit);
}

bool CMeshModel::RayNearestWithPlane(const Vector& start, const Vector& second, float& t,
                                     Vector& plane) const {
  int32_t hit = -1;
  if (!NearestHit(*this, 0, TriangleCount(), start, second, t, hit)) return false;
  GetTrianglePlane(hit, plane);
  return true;
}

bool CMeshModel::RayNearestInNode(int32_t node, const Vector& start, const Vector& second,
                                  float& t) const {
  if (node < 0 || node >= NodeCount()) {
    t = FLT_MAX;
    return false;
  }
  const sHierarchyNode& n = nodes[size_t(node)];
  const int32_t first = std::clamp(n.trianglesFirst, 0, TriangleCount());
  const int32_t end = std::clamp(n.trianglesEnd, first, TriangleCount());
  int32_t hit = -1;
  return NearestHit(*this, first, end, start, second, t, hit);
}

CMeshMaterial* CMeshModel::FindTriangleMaterial(int32_t triangle) const {
  for (CMeshMaterial* m = materials; m; m = m->next) {
    if (m->triangleEnd > triangle) return m;
  }
  return nullptr;
}

int32_t CMeshModel::GetTriangleTexture(int32_t triangle) const {
  const CMeshMaterial* material = FindTriangleMaterial(triangle);
  return material ? material->textureSlot : 0;
}

void CMeshModel::SortTrianglesByHeight() {
  const size_t count = size_t(TriangleCount());
  std::vector<float> height(count, 0.0f);
  for (size_t t = 0; t < count; ++t) {
    float sum = 0;
    for (size_t c = 0; c < 3; ++c) {
      const int32_t index = triangles[3 * t + c];
      if (index >= 0 && index < VertexCount()) sum += vertices[size_t(index)].position[1];
    }
    height[t] = sum * 0.33333334f;
  }
  std::vector<int32_t> order(count, 0);
  for (size_t t = 0; t < count; ++t) order[t] = int32_t(t);
  auto CompareTriangleHeights = [&](int32_t a, int32_t b) {
    return height[size_t(a)] < height[size_t(b)];
  };
  std::sort(order.begin(), order.end(), CompareTriangleHeights);
  sortedTriangles.resize(count * 3);
  for (size_t i = 0; i < count; ++i) {
    for (size_t c = 0; c < 3; ++c) sortedTriangles[3 * i + c] = triangles[3 * size_t(order[i]) + c];
  }
}

bool CMeshModel::IntersectPreparedTriangle(const Vector& start, const Vector& direction,
                                           const Vector&, int32_t triangle, float& t) const {
  if (triangle < 0 || size_t(triangle + 1) * 12 > lightingBuffer.size()) return false;
  const float* record = &lightingBuffer[size_t(triangle) * 12];
  const Vector v0(record[0], record[1], record[2], 1);
  const Vector e1(record[4], record[5], record[6], 0);
  const Vector e2(record[8], record[9], record[10], 0);
  const Vector p = direction.cross(e2);
  const float det = e1.dot3(p);
  // One-sided: a back face is never hit.
  if (det < 1e-6f) return false;
  const Vector s = start - v0;
  const float u = s.dot3(p);
  if (u < 0 || u > det) return false;
  const Vector q = s.cross(e1);
  const float v = direction.dot3(q);
  if (v < 0 || u + v > det) return false;
  t = e2.dot3(q) / det;
  return true;
}
