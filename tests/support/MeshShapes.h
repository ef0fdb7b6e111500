// Small mesh models and textures for drawing tests: a closed cube with its edge list, and a
// one-texel texture of one colour.
#pragma once

#include <GL/gl.h>

#include <utility>

#include "mesh/MeshModel.h"

namespace test_support {

// The cube from -1 to 1, its faces wound counter-clockwise seen from outside, with its edges.
inline void BuildCube(CMeshModel& model) {
  for (int i = 0; i < 8; ++i) {
    sMeshVertex v;
    v.position[0] = i & 1 ? 1 : -1;
    v.position[1] = i & 2 ? 1 : -1;
    v.position[2] = i & 4 ? 1 : -1;
    v.position[3] = 1;
    model.vertices.push_back(v);
  }
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side < 2; ++side) {
      const int bit = 1 << axis, u = 1 << ((axis + 1) % 3), v = 1 << ((axis + 2) % 3);
      const int base = side ? bit : 0;
      int quad[4] = {base, base | u, base | u | v, base | v};
      // (u, v) turns counter-clockwise about +axis: the -axis side turns the other way.
      if (!side) std::swap(quad[1], quad[3]);
      model.triangles.insert(model.triangles.end(), {quad[0], quad[1], quad[2]});
      model.triangles.insert(model.triangles.end(), {quad[0], quad[2], quad[3]});
    }
  }
  model.BuildEdges();
}

// A 1 by 1 texture of the colour, nearest filtered; the caller deletes it.
inline GLuint MakeSolidTexture(const GLubyte rgba[4]) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glBindTexture(GL_TEXTURE_2D, 0);
  return name;
}

}  // namespace test_support
