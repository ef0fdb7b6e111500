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
#include "terrain/Terrain.h"

CTerrainLightmap::LightSampler CTerrainLightmap::AddLights = nullptr;

CBoundingBox CTerrainLightmap::HeightBoxOf(const CTerrainBlock& block) {
  if (block.Slot && block.Slot->HeightBox.IsValid()) return block.Slot->HeightBox;
  const auto [low, high] = std::minmax_element(std::begin(block.Heights), std::end(block.Heights));
  const float x = float(kTerrainBlockSize) * block.bx, z = float(kTerrainBlockSize) * block.bz;
  CBoundingBox box;
  box.Set(CVector3(x, *low, z), CVector3(x + kTerrainBlockSize, *high, z + kTerrainBlockSize));
  return box;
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

  if (AddLights) AddLights(*this, HeightBoxOf(block), points, normals, samples);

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
