// Where the ground and the water are: heights by three methods of different precision, surface
// points and normals, water levels, and segments against the ground.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "terrain/Terrain.h"

namespace {

constexpr int kGrid = CTerrain::kGridSize;
constexpr int kCells = CTerrainBlock::kCells;

CVector3 Xyz(const Vector& v) { return CVector3(v.x, v.y, v.z); }

// Truncation toward zero, saturated to the int range (NaN gives INT_MIN).
int SaturatedInt(float value) {
  if (!(value > float(INT_MIN))) return INT_MIN;
  if (value >= 2147483648.0f) return INT_MAX;
  return int(value);
}

// An int argument moved by a step without leaving the int range.
int Shifted(int value, int step) {
  return int(std::clamp<int64_t>(int64_t(value) + step, INT_MIN, INT_MAX));
}

}  // namespace

bool IntersectRayTriangle(const Vector& origin, const Vector& direction, float& t,
                          const Vector& c0, const Vector& c1, const Vector& c2) {
  const CVector3 e1 = Xyz(c1) - Xyz(c0), e2 = Xyz(c2) - Xyz(c0);
  const CVector3 d = Xyz(direction);
  const CVector3 p = d.cross(e2);
  const float det = e1.dot(p);
  if (std::fabs(det) < 1e-6f) return false;
  const CVector3 tv = Xyz(origin) - Xyz(c0);
  const float u = tv.dot(p) / det;
  if (u < 0 || u > 1) return false;
  const CVector3 q = tv.cross(e1);
  const float v = d.dot(q) / det;
  if (v < 0 || u + v > 1) return false;
  t = e2.dot(q) / det;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Block

float CTerrainBlock::GetHeightAt(float x, float z) const {
  const int ci = SaturatedInt(x * 0.4f - OriginX) / 4;
  const int cj = SaturatedInt(z * 0.4f - OriginZ) / 4;
  for (int64_t i = int64_t(ci) - 1; i <= int64_t(ci) + 1; ++i) {
    if (i < 0 || i >= kCells) continue;
    for (int64_t j = int64_t(cj) - 1; j <= int64_t(cj) + 1; ++j) {
      if (j < 0 || j >= kCells) continue;
      if (IsPointInCell(int(i), int(j), x, z)) return GetHeightInCell(int(i), int(j), x, z);
    }
  }
  return 0;
}

float CTerrainBlock::GetHeightInCell(int i, int j, float x, float z) const {
  const Vector p00 = GetCornerPosition(i, j), p10 = GetCornerPosition(i + 1, j);
  const Vector p01 = GetCornerPosition(i, j + 1), p11 = GetCornerPosition(i + 1, j + 1);
  // The sub-quad's row and column: the first of the lines across the cell that the point lies
  // before. A point on the far border (or, through rounding, just past it) stays in the last
  // sub-quad of the cell, never the next cell's.
  int n = 0;
  for (; n < 3; ++n) {
    const float f = (n + 1) * 0.25f;
    const Vector a = p00 + (p10 - p00) * f, b = p01 + (p11 - p01) * f;
    if ((x - b.x) * (z - a.z) < (x - a.x) * (z - b.z)) break;
  }
  int m = 0;
  for (; m < 3; ++m) {
    const float f = (m + 1) * 0.25f;
    const Vector a = p00 + (p01 - p00) * f, b = p10 + (p11 - p10) * f;
    if ((x - a.x) * (z - b.z) < (x - b.x) * (z - a.z)) break;
  }
  const Vector v00 = GetVertexPosition(4 * i + n, 4 * j + m);
  const Vector v11 = GetVertexPosition(4 * i + n + 1, 4 * j + m + 1);
  const bool withV01 = (x - v11.x) * (z - v00.z) < (x - v00.x) * (z - v11.z);
  const Vector vb = withV01 ? GetVertexPosition(4 * i + n, 4 * j + m + 1)
                            : GetVertexPosition(4 * i + n + 1, 4 * j + m);
  const float ax = v11.x - v00.x, az = v11.z - v00.z;
  const float bx = vb.x - v00.x, bz = vb.z - v00.z;
  const float px = x - v00.x, pz = z - v00.z;
  float d, e;
  if (std::fabs(ax) >= 1e-6f && std::fabs(az) >= 1e-6f) {
    const float r = az / ax;
    d = (pz - r * px) / (bz - r * bx);
    e = (px - d * bx) / ax;
  } else if (std::fabs(ax) >= 1e-6f) {
    d = pz / bz;
    e = (px - d * bx) / ax;
  } else {
    d = px / bx;
    e = (pz - d * bz) / az;
  }
  return v00.y + d * (vb.y - v00.y) + e * (v11.y - v00.y);
}

bool CTerrainBlock::IntersectsSegment(const Vector& origin, const Vector& vector) const {
  const CVector3 o = Xyz(origin), d = Xyz(vector);
  auto hits = [&](const Vector& c0, const Vector& c1, const Vector& c2) {
    const CVector3 e1 = Xyz(c1) - Xyz(c0), e2 = Xyz(c2) - Xyz(c0);
    const CVector3 p = d.cross(e2);
    const float det = e1.dot(p);
    // One-sided: only a segment coming down onto the ground meets it.
    if (det < 1e-6f) return false;
    const CVector3 t = o - Xyz(c0);
    const float u = t.dot(p);
    if (u < 0 || u > det) return false;
    const CVector3 q = t.cross(e1);
    const float v = d.dot(q);
    if (v < 0 || u + v > det) return false;
    const float s = e2.dot(q) / det;
    return s > 1e-6f && s < 0.999999f;
  };
  for (int i = 0; i < kCells; ++i) {
    for (int j = 0; j < kCells; ++j) {
      const sTerrainCell& cell = Cell(i, j);
      if (cell.GetShape() != 0) continue;  // holes and half cells
      const Vector p00 = GetCornerPosition(i, j), p10 = GetCornerPosition(i + 1, j);
      const Vector p01 = GetCornerPosition(i, j + 1), p11 = GetCornerPosition(i + 1, j + 1);
      if (cell.CollisionSplitsMainDiagonal()) {
        if (hits(p00, p01, p11) || hits(p11, p10, p00)) return true;
      } else if (hits(p00, p01, p10) || hits(p11, p10, p01)) {
        return true;
      }
    }
  }
  return false;
}

Vector CTerrainBlock::GetVertexNormal(int i, int j, float fx, float fz) const {
  if (!Terrain) return Vector(0, 1, 0, 0);
  return Terrain->GetSurfaceNormal(Shifted(16 * bx, i), Shifted(16 * bz, j), fx, fz);
}

// ---------------------------------------------------------------------------------------------
// Terrain

int CTerrain::CellIndex(float coordinate) {
  return SaturatedInt(coordinate / float(kTerrainCellSize)) % kCells;
}

CTerrainBlock* CTerrain::FindBlockAt(float x, float z) const {
  const int64_t bx = BlockIndex(x), bz = BlockIndex(z);
  const int ci = CellIndex(x), cj = CellIndex(z);
  auto block = [this](int64_t i, int64_t j) -> CTerrainBlock* {
    return i >= 0 && i < kGrid && j >= 0 && j < kGrid ? GetBlock(int(i), int(j)) : nullptr;
  };
  if (CTerrainBlock* own = block(bx, bz)) return own;
  // On a block's first row or column the border is shared with the neighbour before it.
  if (ci == 0 && cj == 0)
    if (CTerrainBlock* found = block(bx - 1, bz - 1)) return found;
  if (ci == 0)
    if (CTerrainBlock* found = block(bx - 1, bz)) return found;
  if (cj == 0)
    if (CTerrainBlock* found = block(bx, bz - 1)) return found;
  return nullptr;
}

float CTerrain::GetHeightAt(float x, float z) const {
  const CTerrainBlock* block = FindBlockAt(x, z);
  return block ? block->GetHeightAt(x, z) : kNoHeight;
}

float CTerrain::GetInterpolatedHeight(float x, float z) const {
  const CTerrainBlock* block = FindBlockAt(x, z);
  if (!block) return kNoHeight;
  const int bx = BlockIndex(x), bz = BlockIndex(z);
  // Over a missing block's first row or column the ground ends at the neighbour's border: the
  // height of that border beside the point.
  const bool before = block->bx != bx, below = block->bz != bz;
  if (before || below) {
    const int i = before ? kCells - 1 : std::clamp(CellIndex(x), 0, kCells - 1);
    const int j = below ? kCells - 1 : std::clamp(CellIndex(z), 0, kCells - 1);
    const float xc = before ? std::min(x, float(kTerrainBlockSize) * bx) : x;
    const float zc = below ? std::min(z, float(kTerrainBlockSize) * bz) : z;
    return block->GetHeightInCell(i, j, xc, zc);
  }
  const int ci = CellIndex(x), cj = CellIndex(z);
  // Just before the grid's first row or column the block index is still 0 but the cell index
  // is negative: the exact method answers there, without a cell of its own.
  if (ci < 0 || cj < 0 || block->Cell(ci, cj).GetSubdivision() != 0)
    return block->GetHeightAt(x, z);
  const Vector p00 = block->GetCornerPosition(ci, cj), p10 = block->GetCornerPosition(ci + 1, cj);
  const Vector p01 = block->GetCornerPosition(ci, cj + 1);
  const Vector p11 = block->GetCornerPosition(ci + 1, cj + 1);
  const Vector origin(x, 10000.0f, z, 1), down(0, -1, 0, 0);
  float t = 0;
  if (IntersectRayTriangle(origin, down, t, p00, p01, p11) ||
      IntersectRayTriangle(origin, down, t, p00, p11, p10))
    return 10000.0f - t;
  return 0;
}

Vector CTerrain::GetSurfacePoint(int gx, int gz, float fx, float fz) const {
  if (gx >= 0 && gz >= 0) {
    if (const CTerrainBlock* block = GetBlock(gx / 16, gz / 16))
      return block->GetCellSurfacePoint(gx % 16, gz % 16, fx, fz);
  }
  return Vector((float(gx) + fx) * kTerrainCellSize, 0, (float(gz) + fz) * kTerrainCellSize, 1);
}

Vector CTerrain::GetSurfaceNormal(int gx, int gz, float fx, float fz) const {
  const Vector xMinus = fx < 0.25f ? GetSurfacePoint(Shifted(gx, -1), gz, fx + 0.75f, fz)
                                   : GetSurfacePoint(gx, gz, fx - 0.25f, fz);
  const Vector xPlus = fx > 0.75f ? GetSurfacePoint(Shifted(gx, 1), gz, fx - 0.75f, fz)
                                  : GetSurfacePoint(gx, gz, fx + 0.25f, fz);
  const Vector zMinus = fz < 0.25f ? GetSurfacePoint(gx, Shifted(gz, -1), fx, fz + 0.75f)
                                   : GetSurfacePoint(gx, gz, fx, fz - 0.25f);
  const Vector zPlus = fz > 0.75f ? GetSurfacePoint(gx, Shifted(gz, 1), fx, fz - 0.75f)
                                  : GetSurfacePoint(gx, gz, fx, fz + 0.25f);
  CVector3 n = (Xyz(zPlus) - Xyz(zMinus)).cross(Xyz(xPlus) - Xyz(xMinus));
  const float length = n.length();
  if (!(length > 0)) return Vector(1, 0, 0, 0);
  n = n / length;
  return Vector(n.x, n.y, n.z, 0);
}

float CTerrain::GetWaterLevel(const Vector& position) const {
  const CTerrainBlock* block = GetBlock(BlockIndex(position.x), BlockIndex(position.z));
  const int ci = CellIndex(position.x), cj = CellIndex(position.z);
  // Just before the grid the block index is 0 and the cell index negative: no water there.
  if (!block || ci < 0 || cj < 0) return -FLT_MAX;
  const sTerrainCell& cell = block->Cell(ci, cj);
  return cell.SecondTexture == 0 ? -FLT_MAX : cell.GetWaterHeight();
}

float CTerrain::GetWaterLevelUnder(const Vector& position) const {
  const float level = GetWaterLevel(position);
  if (level == -FLT_MAX) return level;
  return level + WaveTable[CellIndex(position.x)][CellIndex(position.z)];
}

bool CTerrain::SegmentHitsTerrain(const Vector& origin, const Vector& vector) const {
  for (int z = 0; z < kGrid; ++z) {
    for (int x = 0; x < kGrid; ++x) {
      const CTerrainBlock* block = GetBlock(x, z);
      if (block && block->IntersectsSegment(origin, vector)) return true;
    }
  }
  return false;
}
