// The editor's picking of a block: each routine draws pickable pieces under selection names for
// the caller's selection mode. Nothing in the game calls them.
#include <GL/gl.h>

#include "render/GLProjection.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainDraw.h"

namespace {

constexpr int kCells = CTerrainBlock::kCells;

}  // namespace

void DrawTerrainBlockGridForPicking(const CTerrainBlock& block) {
  if (!IsTerrainBlockInView(block)) return;
  GLPushMatrix();
  GLScaleUniform(kTerrainUnit);
  for (int x = 0; x < 64; ++x) {
    for (int z = 0; z < 64; ++z) {
      GLLoadName(GLuint(1 + x * 65536 + z));
      const float x0 = x + block.OriginX, z0 = z + block.OriginZ;
      // Counter-clockwise seen from above, where the editor's views look from.
      GLBegin(GL_QUADS);
      GLVertex3(x0, 2, z0);
      GLVertex3(x0, 2, z0 + 1);
      GLVertex3(x0 + 1, 2, z0 + 1);
      GLVertex3(x0 + 1, 2, z0);
      GLEnd();
    }
  }
  GLPopMatrix();
}

void DrawTerrainCoarseCellsForPicking(const CTerrainBlock& block) {
  if (!IsTerrainBlockInView(block)) return;
  for (int x = 0; x < 64; x += 4) {
    for (int z = 0; z < 64; z += 4) {
      GLLoadName(GLuint((x << 16) + (block.bx << 22) + block.bz * 64 + z + 1));
      const float wx = (x + block.OriginX) * kTerrainUnit, wz = (z + block.OriginZ) * kTerrainUnit;
      GLBegin(GL_QUADS);
      GLVertex3(wx, block.Height(x, z), wz);
      GLVertex3(wx, block.Height(x, z + 4), wz + kTerrainCellSize);
      GLVertex3(wx + kTerrainCellSize, block.Height(x + 4, z + 4), wz + kTerrainCellSize);
      GLVertex3(wx + kTerrainCellSize, block.Height(x + 4, z), wz);
      GLEnd();
    }
  }
}

void DrawTerrainCellsForPicking(const CTerrainBlock& block) {
  if (!IsTerrainBlockInView(block)) return;
  GLPushMatrix();
  GLScale(kTerrainUnit, 1, kTerrainUnit);
  GLTranslate(block.OriginX, 0, block.OriginZ);
  GLColor3(1, 1, 1);
  gRenderStatistics.AddTriangles(512);
  for (int row = 0; row < kCells; ++row) {
    for (int column = 0; column < kCells; ++column) {
      GLLoadName(GLuint((((block.bx * 256 + block.bz + 1) << 16) | 1) + row * 256 + column));
      GLBegin(GL_TRIANGLE_FAN);
      // Round the cell counter-clockwise seen from above: (i, j), (i, j + 1), (i + 1, j + 1),
      // (i + 1, j).
      static const int kRound[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
      for (const auto& c : kRound) {
        const Vector p = block.GetCornerPosition(row + c[0], column + c[1]);
        GLVertex3(p.x / kTerrainUnit - block.OriginX, p.y, p.z / kTerrainUnit - block.OriginZ);
      }
      GLEnd();
    }
  }
  GLPopMatrix();
}
