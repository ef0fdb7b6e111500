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
  // Optimises the block's vertex data and sets up its shaders (after the video settings changed).
  virtual void OptimizeAndSetupShaders() {}
};

class CTerrain {
 public:
  virtual ~CTerrain() = default;
  // Files the object in the slots of the blocks its world box covers.
  virtual void RefileObject(CBaseObject* object, const CBoundingBox& worldBox) {}
  virtual void RemoveObject(CBaseObject* object) {}
  virtual void ClearBlockSlots() {}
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
