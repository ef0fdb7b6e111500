// The render queue: the order it draws in (classes, then the blended classes far to near), the
// reflection stack, the light-state copies, the draw filter, the calls a flush sends (recorded
// through the renderer's table) and, through the whole queue, the pixels that come out.
#include <gtest/gtest.h>


#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "render/Camera.h"
#include "render/DynamicLight.h"
#include "render/GLContext.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "support/GLCallRecorder.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "support/QuadGeometry.h"
#include "support/RendererCapsOverride.h"

namespace {

using test_support::GLCallRecorder;
using test_support::PixelNear;
using test_support::QuadGeometry;
using test_support::ReadPixel;
using test_support::RendererCapsOverride;

// A quad and a shader over it.
struct Drawable {
  // The distance becomes the x of the shader's lighting point. With no camera and identity
  // matrices, that is the depth the queue sorts by. The queue keeps a pointer to the shader, so a
  // Drawable has to live until the flush.
  explicit Drawable(int renderClass = RENDER_CLASS_OPAQUE, float distance = 0)
      : shader(&quad.list) {
    shader.renderClass = renderClass;
    shader.ComputeLighting(Vector(distance, 0, 0, 1));
  }
  // Declared before the shader because the shader's initializer takes the address of this quad's
  // list, and members are built in declaration order.
  QuadGeometry quad;
  CRenderShader shader;
};

class RenderQueueTest : public test_support::GLWindowFixture {
 protected:
  // The queue, the draw filter, the current lights and the camera are globals shared by all tests,
  // so each test starts by putting them in a known state. The identity matrices make window
  // coordinates run from -1 to 1, which the pixel tests count on.
  void SetUp() override {
    GLWindowFixture::SetUp();
    gRenderDrawFilter = 0;
    gCurrentDrawLights.Clear();
    savedCamera = gMainCamera;
    gMainCamera = nullptr;  // distances are taken from the origin
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  void TearDown() override {
    // Every test flushes what it queued while its shaders live.
    EXPECT_EQ(gRenderQueue.Count(), 0);
    gRenderDrawFilter = 0;
    gCurrentDrawLights.Clear();
    gMainCamera = savedCamera;
    // Reading the error also clears it, so one raised by the test is not still pending when the
    // base fixture tears down.
    glGetError();
    GLWindowFixture::TearDown();
  }

  CCamera* savedCamera = nullptr;

  // The classes of the queued items in sorted order.
  static std::vector<int> SortedClasses() {
    std::vector<int> classes;
    for (int index : gRenderQueue.SortedOrder()) {
      classes.push_back(gRenderQueue.Item(index).shader->renderClass);
    }
    return classes;
  }

  // Follows the sorted order, so it means something only after Sort. It returns addresses, which
  // lets a test compare the order by identity even where two shaders have the same class.
  static std::vector<const CRenderShader*> SortedShaders() {
    std::vector<const CRenderShader*> shaders;
    for (int index : gRenderQueue.SortedOrder()) shaders.push_back(gRenderQueue.Item(index).shader);
    return shaders;
  }
};

// ---------------------------------------------------------------------------------------------
// Order

TEST_F(RenderQueueTest, ClassesDrawInOrderAndTheBlendedOnesFarToNear) {
  // Class 0 comes first, then a and b of class 2 in the order they were queued. Classes 4 and 5
  // are ranked together by distance: far4 at 200 precedes near5 at 50, and swapping the two
  // distances would swap them despite their classes.
  Drawable a(2), near5(5, 50), zero(0), far4(4, 200), b(2);
  for (Drawable* d : {&a, &near5, &zero, &far4, &b}) gRenderQueue.AddList(&d->shader, false);
  gRenderQueue.Sort();
  const std::vector<const CRenderShader*> expected = {&zero.shader, &a.shader, &b.shader,
                                                      &far4.shader, &near5.shader};
  EXPECT_EQ(SortedShaders(), expected);
  gRenderQueue.Flush(0);  // before the shaders go
}

TEST_F(RenderQueueTest, AtEqualDepthTheShaderWithoutColourWritesComesFirst) {
  // Both have class 4 and distance 100, so neither class nor depth can decide. The one that writes
  // no colour is queued second on purpose: queue order alone would leave it behind.
  Drawable writes(4, 100), depthOnly(4, 100);
  depthOnly.shader.colorWrite = 0;
  gRenderQueue.AddList(&writes.shader, false);
  gRenderQueue.AddList(&depthOnly.shader, false);
  gRenderQueue.Sort();
  EXPECT_EQ(SortedShaders().front(), &depthOnly.shader);
  gRenderQueue.Flush(0);  // before the shaders go
}

TEST_F(RenderQueueTest, WorldSpaceReferenceCountsAThousandthOfItsDistance) {
  Drawable worldSpace(4), blended(5, 100);
  // The point lies 500 from the origin and is flagged as being in world space, so its key is 500 /
  // 1000 = 0.5. Against the other shader's key of 100 it counts as near and is drawn last.
  worldSpace.shader.SetLightReference(true, true, Vector(0, 500, 0, 1));
  gRenderQueue.AddList(&worldSpace.shader, false);
  gRenderQueue.AddList(&blended.shader, false);
  gRenderQueue.Sort();
  EXPECT_FLOAT_EQ(gRenderQueue.DepthKey(0), 0.5f);
  EXPECT_FLOAT_EQ(gRenderQueue.DepthKey(1), 100.0f);
  const std::vector<const CRenderShader*> expected = {&blended.shader, &worldSpace.shader};
  EXPECT_EQ(SortedShaders(), expected);
  gRenderQueue.Flush(0);  // before the shaders go
}

// The key starts from the point's x of 10. The shader's matrix and the vertex data's transform
// each add 30, giving 70. Once the positions count as already transformed, neither matrix is
// applied and the key falls back to 10.
TEST_F(RenderQueueTest, KeyTakesTheShaderAndVertexMatricesUnlessInWorldCoordinates) {
  Drawable moved(5, 10);
  Matrix shift{};
  shift.m[0] = shift.m[5] = shift.m[10] = shift.m[15] = 1;
  shift.m[12] = 30;  // translation x
  moved.shader.matrix = &shift;
  moved.quad.data.transform = &shift;
  gRenderQueue.AddList(&moved.shader, false);
  gRenderQueue.Sort();
  EXPECT_FLOAT_EQ(gRenderQueue.DepthKey(0), 70.0f);
  moved.quad.data.transformPositions = 1;
  // The key is worked out in Sort, not when the shader is queued, so a change to the vertex data
  // shows only after sorting again.
  gRenderQueue.Sort();
  EXPECT_FLOAT_EQ(gRenderQueue.DepthKey(0), 10.0f);
  gRenderQueue.Flush(0);  // before the shaders go
}

// A NaN compares false with everything and would leave the sort without a consistent order, so
// such a key becomes 0. A shader without geometry gets 0 as well. Both then fall behind the keys
// 1000 and 1. Their order between themselves is not checked.
TEST_F(RenderQueueTest, NaNOrMissingGeometryKeysSortAsZero) {
  Drawable nan(5), near(5, 1), far(4, 1000);
  nan.shader.ComputeLighting(Vector(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1));
  CRenderShader noGeometry;
  noGeometry.renderClass = 5;
  for (CRenderShader* s : {&nan.shader, &near.shader, &noGeometry, &far.shader}) {
    gRenderQueue.AddList(s, false);
  }
  gRenderQueue.Sort();
  EXPECT_EQ(gRenderQueue.DepthKey(0), 0.0f);
  EXPECT_EQ(gRenderQueue.DepthKey(2), 0.0f);
  const std::vector<const CRenderShader*> sorted = SortedShaders();
  EXPECT_EQ(sorted[0], &far.shader);
  EXPECT_EQ(sorted[1], &near.shader);
  // The recorder starts after the sort, so it sees the flush alone: four items are queued and
  // three draws go out, the NaN one among them.
  GLCallRecorder recorder;
  gRenderQueue.Flush(0);
  EXPECT_EQ(recorder.Count("DrawArrays"), 3) << "the shader without geometry is skipped";
}

TEST_F(RenderQueueTest, ClassOutsideTheTableDrawsWithTheNearestClass) {
  // Class 40 is drawn with the highest class and -3 with the lowest, so the opaque class 2 comes
  // between them. They are queued in another order so that an unsorted queue would fail.
  Drawable high(40), low(-3), opaque(2);
  for (Drawable* d : {&high, &opaque, &low}) gRenderQueue.AddList(&d->shader, false);
  gRenderQueue.Sort();
  const std::vector<const CRenderShader*> expected = {&low.shader, &opaque.shader, &high.shader};
  EXPECT_EQ(SortedShaders(), expected);
  gRenderQueue.Flush(0);  // before the shaders go
}

// ---------------------------------------------------------------------------------------------
// Queuing

TEST_F(RenderQueueTest, AlternatesAreQueuedOnlyWhenAskedFor) {
  Drawable first, second;
  first.shader.next = &second.shader;
  // The copy is made after the link to the second shader is set, so both the original and its
  // alternate lead on to the same next shader.
  auto* alternate = new CRenderShader(first.shader);
  first.shader.SetAlternate(alternate);
  // AddList returns the index of the last item it queued: two shaders into an empty queue give 1,
  // two more give 3. A null chain queues nothing and gives -1, even though the queue already holds
  // four items.
  EXPECT_EQ(gRenderQueue.AddList(&first.shader, true), 1);
  EXPECT_EQ(gRenderQueue.Item(0).shader, alternate);
  EXPECT_EQ(gRenderQueue.Item(1).shader, &second.shader);
  EXPECT_EQ(gRenderQueue.AddList(&first.shader, false), 3);
  EXPECT_EQ(gRenderQueue.Item(2).shader, &first.shader);
  EXPECT_EQ(gRenderQueue.AddList(nullptr, false), -1);
  gRenderQueue.Flush(0);  // before the shaders go
  first.shader.next = nullptr;  // owned by its own Drawable
}

TEST_F(RenderQueueTest, TheFifthReflectionMatrixIsRefused) {
  Matrix mirror{};
  mirror.m[0] = -1;
  mirror.m[5] = mirror.m[10] = mirror.m[15] = 1;
  // The stack holds four matrices, with indices 0 to 3. A refused push leaves the index at 3, so
  // it must not be matched by a pop: four pops bring the stack back to -1, its empty value.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(gRenderQueue.PushMatrix(mirror)) << i;
  EXPECT_FALSE(gRenderQueue.PushMatrix(mirror));
  EXPECT_EQ(gRenderQueue.MatrixIndex(), 3);
  for (int i = 0; i < 4; ++i) gRenderQueue.PopMatrix();
  EXPECT_EQ(gRenderQueue.MatrixIndex(), -1);
}

// The matrix index belongs to the queued item, but the lights are copied into the shader itself.
// Queuing the same shader a second time therefore replaces the lights for the first item too, and
// the mirrored draw is lit by the main view's light.
TEST_F(RenderQueueTest, AShaderQueuedInAMirrorAndTheMainViewDrawsTwiceWithTheLaterLights) {
  CDynamicLight mirrorLight, mainLight;
  Drawable d;
  Matrix mirror{};
  mirror.m[0] = -1;
  mirror.m[5] = mirror.m[10] = mirror.m[15] = 1;

  gCurrentDrawLights.Add(&mirrorLight);
  ASSERT_TRUE(gRenderQueue.PushMatrix(mirror));
  gRenderQueue.AddList(&d.shader, false);
  // Popping before the second add gives that item index -1, meaning no reflection. The first item
  // keeps index 0 and still finds its matrix at the flush.
  gRenderQueue.PopMatrix();
  gCurrentDrawLights.Clear();
  gCurrentDrawLights.Add(&mainLight);
  gRenderQueue.AddList(&d.shader, false);
  EXPECT_EQ(gRenderQueue.Item(0).matrixIndex, 0);
  EXPECT_EQ(gRenderQueue.Item(1).matrixIndex, -1);
  EXPECT_EQ(d.shader.lights.requested[0], &mainLight);

  GLCallRecorder recorder;
  gRenderQueue.Flush(0);
  EXPECT_EQ(recorder.Count("DrawArrays"), 2);
  EXPECT_EQ(gRenderQueue.Count(), 0);
  EXPECT_EQ(gCurrentDrawLights.count, 0) << "the light state is emptied with the queue";
}

TEST_F(RenderQueueTest, AnOddNumberOfReflectionsTurnsTheFrontFaceForItsDrawOnly) {
  Matrix mirror{};
  mirror.m[0] = -1;
  mirror.m[5] = mirror.m[10] = mirror.m[15] = 1;
  // The index is that of the top matrix, so index 0 stands for one reflection and index 1 for two.
  // One reflection reverses the winding of the quad, and clockwise has to count as front for that
  // draw. Two cancel out, and no call is sent.
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    Drawable d;
    // These pushes have no pops because the flush resets the stack. If it did not, the second
    // round would start one level too deep.
    for (int i = 0; i <= index; ++i) ASSERT_TRUE(gRenderQueue.PushMatrix(mirror));
    gRenderQueue.AddList(&d.shader, false);
    GLCallRecorder recorder;
    gRenderQueue.Flush(0);
    // Draws and front-face calls are gathered in one list, since what matters is that the switch
    // comes just before the draw and the return just after it. Separate counts would not show
    // that.
    std::vector<std::string> faceAndDraw;
    for (const auto& call : recorder.calls) {
      if (call.name == "DrawArrays") faceAndDraw.push_back("draw");
      if (call.name == "FrontFace") faceAndDraw.push_back(call.args[0] == GL_CW ? "cw" : "ccw");
    }
    const std::vector<std::string> expected =
        index == 0 ? std::vector<std::string>{"cw", "draw", "ccw"}
                   : std::vector<std::string>{"draw"};
    EXPECT_EQ(faceAndDraw, expected);
    EXPECT_EQ(gRenderQueue.MatrixIndex(), -1) << "a flush empties the stack";
  }
}

// ---------------------------------------------------------------------------------------------
// Flush

TEST_F(RenderQueueTest, AnEmptyFlushSendsNothing) {
  // Invalidating marks the queue dirty although it holds nothing. The flush has to clear that mark
  // without sending a single call.
  GLCallRecorder recorder;
  gRenderQueue.Invalidate();
  EXPECT_TRUE(gRenderQueue.IsDirty());
  gRenderQueue.Flush(0);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_FALSE(gRenderQueue.IsDirty());
}

TEST_F(RenderQueueTest, QueueFilterBitDrawsNothingAndStillEmpties) {
  Drawable d;
  gRenderQueue.AddList(&d.shader, false);
  // The filter is set after queuing, so it is the flush that obeys it. The item is still dropped;
  // if it stayed, it would outlive the shader it points to.
  gRenderDrawFilter = DRAW_FILTER_QUEUE;
  GLCallRecorder recorder;
  gRenderQueue.Flush(0);
  EXPECT_EQ(recorder.Count("DrawArrays"), 0);
  EXPECT_EQ(gRenderQueue.Count(), 0);
}

TEST_F(RenderQueueTest, IdenticalNeighboursCostNoStateCalls) {
  Drawable first, second;
  for (Drawable* d : {&first, &second}) {
    // The state is set away from the plain opaque case, with blending, a constant colour and a
    // combiner stage, so that there is something the second draw could needlessly send again.
    d->shader.SetBlendKind(4);
    d->shader.renderClass = 2;
    d->shader.rgbgenType = RGBGEN_CONSTANT;
    auto* stage = new CRenderShaderStages(&d->quad.data);
    stage->texture0 = 0;
    stage->mode = GL_COMBINE_EXT;
    d->shader.AddStages(stage);
    gRenderQueue.AddList(&d->shader, false);
  }
  GLCallRecorder recorder;
  gRenderQueue.Flush(0);
  // Light slots, array pointers and the item's own matrix are per draw; the rest is state.
  const std::set<std::string> perDraw = {"VertexPointer", "TexCoordPointer", "PushMatrix",
                                         "PopMatrix",     "LightModelfv",    "DrawArrays"};
  int draws = 0;
  for (const auto& call : recorder.calls) {
    if (call.name == "DrawArrays") ++draws;
    // Only calls made after the first draw and before the second are examined. The setup ahead of
    // the first and the return to the defaults after the last are allowed to send state.
    if (draws != 1 || perDraw.count(call.name)) continue;
    const bool lightSlot = (call.name == "Enable" || call.name == "Disable") &&
                           call.args[0] >= GL_LIGHT0 && call.args[0] <= GL_LIGHT7;
    EXPECT_TRUE(lightSlot) << call.name << " between identical shaders";
  }
  EXPECT_EQ(draws, 2);
}

// Identical lit, textured objects of one shared geometry, each placed by its own matrix and lit
// by the same four point lights, which every object ranks in another order.
class SteadyFrames {
 public:
  static constexpr int kObjects = 50;
  static constexpr int kLights = 4;

  // The matrices are allocated in full up front because each shader keeps a pointer to its own.
  // Growing the vector later would move them and leave those pointers dangling.
  SteadyFrames() : matrices(kObjects) {
    const float white[4] = {1, 1, 1, 1};
    for (int k = 0; k < kLights; ++k) {
      lights[k].SetColorTerms(white);
      lights[k].SetRange(0, 20);
      lights[k].position = Vector(float(k) - 1.5f, 1, 2, 1);
    }
    for (int i = 0; i < kObjects; ++i) {
      Matrix& m = matrices[size_t(i)];
      m = Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
      // Ten objects to a row, 0.1 apart. The integer division gives the row: object 37 is in
      // column 7 of row 3, at x 0.7 - 0.5 = 0.2 and y 0.3 - 0.25 = 0.05.
      m.m[12] = float(i % 10) * 0.1f - 0.5f;
      m.m[13] = float(i / 10) * 0.1f - 0.25f;
      auto shader = std::make_unique<CRenderShader>(&quad.list);
      shader->rgbgenType = RGBGEN_DIFFUSE;
      shader->matrix = &m;
      auto* stage = new CRenderShaderStages(&quad.data);
      // Every object uses the same texture name, so no binding has to change between one draw and
      // the next.
      stage->texture0 = 7;
      shader->AddStages(stage);
      shaders.push_back(std::move(shader));
    }
  }

  // The current lights are refilled before each AddList, which copies them into the shader. Object
  // i starts with light i % 4, so object 1 asks for 1, 2, 3, 0. The set stays the same while the
  // order changes, which tempts the queue to reassign slots.
  void Frame() {
    for (int i = 0; i < kObjects; ++i) {
      gCurrentDrawLights.Clear();
      for (int k = 0; k < kLights; ++k) gCurrentDrawLights.Add(&lights[(i + k) % kLights]);
      gRenderQueue.AddList(shaders[size_t(i)].get(), false);
    }
    gRenderQueue.Flush(0);
  }

  // Members are destroyed in reverse order, so the shaders go before the matrices, lights and
  // geometry they point to. Keep them last.
  QuadGeometry quad;
  CDynamicLight lights[kLights];
  std::vector<Matrix> matrices;
  std::vector<std::unique_ptr<CRenderShader>> shaders;
};

TEST_F(RenderQueueTest, SteadyFramesOfLitTexturedObjectsCostAFewCallsEach) {
  SteadyFrames scene;
  // This frame fills the light slots and texture units and is not recorded. Only the second one
  // shows the cost of a steady frame.
  scene.Frame();
  GLCallRecorder recorder;
  scene.Frame();
  EXPECT_EQ(recorder.Count("DrawArrays"), SteadyFrames::kObjects);
  // The bound is 300 calls for 50 objects, the draws included. Setting four lights anew for each
  // object would exceed it.
  EXPECT_LE(int(recorder.calls.size()), 6 * SteadyFrames::kObjects);
  // The lights stay in their slots: only their placement under this flush's modelview goes out,
  // once per light.
  EXPECT_EQ(recorder.Count("Lightf"), 0);
  // At most position and direction for each of the four lights, 8 calls in the whole flush,
  // however many objects it draws.
  EXPECT_LE(recorder.Count("Lightfv"), 2 * SteadyFrames::kLights);
  EXPECT_EQ(recorder.Count("LightModelfv"), 0);
  for (const auto& call : recorder.calls) {
    const bool lightSwitch = (call.name == "Enable" || call.name == "Disable") &&
                             call.args[0] >= GL_LIGHT0 && call.args[0] <= GL_LIGHT7;
    EXPECT_FALSE(lightSwitch) << call.name << " " << call.args[0];
  }
  EXPECT_EQ(recorder.Count("TexEnvi") + recorder.Count("TexEnvfv"), 0)
      << "no unit's environment is set again when nothing changed it";
}

TEST_F(RenderQueueTest, ItemsLitByOtherLightsGetTheirOwnLightsInOneFlush) {
  SteadyFrames scene;
  // Runs of one light, then another, then the first again: each change of light goes out.
  const int lightOf[] = {0, 0, 1, 1, 0};
  for (int i = 0; i < 5; ++i) {
    gCurrentDrawLights.Clear();
    gCurrentDrawLights.Add(&scene.lights[lightOf[i]]);
    // The shaders share class and settings, so sorting keeps them in queue order. If it grouped
    // them by light, there would be two runs and not the three counted below.
    gRenderQueue.AddList(scene.shaders[size_t(i)].get(), false);
  }
  GLCallRecorder recorder;
  gRenderQueue.Flush(0);
  EXPECT_EQ(recorder.Count("DrawArrays"), 5);
  // The lights are alike but for where they stand: their position and direction, three times.
  EXPECT_EQ(recorder.Count("Lightfv", GL_LIGHT0), 3 * 2);
  // The last run uses light 0 again, so that is what the slot still holds after the flush.
  EXPECT_EQ(sDrawLights::slots[0].light, &scene.lights[0]);
}

TEST_F(RenderQueueTest, TheLightsKeepTheirSlotsAndArePlacedWhereTheyShine) {
  SteadyFrames scene;
  scene.Frame();
  // Which light gets which slot is the queue's choice, so the test looks it up after the first
  // frame and then requires that it does not change.
  GLint slotOf[SteadyFrames::kLights];
  for (int k = 0; k < SteadyFrames::kLights; ++k) {
    slotOf[k] = -1;
    for (int s = 0; s < sDrawLights::kSlots; ++s) {
      if (sDrawLights::slots[s].light == &scene.lights[k]) slotOf[k] = s;
    }
    ASSERT_GE(slotOf[k], 0);
  }
  // The modelview moves between the frames: the placement follows it.
  glTranslatef(0, 0, -3);
  scene.Frame();
  // GL stores a light's position in eye space when it is set, so resetting the modelview here does
  // not alter what is read back. It only leaves an identity matrix behind.
  glLoadIdentity();
  for (int k = 0; k < SteadyFrames::kLights; ++k) {
    EXPECT_EQ(sDrawLights::slots[slotOf[k]].light, &scene.lights[k]);
    EXPECT_TRUE(glIsEnabled(GLenum(GL_LIGHT0 + slotOf[k])));
    float position[4];
    glGetLightfv(GLenum(GL_LIGHT0 + slotOf[k]), GL_POSITION, position);
    EXPECT_FLOAT_EQ(position[0], scene.lights[k].position.x);
    // The light stands at z 2 and the modelview moved by -3, so the stored z is -1. A placement
    // left over from the first frame would still read 2.
    EXPECT_FLOAT_EQ(position[2], scene.lights[k].position.z - 3) << "placed in eye space";
  }
}

TEST_F(RenderQueueTest, UnusedTextureUnitsAreNotResetByASteadyFlush) {
  Drawable d;
  d.shader.rgbgenType = RGBGEN_CONSTANT;
  gRenderQueue.AddList(&d.shader, false);
  gRenderQueue.Flush(0);
  // The first flush may have had to set up the units. The shader is queued again because a flush
  // empties the queue, and only this second flush is recorded.
  gRenderQueue.AddList(&d.shader, false);
  GLCallRecorder recorder;
  gRenderQueue.Flush(0);
  EXPECT_EQ(recorder.Count("DrawArrays"), 1);
  EXPECT_EQ(recorder.Count("TexEnvi") + recorder.Count("TexEnvfv") + recorder.Count("BindTexture"),
            0);
}

TEST_F(RenderQueueTest, FlushLeavesTheGLAtTheDefaults) {
  // Each setting turns on something the flush has to undo: blending, drawing without culling, the
  // colour array, and texturing with its coordinate array.
  Drawable d(5);
  d.shader.SetBlendKind(1);
  d.shader.twoSided = 1;
  d.shader.rgbgenType = RGBGEN_RGBA_ARRAY;
  d.shader.AddStages(new CRenderShaderStages(&d.quad.data));
  gRenderQueue.AddList(&d.shader, false);
  gRenderQueue.Flush(0);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  // The depth mask matters beyond drawing: glClear respects it too, so if it were left off, the
  // next clear of the depth buffer would do nothing.
  GLboolean depthWrites = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  EXPECT_EQ(depthWrites, GL_TRUE);
}

// ---------------------------------------------------------------------------------------------
// Pixels

TEST_F(RenderQueueTest, BlendedQuadDrawsOverTheOpaqueOneWhateverTheQueueOrder) {
  // Both lie at distance 0 and the blended one is queued first, so only the class puts red beneath
  // green. Half of each gives 0.5 * 255, about 128, in red and in green.
  Drawable green(5), red(2);
  const float greenHalf[4] = {0, 1, 0, 0.5f};
  const float solidRed[4] = {1, 0, 0, 1};
  green.shader.SetBlendKind(4);
  green.shader.rgbgenType = RGBGEN_CONSTANT;
  green.shader.SetConstantColor(greenHalf);
  red.shader.rgbgenType = RGBGEN_CONSTANT;
  red.shader.SetConstantColor(solidRed);
  gRenderQueue.AddList(&green.shader, false);
  gRenderQueue.AddList(&red.shader, false);
  gRenderQueue.Flush(0);
  EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, kHeight / 2), {128, 128, 0}));
}

// The parameter is the number of texture units the renderer is told it has.
class RenderQueueStagesTest : public RenderQueueTest,
                              public ::testing::WithParamInterface<int> {};

TEST_P(RenderQueueStagesTest, TwoStageModulateGivesTheProductWithAnyUnitCount) {
  // Has to come before the stages are added, because AddStages already decides by the unit count
  // whether the second stage fits into the same pass.
  RendererCapsOverride caps(GetParam(), COMBINER_ENV_COMBINE);
  // Channel by channel the product is 255 * 128 / 255 = 128, 128 * 255 / 255 = 128 and 64 * 255 /
  // 255 = 64. No single texture has that colour, so a lost stage would show.
  const GLubyte orange[4] = {255, 128, 64, 255};
  const GLubyte cyan[4] = {128, 255, 255, 255};
  GLuint names[2] = {};
  glGenTextures(2, names);
  for (int i = 0; i < 2; ++i) {
    glBindTexture(GL_TEXTURE_2D, names[i]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 i == 0 ? orange : cyan);
  }
  glBindTexture(GL_TEXTURE_2D, 0);

  Drawable d;
  auto* base = new CRenderShaderStages(&d.quad.data);
  base->texture0 = names[0];
  auto* modulate = new CRenderShaderStages(&d.quad.data);
  modulate->texture0 = names[1];
  modulate->texgenType = TEXGEN_COORDS_SET1;
  modulate->mode = GL_COMBINE_EXT;
  modulate->combiner = GL_MODULATE;
  d.shader.AddStages(base);
  d.shader.AddStages(modulate);
  // With one unit the second stage moves into a child shader, drawn as a further pass. With two
  // units both stages share one pass and there is no child. The pixel must be the same either way.
  EXPECT_EQ(d.shader.child != nullptr, GetParam() == 1);
  gRenderQueue.AddList(&d.shader, false);
  gRenderQueue.Flush(0);
  EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, kHeight / 2), {128, 128, 64}));
  glDeleteTextures(2, names);
}

INSTANTIATE_TEST_SUITE_P(Units, RenderQueueStagesTest, ::testing::Values(1, 2));

}  // namespace

namespace {

// A pass whose state would make the GL read an array its vertex data lacks is not drawn.
TEST_F(RenderQueueTest, PassWithoutTheArraysItsStateReadsIsNotDrawn) {
  CVertexData bare;
  bare.Allocate(4, VERTEX_POSITIONS);
  // Every fourth float is the w of a vertex and is set to 1, the rest to 0. All four corners fall
  // on one point, which is enough here because calls are counted and not pixels.
  for (int i = 0; i < 16; ++i) bare.positions[i] = i % 4 == 3 ? 1.0f : 0.0f;
  CIndexList list(&bare);
  list.kind = PRIMITIVE_QUADS;
  list.SetVertexRange(0, 4);
  // The four share geometry that has positions only. The first lacks normals, the second colours
  // and the third its texture coordinates. The plain one reads nothing more than positions, so it
  // accounts for the single draw.
  CRenderShader lit(&list), colored(&list), textured(&list), plain(&list);
  lit.rgbgenType = RGBGEN_DIFFUSE;
  colored.rgbgenType = RGBGEN_RGB_ARRAY;
  auto* stage = new CRenderShaderStages(&bare);
  stage->texgenType = TEXGEN_COORDS_SET1;
  textured.AddStages(stage);
  for (CRenderShader* s : {&lit, &colored, &textured, &plain}) gRenderQueue.AddList(s, false);
  GLCallRecorder recorder;
  gRenderQueue.Flush(0);
  EXPECT_EQ(recorder.Count("DrawArrays"), 1);
}

}  // namespace

namespace {

// The placement flags under a modelview that moves the quad off the centre (or turns it): each
// flag brings it back over the checked pixel.
TEST_F(RenderQueueTest, PlacementFlagsUndoTheModelviewAsTheyShould) {
  // The checked pixel is at x 0, y 0.6, and the quad spans x -0.2..0.2 and y -0.9..0.9. Moved by
  // 0.5 it covers x 0.3..0.7 and misses. Turned it covers only y -0.2..0.2 and misses too. The two
  // cases without a flag prove this, so the others cannot pass by accident.
  const struct {
    const char* name;
    bool turned;  // the modelview turns 90 degrees about z instead of moving
    void (*set)(CRenderShader&);
    bool covered;
  } cases[] = {
      {"none", false, [](CRenderShader&) {}, false},
      {"view space", false, [](CRenderShader& s) { s.viewSpace = 1; }, true},
      {"camera attached", false, [](CRenderShader& s) { s.cameraAttached = 1; }, true},
      {"z offset", false, [](CRenderShader& s) { s.zOffset = 0.5f; }, true},
      {"turned", true, [](CRenderShader&) {}, false},
      {"billboard", true, [](CRenderShader& s) { s.billboardAxes = 7; }, true},
  };
  const float white[4] = {1, 1, 1, 1};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Depth is cleared with the colour, or a quad from an earlier case could hide this one or
    // leave its white behind.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    if (c.turned) {
      glRotatef(90, 0, 0, 1);
    } else {
      glTranslatef(0.5f, 0, 0);
    }
    // A tall thin quad: turned, it lies across the checked pixel's column.
    QuadGeometry quad(-0.2f, -0.9f, 0.2f, 0.9f);
    CRenderShader shader(&quad.list);
    shader.rgbgenType = RGBGEN_CONSTANT;
    shader.SetConstantColor(white);
    c.set(shader);
    gRenderQueue.AddList(&shader, false);
    gRenderQueue.Flush(0);
    // Half the window height stands for 1.0, so 0.6 is 3/10 of the full height above the middle.
    const int y = kHeight / 2 + kHeight * 3 / 10;  // 0.6 up in the window's coordinates
    EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, y), c.covered ? test_support::Pixel{255, 255, 255}
                                                             : test_support::Pixel{0, 0, 0}));
  }
  // The last case leaves the modelview turned by 90 degrees.
  glLoadIdentity();
}

}  // namespace
