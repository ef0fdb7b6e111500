// What the world pass leaves on the screen: the shadow-volume darkening, the two anaglyph eyes and
// the precise aim marker, read back from the offscreen window.
#include <gtest/gtest.h>

#include "render/GLProjection.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/RenderState.h"
#include "support/GLReadBack.h"
#include "support/QuadGeometry.h"
#include "world/WorldDrawFixture.h"

namespace {

// Render writes the pass number into the log, so "render 3" picks out the lines of this pass.
constexpr int kEditorPass = 3;

using test_support::gDrawLog;
using test_support::PixelNear;
using test_support::ReadPixel;

// Fills the whole window in white when drawn.
class CWhiteScreen : public test_support::CDrawnObject {
 public:
  // The base call keeps the log line, so a test can count the draws as well as read the pixels.
  // The corners run from 0 to 1 because the 2D mode is set to a size of 1 by 1.
  void Render(int pass, int prepared) override {
    CDrawnObject::Render(pass, prepared);
    GLSet2DMode(true, 1, 1);
    GLColor4(1, 1, 1, 1);
    GLBegin(GL_QUADS);
    GLVertex2(0, 0);
    GLVertex2(0, 1);
    GLVertex2(1, 1);
    GLVertex2(1, 0);
    GLEnd();
    GLSet2DMode(false, 1, 1);
  }
};

class WorldDrawPixelsTest : public test_support::WorldDrawFixture {
 protected:
  void SetUp() override {
    WorldDrawFixture::SetUp();
    // The matrices are loaded as identity and the mode is left at GL_MODELVIEW.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  void TearDown() override {
    // Reading the error flag clears it, so an error left by the drawing is not carried into the
    // teardown.
    glGetError();
    WorldDrawFixture::TearDown();
  }

  static void Clear(float grey) {
    glClearColor(grey, grey, grey, 1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }

  static bool Enabled(GLenum capability) { return glIsEnabled(capability) == GL_TRUE; }
};

TEST_F(WorldDrawPixelsTest, ShadowVolumesDarkenOnlyStencilledPixelsAndRestoreTheState) {
  Clear(1);
  // glClear obeys the scissor box, so only the left half gets stencil value 1. Pixel 16 lies in
  // that half and pixel 48 outside it.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, kWidth / 2, kHeight);
  glClearStencil(1);
  glClear(GL_STENCIL_BUFFER_BIT);  // the left half lies in shadow
  glDisable(GL_SCISSOR_TEST);
  glClearStencil(0);
  // Black at half alpha leaves half of the white: 255 * 0.5 is about 128.
  Rendering.SV_shadow_color = Vector(0, 0, 0, 0.5f);

  Rendering.Dynamic_shadows = 1;  // texture shadows: no darkening
  Manager->DrawWorld(10, 0);
  EXPECT_TRUE(PixelNear(ReadPixel(16, 32), {255, 255, 255}));

  Rendering.Dynamic_shadows = 3;
  Manager->DrawWorld(10, 0);
  EXPECT_TRUE(PixelNear(ReadPixel(16, 32), {255, 255, 255})) << "no volume was drawn";

  // A pass drawn into the stencil buffer only, as a volume is (its operations keep every value).
  test_support::QuadGeometry quad;
  CRenderShader volume(&quad.list);
  volume.colorWrite = 0;
  volume.depthWrite = 0;
  volume.SetExtraData(sStencilState());
  // The darkening needs a volume in the queue during the pass. DrawWorld empties the queue, so a
  // volume counts for one call only.
  gRenderQueue.AddList(&volume, false);
  Manager->DrawWorld(10, 0);
  EXPECT_EQ(gRenderQueue.Count(), 0);
  EXPECT_TRUE(PixelNear(ReadPixel(16, 32), {128, 128, 128}));
  EXPECT_TRUE(PixelNear(ReadPixel(48, 32), {255, 255, 255}));
  EXPECT_FALSE(Enabled(GL_STENCIL_TEST));
  EXPECT_FALSE(Enabled(GL_BLEND));
  GLboolean depthWrites = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  EXPECT_EQ(depthWrites, GL_TRUE);

  // The screen is not cleared in between, so 128 is what pass 10 left; a second darkening would
  // give about 64.
  Manager->DrawWorld(11, 0);  // the second game pass never darkens
  EXPECT_TRUE(PixelNear(ReadPixel(16, 32), {128, 128, 128}));
}

TEST_F(WorldDrawPixelsTest, AnaglyphGlassesDrawTheGamePassRedThenBlue) {
  Place<CWhiteScreen>("Screen", OBJ_MESH);
  Rendering.Gameview_glasses_support = 1;
  // Both eyes draw the same square at the same depth, and a depth test could reject the second
  // one.
  glDisable(GL_DEPTH_TEST);
  Clear(0);
  Manager->RenderPass(10, 0);
  // White drawn once through the red mask and once through the blue one adds up to magenta; green
  // is never written.
  EXPECT_TRUE(PixelNear(ReadPixel(32, 32), {255, 0, 255}));
  EXPECT_EQ(Logged("render"), (std::vector<std::string>{"Screen", "Screen"}));
  GLboolean mask[4] = {};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  // A colour mask left partly closed would take channels away from everything drawn later.
  EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);

  gDrawLog.clear();
  Clear(0);
  Manager->RenderPass(kEditorPass, CObjectManager::DRAW_OBJECTS);
  EXPECT_EQ(Logged("render 3"), (std::vector<std::string>{"Screen", "Screen", "Screen"}))
      << "an editor pass is drawn once, in its three stages";
  EXPECT_TRUE(PixelNear(ReadPixel(32, 32), {255, 255, 255}));
}

TEST_F(WorldDrawPixelsTest, ThePreciseAimMarkerLiesOnTheTargettersSurfaceMatrix) {
  // The capture only keeps the output of Allocate off the test's log; the text is dropped.
  testing::internal::CaptureStderr();
  gNRAEffects.Allocate(64, 4);
  testing::internal::GetCapturedStderr();
  Manager->Targetter.validTarget = 1;
  // The matrix halves x and y, so the square reaches from -0.5 to 0.5 and covers the middle half
  // of the screen each way: (32, 32) lies inside and (4, 4) outside.
  Manager->Targetter.tmatrix = Matrix(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

  Clear(0);
  Manager->DrawWorld(10, 0);  // the debug setting is off
  EXPECT_TRUE(PixelNear(ReadPixel(32, 32), {0, 0, 0}));

  GameDebug.Display_precise_manual_targetter = 1;
  gNRAEffects.ResetFrame();
  Manager->DrawWorld(10, 0);
  EXPECT_TRUE(PixelNear(ReadPixel(32, 32), {255, 255, 255}));  // the 2 x 2 square at half size
  EXPECT_TRUE(PixelNear(ReadPixel(4, 4), {0, 0, 0}));
  // The effects are global and outlive the fixture, so they are freed here while the GL context
  // still exists.
  gNRAEffects.Free();
}

}  // namespace
