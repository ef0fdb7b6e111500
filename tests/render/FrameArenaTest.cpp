// The per-frame scratch arena: where its buffers start, what fits, the use figure of the last
// frame, and the frame arrays that skinned instances take from it.
#include <gtest/gtest.h>

#include <cstdint>

#include "render/FrameArena.h"
#include "render/VertexData.h"

namespace {

class FrameArenaTest : public ::testing::Test {
 protected:
  // Each test gets a new arena, so offsets from base can be given as plain numbers.
  void SetUp() override {
    CreateFrameArena();
    base = static_cast<char*>(GetFrameArena());
    ASSERT_NE(base, nullptr);
  }
  void TearDown() override { DestroyFrameArena(); }

  char* base = nullptr;
};

TEST_F(FrameArenaTest, BuffersStartSixteenToThirtyOneBytesAfterTheLastOne) {
  EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 16, 0u);
  EXPECT_EQ(FrameArenaAlloc(16), base + 16);
  // The first buffer ends at 32. Adding 31 and rounding down to a multiple of 16 gives 48, and
  // likewise 49 used leads to 80.
  EXPECT_EQ(FrameArenaAlloc(1), base + 48);
  EXPECT_EQ(FrameArenaAlloc(0), base + 80) << "49 used: the gap after it is 16 to 31 bytes";
  ResetFrameArena();
  EXPECT_EQ(FrameArenaAlloc(100), base + 16) << "a reset starts the arena again";
}

TEST_F(FrameArenaTest, BufferEndingAtTheArenaEndFitsAndOneByteMoreDoesNot) {
  // The buffer would start at 16 and end one byte past the arena.
  EXPECT_EQ(FrameArenaAlloc(kFrameArenaSize - 15), nullptr);
  EXPECT_EQ(FrameArenaUsed(), 0u) << "a refusal leaves the use as it was";
  EXPECT_EQ(FrameArenaAlloc(kFrameArenaSize - 16), base + 16);
  EXPECT_EQ(FrameArenaUsed(), kFrameArenaSize);
  EXPECT_EQ(FrameArenaAlloc(0), nullptr) << "the next start lies past the end";
  // Adding this size to a start offset would wrap round to a small number, which must not pass for
  // a fit.
  EXPECT_EQ(FrameArenaAlloc(SIZE_MAX), nullptr);
}

TEST_F(FrameArenaTest, LastFrameUseIsInPercentOfTheArena) {
  EXPECT_EQ(FrameArenaLastUse(), 0);
  ASSERT_NE(FrameArenaAlloc(0x100000 - 16), nullptr);  // ends at 1 MB
  EXPECT_EQ(FrameArenaLastUse(), 0) << "taken at the reset";
  ResetFrameArena();
  // 1 MB is half of the arena. The figure is fixed by the reset, which then empties the arena.
  EXPECT_FLOAT_EQ(FrameArenaLastUse(), 50);
  EXPECT_EQ(FrameArenaUsed(), 0u);
  ResetFrameArena();
  EXPECT_EQ(FrameArenaLastUse(), 0);
}

TEST(FrameArenaWithoutArenaTest, GivesNothing) {
  // Also shows that destroying is harmless when no arena exists.
  DestroyFrameArena();
  EXPECT_EQ(FrameArenaAlloc(16), nullptr);
}

TEST_F(FrameArenaTest, InstancesTakeTheirFrameArraysFromTheArena) {
  CVertexData original;
  original.Allocate(4, VERTEX_POSITIONS | VERTEX_NORMALS);
  CVertexData instance;
  instance.ShareFrom(&original);

  ASSERT_TRUE(instance.AllocateFrameArrays());
  EXPECT_EQ(reinterpret_cast<char*>(instance.positions), base + 16);
  // Both arrays hold four floats per vertex: 4 vertices make 16 floats, or 64 bytes, for each
  // array.
  EXPECT_EQ(instance.normals, instance.positions + 16) << "the second half of the block";
  EXPECT_EQ(FrameArenaUsed(), 16u + 4 * 32);
  EXPECT_TRUE(instance.frameArrays);
  // Drops only the instance's pointers; the original keeps its own arrays.
  instance.ReleaseFrameArrays();
  EXPECT_EQ(instance.positions, nullptr);
  EXPECT_FALSE(instance.frameArrays);
  EXPECT_NE(original.positions, nullptr);
}

TEST_F(FrameArenaTest, FullArenaGivesNoFrameArraysAndOwnersKeepTheirArrays) {
  // This leaves 84 bytes. The gap before the next buffer takes at least 16 of them, and the
  // instance needs 4 * 32 = 128.
  ASSERT_NE(FrameArenaAlloc(kFrameArenaSize - 100), nullptr);
  CVertexData original;
  original.Allocate(4, VERTEX_POSITIONS | VERTEX_NORMALS);
  float* own = original.positions;
  EXPECT_TRUE(original.AllocateFrameArrays()) << "not an instance: its own arrays serve";
  EXPECT_EQ(original.positions, own);
  EXPECT_FALSE(original.frameArrays);

  CVertexData instance;
  instance.ShareFrom(&original);
  EXPECT_FALSE(instance.AllocateFrameArrays());
  EXPECT_EQ(instance.positions, nullptr);
  EXPECT_FALSE(instance.frameArrays);
}

}  // namespace
