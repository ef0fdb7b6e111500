// A terrain block's lightmap: a 128 by 128 image of the light on the block from the scene's
// static lights, with the shadows of lightmapped meshes and, when the scene asks for it, of the
// ground, saved as "terrain.%2d.%2d.tga" in the scene's lightmaps folder.
#pragma once

#include <string>
#include <vector>

#include "terrain/LightmapImage.h"
#include "world/math/BoundingBox.h"
#include "world/math/MathTypes.h"

class CTerrainBlock;

// The one name of a block's lightmap file, with the extension given ("tga"): the computation,
// the lightmap pak and every existence check use it, so a block below 10 is found by all of
// them. Each number is printed at least two wide ("terrain. 7.45.tga"). Empty without a scene
// folder.
std::string TerrainLightmapFileName(int bx, int bz, const char* extension);

class CTerrainLightmap : public CLightmapImage {
 public:
  static constexpr int kSize = 128;
  // The largest side a computation accepts: twice as many samples a side are held in memory.
  static constexpr int kMaxSize = 512;

  CTerrainLightmap(int bx, int bz) : bx(bx), bz(bz) {}
  std::string GetFileName() const override { return TerrainLightmapFileName(bx, bz, "tga"); }

  // Computes the block's lightmap at size x size and saves it under the file name: false when
  // nothing was written (no lightmaps folder, a size out of range, a failed write).
  virtual bool Compute(CTerrainBlock& block, int size = kSize);
  // The computation alone, into size x size RGBA floats (row by row along z, the block's
  // first row first): the scene's ambient colour plus every used light, computed at twice the
  // size, clamped and reduced two by two. False for a size out of range.
  bool ComputePixels(CTerrainBlock& block, int size, std::vector<float>& pixels);

  // The box the block's lights are chosen by: the slot's height box, or (before the slot's
  // heights were gathered) one made from the block's own extent and heights.
  static CBoundingBox HeightBoxOf(const CTerrainBlock& block);

  // Adds to the samples (red, green, blue and specular each) the light of every static light
  // that reaches the box, at the points with the normals, with the shadows of the light's
  // occluders and of the ground. The lights and their shadow casters are world objects: world
  // installs it (world/lightmaps/LightmapLights.cpp); without it the samples keep the ambient light.
  using LightSampler = void (*)(CTerrainLightmap& lightmap, const CBoundingBox& box,
                                const std::vector<Vector>& points,
                                const std::vector<Vector>& normals, std::vector<float>& samples);
  static LightSampler AddLights;

  int32_t bx;
  int32_t bz;
};
