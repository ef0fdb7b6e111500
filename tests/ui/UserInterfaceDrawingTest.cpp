// Drawing the interface on SDL's offscreen GL at 800 x 600: each element's viewport with its
// pixel rounding, clipping to the parent, the cursor quad, the 3D view's way out of the overlay
// and back, and what the render walk skips.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "render/RenderState.h"
#include "support/GLReadBack.h"
#include "support/TextureManagerFixture.h"
#include "ui/LEUserInterfaceElement.h"
#include "ui/LEUserInterfaceScreen.h"

namespace {

using test_support::PixelNear;
using test_support::ReadPixel;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
const test_support::Pixel kRed = {255, 0, 0};
const test_support::Pixel kBlack = {0, 0, 0};

// An element that counts what the render walk asks of it.
class CCountingElement : public CLEUserInterfaceElement {
 public:
  using CLEUserInterfaceElement::CLEUserInterfaceElement;
  void Draw() override {
    ++Draws;
    DrawnAlpha = Color[3];
    DrawnIn2DMode = gRenderState.in2DMode != 0;
    CLEUserInterfaceElement::Draw();
  }
  void ProcessUIActions() override { ++ActionRuns; }
  int Draws = 0;
  int ActionRuns = 0;
  float DrawnAlpha = -1;
  bool DrawnIn2DMode = true;
};

class UserInterfaceDrawingTest : public test_support::TextureManagerFixture {
 protected:
  void SetUp() override {
    SetUpWindow(kWidth, kHeight);
    if (HasFatalFailure()) return;
    SavedHost = CLEUserInterfaceScreen::Host;
    CLEUserInterfaceScreen::Host = sUIHostHooks();
    CLEUserInterfaceScreen::Host.GetClientSize = [](int* width, int* height) {
      *width = kWidth;
      *height = kHeight;
    };
    GLViewport(0, 0, kWidth, kHeight);
    GLClearColor(0, 0, 0, 1);
    GLClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    CLEUserInterfaceScreen::Host = SavedHost;
    TextureManagerFixture::TearDown();
  }

  // The pixel at (x, y) counted from the window's top-left corner.
  static test_support::Pixel At(int x, int y) { return ReadPixel(x, kHeight - 1 - y); }

  sUIHostHooks SavedHost;
};

TEST_F(UserInterfaceDrawingTest, AnElementCoversItsRectangleInWindowPixels) {
  CLEUserInterfaceScreen screen;
  CLEUserInterfaceElement red(100, 100, 200, 100);
  red.SetColor(1, 0, 0, 1);
  screen.Add(&red);
  screen.Render();
  // (100, 100) to (300, 200) in virtual units is (78.125, 78.125) to (234.375, 156.25).
  EXPECT_TRUE(PixelNear(At(80, 120), kRed));
  EXPECT_TRUE(PixelNear(At(76, 120), kBlack));
  EXPECT_TRUE(PixelNear(At(232, 120), kRed));
  EXPECT_TRUE(PixelNear(At(236, 120), kBlack));
  EXPECT_TRUE(PixelNear(At(150, 80), kRed));
  EXPECT_TRUE(PixelNear(At(150, 76), kBlack));
  EXPECT_TRUE(PixelNear(At(150, 154), kRed));
  EXPECT_TRUE(PixelNear(At(150, 158), kBlack));
  EXPECT_EQ(gRenderState.in2DMode, 0);
}

TEST_F(UserInterfaceDrawingTest, AChildShowsOnlyInsideAClippingParent) {
  CLEUserInterfaceScreen screen;
  CLEUserInterfaceElement parent(100, 100, 200, 100);
  CLEUserInterfaceElement child(100, 50, 400, 400);
  parent.SetTransparent(true);
  child.SetColor(1, 0, 0, 1);
  parent.AddChild(&child);
  screen.Add(&parent);
  screen.Render();
  // The child starts at (200, 150) and is cut at the parent's (300, 200): pixels (156.25,
  // 117.1875) to (234.375, 156.25).
  EXPECT_TRUE(PixelNear(At(158, 120), kRed));
  EXPECT_TRUE(PixelNear(At(154, 120), kBlack));
  EXPECT_TRUE(PixelNear(At(232, 154), kRed));
  EXPECT_TRUE(PixelNear(At(236, 140), kBlack));
  EXPECT_TRUE(PixelNear(At(200, 158), kBlack));
  EXPECT_TRUE(PixelNear(At(200, 115), kBlack));

  // Unclipped, it runs on to its own edge.
  parent.ClipChildren(false);
  GLClear(GL_COLOR_BUFFER_BIT);
  screen.Render();
  EXPECT_TRUE(PixelNear(At(300, 200), kRed));
}

TEST_F(UserInterfaceDrawingTest, TheCursorIsItsImageWithTheHotSpotAtTheTopLeft) {
  test_support::WriteSolidTga(Manager.GetCategoryFolder(8) + "hand.tga", 16, 32, 0x00FF00);
  CLEUserInterfaceScreen screen;
  screen.LoadMouseCursor(0, "hand.tga");
  ASSERT_GE(screen.CursorSlots[0], 1);
  screen.EnableMouse(true);
  screen.SetCursorPosition(512, 384);  // (400, 300) in pixels
  screen.Render();
  // 16 x 32 virtual units are 12.5 x 25 pixels.
  const test_support::Pixel green = {0, 255, 0};
  EXPECT_TRUE(PixelNear(At(402, 302), green));
  EXPECT_TRUE(PixelNear(At(398, 302), kBlack));
  EXPECT_TRUE(PixelNear(At(402, 298), kBlack));
  EXPECT_TRUE(PixelNear(At(410, 323), green));
  EXPECT_TRUE(PixelNear(At(414, 310), kBlack));
  EXPECT_TRUE(PixelNear(At(405, 327), kBlack));

  // Off, or no slot, draws none.
  screen.SetCurrentCursor(9);
  EXPECT_EQ(screen.CurrentCursor, -1);
  GLClear(GL_COLOR_BUFFER_BIT);
  screen.Render();
  EXPECT_TRUE(PixelNear(At(402, 302), kBlack));
  screen.RemoveMouseCursor(0);
  EXPECT_EQ(screen.CursorSlots[0], -1);
}

TEST_F(UserInterfaceDrawingTest, AThreeDViewLeavesTheOverlayAndComesBack) {
  CLEUserInterfaceScreen screen;
  CCountingElement view(0, 0, 100, 100);
  view.View3D = 1;
  CLEUserInterfaceElement after(100, 100, 200, 100);
  after.SetColor(1, 0, 0, 1);
  screen.Add(&view);
  screen.Add(&after);
  screen.Render();
  EXPECT_EQ(view.Draws, 1);
  EXPECT_FALSE(view.DrawnIn2DMode);
  // The element after it still draws in the overlay's virtual units.
  EXPECT_TRUE(PixelNear(At(80, 120), kRed));
  EXPECT_TRUE(PixelNear(At(236, 120), kBlack));
  EXPECT_EQ(gRenderState.in2DMode, 0);
}

TEST_F(UserInterfaceDrawingTest, TheWalkSkipsWhatCannotShow) {
  CLEUserInterfaceScreen screen;
  CCountingElement parent(0, 0, 500, 500);
  CCountingElement child(10, 10, 50, 50);
  parent.AddChild(&child);
  screen.Add(&parent);

  // Hidden: its own actions still run, its children's do not, and nothing draws.
  parent.Visible = 0;
  screen.PureRender();
  EXPECT_EQ(parent.ActionRuns, 1);
  EXPECT_EQ(child.ActionRuns, 0);
  EXPECT_EQ(parent.Draws + child.Draws, 0);

  // Transparent: only its own drawing is skipped.
  parent.Visible = 1;
  parent.SetTransparent(true);
  screen.PureRender();
  EXPECT_EQ(parent.Draws, 0);
  EXPECT_EQ(child.Draws, 1);
  EXPECT_EQ(child.ActionRuns, 1);
  parent.SetTransparent(false);

  // Blend mode 2 with black draws nothing of its own; mode 4 with alpha 0 neither.
  parent.SetBlendMode(2);
  parent.SetColor(0, 0, 0, 1);
  screen.PureRender();
  EXPECT_EQ(parent.Draws, 0);
  EXPECT_EQ(child.Draws, 2);
  parent.SetBlendMode(4);
  parent.SetColor(1, 1, 1, 0);
  screen.PureRender();
  EXPECT_EQ(parent.Draws, 0);
  parent.SetColor(1, 1, 1, 1);

  // A clip below one unit ends the subtree, children too.
  parent.Render(0, 0, 0, 0, 0.5f, 768);
  parent.Render(0, 0, 0, 0, 1024, 0.9f);
  EXPECT_EQ(parent.Draws, 0);
  EXPECT_EQ(child.Draws, 3);
  parent.Render(0, 0, 0, 0, 1, 1);
  EXPECT_EQ(parent.Draws, 1);
}

TEST_F(UserInterfaceDrawingTest, AnAlphaSourceScalesTheDrawnAlphaOnly) {
  CLEUserInterfaceScreen screen;
  CLEUserInterfaceElement parent(0, 0, 400, 400);
  CCountingElement child(100, 100, 100, 100);
  parent.SetColor(0, 0, 0, 0.5f);
  parent.SetBlendMode(0);
  child.SetColor(1, 1, 1, 0.8f);
  child.SetDataSource(&parent, UI_DATA_MULTIPLY_ALPHA);
  parent.AddChild(&child);
  screen.Add(&parent);
  screen.Render();
  EXPECT_FLOAT_EQ(child.DrawnAlpha, 0.4f);
  EXPECT_FLOAT_EQ(child.GetColor().w, 0.8f);
  // White at 0.4 over black: about 102.
  const test_support::Pixel grey = {102, 102, 102};
  EXPECT_TRUE(PixelNear(At(120, 120), grey));

  // Slots apply in order until one is empty: copy the colour, then multiply the alpha again.
  CLEUserInterfaceElement tint(0, 0, 1, 1);
  tint.SetColor(0.2f, 0.4f, 0.6f, 0.5f);
  child.SetDataSource(&tint, UI_DATA_COPY_COLOR, 0);
  child.SetDataSource(&parent, UI_DATA_MULTIPLY_ALPHA, 1);
  screen.PureRender();
  EXPECT_FLOAT_EQ(child.DrawnAlpha, 0.25f);
  child.SetDataSource(nullptr, UI_DATA_COPY_COLOR, 0);
  screen.PureRender();
  EXPECT_FLOAT_EQ(child.DrawnAlpha, 0.8f);  // slot 0 empty: no source applies
}

}  // namespace
