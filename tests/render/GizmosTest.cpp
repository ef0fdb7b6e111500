// The debug display lists, the gizmos' statistics counts and the debug text on the offscreen
// driver.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/GLContext.h"
#include "render/Gizmos.h"
#include "render/RenderStatistics.h"
#include "support/GLCallRecorder.h"
#include "support/GLWindowFixture.h"

namespace {

using test_support::GLCallRecorder;

// Fixture for the gizmo tests. The statistics are one global, so SetUp clears them after the
// window and its context exist, dropping whatever their creation counted, and TearDown clears them
// again for the next test. Triangles() reads the running total, so a test that measures several
// draws calls BeginFrame between them.
class GizmosTest : public test_support::GLWindowFixture {
 protected:
  void SetUp() override {
    GLWindowFixture::SetUp();
    gRenderStatistics = CRenderStatistics{};
  }
  void TearDown() override {
    gRenderStatistics = CRenderStatistics{};
    // The error check needs a current context, so it runs before the base class takes the window
    // down.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLWindowFixture::TearDown();
  }
  static int Triangles() { return gRenderStatistics.Counters[RENDER_COUNTER_TRIANGLES]; }
};

TEST_F(GizmosTest, TheFirstContextBuildsEveryListButThePickingGrid) {
  // The lists are built for the context in slot 0, so in another slot the loop below would prove
  // nothing about building.
  ASSERT_EQ(slot, 0);
  for (int list = 0; list < DEBUG_LIST_COUNT; ++list) {
    if (list != DEBUG_LIST_PICKING_GRID) {
      EXPECT_TRUE(glIsList(gDebugLists[list])) << list;
    }
  }
  // Whatever an earlier context built: the new one has no grid until it is drawn.
  EXPECT_EQ(gDebugLists[DEBUG_LIST_PICKING_GRID], 0u);
}

// The recorder counts GL calls, including those made while the list is compiled, hence the 16384
// LoadName calls during the first draw. The second recorder starts empty, so its zero NewList
// calls belong to the second draw alone. That draw passes a different last argument and still gets
// the same list.
TEST_F(GizmosTest, ThePickingGridIsBuiltAtItsFirstDrawOnly) {
  ASSERT_EQ(gDebugLists[DEBUG_LIST_PICKING_GRID], 0u);
  {
    GLCallRecorder recorder;
    DrawPickGridList(Vector(0, 0, 0), 1);
    EXPECT_EQ(recorder.Count("NewList"), 1);
    EXPECT_EQ(recorder.Count("LoadName"), 128 * 128) << "one name per cell";
    EXPECT_EQ(recorder.Count("CallList"), 1);
  }
  const GLuint grid = gDebugLists[DEBUG_LIST_PICKING_GRID];
  EXPECT_TRUE(glIsList(grid));
  GLCallRecorder recorder;
  DrawPickGridList(Vector(0, 0, 0), 2);
  EXPECT_EQ(recorder.Count("NewList"), 0);
  EXPECT_EQ(recorder.Count("CallList"), 1);
  EXPECT_EQ(gDebugLists[DEBUG_LIST_PICKING_GRID], grid);
}

TEST_F(GizmosTest, AContextInAnotherSlotSharesTheListsAndBuildsNone) {
  ASSERT_EQ(slot, 0);
  const GLuint box = gDebugLists[DEBUG_LIST_BOX];
  HWND second = nullptr;
  {
    // The recorder spans the window's creation, which is when the second context comes up; a
    // rebuild there would show as GenLists or NewList.
    GLCallRecorder recorder;
    second = Sys_CreateWindowEx(0, "GLWindowFixture", "second", WS_CAPTION | WS_SYSMENU, 0, 0,
                                32, 32, nullptr, nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(recorder.Count("GenLists"), 0);
    EXPECT_EQ(recorder.Count("NewList"), 0);
  }
  const int secondSlot = test_support::GLTestWindowSlots()[second];
  EXPECT_EQ(secondSlot, 1);
  // glIsList answers for the current context, so the second slot must be current before the shared
  // name is asked for.
  ASSERT_TRUE(GLMakeCurrent(secondSlot));
  EXPECT_EQ(gDebugLists[DEBUG_LIST_BOX], box);
  EXPECT_TRUE(glIsList(box)) << "the second context sees the first one's lists";
  Sys_DestroyWindow(second);
  test_support::GLTestWindowSlots().erase(second);
  // Makes the fixture's own context current again, which TearDown's error check relies on.
  GLMakeCurrent(slot);
}

TEST_F(GizmosTest, EveryGizmoCountsItsTriangles) {
  const float rgb[3] = {1, 0.5f, 0};
  const float rgba[4] = {1, 0.5f, 0, 1};
  // The lambdas capture nothing, so they convert to plain function pointers of one signature, and
  // each picks the three- or four-component colour its gizmo takes. A single line counts as one
  // triangle here, so the expected numbers are what the statistics book, not strictly filled
  // triangles.
  const struct {
    const char* name;
    void (*draw)(const float* rgb, const float* rgba);
    int triangles;
  } cases[] = {
      {"box", [](const float*, const float*) { DrawBoxGizmo(Vector(0, 0, 0), Vector(1, 2, 3)); },
       12},
      {"flag", [](const float* c, const float*) { DrawFlagGizmo(c); }, 20},
      {"camera", [](const float* c, const float*) { DrawCameraObjectGizmo(c); }, 36},
      {"cross", [](const float*, const float* c) { DrawCrossGizmo(c); }, 3},
      {"sphere", [](const float* c, const float*) { DrawSphereGizmo(c, 2); }, 144},
      {"solid sphere", [](const float*, const float*) { DrawSolidSphere(2); }, 144},
      {"vector", [](const float*, const float*) { DrawVectorGizmo(Vector(1, 2, 3)); }, 8},
      {"axis", [](const float* c, const float*) { DrawAxisGizmo(1, 2, c); }, 192},
      {"spot", [](const float* c, const float*) { DrawSpotGizmo(1, 5, 30, c); }, 200},
      {"emitter", [](const float*, const float*) { DrawEmitterGizmo(); }, 3},
      {"indicator", [](const float*, const float*) { DrawAxisIndicator(30, 45); }, 3},
      {"line", [](const float*, const float*) { DrawLine3D(Vector(0, 0, 0), Vector(1, 1, 1)); },
       1},
  };
  for (const auto& c : cases) {
    // Starts the counter from zero for each gizmo; without it the expected counts would add up
    // along the table.
    gRenderStatistics.BeginFrame();
    c.draw(rgb, rgba);
    EXPECT_EQ(Triangles(), c.triangles) << c.name;
  }
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], kWidth) << "the indicator puts the viewport back";
}

TEST_F(GizmosTest, DebugTextStopsAtItsLengthAndWidth) {
  const std::string longText(200, 'a');
  float width = DrawDebugText(longText.c_str(), 0, 0, 0, 1, 1e6f);
  EXPECT_EQ(Triangles(), 2 * 127);
  EXPECT_NEAR(width, 127 * 0.6315789f, 1e-3f);

  gRenderStatistics.BeginFrame();
  width = DrawDebugText(longText.c_str(), 0, 0, 0, 5, 40);
  EXPECT_EQ(Triangles(), 2 * 13) << "the thirteenth character crosses 40";
  EXPECT_GT(width, 40.0f);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(GizmosTest, DebugTextTakesItsCells) {
  GLCallRecorder recorder;
  // A cell is the code's row of 32 and its place in it: 'A' is 65 = 2 * 32 + 1, so column 1, row
  // 2, and 0x7f is column 31, row 3. The control code 5 falls back to cell 0 instead of column 5.
  const char text[] = {'\x05', '!', 'A', '\x7f', 0};
  DrawDebugText(text, 0, 0, 0, 1, 100);
  std::vector<std::vector<double>> topLeft;
  for (const auto& call : recorder.calls) {
    if (call.name == "TexCoord2f") topLeft.push_back(call.args);
  }
  ASSERT_EQ(topLeft.size(), 16u);
  const double cellWidth = 0.029296875, cellHeight = 0.296875;
  const double insetLeft = 0.0020833334, insetTop = 0.07017544;
  const struct {
    int column, row;
  } cells[] = {{0, 0}, {1, 1}, {1, 2}, {31, 3}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Each character sends four texture coordinates, the top left one first. For 'A' they are u =
    // 0.0293 + 0.0021 = 0.0314 and v = 1 - 0.5938 + 0.2969 - 0.0702 = 0.633; v grows upward, so
    // later rows have smaller values.
    const auto& uv = topLeft[size_t(i) * 4];
    EXPECT_NEAR(uv[0], cells[i].column * cellWidth + insetLeft, 1e-6);
    EXPECT_NEAR(uv[1], 1 - cells[i].row * cellHeight + cellHeight - insetTop, 1e-6);
  }
}

TEST_F(GizmosTest, GroundQuadsLieFlatInFrontOfTheGroundAddedOrBlended) {
  const struct {
    void (*draw)(GLuint, const Vector&, float);
    GLenum source, destination;
  } cases[] = {{DrawGroundQuad, GL_ONE, GL_ONE},
               {DrawGroundQuad2, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    gRenderStatistics.BeginFrame();
    GLCallRecorder recorder;
    c.draw(0, Vector(10, 2, -4, 1), 6);
    EXPECT_EQ(Triangles(), 2);
    EXPECT_EQ(recorder.Count("Enable", GL_POLYGON_OFFSET_FILL), 1);
    EXPECT_EQ(recorder.Count("Disable", GL_POLYGON_OFFSET_FILL), 1);
    bool pulledForward = false, blended = false;
    std::vector<std::vector<double>> corners;
    for (const auto& call : recorder.calls) {
      if (call.name == "PolygonOffset") pulledForward = call.args[0] < 0 && call.args[1] < 0;
      // Any matching call is enough, since the blend function may be set more than once during a
      // draw.
      if (call.name == "BlendFunc")
        blended = blended || (call.args[0] == c.source && call.args[1] == c.destination);
      if (call.name == "Vertex3f") corners.push_back(call.args);
    }
    EXPECT_TRUE(pulledForward) << "towards the viewer, never behind the ground";
    EXPECT_TRUE(blended);
    ASSERT_EQ(corners.size(), 4u);
    double upward = 0;  // the normal's upward part (Newell's sum over the edges)
    for (size_t i = 0; i < 4; ++i) {
      const auto& a = corners[i];
      const auto& b = corners[(i + 1) % 4];
      EXPECT_EQ(a[1], 2) << "flat at the centre's height";
      // Size 6 means 3 to each side of the centre, so x is 7 or 13 and z is -7 or -1.
      EXPECT_EQ(std::fabs(a[0] - 10), 3);
      EXPECT_EQ(std::fabs(a[2] + 4), 3);
      // The sum is twice the signed area: 72 for this 6 by 6 quad when it faces up, -72 with the
      // corners in the opposite order.
      upward += a[2] * b[0] - a[0] * b[2];
    }
    EXPECT_GT(upward, 0) << "facing up";
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
  }
}

TEST_F(GizmosTest, LabelMarkersWriteFiveHighLabels) {
  GLCallRecorder recorder;
  DrawLabelMarker(100, 50, "label", true);
  // Five letters at two triangles each; the marker's own lines add nothing to the count.
  EXPECT_EQ(Triangles(), 10);
  EXPECT_EQ(recorder.Count("Begin", GL_LINE_STRIP), 2);
  gRenderStatistics.BeginFrame();
  DrawLabelMarker2(100, 50, 10, 20, "label", false);
  // The recorder still holds the first marker's calls, so this also shows that the first one began
  // no GL_LINES.
  EXPECT_EQ(recorder.Count("Begin", GL_LINES), 1);
  EXPECT_EQ(Triangles(), 10);
}

}  // namespace
