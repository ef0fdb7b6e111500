// A terrain block's lightmap. So far the object a block makes when it is prepared for the
// client; the 128 by 128 image and its computation come with the lightmap code.
#pragma once

class CTerrainBlock;

class CTerrainLightmap {
 public:
  CTerrainLightmap(int bx, int bz) : bx(bx), bz(bz) {}
  virtual ~CTerrainLightmap() = default;
  virtual void Compute(CTerrainBlock& block) {}

  int bx;
  int bz;
};
