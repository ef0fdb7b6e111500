// The billboard system and the billboard object: the five colour animations and the cycle with its
// delay, the frame numbers, the bounds of each facing, the quad mesh and its render item, the
// saved items; the object's scale, visibility, fade and "Parent" colour; and a queued billboard
// facing the camera on the screen.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "core/LittleEndian.h"
#include "core/Random.h"
#include "properties/SceneMainFeel.h"
#include "render/IndexList.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "render/ShaderLibrary.h"
#include "render/TextureManager.h"
#include "render/TextureTransform.h"
#include "render/VertexData.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "support/TestFolder.h"
#include "support/WhiteTextureSlot.h"
#include "visuals/BillboardObject.h"
#include "visuals/BillboardSystem.h"
#include "visuals/BillboardTemplate.h"
#include "world/WorldFixture.h"
#include "world/manager/WorldChunkReferences.h"
#include "world/objects/LightObject.h"

namespace {

// Times given to the system are 64-bit integers counting 1,000,000,000 to the second, so a whole
// second compares exactly and needs no tolerance.
constexpr int64_t kSecond = 1000000000;
const Matrix kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

// The cast cuts off any fraction: At(0.01) is 10,000,000 and At(1.5) is 1,500,000,000.
int64_t At(double seconds) { return int64_t(seconds * double(kSecond)); }

// Compares all four components, so w counts too: a colour's alpha, and the 1 that a box corner
// carries. A NaN in any component makes the result false. Near 10240 neighbouring floats lie about
// 0.001 apart, so for the world square the tolerance amounts to exact equality.
bool Same(const Vector& a, const Vector& b) {
  return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f &&
         std::fabs(a.z - b.z) < 1e-5f && std::fabs(a.w - b.w) < 1e-5f;
}

// A system whose colour is red and whose secondary colour is blue, restarted at second 0.
class BillboardAnimationTest : public testing::Test {
 protected:
  // The two colours differ in red, blue and alpha, so a mix of them shows its proportion in three
  // components. The fixed seed makes the random draws repeat from run to run.
  void SetUp() override {
    System.Color.Set(1, 0, 0, 1);
    System.Flare_secondary_color.Set(0, 0, 1, 0.5f);
    RandomSetSeed(RANDOM_VISUAL, 7);
  }
  // Mode and cycle are set before Restart, and a test that needs a delay or a fill sets it before
  // calling this. Clock is not reset here, so after an earlier RunTo a test either sets Clock
  // itself or calls Update with its own times.
  void Start(int mode, float cycle) {
    System.Flare_animation_mode = mode;
    System.Flare_animation_cycle_time = cycle;
    System.Restart(0);
  }
  // Updates every 10 ms up to the time; the colour at the end.
  Vector RunTo(double seconds) {
    // Clock carries on from the previous call, so a test must ask for rising times: an earlier
    // time runs no update and returns the colour as it stands. RunTo(0.05) updates at 0, 10, ...
    // 50 ms and leaves Clock at 60 ms.
    for (; Clock <= At(seconds); Clock += At(0.01)) System.Update(Clock);
    return System.currentColor;
  }
  CBillboardSystem System;
  int64_t Clock = 0;
  const Vector Red{1, 0, 0, 1};
  const Vector Blue{0, 0, 1, 0.5f};
};

TEST_F(BillboardAnimationTest, SquareShowsTheColourForItsFillOfEachCycle) {
  // A fill of 0.25 in a cycle of 2 s shows the colour for the first 0.5 s and the secondary colour
  // for the other 1.5 s. So 2.45 lies 0.45 s into the second cycle and still shows the colour,
  // while 2.6 does not. The samples keep clear of the switching moments, where the 10 ms steps
  // would decide the answer.
  System.Flare_animation_square_fill = 0.25f;
  Start(CBillboardSystem::ANIMATION_SQUARE, 2);
  const struct {
    double at;
    bool colour;
  } samples[] = {{0.05, true}, {0.45, true}, {0.55, false}, {1.95, false},
                 {2.05, true}, {2.45, true}, {2.6, false},  {4.3, true}};
  for (const auto& s : samples)
    EXPECT_TRUE(Same(RunTo(s.at), s.colour ? Red : Blue)) << s.at;
}

TEST_F(BillboardAnimationTest, SineRunsFromTheSecondaryColourToTheColourInHalfACycle) {
  Start(CBillboardSystem::ANIMATION_SINE, 2);
  System.Update(0);
  EXPECT_TRUE(Same(System.currentColor, Blue));
  EXPECT_EQ(System.lastChangeTime, 0);
  System.Update(At(1));
  EXPECT_TRUE(Same(System.currentColor, Red));
  // This update goes back from 1 s to 0.5 s, so the colour must follow from the time within the
  // cycle and not from the updates before it. A quarter of the cycle is the even mix: alpha is (1
  // + 0.5) / 2 = 0.75.
  System.Update(At(0.5));
  EXPECT_TRUE(Same(System.currentColor, Vector(0.5f, 0, 0.5f, 0.75f)));
}

// A cycle of no length shows the colour instead of a division by zero; "Parent" leaves the colour
// to the owner, "No animation" puts the colour back.
TEST_F(BillboardAnimationTest, ACycleOfNoLengthShowsTheColourAndParentLeavesItAlone) {
  for (int mode : {CBillboardSystem::ANIMATION_SINE, CBillboardSystem::ANIMATION_SQUARE}) {
    for (float cycle : {0.0f, -1.0f}) {
      Start(mode, cycle);
      // Starting from the secondary colour proves that the update itself puts the colour back;
      // otherwise a red left by Restart could pass the check.
      System.currentColor = Blue;
      System.Update(At(0.3));
      EXPECT_TRUE(Same(System.currentColor, Red)) << mode << " " << cycle;
    }
  }
  Start(CBillboardSystem::ANIMATION_PARENT, 1);
  // Green is neither of the system's two colours, so any write by the 301 updates that follow
  // would show.
  System.currentColor.Set(0, 1, 0, 1);
  RunTo(3);
  EXPECT_TRUE(Same(System.currentColor, Vector(0, 1, 0, 1)));
  Start(CBillboardSystem::ANIMATION_NONE, 1);
  System.Update(At(0.1));
  EXPECT_TRUE(Same(System.currentColor, Red));
}

// Each change draws from stream 3, and none comes before a cycle has passed since the last one.
TEST_F(BillboardAnimationTest, RandomChangesAtMostOncePerCycleFromStreamThree) {
  Start(CBillboardSystem::ANIMATION_RANDOM, 1);
  // Seeding once more after Start keeps the expected value free of whatever a restart may draw.
  // The number is drawn here first, then the stream is seeded again so that the system gets the
  // same one.
  RandomSetSeed(RANDOM_VISUAL, 7);
  const float first = RandomFloat(RANDOM_VISUAL);
  RandomSetSeed(RANDOM_VISUAL, 7);
  // Half a cycle in, nothing may be drawn. A draw here would also move the stream on, and the
  // colour checked at 1 s would come from the second number instead of the first.
  System.Update(At(0.5));
  EXPECT_EQ(System.lastChangeTime, 0) << "not yet a cycle since the start";
  System.Update(At(1));
  // One draw mixes all the components: with 0.25 the colour would be (0.25, 0, 0.75, 0.625), a
  // quarter of the colour and three quarters of the secondary one.
  EXPECT_TRUE(Same(System.currentColor, Vector(first, 0, 1 - first, 0.5f + 0.5f * first)));
  int changes = 0;
  int64_t last = System.lastChangeTime;
  // The change at 1 s is already held in last, so the loop counts those at 2, 3 and 4 s. The end
  // is included in the loop, and without it the count would be 2.
  for (Clock = At(1); Clock <= At(4); Clock += At(0.01)) {
    System.Update(Clock);
    if (System.lastChangeTime != last) {
      EXPECT_GE(System.lastChangeTime - last, kSecond);
      last = System.lastChangeTime;
      ++changes;
    }
  }
  EXPECT_EQ(changes, 3);
}

// Cycles of 1 s with a delay of 1 s and a random 0.5 s start 1.5 to 2.5 s apart, not all alike.
TEST_F(BillboardAnimationTest, CyclesStartAfterTheDelayWithItsRandomPart) {
  // The gap from one start to the next is the cycle plus the delay, give or take the random part:
  // 1 + 1 - 0.5 = 1.5 s at least and 1 + 1 + 0.5 = 2.5 s at most.
  System.Delay_time_after_cycle = 1;
  System.Delay_time_after_cycle_rnd = 0.5f;
  Start(CBillboardSystem::ANIMATION_SINE, 1);
  std::vector<int64_t> starts{System.cycleStart};
  for (Clock = 0; Clock <= At(30); Clock += At(0.01)) {
    System.Update(Clock);
    if (System.cycleStart != starts.back()) starts.push_back(System.cycleStart);
  }
  // Even with the longest gap, 30 s hold 30 / 2.5 = 12 cycles, so 10 starts leave room for the
  // ends of the run. The check also guards the reads of starts[1] below.
  ASSERT_GE(starts.size(), 10u);
  bool differ = false;
  for (size_t i = 1; i < starts.size(); ++i) {
    const int64_t gap = starts[i] - starts[i - 1];
    EXPECT_GE(gap, At(1.5)) << i;
    EXPECT_LE(gap, At(2.5)) << i;
    // Each gap is compared with the first one; a single different gap is enough to show that the
    // random part is drawn anew.
    differ |= gap != starts[1] - starts[0];
  }
  EXPECT_TRUE(differ);
  // Between cycles the colour holds.
  const Vector held = System.currentColor;
  // Moves the start of the cycle one second past the update's time, which puts the system in its
  // pause whatever the random delays came to.
  System.cycleStart = Clock + kSecond;
  System.Update(Clock);
  EXPECT_TRUE(Same(System.currentColor, held));
}

// An offset of 3 s starts the animation as if it had run 3 s: drifts and turns follow now - start.
TEST_F(BillboardAnimationTest, TheTimeOffsetStartsAsIfItHadRun) {
  // The offset must be set before Restart, which takes it off the given time: 10 s - 3 s = 7 s for
  // all three times.
  System.Flare_animation_time_offset = 3;
  System.Texture_U_drift = 0.5f;
  System.Texture_V_drift = -2;
  System.Texture_rotation = 10;
  System.Restart(At(10));
  EXPECT_EQ(System.startTime, At(7));
  EXPECT_EQ(System.lastChangeTime, At(7));
  EXPECT_EQ(System.cycleStart, At(7));
  System.Update(At(10));
  // Three seconds have passed since the start: 0.5 x 3 = 1.5, -2 x 3 = -6 and 10 x 3 = 30. The
  // drifts are kept whole, not wrapped into the range 0 to 1.
  EXPECT_FLOAT_EQ(System.currentU, 1.5f);
  EXPECT_FLOAT_EQ(System.currentV, -6);
  EXPECT_FLOAT_EQ(System.currentRotation, 30);
}

TEST(BillboardFrames, FourFramesASecondTopLeftFirstAndNoneWithoutRows) {
  CBillboardSystem s;
  // The value is a rate in frames per second. At 1.3 s it gives 5.2, cut to frame 5, and 5 modulo
  // the 2 x 2 frames of the sheet is 1. At 0.24 s it gives 0.96, which is still frame 0.
  s.Texture_animation_cycles = 4;
  s.Texture_U_repeat = 2;
  s.Texture_V_repeat = 2;
  EXPECT_TRUE(s.HasFrameAnimation());
  const double times[] = {0, 0.24, 0.25, 0.5, 0.75, 1.0, 1.3};
  const int64_t frames[] = {0, 0, 1, 2, 3, 0, 1};
  for (size_t i = 0; i < std::size(times); ++i) EXPECT_EQ(s.FrameAt(times[i]), frames[i]) << i;
  s.Texture_V_repeat = 0;
  EXPECT_FALSE(s.HasFrameAnimation());

  // A sheet of 10^10 frames played for a day at a million frames a second: the frame number and
  // the frame count are 64-bit, the modulo taken there.
  s.Texture_U_repeat = s.Texture_V_repeat = 100000;
  s.Texture_animation_cycles = 1e6f;
  // The expected value is 86,400,000,000 modulo 10,000,000,000 = 6,400,000,000. That is itself too
  // large for 32 bits, so a narrowing at any step changes the result.
  EXPECT_EQ(s.FrameAt(86400), int64_t(86400) * 1000000 % 10000000000);
  // Converting an infinite floating-point value to an integer is undefined in C++, so a rate that
  // is not finite has to be caught before the conversion; the answer is then frame 0.
  s.Texture_animation_cycles = INFINITY;
  EXPECT_EQ(s.FrameAt(1), 0);
}

TEST(BillboardBounds, EachFacingHasItsBoxAndAroundTheCameraTheWorldSquare) {
  CBillboardSystem s;
  s.Size = 2;
  s.Aspect = 1.5f;
  // The half extents reach from the origin to the farther edge of the shifted quad. In u the shift
  // is 0.25 of the width 4, so 2 + 1 = 3; in v it is 0.5 of the height 6, so 3 + 3 = 6. The box is
  // symmetric, although the quad itself lies to one side.
  s.Texture_center_U = 0.75f;  // hx = 2 x 1.5 = 3
  s.Texture_center_V = 0.0f;   // hy = 3 x 2 = 6
  // A quad that turns freely about the origin can bring its farthest corner anywhere on a sphere,
  // so the box is a cube with the corner's distance, the root of 45 or about 6.71, as its half
  // side.
  const float cube = std::sqrt(9.0f + 36.0f);
  const struct {
    int facing;
    Vector min, max;
  } cases[] = {{0, {-3, -6, 0, 1}, {3, 6, 0, 1}},
               {1, {-cube, -cube, -cube, 1}, {cube, cube, cube, 1}},
               {2, {-3, -6, -3, 1}, {3, 6, 3, 1}},
               {3, {-3, -6, -3, 1}, {3, 6, 3, 1}},
               {4, {-3, -6, -3, 1}, {3, 6, 3, 1}}};
  for (const auto& c : cases) {
    s.Face_camera = c.facing;
    CBoundingBox box;
    s.GetBounds(box);
    EXPECT_TRUE(Same(box.min, c.min)) << c.facing;
    EXPECT_TRUE(Same(box.max, c.max)) << c.facing;
  }
  // A facing outside 0 to 4 leaves the box as it was constructed, which is not valid.
  s.Face_camera = 5;
  CBoundingBox empty;
  s.GetBounds(empty);
  EXPECT_FALSE(empty.IsValid());
  // The facing is still the unknown 5 and the size is now 500, yet the box is the world square:
  // placement around the camera is decided before either of them counts. The square is flat, with
  // y at 0 in both corners.
  s.Rnd_pos_around_camera = 1;
  s.Size = 500;
  CBoundingBox world;
  s.GetBounds(world);
  EXPECT_TRUE(Same(world.min, Vector(0, 0, 0, 1)));
  EXPECT_TRUE(Same(world.max, Vector(10240, 0, 10240, 1)));
}

// ---------------------------------------------------------------------------------------------
// The quad mesh and its render item

class BillboardMeshTest : public testing::Test {
 protected:
  void SetUp() override {
    // BuildMesh behaves differently when the library holds a shader named "billboard", so one left
    // behind by another test would change the render items checked here. TearDown clears the
    // library again for the same reason.
    gShaderLibrary.Clear();
    SavedScene = gSceneMainFeel;
    gSceneMainFeel = &Scene;
  }
  void TearDown() override {
    // The global points into this fixture while a test runs. It has to be put back before Scene is
    // destroyed, or it would be left dangling for the next test.
    gSceneMainFeel = SavedScene;
    gShaderLibrary.Clear();
  }
  CSceneMainFeel Scene;
  CSceneMainFeel* SavedScene = nullptr;
  CBillboardSystem System;
  // The mesh keeps the address of this matrix, not a copy, so the matrix has to outlive every use
  // of the mesh.
  Matrix Placement = kIdentity;
};

TEST_F(BillboardMeshTest, FourCornersAroundTheTextureCentreWithTiledCoordinates) {
  System.Size = 2;
  System.Aspect = 1.5f;
  System.Texture_center_U = 0.75f;  // cu = 0.25 x 2 x 2 = 1
  System.Texture_center_V = 0.25f;  // cv = -0.25 x 3 x 2 = -1.5
  System.Tiles = 3;
  Placement[3] = Vector(10, 20, 30, 1);
  System.BuildMesh(false, Placement, false);
  const CVertexData* mesh = System.GetMesh();
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->vertexCount, 4);
  // Each row is x, y, u, v. The half extents are 2 and 2 x 1.5 = 3 around the centre (1, -1.5), so
  // x runs from -1 to 3 and y from -4.5 to 1.5, with u and v from 0 to the 3 tiles. The rows go
  // left to right, lower pair first, the order a triangle strip needs to fill the quad.
  const float expected[4][4] = {
      {-1, -4.5f, 0, 0}, {3, -4.5f, 3, 0}, {-1, 1.5f, 0, 3}, {3, 1.5f, 3, 3}};
  for (int i = 0; i < 4; ++i) {
    // The positions stay local: the 10, 20, 30 of the placement must not show up in them, since
    // the matrix is applied through the transform pointer.
    EXPECT_FLOAT_EQ(mesh->positions[i * 4], expected[i][0]) << i;
    EXPECT_FLOAT_EQ(mesh->positions[i * 4 + 1], expected[i][1]) << i;
    EXPECT_FLOAT_EQ(mesh->positions[i * 4 + 2], 0) << i;
    EXPECT_FLOAT_EQ(mesh->texCoords0[i * 2], expected[i][2]) << i;
    EXPECT_FLOAT_EQ(mesh->texCoords0[i * 2 + 1], expected[i][3]) << i;
  }
  EXPECT_EQ(mesh->transform, &Placement) << "kept, not baked in";
  EXPECT_FALSE(mesh->transformPositions);
  const CRenderShader* item = System.GetRenderItem();
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->elements, nullptr);
  EXPECT_EQ(item->elements->kind, PRIMITIVE_TRIANGLE_STRIP);
  ASSERT_EQ(item->elements->count, 4);
  // Indices 0 to 3 in order make two triangles that share the edge from corner 1 to corner 2.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(item->elements->indices[i], i);
  EXPECT_FLOAT_EQ(item->lightingReference[0], 1) << "the centre of the corners";
  EXPECT_FLOAT_EQ(item->lightingReference[1], -1.5f);
}

TEST_F(BillboardMeshTest, TheRenderItemTakesBlendColourFacingFogAndTheTransformChain) {
  System.Blend_function = 2;
  System.Offset = 0.5f;
  System.Two_sided = 1;
  System.Alpha_test = 1;
  // Written straight into currentColor with no Restart or Update after it, so the constant colour
  // below shows that BuildMesh takes the current colour and not Color.
  System.currentColor.Set(0.2f, 0.4f, 0.6f, 0.8f);
  System.Texture_animation_cycles = 4;
  System.Texture_U_repeat = 2;
  System.Texture_V_repeat = 3;
  System.Texture_U_drift = 0.5f;
  System.Texture_rotation = 45;
  gSceneMainFeel->Fog_mode = 1;
  gSceneMainFeel->Fog_color.Set(0.1f, 0.2f, 0.3f, 1);
  // The last argument asks for fog. The item gets it only if the scene also has a fog mode and the
  // quad is not placed around the camera, which the first argument tells.
  System.BuildMesh(false, Placement, true);
  const CRenderShader& item = *System.GetRenderItem();
  EXPECT_EQ(item.sourceBlend, GLenum(GL_SRC_ALPHA));
  EXPECT_EQ(item.destBlend, GLenum(GL_ONE));
  EXPECT_EQ(item.renderClass, RENDER_CLASS_BLENDED);
  EXPECT_EQ(item.rgbgenType, RGBGEN_CONSTANT);
  EXPECT_FLOAT_EQ(item.constantColor.rgba[1], 0.4f);
  EXPECT_FLOAT_EQ(item.zOffset, 0.5f);
  EXPECT_TRUE(item.twoSided && item.alphaTest);
  EXPECT_EQ(item.billboardAxes, 7);
  EXPECT_TRUE(item.fogEnabled);
  EXPECT_FALSE(item.cameraAttached);
  ASSERT_NE(item.stages, nullptr);
  EXPECT_TRUE(item.stages->enabled);
  // The transforms form a list linked through next: flipbook, then translation, then rotation. The
  // order matters, because each one works on the coordinates left by the one before. Only the
  // effects that are set get a link; with none set the list is null, as the facing test below
  // checks.
  const CTextureTransform* t = item.stages->textureTransforms;
  const auto* flipbook = dynamic_cast<const CTextureFlipbook*>(t);
  ASSERT_NE(flipbook, nullptr);
  // Two columns by three rows make 6 frames, each a third of the sheet high.
  EXPECT_EQ(flipbook->Frames, 6);
  EXPECT_EQ(flipbook->Columns, 2);
  EXPECT_EQ(flipbook->Rows, 3);
  EXPECT_FLOAT_EQ(flipbook->FrameHeight, 1.0f / 3);
  EXPECT_FLOAT_EQ(flipbook->FramesPerSecond, 4);
  // dynamic_cast gives null for a null pointer as well as for another type, so each ASSERT here
  // also makes the next step along the list valid.
  ASSERT_NE(dynamic_cast<const CTextureTranslation*>(t->next), nullptr);
  ASSERT_NE(dynamic_cast<const CTextureRotation*>(t->next->next), nullptr);
  EXPECT_EQ(t->next->next->next, nullptr);
  gSceneMainFeel->Fog_mode = 0;
}

TEST_F(BillboardMeshTest, FacingsBecomeBillboardModesAndFogIsLeftOutAroundTheCamera) {
  gSceneMainFeel->Fog_mode = 2;
  // Indexed by Face_camera, 0 to 4. The modes do not rise with the facing, so a facing number
  // cannot be passed on as it is.
  const int modes[] = {0, 7, 5, 6, 3};
  for (int facing = 0; facing < 5; ++facing) {
    System.Face_camera = facing;
    // The scene has fog and the last argument asks for it, so the missing fog can only come from
    // the first argument. Each call builds over the mesh of the call before, with no Clear between
    // them.
    System.BuildMesh(true, Placement, true);
    EXPECT_EQ(System.GetRenderItem()->billboardAxes, modes[facing]) << facing;
    EXPECT_TRUE(System.GetRenderItem()->cameraAttached);
    EXPECT_FALSE(System.GetRenderItem()->fogEnabled);
    EXPECT_EQ(System.GetRenderItem()->stages->textureTransforms, nullptr);
  }
  System.BuildMesh(false, Placement, false);
  EXPECT_FALSE(System.GetRenderItem()->fogEnabled) << "not asked for";
  gSceneMainFeel->Fog_mode = 0;
  System.BuildMesh(false, Placement, true);
  EXPECT_FALSE(System.GetRenderItem()->fogEnabled) << "the scene has none";
  System.Clear();
  EXPECT_FALSE(System.HasMesh());
}

// With a material shader named "billboard" the render item keeps the render shader's defaults.
TEST_F(BillboardMeshTest, ANamedBillboardShaderLeavesTheDefaults) {
  gShaderLibrary.OpenText("b", "shader billboard { }\n");
  gShaderLibrary.Parse();
  gShaderLibrary.Close();
  // Without the named shader this blend function sets GL_ONE as the destination, as the test above
  // shows. Comparing with a fresh CRenderShader therefore proves that the system's own settings
  // were skipped.
  System.Blend_function = 2;
  System.BuildMesh(false, Placement, true);
  const CRenderShader& item = *System.GetRenderItem();
  const CRenderShader defaults;
  EXPECT_EQ(item.rgbgenType, defaults.rgbgenType);
  EXPECT_EQ(item.destBlend, defaults.destBlend);
  EXPECT_EQ(item.billboardAxes, 0);
  EXPECT_EQ(item.stages, nullptr);
  EXPECT_EQ(System.GetMesh()->vertexCount, 4) << "the quad is built all the same";
}

// ---------------------------------------------------------------------------------------------
// The saved items

class BillboardSaveTest : public test_support::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Folder = test_support::UniqueTestFolder("dunvarrow-billboards");
    std::filesystem::create_directories(Folder);
    Path = (Folder / "save.bin").string();
  }
  void TearDown() override {
    std::filesystem::remove_all(Folder);
    WorldFixture::TearDown();
  }
  // Opens the file, runs the step inside the "bill" chunk and closes it. A failed ASSERT returns
  // from this function only, so the step is then skipped while the calling test goes on. The
  // result of Close is required for writing alone.
  template <class Step>
  void Transfer(int mode, Step step) {
    CChunkFile file;
    ASSERT_TRUE(file.Open(mode, Path.c_str()));
    file.BeginChunk("bill");
    step(file);
    file.EndChunk("bill");
    const bool closed = file.Close();
    if (mode == CChunkFile::MODE_WRITE) {
      ASSERT_TRUE(closed);
    }
  }
  std::filesystem::path Folder;
  std::string Path;
};

TEST_F(BillboardSaveTest, TheBlockHoldsEachFieldAtItsOffsetAndComesBackWithTheTexture) {
  CBillboardSystem saved;
  // Most fields get a value of their own, so a field stored at a neighbour's offset shows up as a
  // wrong number. The fields left alone are checked by their defaults.
  saved.Texture_file = "glow.tga";
  saved.Face_camera = 3;
  saved.Color.Set(0.25f, 0.5f, 0.75f, 1);
  saved.Blend_function = 5;
  saved.Flare_animation_mode = 2;
  saved.Flare_secondary_color.Set(9, 8, 7, 6);
  saved.Texture_V_repeat = 11;
  saved.Texture_animation_cycles = 12.5f;
  // The three times need both 32-bit halves: one is above 32 bits, one is negative and one has an
  // empty low half.
  saved.lastChangeTime = 0x123456789LL;
  saved.startTime = -5;
  saved.cycleStart = int64_t(1) << 40;
  saved.currentColor.Set(1, 2, 3, 4);
  saved.currentRotation = 33;
  saved.range = 99;
  // The same Save method writes or reads according to the mode the file was opened in; the loading
  // further down calls it as well.
  Transfer(CChunkFile::MODE_WRITE, [&](CChunkFile& out) { saved.Save(out); });
  // The saved-game fuzz target also reads an object kind's items from the top of its input:
  // DUNVARROW_WRITE_FUZZ_SEEDS=1 writes this record there as a seed of its own.
  if (const char* write = std::getenv("DUNVARROW_WRITE_FUZZ_SEEDS"); write && *write == '1') {
    const std::filesystem::path seed = std::filesystem::path(std::getenv("DUNVARROW_SOURCE")) /
                                       "fuzz/corpus/SavedGameFuzz/billboard_system.items";
    CChunkFile out;
    ASSERT_TRUE(out.Open(CChunkFile::MODE_WRITE, seed.string().c_str()));
    // Written without the "bill" chunk that Transfer puts around the items, because the reader of
    // the seed expects them at the very top.
    saved.Save(out);
    ASSERT_TRUE(out.Close());
  }

  uint8_t b[CBillboardSystem::kSavedBlockSize];
  char* name = nullptr;
  Transfer(CChunkFile::MODE_READ, [&](CChunkFile& in) {
    in.Item("bs_1", b, sizeof b);
    EXPECT_TRUE(in.ItemFound());
    // The string is allocated for the caller, who has to release it with delete[] as is done
    // below.
    in.ItemOwnedString("tx_f", &name);
  });
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "glow.tga");
  delete[] name;
  EXPECT_EQ(LoadI32(b + 4), 3);           // facing
  EXPECT_FLOAT_EQ(LoadF32(b + 20), 0.5f);  // colour g
  EXPECT_FLOAT_EQ(LoadF32(b + 32), 1);     // tiles
  EXPECT_FLOAT_EQ(LoadF32(b + 36), 10);    // size
  EXPECT_EQ(LoadI32(b + 60), 5);           // blend
  EXPECT_EQ(LoadI32(b + 72), 2);           // animation mode
  EXPECT_FLOAT_EQ(LoadF32(b + 96), 9);     // secondary colour
  EXPECT_EQ(LoadI32(b + 128), 11);         // v frames
  EXPECT_FLOAT_EQ(LoadF32(b + 132), 12.5f);
  // 0x123456789 splits into the low word 0x23456789 and the high word 1. For -5 the high word is
  // all ones, read as -1, and for 2 to the 40th the high word is 2 to the 8th = 256.
  EXPECT_EQ(LoadU32(b + 136), 0x23456789u) << "the times low word first";
  EXPECT_EQ(LoadU32(b + 140), 1u);
  EXPECT_EQ(LoadI32(b + 144), -5);
  EXPECT_EQ(LoadI32(b + 148), -1);
  EXPECT_EQ(LoadU32(b + 156), 256u);
  EXPECT_FLOAT_EQ(LoadF32(b + 172), 4);     // current colour a
  EXPECT_FLOAT_EQ(LoadF32(b + 184), 33);    // current rotation
  EXPECT_FLOAT_EQ(LoadF32(b + 188), 1);     // matrix[0][0]
  // The matrix is 16 floats stored row by row, so its last row begins 3 x 16 = 48 bytes in, and
  // range follows directly at 188 + 64 = 252. The 250 is the x of the default placement.
  EXPECT_FLOAT_EQ(LoadF32(b + 188 + 48), 250);  // the matrix's last row
  EXPECT_FLOAT_EQ(LoadF32(b + 252), 99);    // range

  CBillboardSystem loaded;
  Transfer(CChunkFile::MODE_READ, [&](CChunkFile& in) { loaded.Save(in); });
  EXPECT_EQ(loaded.Texture_file, "glow.tga");
  EXPECT_EQ(loaded.Face_camera, 3);
  EXPECT_TRUE(Same(loaded.Flare_secondary_color, Vector(9, 8, 7, 6)));
  EXPECT_EQ(loaded.lastChangeTime, 0x123456789LL);
  EXPECT_EQ(loaded.startTime, -5);
  EXPECT_EQ(loaded.cycleStart, int64_t(1) << 40);
  EXPECT_FLOAT_EQ(loaded.placementMatrix[3].x, 250);
  EXPECT_FLOAT_EQ(loaded.range, 99);
}

TEST_F(BillboardSaveTest, ABlockOfAnotherSizeIsRefusedWithAnErrorLine) {
  Transfer(CChunkFile::MODE_WRITE, [&](CChunkFile& out) {
    uint8_t b[300] = {};
    // Offset 4 is the facing, so a block that was accepted in spite of its size would show as
    // Face_camera 4.
    StoreI32(b + 4, 4);
    out.Item("bs_1", b, 252);
  });
  CBillboardSystem loaded;
  // The capture covers the reading alone. It has to be ended by GetCapturedStderr before the
  // checks, so that their own messages still reach the console.
  testing::internal::CaptureStderr();
  Transfer(CChunkFile::MODE_READ, [&](CChunkFile& in) { loaded.Save(in); });
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(loaded.Face_camera, CBillboardSystem::FACE_ROTATE_XYZ) << "left as it was";
  EXPECT_NE(log.find("saved block of 252 bytes is refused"), std::string::npos) << log;
}

// ---------------------------------------------------------------------------------------------
// The billboard object

class BillboardObjectKindTest : public test_support::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Template = new CBillboardTemplate(-1, "Billboard", nullptr);
    // The defaults have to be in place before the first object is made from the template.
    Template->SetDefaults();
    Templates.PutTemplate(Template, -1);
  }
  CBillboardObject* MakeBillboard(CBaseObject* parent = nullptr) {
    auto* o = dynamic_cast<CBillboardObject*>(Make(*Template, parent));
    // ASSERT works only in functions that return void, so this one reports the failure and still
    // returns the null pointer; each caller has to check it.
    EXPECT_NE(o, nullptr);
    return o;
  }
  CBillboardTemplate* Template = nullptr;
};

TEST_F(BillboardObjectKindTest, TheScaleIsTheBillboardsSizeAndAspect) {
  CBillboardObject* o = MakeBillboard();
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->kind & OBJ_BILLBOARD);
  EXPECT_STREQ(o->GetClassName(), "CBillboardObject");
  // Width 2 becomes Size and height over width, 4 / 2 = 2, becomes Aspect. Reading the scale back
  // multiplies again: 2, 2 x 2 = 4, 2.
  o->SetScale(Vector(2, 4, 2, 1));
  EXPECT_FLOAT_EQ(o->billboardSystem.Size, 2);
  EXPECT_FLOAT_EQ(o->billboardSystem.Aspect, 2);
  const CVector3 scale = o->CopyScale();
  EXPECT_FLOAT_EQ(scale.x, 2);
  EXPECT_FLOAT_EQ(scale.y, 4);
  EXPECT_FLOAT_EQ(scale.z, 2);
  // With a width of 0 the ratio 5 / 0 has no usable value, so only Size changes.
  o->SetScale(Vector(0, 5, 1, 1));
  EXPECT_FLOAT_EQ(o->billboardSystem.Size, 0);
  EXPECT_FLOAT_EQ(o->billboardSystem.Aspect, 2) << "no width: the aspect stays";
}

TEST_F(BillboardObjectKindTest, AroundTheCameraItIsSeenInTheGamePassWhateverTheBaseSays) {
  CBillboardObject* o = MakeBillboard();
  ASSERT_NE(o, nullptr);
  // Makes the base class answer no, so the yes further down can come only from the placement
  // around the camera.
  o->Optimized = 1;
  EXPECT_FALSE(o->IsVisible(10, 0)) << "the base's answer";
  o->billboardSystem.Rnd_pos_around_camera = 1;
  EXPECT_TRUE(o->IsVisible(10, 0));
  // Pass 3 is not the game pass, so the placement around the camera does not help there. Hidden,
  // set next, wins even in pass 10.
  EXPECT_FALSE(o->IsVisible(3, 0));
  o->Hidden = 1;
  EXPECT_FALSE(o->IsVisible(10, 0));
}

// Status -3 builds the quad under the world matrix (around the camera under the system's own
// placement), joins the Animated list when the system animates and restarts it; the world pass's
// Animate is the system's Update.
TEST_F(BillboardObjectKindTest, RegistrationBuildsJoinsAndRestarts) {
  CBillboardObject* still = MakeBillboard();
  CBillboardObject* glow = MakeBillboard();
  ASSERT_TRUE(still && glow);
  still->OnStatus(At(5), -3, 0);
  EXPECT_TRUE(still->billboardSystem.HasMesh());
  // The mesh refers to the object's own matrix, so a later change to that matrix applies to the
  // quad without a new build.
  EXPECT_EQ(still->billboardSystem.GetMesh()->transform, &still->renderMatrix);
  EXPECT_FALSE(Manager->IsOnAnimatedList(still));
  // A restart here would have moved the start to 6 s.
  still->OnStatus(At(6), 0, 0);
  EXPECT_EQ(still->billboardSystem.startTime, At(5)) << "only status -3";

  glow->billboardSystem.Flare_animation_mode = CBillboardSystem::ANIMATION_SINE;
  glow->billboardSystem.Flare_animation_time_offset = 2;
  glow->billboardSystem.Rnd_pos_around_camera = 1;
  glow->OnStatus(At(5), -3, 0);
  EXPECT_EQ(glow->billboardSystem.GetMesh()->transform, &glow->billboardSystem.placementMatrix);
  EXPECT_TRUE(Manager->IsOnAnimatedList(glow));
  // The restart at 5 s less the offset of 2 s.
  EXPECT_EQ(glow->billboardSystem.startTime, At(3));
  glow->Animate(At(4), 0, 0);
  EXPECT_EQ(glow->billboardSystem.lastChangeTime, At(4));
  // The return value tells whether the object is on the Animated list afterwards: false once it
  // has left, true when it has joined again.
  EXPECT_FALSE(glow->TotalDisable(true, false));
  EXPECT_FALSE(Manager->IsOnAnimatedList(glow));
  EXPECT_TRUE(glow->TotalDisable(false, false));
  EXPECT_TRUE(Manager->IsOnAnimatedList(glow));
  glow->RemoveFromScene();
  EXPECT_FALSE(Manager->IsOnAnimatedList(glow));
}

// ---------------------------------------------------------------------------------------------
// Queued on a GL context

class BillboardQueueTest : public test_support::GLWindowOn<BillboardObjectKindTest> {
 protected:
  void SetUp() override {
    GLWindowOn::SetUp();
    // A fatal failure in the base SetUp returns from that function only. Without this check the
    // texture would be created with no GL context.
    if (HasFatalFailure()) return;
    White.emplace();
  }
  void TearDown() override {
    // The order matters: the queue is emptied while the texture and the context still exist, then
    // the texture goes, and the window last.
    gRenderQueue.Flush(0);
    White.reset();
    GLWindowOn::TearDown();
  }
  // Optional, so that the texture can be created after the context and released before it, which a
  // plain member could not do.
  std::optional<test_support::CWhiteTextureSlot> White;
};

// Under a light in the "Parent" mode the billboard takes the light's colour every queued frame,
// and keeps its last colour under another parent; a fade of 0 queues nothing.
TEST_F(BillboardQueueTest, ParentColourAndFadeDecideWhatIsQueued) {
  CBaseTemplate* lamp = Templates.AddTemplate(OBJ_LIGHT | OBJ_POINT_LIGHT, "Lamp", nullptr);
  ASSERT_NE(lamp, nullptr);
  auto* light = dynamic_cast<CLightObject*>(Make(*lamp));
  ASSERT_NE(light, nullptr);
  CBillboardObject* o = MakeBillboard(light);
  ASSERT_NE(o, nullptr);
  o->billboardSystem.Flare_animation_mode = CBillboardSystem::ANIMATION_PARENT;
  o->OnStatus(0, -3, 0);
  // Counts by difference, because the queue is not flushed between the calls and keeps the earlier
  // items.
  const auto queued = [&] {
    const int before = gRenderQueue.Count();
    o->Render(10, 0);
    return gRenderQueue.Count() - before;
  };
  for (float red : {0.25f, 0.75f}) {
    // Only the light is changed; the colour has to travel through the billboard's system into the
    // render item within the same Render call.
    light->currentColor.Set(red, 0.5f, 0, 1);
    EXPECT_EQ(queued(), 1);
    EXPECT_FLOAT_EQ(o->billboardSystem.GetRenderItem()->constantColor.rgba[0], red);
  }
  o->ChangeParent(nullptr);
  // The light turns blue after the billboard has left it, so a link that was still followed would
  // show as red 0 instead of 0.75.
  light->currentColor.Set(0, 0, 1, 1);
  EXPECT_EQ(queued(), 1);
  EXPECT_FLOAT_EQ(o->billboardSystem.currentColor.x, 0.75f) << "the last colour";

  // A channel eased fully in leaves a factor of 0; half way, half the alpha.
  sBlendChannel& channel = o->blend.channels[0];
  channel.active = 1;
  channel.targetValue = 1;
  EXPECT_EQ(queued(), 0);
  // The factor is 1 - 0.5 = 0.5, and it multiplies the alpha of 1 taken from the light.
  channel.targetValue = 0.5f;
  EXPECT_EQ(queued(), 1);
  EXPECT_FLOAT_EQ(o->billboardSystem.GetRenderItem()->constantColor.rgba[3], 0.5f);
  gRenderQueue.Flush(0);
}

// A white billboard of half size 0.5 at the origin, seen from +z and from +x through an
// orthographic view of -2 to 2: turned to the camera it covers the window's middle quarter both
// times; one that does not face the camera is edge-on from +x.
TEST_F(BillboardQueueTest, AQueuedBillboardFacesTheCameraFromTwoSides) {
  CBillboardSystem s;
  s.textureSlot = test_support::CWhiteTextureSlot::kSlot;
  s.Size = 0.5f;
  s.Blend_function = 0;
  s.Color.Set(1, 1, 1, 1);
  const Matrix fromZ = kIdentity;
  // Loaded column by column, the first four numbers say where the world's x axis goes: to the
  // eye's +z, towards the viewer. The world's z goes to the eye's -x, so a quad lying in the x-y
  // plane is seen from its side.
  const Matrix fromX(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1);  // looks down -x
  const auto draw = [&](const Matrix& view, int facing) {
    s.Face_camera = facing;
    // The facing is copied into the render item when the mesh is built, so every change of
    // Face_camera needs a new build before drawing.
    s.BuildMesh(false, kIdentity, false);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view.m);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // This only queues the quad; the pixels appear with the Flush that follows.
    s.DrawMesh(1);
    gRenderQueue.Flush(0);
  };
  for (const Matrix* view : {&fromZ, &fromX}) {
    draw(*view, CBillboardSystem::FACE_ROTATE_XYZ);
    EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 32), {255, 255, 255}));
    // With 64 pixels across the 4 units of the view, a half size of 0.5 is 8 pixels, so the quad
    // covers 24 to 40. Pixel (26, 38) lies just inside a corner, and (20, 32) lies outside and
    // shows the blue of the clear.
    EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(26, 38), {255, 255, 255}));
    EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(20, 32), {0, 0, 255}));
  }
  draw(fromX, CBillboardSystem::FACE_NONE);
  // Sampled away from the middle, since a quad seen edge-on could still touch the centre column.
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(26, 38), {0, 0, 255}))
      << "the fixed plane is edge-on from +x";
  s.textureSlot = 0;  // the fixture's texture holds no references of the system's
}

}  // namespace
