// The computation of a mesh light map: every texel is given to the triangle that covers it (or
// to a neighbour, so that filtering at the block borders reads no ambient seams), shaded once
// per light at the texel's point on the triangle, with shadows from the lightmapped meshes
// between it and the light, then downsampled by two and baked.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <vector>

#include "core/Console.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "properties/SceneMainFeel.h"
#include "world/objects/LightObject.h"
#include "world/lightmaps/LightmapLights.h"
#include "world/lightmaps/MeshLightmap.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/lightmaps/NetComputing.h"
#include "world/manager/ObjectManager.h"

namespace {

// An owners value is either kEmpty or a triangle index in the low 24 bits, with kCovered added for
// direct coverage. Triangle 5 covering a texel is stored as 16777216 + 5 = 16777221; borrowed by a
// neighbour it is plain 5.
constexpr int32_t kEmpty = 1 << 25;    // no triangle owns the texel
constexpr int32_t kCovered = 1 << 24;  // the triangle covers the texel's centre itself
constexpr int32_t kTriangleBits = kCovered - 1;

struct sBuffers {
  std::vector<float> light;       // S x S x 4: red, green, blue and the specular gathered
  std::vector<int32_t> owners;    // S x S
  // The index of the last light that visited the texel, -1 before the first.
  std::vector<int32_t> lastLight;  // S x S
};

float Cross(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// Whether (x, y) lies inside the triangle or on its edges, whichever way it winds.
bool InsideOrOn(const float* uv, float x, float y) {
  const float d0 = Cross(uv[2] - uv[0], uv[3] - uv[1], x - uv[0], y - uv[1]);
  const float d1 = Cross(uv[4] - uv[2], uv[5] - uv[3], x - uv[2], y - uv[3]);
  const float d2 = Cross(uv[0] - uv[4], uv[1] - uv[5], x - uv[4], y - uv[5]);
  // Points inside give three results of one sign, which sign depending on the winding; a zero lies
  // on an edge line and counts for both. Only mixed signs put the point outside.
  const bool negative = d0 < 0 || d1 < 0 || d2 < 0;
  const bool positive = d0 > 0 || d1 > 0 || d2 > 0;
  return !(negative && positive);
}

// The barycentric weights of (x, y) in the light-map triangle. The three ways to solve it differ
// only in rounding: the one with the largest determinant is taken, and a triangle without area
// gives its first corner.
void Barycentric(const float* uv, float x, float y, float w[3]) {
  float best = 0;
  int anchor = -1;
  for (int a = 0; a < 3; ++a) {
    const int b = (a + 1) % 3, c = (a + 2) % 3;
    const float det = Cross(uv[2 * b] - uv[2 * a], uv[2 * b + 1] - uv[2 * a + 1],
                            uv[2 * c] - uv[2 * a], uv[2 * c + 1] - uv[2 * a + 1]);
    if (std::fabs(det) > std::fabs(best)) {
      best = det;
      anchor = a;
    }
  }
  if (anchor < 0 || std::fabs(best) < 1e-12f) {
    w[0] = 1;
    w[1] = w[2] = 0;
    return;
  }
  const int a = anchor, b = (a + 1) % 3, c = (a + 2) % 3;
  const float px = x - uv[2 * a], py = y - uv[2 * a + 1];
  // Cramer's rule relative to the anchor corner. For corners (0,0), (1,0), (0,1) and the point
  // (0.25, 0.5), the determinant is 1, wb is 0.25, wc is 0.5 and the anchor gets the remaining
  // 0.25. Points outside the triangle get a negative weight.
  const float wb = Cross(px, py, uv[2 * c] - uv[2 * a], uv[2 * c + 1] - uv[2 * a + 1]) / best;
  const float wc = Cross(uv[2 * b] - uv[2 * a], uv[2 * b + 1] - uv[2 * a + 1], px, py) / best;
  w[b] = wb;
  w[c] = wc;
  w[a] = 1 - wb - wc;
}

// The weights moved onto the triangle: negative ones become 0 and the rest share the whole.
void ClampOntoTriangle(float w[3]) {
  float sum = 0;
  for (int i = 0; i < 3; ++i) {
    // For example (0.9, 0.3, -0.2) becomes (0.9, 0.3, 0) with sum 1.2, then (0.75, 0.25, 0).
    w[i] = std::max(w[i], 0.0f);
    sum += w[i];
  }
  if (sum <= 0) {
    w[0] = 1;
    w[1] = w[2] = 0;
    return;
  }
  for (int i = 0; i < 3; ++i) w[i] /= sum;
}

Vector Blend(const Vector* p, const float w[3]) {
  return Vector(w[0] * p[0].x + w[1] * p[1].x + w[2] * p[2].x,
                w[0] * p[0].y + w[1] * p[1].y + w[2] * p[2].y,
                w[0] * p[0].z + w[1] * p[1].z + w[2] * p[2].z, 1);
}

}  // namespace

// Works in stages that depend on their order: size the map, assign each texel an owner triangle,
// add up the lights on owned texels, then halve and bake. The early returns come before
// BeginProgress, so they have no progress display to close.
void CMeshLightmap::Compute(CMeshObject& object) {
  if (object.lightmapExcluded == 1) return;
  CMeshModel* mesh = object.GetCurrentMesh();
  if (!mesh) return;
  model = mesh;
  const Matrix& matrix = object.renderMatrix;
  const bool scaled = matrix.m[0] != 1.0f || matrix.m[5] != 1.0f || matrix.m[10] != 1.0f;
  mesh->ComputeLightmapSize(scaled ? &matrix : nullptr);
  if (mesh->lightmapSize <= 0) return;
  const int32_t triangleCount = mesh->TriangleCount();
  // A larger index would run into the kCovered and kEmpty bits and corrupt ownership.
  if (triangleCount > kTriangleBits) {
    CConsole::print(1, "Object %s: %d triangles are more than a light map can own; skipped",
                    object.Name, triangleCount);
    return;
  }
  // Twice the final side, so that each baked texel averages four shaded ones; it also makes s
  // even, which the 2 by 2 block passes rely on.
  const int32_t s = 2 * mesh->lightmapSize;
  const size_t texels = size_t(s) * size_t(s);
  sBuffers buffers;
  try {
    buffers.light.resize(texels * 4);
    buffers.owners.assign(texels, kEmpty);
    buffers.lastLight.assign(texels, -1);
  } catch (const std::bad_alloc&) {
    CConsole::print(1, "Object %s: no memory for a light map of %d texels a side; skipped",
                    object.Name, s);
    return;
  }
  // GetTriangleTexelBounds scales by this member, so it must be set before the ownership pass; the
  // exits below put it back to 0.
  workingSize = s;
  float ambient[3] = {0, 0, 0};
  if (gSceneMainFeel) {
    ambient[0] = gSceneMainFeel->Scene_ambient_color.x;
    ambient[1] = gSceneMainFeel->Scene_ambient_color.y;
    ambient[2] = gSceneMainFeel->Scene_ambient_color.z;
  }
  for (size_t i = 0; i < texels; ++i) {
    float* texel = &buffers.light[4 * i];
    texel[0] = ambient[0];
    texel[1] = ambient[1];
    texel[2] = ambient[2];
    texel[3] = 0;
  }
  auto at = [s](int32_t j, int32_t k) { return size_t(k) * size_t(s) + size_t(j); };
  auto clip = [s](int32_t& lo, int32_t& hi) {
    lo = std::max(lo, 0);
    hi = std::min(hi, s - 1);
  };

  // Ownership: the covering triangle, the last one drawn winning.
  for (int32_t t = 0; t < triangleCount; ++t) {
    const CMeshMaterial* material = mesh->FindTriangleMaterial(t);
    // Fullbright triangles claim no texels. A triangle without a material does claim them, but the
    // shading loop skips it, so they keep the ambient colour.
    if (material && material->fullbright) continue;
    float uv[6];
    if (!GetTriangleLightmapUVs(t, uv)) continue;
    int32_t uMin, uMax, vMin, vMax;
    GetTriangleTexelBounds(t, uMin, uMax, vMin, vMax);
    // The bounds carry a half-texel margin, which this takes off again. A triangle from 10.0 to
    // 12.0 texels has bounds 9 and 12, so texels 10 and 11 are tested, with centres 10.5 and 11.5.
    int32_t j0 = uMin + 1, j1 = uMax - 1, k0 = vMin + 1, k1 = vMax - 1;
    clip(j0, j1);
    clip(k0, k1);
    for (int32_t k = k0; k <= k1; ++k) {
      for (int32_t j = j0; j <= j1; ++j) {
        if (InsideOrOn(uv, (j + 0.5f) / s, (k + 0.5f) / s)) buffers.owners[at(j, k)] = t | kCovered;
      }
    }
  }
  // Growth: the texels around a covered one borrow its triangle.
  for (int32_t k = 0; k < s; ++k) {
    for (int32_t j = 0; j < s; ++j) {
      const int32_t owner = buffers.owners[at(j, k)];
      // Only covered texels spread. Borrowed ones are stored without kCovered, so the growth stays
      // one texel wide although it writes into the array it is scanning. Where two triangles
      // compete for an empty texel, the first one scanned keeps it.
      if (!(owner & kCovered)) continue;
      for (int32_t y = std::max(k - 1, 0); y <= std::min(k + 1, s - 1); ++y) {
        for (int32_t x = std::max(j - 1, 0); x <= std::min(j + 1, s - 1); ++x) {
          int32_t& near = buffers.owners[at(x, y)];
          if (near & kEmpty) near = owner & kTriangleBits;
        }
      }
    }
  }
  // Whole 2 by 2 blocks, so that the downsampled texel mixes no ambient into a shaded one.
  for (int32_t k = 0; k + 1 < s; k += 2) {
    for (int32_t j = 0; j + 1 < s; j += 2) {
      const size_t block[4] = {at(j, k), at(j + 1, k), at(j, k + 1), at(j + 1, k + 1)};
      int32_t last = kEmpty;
      for (size_t i : block)
        if (!(buffers.owners[i] & kEmpty)) last = buffers.owners[i] & kTriangleBits;
      // A block without an owner stays ambient; in the others the empty texels take the last owner
      // found in the block's order.
      if (last & kEmpty) continue;
      for (size_t i : block)
        if (buffers.owners[i] & kEmpty) buffers.owners[i] = last;
    }
  }

  if (gConsole) gConsole->BeginProgress(object.Name);
  CBoundingBox box;
  object.GetGlobalBB(box);
  const std::vector<CLightObject*> lights = CollectLightmapLights(box);
  const bool receivesShadows = object.ReceivesLightmapShadow();
  const bool worldSpace = (object.kind & OBJ_SCENE) != 0;
  const int32_t lightCount = int32_t(lights.size());
  const float step = 1.0f / s;
  for (int32_t li = 0; li < lightCount; ++li) {
    CLightObject* light = lights[size_t(li)];
    if (gConsole) gConsole->ShowProgress(li, lightCount);
    SetLightmapNetworkProgress(float(li) / lightCount);
    // This object-wide occluder list supplies the printed count; the list is cleared and gathered
    // again for each triangle that is shaded.
    light->ClearOccluders();
    light->CollectOccludersForObject(&object);
    CConsole::print(0, "using light %s (%d objs)", light->Name, light->occluders.count);
    auto reported = std::chrono::steady_clock::now();
    const Vector lightPosition = light->DynamicLight.position;
    const Vector lightDirection = light->DynamicLight.direction;
    const bool directional = (light->kind & OBJ_DIRECTIONAL_LIGHT) != 0;
    const bool shadows = light->Cast_shadows && receivesShadows;
    for (int32_t t = 0; t < triangleCount; ++t) {
      // The fraction over all lights: triangle 50 of 100 under the second of two lights gives 0.5
      // / 2 + 1 / 2 = 0.75.
      SetLightmapNetworkProgress((float(t) / triangleCount) / lightCount + float(li) / lightCount);
      if (t % 100 == 0) {
        const auto now = std::chrono::steady_clock::now();
        CConsole::print(0, "%d/%d, %f", t, triangleCount,
                        std::chrono::duration<double>(now - reported).count());
        reported = now;
      }
      const CMeshMaterial* material = mesh->FindTriangleMaterial(t);
      if (!material || material->fullbright) continue;
      const sMeshVertex* corners[3];
      float uv[6];
      if (!mesh->GetTriangleVertexRecords(t, corners) || !GetTriangleLightmapUVs(t, uv)) continue;
      Vector position[3], normal[3];
      CBoundingBox triangleBox;
      for (int c = 0; c < 3; ++c) {
        const float* p = corners[c]->position;
        position[c] = Vector(p[0], p[1], p[2], 1);
        // Positions of an OBJ_SCENE object are used as stored; others go through the render matrix
        // first, so that points, occluder box and light share one space.
        if (!worldSpace) position[c] = matrix * position[c];
        position[c].w = 1;
        const float* n = corners[c]->normal;
        // Normalised again after the matrix, because scaling changes a normal's length.
        normal[c] = LightmapNormalised(matrix * LightmapNormalised(Vector(n[0], n[1], n[2], 0)));
        const CVector3 corner(position[c].x, position[c].y, position[c].z);
        if (c == 0) {
          triangleBox.Set(corner, corner);
        } else {
          triangleBox.Expand(corner.x, corner.y, corner.z);
        }
      }
      light->ClearOccluders();
      light->CollectOccludersForBox(&object, triangleBox);

      int32_t uMin, uMax, vMin, vMax;
      GetTriangleTexelBounds(t, uMin, uMax, vMin, vMax);
      // The full bounds are walked here, not the narrowed ones of the ownership pass, so that the
      // ring of borrowed texels is reached too.
      int32_t j0 = uMin, j1 = uMax, k0 = vMin, k1 = vMax;
      clip(j0, j1);
      clip(k0, k1);
      for (int32_t k = k0; k <= k1; ++k) {
        for (int32_t j = j0; j <= j1; ++j) {
          const size_t i = at(j, k);
          const int32_t owner = buffers.owners[i];
          // Bounds of neighbouring triangles overlap, so the owner test keeps a texel from being
          // lit through a triangle it does not belong to, and lastLight holds it to one visit per
          // light.
          if ((owner & kEmpty) || (owner & kTriangleBits) != t || buffers.lastLight[i] == li)
            continue;
          buffers.lastLight[i] = li;
          float x = (j + 0.5f) * step, y = (k + 0.5f) * step;
          // Texels on the rim of the bounds are sampled one texel further in, nearer the triangle.
          // With uMin 9, texel 9 is sampled at 10.5 instead of 9.5.
          if (j == uMin) x += step;
          if (j == uMax) x -= step;
          if (k == vMin) y += step;
          if (k == vMax) y -= step;
          float w[3];
          Barycentric(uv, x, y, w);
          Vector point = Blend(position, w);
          const Vector n = LightmapNormalised(Blend(normal, w));
          const float intensity =
              light->GetIntensityAt(point, n, lightPosition, lightDirection, material->twoSided);
          // Written as a negation so that a NaN intensity is skipped as well, instead of spoiling
          // the sum.
          if (!(intensity > 0)) continue;
          if (shadows && light->Cast_shadows) {
            // Borrowed texels can have points beyond the triangle's edge. Those serve for the
            // intensity, but the shadow segment has to start on the surface, or nearby geometry
            // could block it wrongly.
            ClampOntoTriangle(w);
            point = Blend(position, w);
            Vector target = lightPosition;
            if (directional) {
              // For a directional light the position is read as the direction towards it, and the
              // segment ends 1000 units along that direction.
              const Vector d = LightmapNormalised(lightPosition);
              target = Vector(point.x + 1000 * d.x, point.y + 1000 * d.y, point.z + 1000 * d.z, 1);
            }
            target.w = 1;
            if (IsSegmentOccluded(*this, point, target, light, &object, t)) continue;
          }
          float* texel = &buffers.light[4 * i];
          texel[0] += intensity * light->Color.x;
          texel[1] += intensity * light->Color.y;
          texel[2] += intensity * light->Color.z;
          texel[3] += intensity * float(light->Lightmap_specular_color) / 255.0f;
        }
      }
    }
    // Leaves the light without the occluders gathered for this object's last triangle.
    light->ClearOccluders();
  }

  for (size_t i = 0; i < texels; ++i) {
    float* texel = &buffers.light[4 * i];
    // Clamping comes before averaging, so an overbright texel cannot dominate its block: values 3,
    // 0, 0, 0 average 0.25, not 0.75. The fourth channel is then inverted, making 1 mean no
    // specular.
    for (int c = 0; c < 4; ++c) texel[c] = std::clamp(texel[c], 0.0f, 1.0f);
    texel[3] = 1 - texel[3];
  }
  // The average of each 2 by 2 block. Every channel starts from 0: a fourth channel started
  // from 1 would lift each average by a quarter.
  const int32_t half = s / 2;
  std::vector<float> image;
  try {
    image.assign(size_t(half) * size_t(half) * 4, 0.0f);
  } catch (const std::bad_alloc&) {
    CConsole::print(1, "Object %s: no memory for a light map of %d texels a side; skipped",
                    object.Name, half);
    // Progress has begun by now, so this exit must close it and reset the working size; nothing is
    // baked.
    if (gConsole) gConsole->EndProgress();
    workingSize = 0;
    return;
  }
  for (int32_t k = 0; k < half; ++k) {
    for (int32_t j = 0; j < half; ++j) {
      float* out = &image[4 * (size_t(k) * size_t(half) + size_t(j))];
      const size_t block[4] = {at(2 * j, 2 * k), at(2 * j + 1, 2 * k), at(2 * j, 2 * k + 1),
                               at(2 * j + 1, 2 * k + 1)};
      for (size_t i : block)
        for (int c = 0; c < 4; ++c) out[c] += buffers.light[4 * i + c];
      for (int c = 0; c < 4; ++c) out[c] *= 0.25f;
    }
  }
  // Swapping with an empty vector gives the memory back at once, where clear() would keep the
  // capacity. The large working buffers are thus gone before Bake runs.
  std::vector<float>().swap(buffers.light);
  std::vector<int32_t>().swap(buffers.owners);
  std::vector<int32_t>().swap(buffers.lastLight);
  Bake(image.data(), half);
  if (gConsole) gConsole->EndProgress();
  workingSize = 0;
}
