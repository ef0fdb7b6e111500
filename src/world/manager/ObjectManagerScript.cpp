// The object manager's services that only scripts call.
#include "terrain/Terrain.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"

namespace {

constexpr int kSubtreeMode = 8;  // the select operation reaches the whole subtree
constexpr int kBlocksPerSide = 64;

CTerrainBlock* BlockAt(const CTerrain* terrain, int x, int z) {
  // Valid coordinates run from 0 to 63. For 64, -1 or without a terrain the result is null, and
  // the setters below change nothing.
  if (!terrain || x < 0 || x >= kBlocksPerSide || z < 0 || z >= kBlocksPerSide) return nullptr;
  return terrain->GetBlock(x, z);
}

}  // namespace

void CObjectManager::SelectAll(int mode) {
  // The bit is added to the caller's mode: 1 becomes 9, and 8 stays 8.
  if (Scene) Scene->Select(mode | kSubtreeMode);
}

void CObjectManager::SetTerrainFog(int x, int z, bool fog) {
  if (CTerrainBlock* block = BlockAt(Terrain, x, z)) block->FogEnabled = fog ? 1 : 0;
}

void CObjectManager::SetTerrainCloudShadow(int x, int z, bool shadow) {
  if (CTerrainBlock* block = BlockAt(Terrain, x, z)) block->CloudShadowEnabled = shadow ? 1 : 0;
}
