// The editor's round brushes: raising and smoothing the vertices around a centre vertex, and
// the preview of the corners a brush covers.
#include <algorithm>
#include <cmath>

#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "terrain/Terrain.h"

namespace {

constexpr int kLatticeEnd = 64 * CTerrain::kGridSize;  // 4,096 vertices a side
// Each smoothing pass visits every vertex of the brush; an editor value of any size must not
// make that unbounded.
constexpr float kMaxSmoothStrength = 16;

// A radius that is not a number, negative, or wider than the grid would loop over nothing
// useful for a very long time.
float ClampRadius(float radius) {
  if (!(radius > 0)) return 0;
  return std::min(radius, float(kLatticeEnd));
}

// The brush's weight at distance d: 1 at the centre, 0 at the rim, steeper with sharpness.
float Falloff(float d, float r, float sharpness, float quarterTurn) {
  const float weight =
      std::pow(std::sin((1 - d / r) * quarterTurn), 128 / (sharpness * sharpness + 1));
  return std::isfinite(weight) ? weight : 0;
}

// The square of vertices around the centre that lie on the grid (the far edge 4,096 included),
// visited Z outer, X inner.
template <typename F>
void VisitSquare(int X0, int Z0, int r, F&& visit) {
  const int z0 = std::max(0, Z0 - r), z1 = std::min(kLatticeEnd, Z0 + r);
  const int x0 = std::max(0, X0 - r), x1 = std::min(kLatticeEnd, X0 + r);
  for (int Z = z0; Z <= z1; ++Z) {
    for (int X = x0; X <= x1; ++X) visit(X, Z);
  }
}

}  // namespace

void CTerrain::RaiseVertices(uint32_t centre, float radius, float sharpness, float strength) {
  // A strength or sharpness that is not a number would write NaN heights (or, through
  // pow(1, NaN) = 1, raise the centre alone).
  if (!centre || !std::isfinite(strength) || std::isnan(sharpness)) return;
  const float r = ClampRadius(radius);
  if (r == 0) return;
  const int X0 = int((centre - 1) >> 16), Z0 = int((centre - 1) & 0xFFFF);
  VisitSquare(X0, Z0, int(r), [&](int X, int Z) {
    const float d = std::sqrt(float((X - X0) * (X - X0) + (Z - Z0) * (Z - Z0)));
    if (!(d < r)) return;
    const uint32_t name = MakeVertexName(X, Z);
    const float h = GetVertexHeight(name) + strength * Falloff(d, r, sharpness, 1.570796f);
    SetVertexHeight(name, h, true);
  });
}

void CTerrain::SmoothVertices(uint32_t centre, float radius, float sharpness, float strength) {
  if (!centre || std::isnan(sharpness)) return;
  float amount = std::fabs(strength);
  if (!(amount >= 0)) amount = 0;
  amount = std::min(amount, kMaxSmoothStrength);
  const int passes = int(amount) + 1;
  const float lastWeight = amount - std::floor(amount);
  const int r = int(ClampRadius(radius));
  const int X0 = int((centre - 1) >> 16), Z0 = int((centre - 1) & 0xFFFF);
  for (int pass = 0; pass < passes; ++pass) {
    const float w = pass == passes - 1 ? lastWeight : 1;
    VisitSquare(X0, Z0, r, [&](int X, int Z) {
      const int d2 = (X - X0) * (X - X0) + (Z - Z0) * (Z - Z0);
      if (d2 >= r * r) return;
      const float m = (GetVertexPosition(X - 1, Z).y + GetVertexPosition(X + 1, Z).y +
                       GetVertexPosition(X, Z - 1).y + GetVertexPosition(X, Z + 1).y) /
                      4;
      const float f = Falloff(std::sqrt(float(d2)), float(r), sharpness, float(M_PI / 2));
      const uint32_t name = MakeVertexName(X, Z);
      const float h = GetVertexHeight(name);
      SetVertexHeight(name, h + f * w * (m - h), true);
    });
  }
}

void CTerrain::DrawBrushPreview(uint32_t centre, float radius) {
  if (!centre) return;
  const float r = ClampRadius(radius);
  const int ir = int(r);
  const int X0 = int((centre - 1) >> 16), Z0 = int((centre - 1) & 0xFFFF);
  int points = 0;
  GLColor3(1, 0, 0);
  GLBegin(GL_POINTS);
  // The corners from the one at or below the square's low side up to its high side: starting at
  // the low side itself and rounding each step down would leave out the corners on the high side
  // whenever the square does not start on a corner.
  const int zStart = std::max(0, (Z0 - ir) & ~3), xStart = std::max(0, (X0 - ir) & ~3);
  for (int Zc = zStart; Zc <= std::min(kLatticeEnd - 1, Z0 + ir); Zc += 4) {
    for (int Xc = xStart; Xc <= std::min(kLatticeEnd - 1, X0 + ir); Xc += 4) {
      const CTerrainBlock* block = GetBlock(Xc / 64, Zc / 64);
      if (!block) continue;
      const float d = std::sqrt(float((Zc - Z0) * (Zc - Z0) + (Xc - X0) * (Xc - X0)));
      if (!(d < r)) continue;
      GLVertex3(kTerrainUnit * Xc, block->Height(Xc % 64, Zc % 64), kTerrainUnit * Zc);
      ++points;
    }
  }
  GLEnd();
  gRenderStatistics.Counters[RENDER_COUNTER_OTHER] += points;
}
