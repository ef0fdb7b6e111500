// The vertex record's helpers: the reset that keeps the position, the position fetched from the
// model's vectors, and the comparison that ignores light-map coordinates and the vector index.
#include <gtest/gtest.h>

#include "render/MeshVertex.h"
#include "world/math/MathTypes.h"

namespace {

TEST(MeshVertexTest, HelpersResetFetchAndCompare) {
  sMeshVertex v;
  v.position[0] = 4;
  v.lightmapUV[0] = 0.5f;
  v.uv[0] = 3;
  v.normal[0] = 1;
  v.vectorIndex = 7;
  v.Init();
  EXPECT_EQ(v.uv[0], 0);
  EXPECT_EQ(v.normal[0], 0);
  EXPECT_EQ(v.normal[2], 1);
  EXPECT_EQ(v.vectorIndex, -1);
  EXPECT_EQ(v.position[0], 4) << "Init leaves the position";
  EXPECT_EQ(v.lightmapUV[0], 0.5f);

  v.vectorIndex = 1;
  const Vector vectors[2] = {Vector(1, 1, 1, 1), Vector(5, 6, 7, 1)};
  v.FetchPosition(vectors, 2);
  EXPECT_EQ(v.position[0], 5);
  EXPECT_EQ(v.position[2], 7);
  v.vectorIndex = 2;
  v.FetchPosition(vectors, 2);
  EXPECT_EQ(v.position[0], 5) << "an index past the vectors leaves the position";

  sMeshVertex w = v;
  EXPECT_TRUE(w.Equals(v));
  w.lightmapUV[1] = 9;
  w.vectorIndex = 0;
  EXPECT_TRUE(w.Equals(v)) << "light-map coordinates and the vector index do not count";
  auto differs = [&](auto change) {
    sMeshVertex changed = v;
    change(changed);
    return !changed.Equals(v);
  };
  EXPECT_TRUE(differs([](sMeshVertex& c) { c.position[2] += 1; }));
  EXPECT_TRUE(differs([](sMeshVertex& c) { c.normal[0] += 1; }));
  EXPECT_TRUE(differs([](sMeshVertex& c) { c.uv[1] += 1; }));
}

}  // namespace
