/*
 * Turns a block's stored heights and corner offsets into world positions, and manages the
 * textures, lightmap and render data the block holds. Positions build up in layers: four corners
 * feed the bilinear cell surface, and a vertex position takes its x and z from that surface but
 * may replace y according to the cell's subdivision. Camera distance relies on the slot's bounding
 * box instead, so it needs a block that has a slot.
 */
#include <algorithm>
#include <cfloat>

#include "render/Camera.h"
#include "render/RenderShader.h"
#include "render/RenderState.h"
#include "render/VertexData.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainLightmap.h"

namespace {

// Here b is the corner at fx = 1 and c the one at fz = 1. With fx = 0.25 and fz = 0.5 the weights
// of a, b, c and d are 0.375, 0.125, 0.375 and 0.125.
float Bilinear(float a, float b, float c, float d, float fx, float fz) {
  return a * (1 - fx) * (1 - fz) + b * fx * (1 - fz) + c * (1 - fx) * fz + d * fx * fz;
}

// How far v lies outside [low, high].
float Outside(float v, float low, float high) {
  if (v < low) return low - v;
  if (v > high) return v - high;
  return 0;
}

}  // namespace

CTerrainBlock::CTerrainBlock(CTerrain* terrain, int bx, int bz)
    : OriginX(64.0f * bx), OriginZ(64.0f * bz), bx(bx), bz(bz), Terrain(terrain) {
  if (terrain) Slot = terrain->GetBlockSlot(bx, bz);
  for (int i = 0; i < kCells; ++i) {
    for (int j = 0; j < kCells; ++j) {
      Cell(i, j).x = OriginX + 4.0f * i;
      Cell(i, j).z = OriginZ + 4.0f * j;
    }
  }
}

CTerrainBlock::~CTerrainBlock() {
  for (sTerrainCell& cell : Cells) cell.ReleaseTextures();
  delete Lightmap;
  FreeRenderData();
  delete WaterVertexData;
  if (DisplayList) GLDeleteDisplayList(DisplayList);
}

Vector CTerrainBlock::GetCornerPosition(int i, int j) const {
  // Offsets are stored row by row in i and count 1/128 of a lattice step, so an offset of 64
  // shifts the corner by half a step, an eighth of a cell.
  const int k = i * kCorners + j;
  return Vector((OriginX + 4.0f * i + CornerXOffsets[k] / 128.0f) * kTerrainUnit,
                Height(4 * i, 4 * j), (OriginZ + 4.0f * j + CornerZOffsets[k] / 128.0f) * kTerrainUnit,
                1);
}

Vector CTerrainBlock::GetCellSurfacePoint(int i, int j, float fx, float fz) const {
  const Vector a = GetCornerPosition(i, j), b = GetCornerPosition(i + 1, j);
  const Vector c = GetCornerPosition(i, j + 1), d = GetCornerPosition(i + 1, j + 1);
  return Vector(Bilinear(a.x, b.x, c.x, d.x, fx, fz), Bilinear(a.y, b.y, c.y, d.y, fx, fz),
                Bilinear(a.z, b.z, c.z, d.z, fx, fz), 1);
}

Vector CTerrainBlock::GetVertexPosition(int lx, int lz) const {
  // The last row and column belong to cell 15 at fraction 1.
  const int i = std::min(lx / 4, kCells - 1), j = std::min(lz / 4, kCells - 1);
  // At lx = 64 the cell is 15 and fx is (64 - 60) * 0.25 = 1.
  const float fx = (lx - 4 * i) * 0.25f, fz = (lz - 4 * j) * 0.25f;
  Vector p = GetCellSurfacePoint(i, j, fx, fz);
  switch (Cell(i, j).GetSubdivision()) {
    case 0:
      break;  // the corners' bilinear, which is the stored height at a corner
    case 1: {
      // At this subdivision only even vertices use their own stored height; odd ones average their
      // even neighbours. Vertex (5, 6) gets the mean of the heights at (4, 6) and (6, 6).
      const bool oddX = lx & 1, oddZ = lz & 1;
      if (!oddX && !oddZ) {
        p.y = Height(lx, lz);
      } else if (!oddX) {
        p.y = (Height(lx, lz - 1) + Height(lx, lz + 1)) * 0.5f;
      } else if (!oddZ) {
        p.y = (Height(lx - 1, lz) + Height(lx + 1, lz)) * 0.5f;
      } else {
        p.y = (Height(lx - 1, lz - 1) + Height(lx + 1, lz - 1) + Height(lx - 1, lz + 1) +
               Height(lx + 1, lz + 1)) *
              0.25f;
      }
      break;
    }
    default:
      p.y = Height(lx, lz);
      break;
  }
  return p;
}

bool CTerrainBlock::IsPointInCell(int i, int j, float x, float z) const {
  // The corners must run in this order, because reversing it would flip the sign of every cross
  // product. A point exactly on an edge gives 0 and counts as inside, so neighbouring cells both
  // accept it.
  const Vector corners[4] = {GetCornerPosition(i, j), GetCornerPosition(i, j + 1),
                             GetCornerPosition(i + 1, j + 1), GetCornerPosition(i + 1, j)};
  for (int k = 0; k < 4; ++k) {
    const Vector& a = corners[k];
    const Vector& b = corners[(k + 1) % 4];
    // The y part of the edge direction crossed with the vector to the point.
    const float cross = (b.z - a.z) * (x - a.x) - (b.x - a.x) * (z - a.z);
    if (cross < 0) return false;
  }
  return true;
}

float CTerrainBlock::GetCameraDistance() const {
  if (!gMainCamera) return FLT_MAX;
  return GetCameraDistance(gMainCamera->GetPosition());
}

// Adds up the excess on the three axes rather than taking the straight line: 3 outside in x and 4
// in z gives 7, not 5. Inside the box the result is 0.
float CTerrainBlock::GetCameraDistance(const Vector& camera) const {
  if (!Slot) return FLT_MAX;
  const CBoundingBox& box = Slot->HeightBox;
  return Outside(camera.x, box.min.x, box.max.x) + Outside(camera.y, box.min.y, box.max.y) +
         Outside(camera.z, box.min.z, box.max.z);
}

void CTerrainBlock::PrepareForClient() {
  delete Lightmap;
  Lightmap = new CTerrainLightmap(bx, bz);
  for (sTerrainCell& cell : Cells) cell.LoadTextures();
  DrawFlags |= 2u;
}

void CTerrainBlock::BeginGame() {
  // Slot 0 as second texture means the cell has none, so one nonzero slot is enough to give the
  // block water.
  HasWater = std::any_of(std::begin(Cells), std::end(Cells),
                         [](const sTerrainCell& cell) { return cell.SecondTexture != 0; });
  OptimizeAndSetupShaders();
}

// Resetting the pointers lets this run repeatedly, and again from the destructor, without a double
// delete.
void CTerrainBlock::FreeRenderData() {
  delete RenderVertexData;
  RenderVertexData = nullptr;
  delete RenderShaders;
  RenderShaders = nullptr;
  delete SecondRenderShaders;
  SecondRenderShaders = nullptr;
}

bool CTerrainBlock::ComputeLightmap() {
  // A tool computes lightmaps without preparing the blocks for drawing: the block's lightmap is
  // made for the computation, as the preparation would make it.
  if (!Lightmap) Lightmap = new CTerrainLightmap(bx, bz);
  return Lightmap->Compute(*this, CTerrainLightmap::kSize);
}
