// The scene's grid of 64 by 64 terrain blocks. So far the block slots' part that objects use when
// they move or die; the blocks, their heights, water and drawing come with the terrain.
#pragma once

class CBaseObject;
class CBoundingBox;

// One block of the grid. So far only what the scene iterator hands out; the block's cells,
// heights and drawing come with the terrain.
class CTerrainBlock {
 public:
  virtual ~CTerrainBlock() = default;
};

class CTerrain {
 public:
  virtual ~CTerrain() = default;
  // Files the object in the slots of the blocks its world box covers.
  virtual void RefileObject(CBaseObject* object, const CBoundingBox& worldBox) {}
  virtual void RemoveObject(CBaseObject* object) {}
  virtual void ClearBlockSlots() {}
  // Game start: the first object array of every block slot is freed (kind as the start's), both
  // arrays are emptied, every object and light filed again, and the bounds recomputed; then each
  // block is prepared for the game. The slots come with the terrain.
  virtual void FreeSlotArrays(int kind) {}
  virtual void AddObjectToBlocks(CBaseObject* object) {}
  virtual void AddLightToBlocks(CBaseObject* light) {}
  virtual void UpdateBlockHeightBounds(int i, int j) {}
  virtual void UpdateSlotObjectBounds(int i, int j) {}
  virtual void BeginGame() {}
  // The block (x, z) of the grid; null for an empty entry and outside 0..63.
  virtual CTerrainBlock* GetBlock(int x, int z) const { return nullptr; }
};

// The water's fade with depth (alpha = depth x scale + bias), set from the scene's settings; the
// water's drawing reads it.
inline float gWaterDepthFadeScale = 5;
inline float gWaterDepthFadeBias = 64;
inline void SetWaterDepthFade(float scale, float bias) {
  gWaterDepthFadeScale = scale;
  gWaterDepthFadeBias = bias;
}
