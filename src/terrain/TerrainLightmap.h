// A terrain block's lightmap: a 128 by 128 image of the light on the block, saved as
// "terrain.%2d.%2d.tga" in the scene's lightmaps folder. Its computation comes with the lightmap
// computation.
#pragma once

#include <string>

#include "terrain/LightmapImage.h"

class CTerrainBlock;

// The one name of a block's lightmap file, with the extension given ("tga"): the computation,
// the lightmap pak and every existence check use it, so a block below 10 is found by all of
// them. Each number is printed at least two wide ("terrain. 7.45.tga"). Empty without a scene
// folder.
std::string TerrainLightmapFileName(int bx, int bz, const char* extension);

class CTerrainLightmap : public CLightmapImage {
 public:
  CTerrainLightmap(int bx, int bz) : bx(bx), bz(bz) {}
  std::string GetFileName() const override { return TerrainLightmapFileName(bx, bz, "tga"); }
  virtual void Compute(CTerrainBlock& block) {}

  int32_t bx;
  int32_t bz;
};
