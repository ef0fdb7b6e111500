// A mesh object's light map for one of its meshes, as the mesh drawing reads it: the texture
// the light-mapped passes bind and the per-vertex colours that light a model without one. The
// computation and the image behind the texture come with the light-map work; until then this is
// the part the drawing needs.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class CMeshLightmap {
 public:
  virtual ~CMeshLightmap() = default;

  GLuint glTexture = 0;
  // The colours are meant for a model of this many vertices; four bytes (R, G, B, A) each.
  int32_t vertexCount = 0;
  std::vector<uint8_t> vertexColours;

  // The colour array, or null when there is none or it holds fewer than vertexCount colours
  // (a short array would be read past its end).
  const uint8_t* Colours() const {
    const bool whole = vertexCount > 0 && vertexColours.size() >= 4 * size_t(vertexCount);
    return whole ? vertexColours.data() : nullptr;
  }
};
