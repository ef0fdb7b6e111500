// Cameras on an offscreen window: the factory, projections read back from the GL, the editor
// operations, the frame's clear colour and the variables text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/TextReader.h"
#include "properties/PropertySchema.h"
#include "render/Camera.h"
#include "render/GLProjection.h"
#include "render/RenderPass.h"
#include "render/SchematicCamera.h"
#include "world/math/BoundingBox.h"
#include "support/GLCallRecorder.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"

namespace {

// Builds the property schemas before the base fixture sets up its window, so both are in place
// when a test body creates its first camera.
class CameraTest : public test_support::GLWindowFixture {
 protected:
  void SetUp() override {
    BuildAllPropertySchemas();
    GLWindowFixture::SetUp();
  }
};

// Passes on the null that the factory gives for an unknown kind, so callers that try such kinds
// must check the result. With the default width of 0 no viewport size is set; a test can then
// change fields such as camZoom first and let its own SetViewportSize call work from them.
std::unique_ptr<CCamera> Make(int kind, int width = 0, int height = 0) {
  std::unique_ptr<CCamera> camera(CCamera::Create(kind));
  if (camera && width) camera->SetViewportSize(width, height);
  return camera;
}

// Kinds 0 and 6 lie just outside the valid range. A null name in the table marks a kind that must
// yield no camera, and the loop moves on before anything is dereferenced.
TEST_F(CameraTest, FactoryMakesKindsOneToFiveOnly) {
  const struct {
    int kind;
    const char* name;
  } cases[] = {{0, nullptr},           {1, "OrthoCamera"},       {2, "AlignedCamera"},
               {3, "SchematicCamera"}, {4, "PerspectiveCamera"}, {5, "GameCamera"},
               {6, nullptr}};
  for (const auto& c : cases) {
    auto camera = Make(c.kind);
    if (!c.name) {
      EXPECT_EQ(camera, nullptr) << c.kind;
      continue;
    }
    ASSERT_NE(camera, nullptr) << c.kind;
    EXPECT_STREQ(camera->GetClassName(), c.name);
    EXPECT_EQ(camera->cameraType, c.kind);
  }
}

// The smaller side is 600, so one pixel is worth 10 / 600 = 1/60 of a unit: 60 pixels give x = 1
// and 30 give 0.5. The y is negated because screen y grows downwards, and w carries the zoom
// itself.
TEST_F(CameraTest, ScreenToViewVectorScalesByZoomOverTheSmallerSide) {
  auto camera = Make(1);
  camera->camZoom = 10;
  camera->SetViewportSize(800, 600);
  const Vector v = camera->ScreenToViewVector(60, 30);
  EXPECT_FLOAT_EQ(v.x, 1.0f);
  EXPECT_FLOAT_EQ(v.y, -0.5f);
  EXPECT_FLOAT_EQ(v.z, 0.0f);
  EXPECT_FLOAT_EQ(v.w, 10.0f);
}

TEST_F(CameraTest, OrthographicProjectionFollowsTheAspect) {
  auto camera = Make(1);
  camera->camZoom = 10;
  // The zoom has to be set before this call, since the projection is read back right after it. The
  // narrower width spans 2 x 10 = 20 units, and the height spans 20 / 0.5 = 40.
  camera->SetViewportSize(300, 600);  // aspect 0.5
  Matrix p;
  GLGetProjection(p);
  // glOrtho: m0 = 2 / (r - l), m5 = 2 / (t - b), m10 = -2 / (f - n).
  EXPECT_NEAR(p.m[0], 2.0f / 20.0f, 1e-6);
  EXPECT_NEAR(p.m[5], 2.0f / 40.0f, 1e-6);
  EXPECT_NEAR(p.m[10], -2.0f / 20000.0f, 1e-9);
  EXPECT_NEAR(p.m[12], 0.0f, 1e-6);
  EXPECT_NEAR(p.m[13], 0.0f, 1e-6);
}

// With the target at the origin and no pitch, the eye's z is the orbit distance itself. The
// expected clip distances follow from it: far is 373.2 + 1000 = 1373.2, and near is a thousandth
// of that, 1.3732.
TEST_F(CameraTest, PerspectiveOrbitsAtTheZoomDistance) {
  auto owned = Make(4);
  auto* camera = static_cast<PerspectiveCamera*>(owned.get());
  camera->camPosition[0] = camera->camPosition[1] = camera->camPosition[2] = 0;
  camera->camRotation[0] = 0;
  camera->SetViewportSize(640, 480);
  EXPECT_NEAR(camera->OrbitDistance(), 373.2f, 0.05f);
  EXPECT_NEAR(camera->eyePosition.z, 373.2f, 0.05f);
  EXPECT_EQ(camera->GetPosition().z, camera->eyePosition.z);
  // The GL's frustum has its far plane at infinity (m14 = -2 near); far is in the planes record.
  Matrix p;
  GLGetProjection(p);
  EXPECT_NEAR(-p.m[14] / 2, 1.3732, 0.001);
  const float (*planes)[4] = GLGetFrustumPlanes();
  ASSERT_NE(planes, nullptr);
  EXPECT_NEAR(std::fabs(planes[1][3]), 1373.2, 0.1);
  // The loaded view takes the target to (0, 0, -d).
  Matrix view;
  GLGetModelview(view);
  EXPECT_NEAR(view.m[14], -373.2f, 0.05f);
}

// The floors keep the zoom above zero however large the step is, and they differ by kind: 0.01 for
// the orthographic camera, 0.001 for the perspective one. A positive Dolly step lowers the zoom.
TEST_F(CameraTest, ZoomAndDollyKeepTheirFloors) {
  auto ortho = Make(1, 64, 64);
  ortho->Zoom(-100);
  EXPECT_FLOAT_EQ(ortho->camZoom, 0.01f);
  auto perspective = Make(4, 64, 64);
  perspective->Zoom(2);
  EXPECT_FLOAT_EQ(perspective->camZoom, 110.0f);
  perspective->Dolly(5000);
  EXPECT_FLOAT_EQ(perspective->camZoom, 0.001f);
}

// At a viewport of 100 x 100 a pixel turns the camera by 1.8 degrees, against the sign of the
// argument. From the starting pitch of -17.19 the first call would reach 522.81: kind 9 keeps that
// value, any other tested kind stops at 90. The second call subtracts 1080 and so runs into the
// lower limit.
TEST_F(CameraTest, RotateClampsThePitchUnlessKindNine) {
  for (int kind : {-1, 9}) {
    auto camera = Make(1, 100, 100);
    camera->cameraKind = kind;
    camera->Rotate(-300, 50);  // +540 degrees of pitch, -90 of yaw
    EXPECT_FLOAT_EQ(camera->camRotation[1], -90.0f);
    if (kind == 9) {
      EXPECT_FLOAT_EQ(camera->camRotation[0], -17.19f + 540.0f);
    } else {
      EXPECT_FLOAT_EQ(camera->camRotation[0], 90.0f);
    }
    camera->Rotate(600, 0);
    if (kind != 9) { EXPECT_FLOAT_EQ(camera->camRotation[0], -90.0f); }
  }
  // The aligned camera does not take up the pitch at all.
  auto aligned = Make(2, 100, 100);
  aligned->Rotate(50, 50);
  EXPECT_FLOAT_EQ(aligned->camRotation[0], 0.0f);
}

// The smaller side, 100 pixels, stands for twice the zoom, 20 units, so a pixel moves 0.2 units on
// both axes: 100 pixels shift x by -20 and 50 shift y by +10.
TEST_F(CameraTest, PanMovesAWholeExtentPerSmallerSide) {
  auto camera = Make(2, 200, 100);
  camera->camZoom = 10;
  const float x0 = camera->camPosition[0], y0 = camera->camPosition[1];
  camera->Pan(100, 50);
  EXPECT_FLOAT_EQ(camera->camPosition[0], x0 - 20.0f);
  EXPECT_FLOAT_EQ(camera->camPosition[1], y0 + 10.0f);
}

// The box's diagonal is sqrt(36 + 64) = 10, which gives the zoom of 5.
TEST_F(CameraTest, FitToBoxCentresAndZoomsToHalfTheDiagonal) {
  auto camera = Make(1, 64, 64);
  CBoundingBox box;
  box.min = Vector(0, 0, 0, 1);
  box.max = Vector(6, 8, 0, 1);
  camera->FitToBox(box);
  EXPECT_FLOAT_EQ(camera->camPosition[0], 3.0f);
  EXPECT_FLOAT_EQ(camera->camPosition[1], 4.0f);
  EXPECT_FLOAT_EQ(camera->camZoom, 5.0f);
}

TEST_F(CameraTest, DragDeltaGridStartsAtZeroAndSnapsTheMotion) {
  auto camera = Make(2, 100, 100);
  camera->camZoom = 50;
  const Vector start = camera->DragDeltaGrid(0, 0);
  EXPECT_EQ(start.x, 0.0f);
  EXPECT_EQ(start.y, 0.0f);
  EXPECT_EQ(start.z, 0.0f);
  EXPECT_EQ(start.w, 0.0f);
  // 12 pixels are 12 units of view (2 x 50 x 12 / 100), snapped to the default grid of 5.
  const Vector moved = camera->DragDeltaGrid(12, 0);
  // Here w stays 0, unlike in ScreenToViewVector, which returns the zoom there.
  EXPECT_FLOAT_EQ(moved.x, 10.0f);
  EXPECT_FLOAT_EQ(moved.w, 0.0f);
}

TEST_F(CameraTest, SetViewportSizeWithAZeroSideTouchesNoGL) {
  auto camera = Make(4);
  // The recorder starts after the camera exists, so it sees only what SetViewportSize itself
  // calls. The height is still stored, while the aspect is 1 instead of the 0 / 480 the sides
  // would give.
  test_support::GLCallRecorder recorder;
  camera->SetViewportSize(0, 480);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(camera->height, 480);
  EXPECT_FLOAT_EQ(camera->aspect, 1.0f);
}

TEST_F(CameraTest, FrameClearsByRenderModeAndSetsTheCurrentView) {
  auto camera = Make(1, kWidth, kHeight);
  camera->renderMode = 0;
  camera->BeginFrame();
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 32), {179, 179, 179}));
  EXPECT_EQ(gCurrentViewMatrix, &camera->viewMatrix);
  // The game view clears to the scene's background, and to black without a scene.
  camera->renderMode = RENDER_PASS_GAME;
  // SceneBackground is shared by all cameras, so the hook is put back below to keep later tests
  // from seeing this one's.
  const auto savedBackground = CCamera::SceneBackground;
  CCamera::SceneBackground = [] {
    static const float kSky[4] = {0, 0.5f, 1, 1};
    return kSky;
  };
  camera->BeginFrame();
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 32), {0, 128, 255}));
  CCamera::SceneBackground = [] { return static_cast<const float*>(nullptr); };
  camera->BeginFrame();
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 32), {0, 0, 0}));
  CCamera::SceneBackground = savedBackground;
  // The camera's own colour wins even though the render mode is still the game view.
  camera->useOwnClearColor = 1;
  camera->clearColor[0] = 1;
  camera->BeginFrame();
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 32), {255, 0, 0}));
  // Destroying the camera whose view is current must clear the global pointer, which would
  // otherwise point into freed memory.
  camera.reset();
  EXPECT_EQ(gCurrentViewMatrix, nullptr);
}

TEST_F(CameraTest, PerspectiveVariablesRoundTrip) {
  auto camera = Make(4);
  camera->camZoom = 250;
  static_cast<PerspectiveCamera*>(camera.get())->camFOV = 0.75f;
  std::string text;
  camera->WriteVariables(text);
  // Finding the text at position 0 means that it starts with cameraType. The drawMode key must
  // come before camFOV, the perspective camera's own variable.
  EXPECT_EQ(text.rfind("    cameraType ", 0), 0u);
  const size_t drawMode = text.find("    drawMode ");
  const size_t fov = text.find("    camFOV ");
  ASSERT_NE(drawMode, std::string::npos);
  EXPECT_LT(drawMode, fov);
  EXPECT_EQ(text.substr(text.size() - 14), "end-variables\n");

  // The second camera starts without the changed zoom and field of view, so equal text shows that
  // both were read back, along with the rest of what is written.
  auto read = Make(4);
  CTextReader reader(text);
  read->ReadVariables(reader);
  std::string again;
  read->WriteVariables(again);
  EXPECT_EQ(again, text);
}

// The camZoom 7 after end-variables must not be applied. A kind of -1 or a zoom of 100 in the
// table is the camera's starting value, expected where the text does not set that variable.
TEST_F(CameraTest, ReadVariablesStopsAtEndAndSkipsUnknownWords) {
  struct Case {
    const char* text;
    float zoom;
    int kind;
  } cases[] = {
      {"camZoom 250\nend-variables\ncamZoom 7\n", 250, -1},
      {"camZoom 250\r\ncameraKind 3\r\nend-variables\r\n", 250, 3},
      // The unknown word's value words are looked up as names in turn.
      {"bogus camZoom 12\ncameraKind 4\nend-variables\n", 12, 4},
      // A last line without its line end loses nothing.
      {"cameraKind 31", 100, 31},
  };
  for (const Case& c : cases) {
    auto camera = Make(1);
    CTextReader reader{std::string_view(c.text)};
    camera->ReadVariables(reader);
    EXPECT_FLOAT_EQ(camera->camZoom, c.zoom) << c.text;
    EXPECT_EQ(camera->cameraKind, c.kind) << c.text;
  }
}

// The overlong word counts as one unknown name, and reading must go on to the camZoom behind it.
TEST_F(CameraTest, ALongWordIsReadSafely) {
  std::string text(100000, 'x');
  text += " camZoom 3\nend-variables\n";
  auto camera = Make(1);
  CTextReader reader{std::string_view(text)};
  camera->ReadVariables(reader);
  EXPECT_FLOAT_EQ(camera->camZoom, 3.0f);
}

TEST_F(CameraTest, CloneCopiesPlaceTurnAndZoom) {
  auto camera = Make(4, 320, 200);
  camera->camZoom = 42;
  camera->camPosition[1] = 9;
  static_cast<PerspectiveCamera*>(camera.get())->camFOV = 1;
  std::unique_ptr<CCamera> clone(camera->Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_STREQ(clone->GetClassName(), "PerspectiveCamera");
  EXPECT_EQ(clone->width, 320);
  EXPECT_FLOAT_EQ(clone->camZoom, 42.0f);
  EXPECT_FLOAT_EQ(clone->camPosition[1], 9.0f);
  EXPECT_FLOAT_EQ(static_cast<PerspectiveCamera*>(clone.get())->camFOV, 1.0f);
}

}  // namespace

namespace {

// The first level's scene carries the editor's perspective camera: its block reads through
// ReadVariables and writes back as it stands.
TEST_F(CameraTest, TheFirstLevelsCameraBlockWritesBackUnchanged) {
  const char* source = std::getenv("DUNVARROW_SOURCE");
  ASSERT_NE(source, nullptr);
  // Binary mode keeps the line ends as stored, as the block is compared byte for byte. If the file
  // cannot be opened, the scene text is empty and the search for the header fails the test.
  std::ifstream in(std::string(source) + "/data/scenes/riverside.scene/scene.sce",
                   std::ios::binary);
  const std::string scene((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string header = "   camera 0 0 4\n";
  const size_t start = scene.find(header);
  ASSERT_NE(start, std::string::npos);
  const size_t body = start + header.size();
  const size_t end = scene.find("end-variables\n", body);
  ASSERT_NE(end, std::string::npos);
  // The 14 characters of the end line, its line break included, belong to the block because
  // WriteVariables writes them too.
  const std::string block = scene.substr(body, end + 14 - body);

  auto camera = Make(4);
  CTextReader reader(block);
  camera->ReadVariables(reader);
  // A value known from the scene shows that the block was really read.
  EXPECT_FLOAT_EQ(camera->camRotation[1], 40.0f);
  std::string written;
  camera->WriteVariables(written);
  EXPECT_EQ(written, block);
}

}  // namespace
