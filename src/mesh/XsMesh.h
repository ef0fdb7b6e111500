// One object of an ".xs" scene as the template import takes it: its name and its vertex records
// and triangles. The scene reader that fills it comes with the ".xs" meshes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mesh/MeshVertex.h"

class CXsMesh {
 public:
  virtual ~CXsMesh() = default;

  int32_t VertexCount() const { return int32_t(vertices.size()); }
  int32_t TriangleCount() const { return int32_t(triangles.size() / 3); }

  std::string name;
  std::vector<sMeshVertex> vertices;
  std::vector<int32_t> triangles;  // three vertex indices each
};
