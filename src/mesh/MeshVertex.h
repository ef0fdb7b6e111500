// The vertex record of mesh models: what the model caches store per vertex and what the drawing
// code and the vertex data read. 48 bytes, so that arrays of it keep the positions 16-byte
// aligned; files carry it field by field.
#pragma once

#include <cstdint>

struct alignas(16) sMeshVertex {
  float position[4] = {0, 0, 0, 1};  // in the model's world units
  float lightmapUV[2] = {0, 0};
  float uv[2] = {0, 0};
  float normal[3] = {0, 0, 1};
  int32_t vectorIndex = -1;  // into the model's vectors (text-form models); -1 none
};

static_assert(sizeof(sMeshVertex) == 48, "the record is 48 bytes");
