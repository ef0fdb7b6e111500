// A quad of four vertices with positions, two texture-coordinate sets and colours, drawn as one
// index list without indices, for the render-shader and render-queue tests.
#pragma once

#include "render/IndexList.h"
#include "render/VertexData.h"

namespace test_support {

struct QuadGeometry {
  // Counter-clockwise from the bottom left, at depth z, spanning [x0, x1] x [y0, y1].
  explicit QuadGeometry(float x0 = -1, float y0 = -1, float x1 = 1, float y1 = 1, float z = 0)
      : list(&data) {
    data.Allocate(4, VERTEX_POSITIONS | VERTEX_NORMALS | VERTEX_TEXCOORDS0 | VERTEX_TEXCOORDS1 |
                         VERTEX_COLORS);
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 4; ++i) {
      float* p = data.positions + i * 4;
      p[0] = corners[i][0];
      p[1] = corners[i][1];
      p[2] = z;
      p[3] = 1;
      float* n = data.normals + i * 4;
      n[0] = n[1] = 0;
      n[2] = n[3] = 1;
      data.texCoords0[i * 2] = data.texCoords1[i * 2] = i == 1 || i == 2 ? 1.0f : 0.0f;
      data.texCoords0[i * 2 + 1] = data.texCoords1[i * 2 + 1] = i >= 2 ? 1.0f : 0.0f;
      data.colors[i] = 0xFFFFFFFFu;
    }
    list.kind = PRIMITIVE_QUADS;
    list.SetVertexRange(0, 4);
  }

  CVertexData data;
  CIndexList list;
};

}  // namespace test_support
