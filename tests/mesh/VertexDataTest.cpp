// The vertex data's part that the renderer uses: its start values, the centre, and the
// once-per-frame refresh of the interleaved copy (over a plain buffer standing in for fast
// vertex memory).
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "mesh/VertexData.h"
#include "render/VertexMemory.h"

namespace {

TEST(VertexDataTest, StartsResetAndAllocatesNothingForZeroVertices) {
  CVertexData data;
  EXPECT_EQ(data.uploadMode, 2);
  EXPECT_EQ(data.frameStamp, -2);
  EXPECT_EQ(data.positionComponents, 3);
  EXPECT_FALSE(data.CentreIsSet());
  data.Allocate(0, VERTEX_ALL);
  EXPECT_EQ(data.vertexCount, 0);
  EXPECT_EQ(data.positions, nullptr);
  data.ComputeCentre();
  EXPECT_FALSE(data.CentreIsSet()) << "no vertices, no centre";
}

TEST(VertexDataTest, CentreIsTheMeanOfThePositionsComputedOnce) {
  CVertexData data;
  data.Allocate(3, VERTEX_POSITIONS);
  // The positions are aligned to 16 bytes and take four floats a vertex, although only three
  // components count, hence the steps of 4 below.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data.positions) % 16, 0u);
  const float xs[3] = {1, 2, 6};
  for (int i = 0; i < 3; ++i) {
    data.positions[i * 4] = xs[i];
    data.positions[i * 4 + 1] = -xs[i];
    data.positions[i * 4 + 2] = 0;
  }
  data.ComputeCentre();
  EXPECT_FLOAT_EQ(data.centre.x, 3);
  EXPECT_FLOAT_EQ(data.centre.y, -3);
  // A new mean would be (100 + 2 + 6) / 3 = 36, so the 3 shows that the second call computes
  // nothing.
  data.positions[0] = 100;
  data.ComputeCentre();
  EXPECT_FLOAT_EQ(data.centre.x, 3) << "a set centre stays";
}

// Attaches a buffer of 4096 bytes as the vertex memory for each test and detaches it before the
// fixture's vector is destroyed, so that the global state does not keep a pointer to freed memory.
class VertexDataFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { VarAttachBuffer(buffer.data(), buffer.size()); }
  void TearDown() override { VarAttachBuffer(nullptr, 0); }
  std::vector<unsigned char> buffer = std::vector<unsigned char>(4096);
};

TEST_F(VertexDataFrameTest, PerFrameCopyIsMadeOncePerStampWithEveryAttribute) {
  CVertexData data;
  data.Allocate(2, VERTEX_POSITIONS | VERTEX_COLORS);
  for (int i = 0; i < 8; ++i) data.positions[i] = float(i);
  data.colors[0] = 0x11223344u;
  data.colors[1] = 0x55667788u;

  ASSERT_TRUE(data.UpdateForFrame(5));
  // Three position floats and one 32-bit colour make the stride of 4, which puts the first colour
  // at offset 3 and the second vertex at offset 4.
  EXPECT_EQ(data.stride, 4);
  ASSERT_NE(data.interleavedBlock, nullptr);
  EXPECT_FLOAT_EQ(data.interleavedBlock[4], 4.0f);  // second vertex's x
  EXPECT_EQ(data.interleavedColors, data.interleavedBlock + 3);
  const size_t used = VarGetUsed();
  ASSERT_TRUE(data.UpdateForFrame(5));
  EXPECT_EQ(VarGetUsed(), used) << "the same stamp refreshes nothing";
  // A new stamp makes a new copy, which takes further room from the buffer.
  ASSERT_TRUE(data.UpdateForFrame(6));
  EXPECT_GT(VarGetUsed(), used);
}

TEST_F(VertexDataFrameTest, PerFrameCopyWithoutRoomKeepsThePointersAndFails) {
  CVertexData data;
  // At three floats each, 1000 positions need 12000 bytes, more than the 4096 attached.
  data.Allocate(1000, VERTEX_POSITIONS);
  EXPECT_FALSE(data.UpdateForFrame(1));
  EXPECT_EQ(data.interleavedBlock, nullptr);
}

}  // namespace
