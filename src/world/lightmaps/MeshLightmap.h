// A mesh object's light map for one of its meshes (the main mesh, or level of detail 1 to 4):
// the image the light-mapped passes bind, the file it is saved to, and its computation, which
// shades the model's triangles texel by texel with the scene's lights, with shadows. It runs on
// the main thread in the editor or on a light-map agent's computing thread, while nothing is
// drawn. Split by concern: MeshLightmap.cpp (names and texel geometry), MeshLightmapCompute.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "mesh/MeshLightmapLayer.h"
#include "terrain/LightmapImage.h"

class CMeshModel;
class CMeshObject;

class CMeshLightmap : public CLightmapImage, public CMeshLightmapLayer {
 public:
  explicit CMeshLightmap(CMeshObject* object = nullptr, int32_t level = 0);

  // "<folder>\<name>.tga" for the main mesh, "<folder>\<name>__<level>.tga" for the others, in
  // the scene's "Lightmaps" folder; empty (with a kind-1 line) for a name that is not a plain
  // file name, and empty without a scene folder.
  std::string GetFileName() const override;
  uint32_t GetLayerTexture() const override { return GLTexture; }
  // The light-map coordinates (u, v of each corner) of triangle t of the model last computed;
  // false when there is no such triangle.
  bool GetTriangleLightmapUVs(int32_t t, float out[6]) const;
  // The texels the triangle's light-map triangle touches at the working size, with half a texel
  // around it, truncated toward zero.
  void GetTriangleTexelBounds(int32_t t, int32_t& uMin, int32_t& uMax, int32_t& vMin,
                              int32_t& vMax) const;
  // Computes and bakes the light map of the object's current mesh.
  void Compute(CMeshObject& object);

  int32_t workingSize = 0;  // S of the computation under way
  int32_t levelIndex = 0;
  CMeshObject* owner = nullptr;      // not owned
  const CMeshModel* model = nullptr;  // the model last computed; not owned
};
