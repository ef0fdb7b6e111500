// What the editor draws to pick blocks and to show the terrain's extent, and the release of
// every block's render data.
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "terrain/Terrain.h"

namespace {

constexpr float kBlock = float(kTerrainBlockSize);

GLuint BlockPickName(int x, int z) { return GLuint(x * 256 + z + 1); }

}  // namespace

void CTerrain::ReleaseBlockRenderData() {
  for (CTerrainBlock* block : Blocks) {
    if (block) block->FreeRenderData();
  }
}

void CTerrain::DrawBlockSquare(int x, int z, bool outline) {
  const float x0 = kBlock * x, x1 = kBlock * (x + 1);
  const float z0 = kBlock * z, z1 = kBlock * (z + 1);
  GLBegin(outline ? GL_LINE_STRIP : GL_QUADS);
  // Wound to face up, so a quad is picked from above with back faces culled.
  GLVertex3(x0, 0, z0);
  GLVertex3(x0, 0, z1);
  GLVertex3(x1, 0, z1);
  GLVertex3(x1, 0, z0);
  if (outline) GLVertex3(x0, 0, z0);
  GLEnd();
}

void CTerrain::DrawBlockPickOutline(int x, int z) {
  GLLoadName(BlockPickName(x, z));
  DrawBlockSquare(x, z, true);
  gRenderStatistics.Counters[RENDER_COUNTER_OTHER] += 4;
}

void CTerrain::DrawBlockPickQuads() {
  for (int z = 0; z < kGridSize; ++z) {
    for (int x = 0; x < kGridSize; ++x) {
      GLLoadName(BlockPickName(x, z));
      DrawBlockSquare(x, z, false);
    }
  }
  gRenderStatistics.Counters[RENDER_COUNTER_OTHER] += kGridSize * kGridSize;
}

void CTerrain::DrawTerrainOutline() {
  const float corners[5][2] = {
      {0, 0}, {0, kTerrainExtent}, {kTerrainExtent, kTerrainExtent}, {kTerrainExtent, 0}, {0, 0}};
  sColorVertex line[5];
  for (int k = 0; k < 5; ++k) line[k].Set(corners[k][0], 0, corners[k][1], 128, 76, 76, 255);
  GLDrawVertexArray(GL_LINE_STRIP, 5, line, 1);
  gRenderStatistics.Counters[RENDER_COUNTER_OTHER] += 4;
}
