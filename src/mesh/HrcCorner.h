// One polygon corner of a Softimage model tree as the model conversion keeps it: 32 bytes.
#pragma once

#include <cstdint>

struct sMeshVertex;

struct sHrcCorner {
  float uv[2] = {0, 0};
  float normal[3] = {0, 0, 0};
  float one = 1.0f;
  int32_t vertexIndex = 0;  // into the node's vectors
  // The polygon's material index until materials are assigned, then the index of the assigned
  // material in the node's material list (an index, not a pointer, keeps the record 32 bytes).
  int32_t material = 0;
};

static_assert(sizeof(sHrcCorner) == 32, "the corner is 32 bytes");

// The corner's texture coordinates, normal and vertex index (as the vector index) into a vertex
// record; its position and light-map coordinates stay.
void FromHrcCorner(sMeshVertex& vertex, const sHrcCorner& corner);
