// The per-object stencil record: only differences reach the GL, none at all while the draw
// filter switches per-object stencil off (calls recorded through the renderer's GL table).
#include <gtest/gtest.h>

#include "render/RenderShader.h"
#include "render/StencilState.h"
#include "support/GLCallRecorder.h"
#include "support/GLWindowFixture.h"

namespace {

using test_support::GLCallRecorder;

class StencilStateTest : public test_support::GLWindowFixture {
 protected:
  // The draw filter is global; left set, its stencil bit would silence the stencil calls of later
  // tests.
  void TearDown() override {
    gRenderDrawFilter = 0;
    glDisable(GL_STENCIL_TEST);
    GLWindowFixture::TearDown();
  }
};

TEST_F(StencilStateTest, DefaultsAreTheGLsOwn) {
  const sStencilState state;
  EXPECT_EQ(state.active, 0);
  EXPECT_EQ(state.function, GLenum(GL_ALWAYS));
  EXPECT_EQ(state.reference, 0);
  EXPECT_EQ(state.mask, 0xFFFFFFFFu);
  EXPECT_EQ(state.failOperation, GLenum(GL_KEEP));
  EXPECT_EQ(state.passOperation, GLenum(GL_KEEP));
}

TEST_F(StencilStateTest, ASecondApplyOfAnUnchangedRecordSendsOnlyTheEnable) {
  // The record is a copy of what the GL was last told, and wanted is what an object asks for.
  // Apply() compares the two, sends the differences and takes them over, which is why the second
  // call sends neither function nor operations.
  sStencilState current;
  sStencilState wanted;
  wanted.function = GL_EQUAL;
  wanted.reference = 3;
  wanted.passOperation = GL_REPLACE;
  GLCallRecorder recorder;
  current.Apply(&wanted);
  EXPECT_EQ(recorder.Count("StencilFunc"), 1);
  EXPECT_EQ(recorder.Count("StencilOp"), 1);
  EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
  current.Apply(&wanted);
  EXPECT_EQ(recorder.Count("StencilFunc"), 1);
  EXPECT_EQ(recorder.Count("StencilOp"), 1);

  wanted.failOperation = GL_ZERO;  // only the operations differ now
  current.Apply(&wanted);
  EXPECT_EQ(recorder.Count("StencilFunc"), 1);
  EXPECT_EQ(recorder.Count("StencilOp"), 2);

  current.Apply(nullptr);
  EXPECT_EQ(current.active, 0);
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  const size_t sent = recorder.calls.size();
  current.Apply(nullptr);
  EXPECT_EQ(recorder.calls.size(), sent) << "an inactive record has nothing to switch off";

  // Switching off kept the function in the record, so Restore() leaves GL_EQUAL in the GL. The
  // test itself stays disabled, because the record is inactive.
  current.Restore();
  GLint function = 0;
  glGetIntegerv(GL_STENCIL_FUNC, &function);
  EXPECT_EQ(function, GL_EQUAL);
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(StencilStateTest, StencilFilterBitSendsNothing) {
  gRenderDrawFilter = DRAW_FILTER_STENCIL;
  sStencilState current;
  sStencilState wanted;
  wanted.function = GL_NEVER;
  GLCallRecorder recorder;
  current.Apply(&wanted);
  current.Apply(nullptr);
  current.Restore();
  EXPECT_TRUE(recorder.calls.empty());
  // The record must not call itself active for a state that was never sent.
  EXPECT_EQ(current.active, 0);
}

}  // namespace
