// The seams between cells of different subdivision: the finer cell's inner edge vertices
// follow the coarser cell's edge, so the two draw without a crack.
#include <algorithm>

#include "platform/Platform.h"
#include "properties/RenderingFeel.h"
#include "terrain/Terrain.h"

namespace {

// The raw subdivision: 3 must stay apart from 2 here, since that pair has no rule.
int RawSubdivision(const sTerrainCell& cell) { return (cell.Flags >> 3) & 3; }

}  // namespace

void CTerrain::FixSeamsAround(uint32_t name) {
  // The straightened heights lie between grid steps; snapping them would bend the edge again.
  const int32_t snapping = gRenderingFeel ? gRenderingFeel->Snap_to_grid : 0;
  if (gRenderingFeel) gRenderingFeel->Snap_to_grid = 0;
  const int X = int(name >> 16), Z = int(name & 0xFFFF);
  const int gx = X / 4, gz = Z / 4;
  const bool onX = X % 4 == 0, onZ = Z % 4 == 0;
  if (!onX && onZ) {
    FixSeamAlongX(gx, gz - 1, gx, gz);
  } else if (onX && !onZ) {
    FixSeamAlongZ(gx - 1, gz, gx, gz);
  } else if (onX && onZ) {
    FixSeamAlongX(gx, gz - 1, gx, gz);
    FixSeamAlongZ(gx - 1, gz, gx, gz);
    FixSeamAlongZ(gx - 1, gz - 1, gx, gz - 1);
    FixSeamAlongX(gx - 1, gz - 1, gx - 1, gz);
  }
  if (gRenderingFeel) gRenderingFeel->Snap_to_grid = snapping;
}

void CTerrain::FixSeamAlongX(int gx1, int gz1, int gx2, int gz2) {
  FixSeam(gx1, gz1, gx2, gz2, true);
}

void CTerrain::FixSeamAlongZ(int gx1, int gz1, int gx2, int gz2) {
  FixSeam(gx1, gz1, gx2, gz2, false);
}

void CTerrain::FixSeam(int gx1, int gz1, int gx2, int gz2, bool alongX) {
  const sTerrainCell* a = GetCell(gx1, gz1);
  const sTerrainCell* b = GetCell(gx2, gz2);
  if (!a || !b) return;
  const int sa = RawSubdivision(*a), sb = RawSubdivision(*b);
  if (sa == sb) return;
  // Vertex k of the shared edge, from its first corner (k = 0) to its last (k = 4).
  auto edge = [&](int k) {
    return alongX ? MakeVertexName(4 * gx1 + k, 4 * gz1 + 4)
                  : MakeVertexName(4 * gx1 + 4, 4 * gz1 + k);
  };
  switch (std::min(sa, sb)) {
    case 0: {
      const float h0 = GetVertexHeight(edge(0)), h4 = GetVertexHeight(edge(4));
      for (int k = 1; k <= 3; ++k) SetVertexHeight(edge(k), h0 + k / 4.0f * (h4 - h0), false);
      break;
    }
    case 1:
      SetVertexHeight(edge(1), (GetVertexHeight(edge(0)) + GetVertexHeight(edge(2))) * 0.5f,
                      false);
      SetVertexHeight(edge(3), (GetVertexHeight(edge(2)) + GetVertexHeight(edge(4))) * 0.5f,
                      false);
      break;
    default:
      Sys_MessageBox(nullptr,
                     "Terrain seam between cells of subdivision 2 and 3: no cell should have "
                     "subdivision 3, so the edge is left as it is.",
                     "Terrain seams", MB_OK | MB_SYSTEMMODAL);
      break;
  }
}
