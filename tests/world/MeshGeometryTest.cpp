// A mesh object's geometry set: its fresh values and the release of what it owns.
#include <gtest/gtest.h>

#include "render/RenderShader.h"
#include "render/VertexData.h"
#include "world/objects/MeshGeometry.h"

namespace {

TEST(MeshGeometryTest, ASetStartsEmptyWithItsSwitchesOnAndReleasesWhatItOwnsOnce) {
  CMeshRenderData set;
  EXPECT_EQ(set.mainChain, nullptr);
  EXPECT_EQ(set.vertexData, nullptr);
  EXPECT_EQ(set.lightmap, nullptr);
  EXPECT_EQ(set.matrix, nullptr);
  EXPECT_EQ(set.kindBits, 0);
  EXPECT_EQ(set.fogEnabled + set.transformAtDraw + set.castsProjectedShadow, 3);
  EXPECT_EQ(set.translucent, 0);
  EXPECT_TRUE(set.projection.IsIdentity());

  set.mainChain = new CRenderShader;
  set.mainChain->AppendNext(new CRenderShader);
  set.shadowChain = new CRenderShader;
  set.zFillChain = new CRenderShader;
  set.vertexData = new CVertexData;
  set.ReleaseBuffers();
  EXPECT_EQ(set.mainChain, nullptr);
  EXPECT_EQ(set.shadowChain, nullptr);
  EXPECT_EQ(set.zFillChain, nullptr);
  EXPECT_EQ(set.vertexData, nullptr);
  // The destructor releases again: the sanitizer's build would catch a second delete.
  set.vertexData = new CVertexData;
}

}  // namespace
