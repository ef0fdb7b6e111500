// The terrain's editing interface: vertex names and selection, single heights and corner
// offsets with the copies the neighbouring blocks keep, the dry-water test and the edits of the
// selected vertices. The editor drives it; the game never does.
#include <algorithm>
#include <cmath>

#include "core/Console.h"
#include "core/Random.h"
#include "properties/EditFeel.h"
#include "properties/RenderingFeel.h"
#include "terrain/Terrain.h"

namespace {

constexpr uint32_t kSelectionBits = (1u << 25) - 1;

int NameX(uint32_t name) { return int(name >> 16); }
int NameZ(uint32_t name) { return int(name & 0xFFFF); }

// A zero or broken grid height would turn every snapped height into NaN: snapping then keeps
// the height as it is.
float SnapHeight(float h) {
  if (!gRenderingFeel || !gRenderingFeel->Snap_to_grid) return h;
  const float g = gRenderingFeel->Grid_size.y;
  if (!(g > 0) || !std::isfinite(g)) return h;
  return std::floor(h / g) * g;
}

// Offsets live in signed bytes; a sum or a scaled draw outside them stops at the byte's end
// instead of wrapping round to the other side.
int8_t ClampOffset(double value) {
  if (std::isnan(value)) return 0;
  return int8_t(std::max(-128.0, std::min(127.0, value)));
}

// The blocks in the order every selection edit visits them.
template <typename F>
void VisitBlocks(const CTerrain& terrain, F&& visit) {
  for (int z = 0; z < CTerrain::kGridSize; ++z) {
    for (int x = 0; x < CTerrain::kGridSize; ++x) {
      if (CTerrainBlock* block = terrain.GetBlock(x, z)) visit(*block);
    }
  }
}

// The name of corner (i, j) of a block, for the cells whose corner is selected.
template <typename F>
void VisitSelectedCorners(const CTerrainBlock& block, F&& visit) {
  for (int i = 0; i < CTerrainBlock::kCells; ++i) {
    for (int j = 0; j < CTerrainBlock::kCells; ++j) {
      if (block.Cell(i, j).Selection & 1)
        visit(i, j, CTerrain::MakeVertexName(64 * block.bx + 4 * i, 64 * block.bz + 4 * j));
    }
  }
}

// Every selected vertex of a block with its name and stored height.
template <typename F>
void VisitSelectedVertices(const CTerrainBlock& block, F&& visit) {
  for (int i = 0; i < CTerrainBlock::kCells; ++i) {
    for (int j = 0; j < CTerrainBlock::kCells; ++j) {
      const uint32_t selection = block.Cell(i, j).Selection;
      if (!selection) continue;
      for (int vz = 0; vz < 4; ++vz) {
        for (int vx = 0; vx < 4; ++vx) {
          if (!(selection & (1u << (vx + 5 * vz)))) continue;
          const int lx = 4 * i + vx, lz = 4 * j + vz;
          visit(CTerrain::MakeVertexName(64 * block.bx + lx, 64 * block.bz + lz),
                block.Height(lx, lz));
        }
      }
    }
  }
}

}  // namespace

bool CTerrain::IsValidVertexName(uint32_t name) {
  return name < (1u << 28) && ((name >> 6) & 0x3FF) < 64;
}

void CTerrain::SelectVertexByName(uint32_t name, int mode) {
  if (!IsValidVertexName(name)) return;
  const int X = NameX(name), Z = NameZ(name);
  SelectVertex(X & 63, Z & 63, (X >> 6) * 256 + (Z >> 6), mode);
}

void CTerrain::SelectVertex(int lx, int lz, int blockIndex, int mode) {
  if (blockIndex < 0 || blockIndex > 0x3FFF || (blockIndex & 0xFF) >= 64) return;
  if (lx < 0 || lx > 63 || lz < 0 || lz > 63) return;
  CTerrainBlock* block = GetBlock(blockIndex >> 8, blockIndex & 0xFF);
  if (!block) return;
  uint32_t& selection = block->Cell(lx / 4, lz / 4).Selection;
  const uint32_t bit = 1u << ((lx & 3) + 5 * (lz & 3));
  switch (mode) {
    case 1:
      selection |= bit;
      break;
    case 2:
      selection &= ~bit;
      break;
    case 4:
      selection ^= bit;
      break;
    default:
      break;
  }
}

void CTerrain::ClearSelection() {
  VisitBlocks(*this, [](CTerrainBlock& block) {
    for (sTerrainCell& cell : block.Cells) cell.Selection &= ~kSelectionBits;
  });
}

sTerrainCell* CTerrain::GetCell(int gx, int gz) const {
  if (gx < 0 || gx >= 16 * kGridSize || gz < 0 || gz >= 16 * kGridSize) return nullptr;
  CTerrainBlock* block = GetBlock(gx / 16, gz / 16);
  return block ? &block->Cell(gx % 16, gz % 16) : nullptr;
}

Vector CTerrain::GetVertexPosition(int X, int Z) const {
  constexpr int kEnd = 64 * kGridSize;  // 4,096
  if (X >= 0 && Z >= 0 && X < kEnd && Z < kEnd) {
    if (const CTerrainBlock* block = GetBlock(X / 64, Z / 64))
      return block->GetVertexPosition(X % 64, Z % 64);
  }
  // Row and column 64 of the blocks before hold the vertex when its own block is missing.
  const CTerrainBlock* block = nullptr;
  if (X % 64 == 0 && X >= 64 && X < kEnd + 64) {
    if (Z % 64 == 0 && Z >= 64 && Z < kEnd + 64 && (block = GetBlock(X / 64 - 1, Z / 64 - 1)))
      return block->GetVertexPosition(64, 64);
    if (Z >= 0 && Z < kEnd && (block = GetBlock(X / 64 - 1, Z / 64)))
      return block->GetVertexPosition(64, Z % 64);
  }
  if (Z % 64 == 0 && Z >= 64 && Z < kEnd + 64 && X >= 0 && X < kEnd &&
      (block = GetBlock(X / 64, Z / 64 - 1)))
    return block->GetVertexPosition(X % 64, 64);
  return Vector(0, 0, 0, 1);
}

float CTerrain::GetVertexHeight(uint32_t name) const {
  return GetVertexPosition(NameX(name), NameZ(name)).y;
}

template <typename F>
void CTerrain::ForEachVertexCopy(uint32_t name, F&& visit) {
  const int X = NameX(name), Z = NameZ(name);
  const int bx = X >> 6, bz = Z >> 6, lx = X & 63, lz = Z & 63;
  auto at = [&](int x, int z, int vx, int vz) {
    if (CTerrainBlock* block = GetBlock(x, z)) visit(*block, vx, vz);
  };
  if (IsValidVertexName(name)) at(bx, bz, lx, lz);
  // The vertex at the far edge of the grid (X or Z 4,096) has no block of its own but is still
  // the last row or column of the blocks before it.
  if (lx == 0 && lz == 0 && bx >= 1 && bx <= 64 && bz >= 1 && bz <= 64) at(bx - 1, bz - 1, 64, 64);
  if (lx == 0 && bx >= 1 && bx <= 64 && bz < 64) at(bx - 1, bz, 64, lz);
  if (lz == 0 && bx < 64 && bz >= 1 && bz <= 64) at(bx, bz - 1, lx, 64);
}

void CTerrain::SetVertexHeight(uint32_t name, float height, bool fixSeams) {
  if (!std::isfinite(height)) {
    CConsole::print(1, "SetVertexHeight: height %f of vertex (%d, %d) is not a number; kept",
                    double(height), NameX(name), NameZ(name));
    return;
  }
  const float h = SnapHeight(height);
  ForEachVertexCopy(name, [&](CTerrainBlock& block, int lx, int lz) {
    block.Height(lx, lz) = h;
    RemoveDryWater(&block, lx, lz);
    block.DrawFlags = 0;
    UpdateBlockHeightBounds(block.bx, block.bz);
  });
  if (fixSeams) FixSeamsAround(name);
}

void CTerrain::SetCornerOffsets(uint32_t name, int dx, int dz) {
  ForEachVertexCopy(name, [&](CTerrainBlock& block, int lx, int lz) {
    const int corner = (lx / 4) * CTerrainBlock::kCorners + lz / 4;
    block.CornerXOffsets[corner] = int8_t(dx);
    block.CornerZOffsets[corner] = int8_t(dz);
  });
}

void CTerrain::RemoveDryWater(CTerrainBlock* block, int lx, int lz) {
  if (!block || lx < 0 || lz < 0 || lx >= 64 || lz >= 64) return;
  sTerrainCell& cell = block->Cell(lx / 4, lz / 4);
  if (!cell.SecondTexture) return;
  const float level = cell.GetWaterHeight();
  for (int x = lx; x <= lx + 4 && x <= 64; x += 4) {
    for (int z = lz; z <= lz + 4 && z <= 64; z += 4) {
      if (block->Height(x, z) < level) return;
    }
  }
  cell.SetSecondTexture(0);
}

void CTerrainBlock::RaiseSelectedVertices(float delta) {
  if (!Terrain) return;
  VisitSelectedVertices(*this, [&](uint32_t name, float h) {
    Terrain->SetVertexHeight(name, SnapHeight(h + delta), true);
  });
}

void CTerrainBlock::JitterSelectedVertices(float amount) {
  if (!Terrain) return;
  VisitSelectedVertices(*this, [&](uint32_t name, float h) {
    const float draw = float(RandomNext(kTerrainEditRandomStream) - 16383) / 32767.0f;
    Terrain->SetVertexHeight(name, SnapHeight(h + draw * amount), true);
  });
}

void CTerrainBlock::ShiftSelectedCorners(int dx, int dz) {
  if (!Terrain) return;
  VisitSelectedCorners(*this, [&](int i, int j, uint32_t name) {
    const int corner = i * kCorners + j;
    Terrain->SetCornerOffsets(name, ClampOffset(double(CornerXOffsets[corner]) + dx),
                              ClampOffset(double(CornerZOffsets[corner]) + dz));
    Terrain->SetVertexHeight(name, Height(4 * i, 4 * j), true);
  });
}

void CTerrain::RaiseSelected(float delta) {
  VisitBlocks(*this, [&](CTerrainBlock& block) { block.RaiseSelectedVertices(delta); });
}

void CTerrain::JitterSelected(float amount) {
  VisitBlocks(*this, [&](CTerrainBlock& block) { block.JitterSelectedVertices(amount); });
}

void CTerrain::ShiftSelectedCorners(int dx, int dz) {
  VisitBlocks(*this, [&](CTerrainBlock& block) { block.ShiftSelectedCorners(dx, dz); });
}

void CTerrain::RandomizeSelectedCorners(bool reset) {
  const float strength = gEditFeel ? gEditFeel->Terrain_horizontal_random_shift_strength : 1.0f;
  VisitBlocks(*this, [&](CTerrainBlock& block) {
    VisitSelectedCorners(block, [&](int i, int j, uint32_t name) {
      int8_t dx = 0, dz = 0;
      if (!reset) {
        const int8_t r1 = int8_t(RandomNext(kTerrainEditRandomStream) & 0xFF);
        const int8_t r2 = int8_t(RandomNext(kTerrainEditRandomStream) & 0xFF);
        dx = ClampOffset(std::trunc(strength * float(r1)));
        dz = ClampOffset(std::trunc(strength * float(r2)));
      }
      SetCornerOffsets(name, dx, dz);
      SetVertexHeight(name, block.Height(4 * i, 4 * j), true);
    });
  });
}

void CTerrain::FlattenSelectedCorners() {
  VisitBlocks(*this, [&](CTerrainBlock& block) {
    VisitSelectedCorners(block, [&](int, int, uint32_t name) { SetVertexHeight(name, 0, true); });
  });
}
