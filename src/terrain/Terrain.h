// The scene's grid of 64 by 64 terrain blocks. So far the block slots' part that objects use when
// they move or die; the blocks, their heights, water and drawing come with the terrain.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

class CBaseObject;
class CBoundingBox;
class CDynamicLight;
class CTextReader;
class Vector;

// One block of the grid. So far only what the scene iterator hands out; the block's cells,
// heights and drawing come with the terrain.
class CTerrainBlock {
 public:
  virtual ~CTerrainBlock() = default;
  // Optimises the block's vertex data and sets up its shaders (after the video settings changed).
  virtual void OptimizeAndSetupShaders() {}
  // The block's own text in container files, and reading it back with the container's format
  // version and the table from its texture numbers to the scene's. The block's cells come with
  // the terrain: until then its text is empty.
  virtual void WriteText(std::string& text) const {}
  virtual bool ReadText(CTextReader& reader, int formatVersion, const std::vector<int>& textures) {
    return true;
  }

  // Whether the block takes the fog colour and may receive the clouds' shadow.
  uint8_t FogEnabled = 1;
  uint8_t CloudShadowEnabled = 1;
};

class CTerrain {
 public:
  // Lights still registered forget their range, so a later terrain files them afresh.
  virtual ~CTerrain();
  // Files the object in the slots of the blocks its world box covers. So far the slots are not
  // kept: the object's block range is, for the light lists.
  virtual void RefileObject(CBaseObject* object, const CBoundingBox& worldBox);
  virtual void RemoveObject(CBaseObject* object);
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
  // After a scene load: the blocks' textures for drawing, and each block's height bounds and
  // the bounds of the objects filed in its slot.
  virtual void InitBlocksForClient() {}
  // Makes an empty block in the slot; false outside the grid or when the slot is taken.
  virtual bool CreateBlock(int x, int z) { return false; }
  // The water level under the position with the wave height of its cell; -FLT_MAX where there
  // is no water. Water comes with the terrain: until then there is none.
  virtual float GetWaterLevelUnder(const Vector& position) const { return -FLT_MAX; }

  // The texture list of a scene or container text ("\t<count>", then a name per line) and the
  // table from the text's texture numbers to the scene's; false for a count that is not a
  // number or is out of range. Container files write the list, then every selected block.
  bool ReadTextureList(CTextReader& reader, std::vector<int>& table);
  void WriteTextBlocks(std::string& text) const;

  static constexpr int kGridSize = 64;
  static constexpr float kBlockSize = 160.0f;  // world units

  // The lights whose reach covers each block, read by the light lists. UpdateLightBlocks files
  // the light in the blocks that its position +- its reach covers on x (rows) and z (columns),
  // clamped to the grid, leaving the blocks it no longer covers; an unbounded reach covers every
  // block. RemoveLightFromBlocks takes it out of all of them and unsets its range.
  void UpdateLightBlocks(CDynamicLight* light);
  void RemoveLightFromBlocks(CDynamicLight* light);
  const std::vector<CDynamicLight*>& GetBlockLights(int row, int column) const {
    return BlockLights[row][column];
  }
  // The block row or column a world coordinate lies in, clamped to 0..63 (NaN gives 0).
  static int BlockIndexOf(float coordinate);

  // The editor's selection mark of each block slot.
  uint8_t SlotSelected[kGridSize][kGridSize] = {};
  std::vector<std::string> TextureNames;

 private:
  std::vector<CDynamicLight*> BlockLights[kGridSize][kGridSize];
};

// The water's fade with depth (alpha = depth x scale + bias), set from the scene's settings; the
// water's drawing reads it.
inline float gWaterDepthFadeScale = 5;
inline float gWaterDepthFadeBias = 64;
inline void SetWaterDepthFade(float scale, float bias) {
  gWaterDepthFadeScale = scale;
  gWaterDepthFadeBias = bias;
}
