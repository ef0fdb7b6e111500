/*
 * Names a mesh lightmap's image file and maps a model triangle's lightmap coordinates to texels of
 * the working image. The texel functions read the model and working size that Compute sets, so
 * their answers follow the latest computation.
 */
#include "world/lightmaps/MeshLightmap.h"

#include <algorithm>
#include <cstdio>

#include "core/Console.h"
#include "mesh/MeshModel.h"
#include "properties/MainFeel.h"
#include "world/objects/MeshObject.h"

CMeshLightmap::CMeshLightmap(CMeshObject* object, int32_t level)
    : levelIndex(level), owner(object) {}

std::string CMeshLightmap::GetFileName() const {
  const char* folder = GetSceneLightmapsDirectory();
  if (!folder || !owner) return std::string();
  // Object names come from the scene: one that could leave the lightmaps folder names no file.
  if (!IsPlainFileName(owner->Name)) {
    CConsole::print(1, "The light map of object '%s' has no file: its name cannot name one",
                    owner->Name);
    return std::string();
  }
  char path[1024];
  int written;
  if (levelIndex == 0) {
    written = std::snprintf(path, sizeof path, "%s\\%s.tga", folder, owner->Name);
  } else {
    written = std::snprintf(path, sizeof path, "%s\\%s__%d.tga", folder, owner->Name, levelIndex);
  }
  // snprintf returns the length it wanted to write, so a result of 1024 or more means a cut-off
  // path; that gives an empty name rather than a wrong file.
  return written > 0 && size_t(written) < sizeof path ? std::string(path) : std::string();
}

bool CMeshLightmap::GetTriangleLightmapUVs(int32_t t, float out[6]) const {
  const sMeshVertex* corners[3];
  if (!model || !model->GetTriangleVertexRecords(t, corners)) return false;
  for (int c = 0; c < 3; ++c) {
    out[2 * c] = corners[c]->lightmapUV[0];
    out[2 * c + 1] = corners[c]->lightmapUV[1];
  }
  return true;
}

void CMeshLightmap::GetTriangleTexelBounds(int32_t t, int32_t& uMin, int32_t& uMax,
                                           int32_t& vMin, int32_t& vMax) const {
  float uv[6] = {0, 0, 0, 0, 0, 0};
  GetTriangleLightmapUVs(t, uv);
  const float s = float(workingSize);
  // Coordinates far outside the texture (or not numbers) would not fit the integers: the
  // computation clips the bounds to the map anyway.
  auto texel = [](float value) {
    return value == value ? int32_t(std::clamp(value, -1e6f, 1e6f)) : int32_t(0);
  };
  // With a working size of 256 and u from 0.25 to 0.5, the bounds are 63.5 and 128.5, cut to 63
  // and 128. A failed coordinate lookup leaves all six values 0.
  uMin = texel(std::min({uv[0], uv[2], uv[4]}) * s - 0.5f);
  uMax = texel(std::max({uv[0], uv[2], uv[4]}) * s + 0.5f);
  vMin = texel(std::min({uv[1], uv[3], uv[5]}) * s - 0.5f);
  vMax = texel(std::max({uv[1], uv[3], uv[5]}) * s + 0.5f);
}
