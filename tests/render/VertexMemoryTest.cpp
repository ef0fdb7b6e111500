// The fast vertex memory's allocator on a plain buffer, and its path without the extension.
#include <gtest/gtest.h>

#include "render/GLContext.h"
#include "render/VertexMemory.h"
#include "support/GLCallRecorder.h"
#include "support/GLWindowFixture.h"

namespace {

using test_support::GLCallRecorder;

const GLenum kVertexArrayRange = 0x851D;

class VertexMemoryTest : public test_support::GLWindowFixture {
 protected:
  void TearDown() override {
    VarResume();
    VarAttachBuffer(nullptr, 0);
    glGetError();  // the range enumerant is unknown to the GL the recorder forwards to
    GLWindowFixture::TearDown();
  }

  alignas(32) char buffer[1024] = {};
};

TEST_F(VertexMemoryTest, WithoutTheExtensionThereIsNoBlock) {
  ASSERT_FALSE(gGLExtensions.vertexArrayRange);
  EXPECT_EQ(VarAllocate(32u << 20, 0.0f, 0.2f, 0.5f), nullptr);
  EXPECT_EQ(VarAlloc(0), nullptr);
  EXPECT_EQ(VarAlloc(64), nullptr);

  // Nothing to disable, finish or free.
  GLCallRecorder recorder;
  VarSuspend();
  VarResume();
  VarFinish();
  VarFree();
  EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(VertexMemoryTest, BlocksAreAlignedTo32Bytes) {
  VarAttachBuffer(buffer, sizeof buffer);
  EXPECT_EQ(VarAlloc(0), buffer);
  EXPECT_EQ(VarAlloc(100), buffer + 0);
  EXPECT_EQ(VarAlloc(100), buffer + 128);
  EXPECT_EQ(VarGetUsed(), 256u);
}

TEST_F(VertexMemoryTest, AFullBlockFailsWhileLockedAndRecyclesFromTheMarkWhenNot) {
  const struct {
    size_t used, mark;
    bool locked;
    size_t request;
    long offset;  // -1: refused
  } cases[] = {
      {1000, 0, true, 24, -1},     // 1000 + 24 is not less than 1024
      {1000, 0, true, 23, 1000},   // the last block that fits
      {1000, 256, false, 24, 256},
      {1000, 256, false, 800, -1},  // does not fit above the mark either
      {1000, 1024, false, 24, -1},  // the static region fills the block
  };
  for (const auto& c : cases) {
    VarAttachBuffer(buffer, sizeof buffer, c.used, c.mark, c.locked);
    char* block = static_cast<char*>(VarAlloc(c.request));
    if (c.offset < 0) {
      EXPECT_EQ(block, nullptr) << c.used << " " << c.mark << " " << c.request;
    } else {
      EXPECT_EQ(block, buffer + c.offset) << c.used << " " << c.mark << " " << c.request;
    }
  }
}

TEST_F(VertexMemoryTest, StaticRegionEndsAtTheNextMultipleOf32) {
  VarAttachBuffer(buffer, sizeof buffer, 1000);
  EXPECT_TRUE(VarIsLocked());
  VarEndFrame();
  EXPECT_FALSE(VarIsLocked());
  VarFinish();  // back to the mark
  EXPECT_EQ(VarGetUsed(), 1024u);

  VarBeginFrame();
  EXPECT_TRUE(VarIsLocked());
  EXPECT_EQ(VarGetUsed(), 0u);
  EXPECT_EQ(VarAlloc(40), buffer);
  VarEndFrame();
  EXPECT_EQ(VarAlloc(8), buffer + 64);
  EXPECT_EQ(VarAlloc(8), buffer + 96);
  VarFinish();
  EXPECT_EQ(VarGetUsed(), 64u);
}

TEST_F(VertexMemoryTest, SuspendAndResumeSwitchTheRangeOncePerChange) {
  VarAttachBuffer(buffer, sizeof buffer);
  GLCallRecorder recorder;
  VarSuspend();
  VarSuspend();
  EXPECT_EQ(recorder.Count("Disable", kVertexArrayRange), 1);
  VarResume();
  VarResume();
  EXPECT_EQ(recorder.Count("Enable", kVertexArrayRange), 1);
  VarFinish();
  EXPECT_EQ(recorder.Count("Finish"), 1) << "with a block the GL is waited for";
}

}  // namespace
