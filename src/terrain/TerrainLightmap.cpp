// The computation of a block's lightmap: samples at twice the image's resolution over the block's
// coarse surface, each lit by every static light that reaches the block (with the shadows of the
// light's occluders and, when the scene asks for it, of the ground), then clamped, reduced two by
// two and baked.
#include "terrain/TerrainLightmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <new>

#include "core/Console.h"
#include "properties/MainFeel.h"
#include "properties/SceneMainFeel.h"
#include "terrain/NetComputing.h"
#include "terrain/Terrain.h"
#include "world/LightObject.h"
#include "world/ObjectManager.h"

namespace {

// How far a light at infinity is placed for the shadow test: beyond any block's shadows.
constexpr float kDirectionalReach = 1000.0f;

Vector Normalised(const Vector& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 0)) return Vector(1, 0, 0, 0);
  return Vector(v.x / length, v.y / length, v.z / length, 0);
}

// The block's height box: the slot's, or (before the slot's heights were gathered) one made
// from the block's own extent and heights.
CBoundingBox HeightBoxOf(const CTerrainBlock& block) {
  if (block.Slot && block.Slot->HeightBox.IsValid()) return block.Slot->HeightBox;
  const auto [low, high] = std::minmax_element(std::begin(block.Heights), std::end(block.Heights));
  const float x = float(kTerrainBlockSize) * block.bx, z = float(kTerrainBlockSize) * block.bz;
  CBoundingBox box;
  box.Set(CVector3(x, *low, z), CVector3(x + kTerrainBlockSize, *high, z + kTerrainBlockSize));
  return box;
}

void SetNetworkProgress(float done) {
  if (gNetComputing) gNetComputing->SetLocalProgress(done);
}

}  // namespace

std::vector<CLightObject*> CTerrainLightmap::SelectLights(const CTerrainBlock& block) {
  return CollectLightmapLights(HeightBoxOf(block));
}

bool CTerrainLightmap::ComputePixels(CTerrainBlock& block, int size, std::vector<float>& pixels) {
  if (size < 1 || size > kMaxSize) {
    CConsole::print(1, "Terrain lightmap %d:%d: a size of %d cannot be computed", bx, bz, size);
    return false;
  }
  const int n = 2 * size;
  const size_t count = size_t(n) * size_t(n);
  std::vector<float> samples;
  std::vector<Vector> points, normals;
  try {
    samples.resize(4 * count);
    points.resize(count);
    normals.resize(count);
    pixels.assign(4 * size_t(size) * size_t(size), 0.0f);
  } catch (const std::bad_alloc&) {
    CConsole::print(1, "Terrain lightmap %d:%d: no memory for %d samples a side", bx, bz, n);
    return false;
  }
  const Vector ambient = gSceneMainFeel ? gSceneMainFeel->Scene_ambient_color : Vector(0, 0, 0, 1);
  for (size_t s = 0; s < count; ++s) {
    samples[4 * s] = ambient.x;
    samples[4 * s + 1] = ambient.y;
    samples[4 * s + 2] = ambient.z;
    samples[4 * s + 3] = ambient.w;
  }
  // The first and last sample of a row lie on the block's borders: the last one is cell 15 at
  // fraction 1, the neighbour's first point.
  auto cellOf = [n](int k, int& cell, float& fraction) {
    const float a = float(k) / float(n - 1) * CTerrainBlock::kCells;
    cell = std::min(int(a), CTerrainBlock::kCells - 1);
    fraction = a - float(cell);
  };
  // The surface does not change from light to light: each point and normal is found once.
  for (int h = 0; h < n; ++h) {
    int j;
    float fz;
    cellOf(h, j, fz);
    for (int k = 0; k < n; ++k) {
      int i;
      float fx;
      cellOf(k, i, fx);
      const size_t s = size_t(h) * size_t(n) + size_t(k);
      points[s] = block.GetCellSurfacePoint(i, j, fx, fz);
      normals[s] = block.GetVertexNormal(i, j, fx, fz);
    }
  }

  const std::vector<CLightObject*> lights = SelectLights(block);
  const int32_t lightCount = int32_t(lights.size());
  for (int32_t li = 0; li < lightCount; ++li) {
    CLightObject* light = lights[size_t(li)];
    if (gConsole) gConsole->ShowProgress(li, lightCount);
    SetNetworkProgress(float(li) / float(lightCount));
    light->ClearOccluders();
    light->CollectOccluders(bx, bz);
    const Vector position = light->DynamicLight.position;
    const Vector direction = light->DynamicLight.direction;
    const bool atInfinity = position.w == 0;
    const Vector towards = Normalised(position);
    const float specular = float(light->Lightmap_specular_color) / 255.0f;
    for (size_t s = 0; s < count; ++s) {
      const Vector& point = points[s];
      const float intensity = light->GetIntensityAt(point, normals[s], position, direction, false);
      if (light->Cast_shadows && intensity > 0) {
        // A light at infinity is looked for along its direction, far enough to pass every
        // shadow caster of the block.
        const Vector target =
            atInfinity ? Vector(point.x + kDirectionalReach * towards.x,
                                point.y + kDirectionalReach * towards.y,
                                point.z + kDirectionalReach * towards.z, 1)
                       : Vector(position.x, position.y, position.z, 1);
        if (IsSegmentOccluded(point, target, light, nullptr, 0)) continue;
      }
      float* sample = &samples[4 * s];
      sample[0] += intensity * light->Color.x;
      sample[1] += intensity * light->Color.y;
      sample[2] += intensity * light->Color.z;
      sample[3] += intensity * specular;
    }
    light->ClearOccluders();
  }
  SetNetworkProgress(1.0f);

  for (float& v : samples) v = std::clamp(v, 0.0f, 1.0f);
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      float* out = &pixels[4 * (size_t(row) * size_t(size) + size_t(column))];
      const size_t first = size_t(2 * row) * size_t(n) + size_t(2 * column);
      const size_t four[4] = {first, first + 1, first + size_t(n), first + size_t(n) + 1};
      for (int c = 0; c < 4; ++c) {
        float sum = 0;
        for (size_t s : four) sum += samples[4 * s + size_t(c)];
        out[c] = sum * 0.25f;
      }
    }
  }
  return true;
}

bool CTerrainLightmap::Compute(CTerrainBlock& block, int size) {
  if (!GetSceneLightmapsDirectory()) {
    CConsole::print(1, "Terrain lightmap %d:%d not computed: the scene has no lightmaps folder",
                    bx, bz);
    return false;
  }
  char title[64];
  std::snprintf(title, sizeof title, "terrain %d:%d", bx, bz);
  if (gConsole) gConsole->BeginProgress(title);
  std::vector<float> pixels;
  bool written = ComputePixels(block, size, pixels);
  // The block's lightmap names the file; the reduced image is baked at its own size.
  written = written && Bake(pixels.data(), size);
  if (gConsole) gConsole->EndProgress();
  return written;
}
