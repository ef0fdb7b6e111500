// A block's drawing passes on an offscreen context: culling and the draw filter, the queued game
// ground and its detail alternate, what each pass does with holes, the GL state the editor
// passes leave, the game water in the geometry pools, the picking names, and the pixels of the
// game ground and water.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "navigation/FsmSector.h"
#include "properties/GameDebugFeel.h"
#include "properties/RenderingFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/Camera.h"
#include "render/GLContext.h"
#include "render/GLProjection.h"
#include "render/GameCamera.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "render/VertexData.h"
#include "support/GLCallRecorder.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainDraw.h"
#include "terrain/TerrainLightmap.h"

namespace {

using test_support::GLCallRecorder;
using test_support::PixelNear;
using test_support::ReadPixel;

// Makes a 4 x 4 opaque texture of one colour, so a sample gives the same value wherever it falls.
// The caller owns the returned name and deletes it.
GLuint SolidTexture(uint8_t r, uint8_t g, uint8_t b) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  std::vector<uint8_t> texels;
  for (int k = 0; k < 16; ++k) texels.insert(texels.end(), {r, g, b, 255});
  // Only level 0 is uploaded. The default minifying filter needs mipmaps, and without this line
  // the texture would be incomplete and sampling it would not give the colour.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return name;
}

// The GL state an editor pass must leave as it found it.
struct sGLState {
  // One entry per capability in the order ReadState lists them; two states compare correctly only
  // because both come from that function.
  std::vector<GLboolean> enabled;
  GLboolean depthWrites = 0;
  GLint modelviewDepth = 0, textureDepth = 0, matrixMode = 0, activeTexture = 0;
  GLfloat pointSize = 0;
  bool operator==(const sGLState& o) const {
    return enabled == o.enabled && depthWrites == o.depthWrites &&
           modelviewDepth == o.modelviewDepth && textureDepth == o.textureDepth &&
           matrixMode == o.matrixMode && activeTexture == o.activeTexture &&
           pointSize == o.pointSize;
  }
};

sGLState ReadState() {
  sGLState s;
  for (GLenum cap : {GL_TEXTURE_2D, GL_LIGHTING, GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE,
                     GL_ALPHA_TEST, GL_POINT_SMOOTH}) {
    s.enabled.push_back(glIsEnabled(cap));
  }
  glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthWrites);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
  // This depth and the GL_TEXTURE_2D flag belong to the active texture unit. activeTexture is
  // compared as well, so a pass that ends on another unit is noticed.
  glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &s.textureDepth);
  glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
  glGetFloatv(GL_POINT_SIZE, &s.pointSize);
  return s;
}

// Runs each test on an offscreen context with block (0, 0), flat ground and its own settings
// objects. The global settings and camera pointers are saved in SetUp and put back in TearDown, so
// changes made by a test do not reach the next one.
class TerrainDrawTest : public test_support::GLWindowFixture {
 protected:
  void SetUp() override {
    GLWindowFixture::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so it has to be checked
    // here before GL is used.
    if (HasFatalFailure()) return;
    GLDetectExtensions();
    SavedRendering = gRenderingFeel;
    SavedDebug = gGameDebugFeel;
    SavedScene = gSceneMainFeel;
    SavedCamera = gMainCamera;
    gRenderingFeel = &Rendering;
    gGameDebugFeel = &Debug;
    gSceneMainFeel = &Scene;
    ASSERT_TRUE(Terrain->CreateBlock(0, 0));
    Tile = SolidTexture(200, 100, 50);
    Water = SolidTexture(0, 0, 255);
    LightmapTexture = SolidTexture(255, 255, 255);
    // The cells get a GL name directly, so no texture files are needed for the ground.
    for (sTerrainCell& cell : Block().Cells) cell.BaseGLName = int32_t(Tile);
    Block().Lightmap = new CTerrainLightmap(0, 0);
    Block().Lightmap->GLTexture = LightmapTexture;
    Terrain->UpdateBlockHeightBounds(0, 0);
    LookDown(80, 80);
    // The captured text is discarded, which keeps whatever Allocate prints out of the test log.
    testing::internal::CaptureStderr();
    gNRAEffects.Allocate(4096, 64);
    testing::internal::GetCapturedStderr();
  }

  void TearDown() override {
    // The order matters: queued items are dropped while the shaders and pools they refer to still
    // exist, then the pools and the terrain go. The base TearDown comes last because deleting GL
    // names needs the context.
    EmptyQueue();
    gNRAEffects.Free();
    Terrain.reset();
    gRenderingFeel = SavedRendering;
    gGameDebugFeel = SavedDebug;
    gSceneMainFeel = SavedScene;
    gMainCamera = SavedCamera;
    gRenderDrawFilter = 0;
    const GLuint names[3] = {Tile, Water, LightmapTexture};
    glDeleteTextures(3, names);
    GLWindowFixture::TearDown();
  }

  CTerrainBlock& Block() { return *Terrain->GetBlock(0, 0); }

  // A view straight down from 500 above the world point (x, z), 160 units wide at the ground:
  // window column c shows x - 80 + 2.5 c, window row r shows z + 80 - 2.5 r.
  static void LookDown(float x, float z) {
    // At the near distance 1 the half width is 0.16, so 500 units away it is 80. The 160 units
    // across 64 pixels give 2.5 units a pixel.
    GLSetFrustumProjection(-0.16f, 0.16f, -0.16f, 0.16f, 1, 2000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The quarter turn maps world up onto the direction towards the eye, so the view looks down
    // and smaller z appears higher in the window.
    glRotatef(90, 1, 0, 0);
    glTranslatef(-x, -500, -z);
  }

  // Draws what the queue holds, then empties it and the pools.
  static void FlushQueue() {
    gRenderQueue.Invalidate();
    gRenderQueue.Flush(0);
    gNRAEffects.ResetFrame();
  }

  // Flush is what removes the items, so the queue bit is added to the filter for that one call to
  // keep them from being drawn. The test's own filter value is restored afterwards.
  static void EmptyQueue() {
    const int32_t saved = gRenderDrawFilter;
    gRenderDrawFilter |= DRAW_FILTER_QUEUE;
    gRenderQueue.Flush(0);
    gRenderDrawFilter = saved;
    gNRAEffects.ResetFrame();
  }

  static void Clear() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // Cells (5..6, 5..6) full of water at the level over flat ground at 0.
  void AddWater(float level) {
    for (int i = 5; i < 7; ++i) {
      for (int j = 5; j < 7; ++j) {
        Block().Cell(i, j).SecondTexture = 3;
        Block().Cell(i, j).SecondGLName = int32_t(Water);
        // Water levels are stored in steps of 0.025 world units, so a level of 5 becomes 200.
        Block().Cell(i, j).WaterLevel = int16_t(level / 0.025f);
      }
    }
    // The game start would set this flag from the cells; the tests set it by hand since they do
    // not call BeginGame.
    Block().HasWater = true;
    // The height box takes in the water surface, so it must be refreshed after the level changes.
    Terrain->UpdateBlockHeightBounds(0, 0);
  }

  std::unique_ptr<CTerrain> Terrain = std::make_unique<CTerrain>();
  CRenderingFeel Rendering;
  CGameDebugFeel Debug;
  CSceneMainFeel Scene;
  GLuint Tile = 0, Water = 0, LightmapTexture = 0;

 private:
  CRenderingFeel* SavedRendering = nullptr;
  CGameDebugFeel* SavedDebug = nullptr;
  CSceneMainFeel* SavedScene = nullptr;
  CCamera* SavedCamera = nullptr;
};

constexpr int kEditorKinds[] = {0, 3, 6, 7, 13, 2};

TEST_F(TerrainDrawTest, ABlockOutsideTheViewDrawsNothing) {
  AddWater(5);
  // The view now covers 1920 to 2080 on both axes, while the block ends at 160.
  LookDown(2000, 2000);
  GLCallRecorder calls;
  for (int kind : {0, 3, 6, 7, 10, 13, 2}) {
    // The return value tells whether the block is in view, not whether anything was drawn: the
    // next test gets true for pass 10 while the filter holds it back.
    EXPECT_FALSE(Block().DrawPass(kind)) << kind;
    Block().DrawPassArrays(kind);
  }
  EXPECT_EQ(calls.Count("Begin"), 0);
  EXPECT_EQ(calls.Count("DrawElements"), 0);
  EXPECT_EQ(gNRAEffects.Cursor(), 0);
  EXPECT_EQ(gRenderQueue.Count(), 0);
}

TEST_F(TerrainDrawTest, TheDrawFilterStopsOnlyTheGamePass) {
  AddWater(5);
  // The game pass queues the shaders built here; they have to exist before DrawPass(10).
  Block().OptimizeAndSetupShaders();
  gRenderDrawFilter = 8;
  EXPECT_TRUE(Block().DrawPass(10));
  Block().DrawPassArrays(10);
  EXPECT_EQ(gRenderQueue.Count(), 0);
  EXPECT_EQ(gNRAEffects.Cursor(), 0);
  GLCallRecorder calls;
  // The same filter value leaves the wireframe pass alone, both in immediate mode and through
  // arrays.
  EXPECT_TRUE(Block().DrawPass(0));
  EXPECT_GT(calls.Count("Begin"), 0);
  Block().DrawPassArrays(0);
  EXPECT_GT(calls.Count("DrawElements"), 0);

  gRenderDrawFilter = 0;
  EXPECT_TRUE(Block().DrawPass(10));
  EXPECT_EQ(gRenderQueue.Count(), 1);
}

TEST_F(TerrainDrawTest, DetailTexturesTakeTheAlternateOnlyStrictlyInsideTheirDistance) {
  Block().OptimizeAndSetupShaders();
  ASSERT_NE(Block().RenderShaders, nullptr);
  // The alternate shares the elements of the ordinary shader, so the queue item's shader pointer
  // is what tells the two apart.
  auto* detail = new CRenderShader(Block().RenderShaders->elements);
  Block().RenderShaders->SetAlternate(detail);
  CCamera camera(64, 64);
  gMainCamera = &camera;
  // The height box spans y 0 (flat ground); the camera stands 150 above it.
  camera.GetPositionRef()[0] = 80;
  camera.GetPositionRef()[1] = 150;
  camera.GetPositionRef()[2] = 80;
  // The camera is above the block on x and z, so only the height counts. The assertion pins the
  // distance that the two limits below are set against.
  ASSERT_EQ(Block().GetCameraDistance(), 150);
  // Equal to the camera distance: 150 is not below 150, so the ordinary shader is used.
  Rendering.Detail_textures_distance = 150;
  Block().DrawPass(10);
  ASSERT_EQ(gRenderQueue.Count(), 1);
  EXPECT_EQ(gRenderQueue.Item(0).shader, Block().RenderShaders);
  EmptyQueue();
  Rendering.Detail_textures_distance = 150.5f;
  Block().DrawPass(10);
  ASSERT_EQ(gRenderQueue.Count(), 1);
  EXPECT_EQ(gRenderQueue.Item(0).shader, detail);
  EmptyQueue();
  // The limit still admits the block, so it is the setting alone that turns the alternate off.
  Rendering.Detail_textures = 0;
  Block().DrawPass(10);
  ASSERT_EQ(gRenderQueue.Count(), 1);
  EXPECT_EQ(gRenderQueue.Item(0).shader, Block().RenderShaders);
  // The camera is a local object, so the global pointer must be cleared before it goes out of
  // scope.
  gMainCamera = nullptr;
}

TEST_F(TerrainDrawTest, HolesAreSkippedByEveryPassButTheMultiTexturePreview) {
  ASSERT_TRUE(GLHasMultitexture());
  // Vertices each pass sends, without and with a 2 x 2 hole.
  auto vertices = [&](int kind) {
    // A display list that is already compiled would be replayed without any Vertex3f calls, and
    // the count would not show the holes.
    Block().DrawFlags &= ~1u;  // the display list compiles again
    GLCallRecorder calls;
    Block().DrawPass(kind);
    return calls.Count("Vertex3f");
  };
  std::vector<int> whole;
  for (int kind : {3, 6, 0, 7}) whole.push_back(vertices(kind));
  for (int i = 5; i < 7; ++i) {
    // Bit 6 marks a cell as a hole.
    for (int j = 5; j < 7; ++j) Block().Cell(i, j).Flags = 1 << 6;
  }
  std::vector<int> holed;
  for (int kind : {3, 6, 0, 7}) holed.push_back(vertices(kind));
  EXPECT_LT(holed[0], whole[0]) << "display list";
  EXPECT_LT(holed[1], whole[1]) << "lightmap only";
  EXPECT_LT(holed[2], whole[2]) << "wireframe";
  EXPECT_EQ(holed[3], whole[3]) << "multi-texture preview";
  // All 16 x 16 cells are sent as two triangles each: 256 x 6 = 1536 vertices.
  EXPECT_EQ(whole[3], 256 * 6);

  Block().OptimizeAndSetupShaders();
  int indices = 0;
  // The index groups form a chain through continuation, so the total needs a walk over all of
  // them.
  for (CIndexList* g = Block().RenderVertexData->indexGroups; g; g = g->continuation)
    indices += g->count;
  // Four of the 256 cells are holes, leaving 252 x 6 = 1512 indices.
  EXPECT_EQ(indices, 252 * 6) << "game data";
}

TEST_F(TerrainDrawTest, EditorPassesLeaveTheGLStateAsTheyFoundIt) {
  AddWater(5);
  Block().Cell(3, 3).Flags = 2 << 3;  // one subdivided cell: the wireframe's cell-by-cell path
  // With depth testing on beforehand, a pass that switches it off and forgets to restore it
  // changes the state and fails.
  glEnable(GL_DEPTH_TEST);
  const sGLState before = ReadState();
  for (int kind : kEditorKinds) {
    Block().DrawPass(kind);
    // The state is read after each call, so the message names the pass and the half of it that
    // left something changed.
    EXPECT_TRUE(ReadState() == before) << "DrawPass " << kind;
    Block().DrawPassArrays(kind);
    EXPECT_TRUE(ReadState() == before) << "DrawPassArrays " << kind;
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TerrainDrawTest, TheWireframeColoursItsVerticesByHeight) {
  Rendering.Terrain_lower_height = 0;
  Rendering.Terrain_upper_height = 100;
  Rendering.Terrain_upper_wireframe_color = Vector(1, 0, 0, 1);
  Block().Height(32, 32) = 100;  // exactly the upper height: the upper colour at full weight
  GLCallRecorder calls;
  Block().DrawPass(0);
  bool sawUpper = false;
  // Comparing k + 1 with the size also copes with an empty recording, where size() - 1 would wrap
  // round.
  for (size_t k = 0; k + 1 < calls.calls.size(); ++k) {
    const auto& c = calls.calls[k];
    const auto& v = calls.calls[k + 1];
    // Looks for a colour sent directly before a vertex whose y, the second argument, is 100.
    if (c.name == "Color4f" && v.name == "Vertex3f" && v.args[1] == 100) {
      EXPECT_EQ(c.args, (std::vector<double>{1, 0, 0, 1}));
      sawUpper = true;
    }
  }
  // Without this check the test would pass even if the raised vertex were never drawn.
  EXPECT_TRUE(sawUpper);
}

TEST_F(TerrainDrawTest, GameWaterTakesTheFirstWaterCellsLevelPerQuad) {
  AddWater(4);
  Block().Cell(7, 7).SecondTexture = 3;  // deeper in the step-4 quad (4..7, 4..7)
  Block().Cell(7, 7).SecondGLName = int32_t(Water);
  Block().Cell(7, 7).WaterLevel = int16_t(9 / 0.025f);
  // Without water detail the surface uses quads of 4 x 4 cells, and cells 5 to 7 all fall into the
  // one that starts at (4, 4).
  Rendering.Water_detail = 0;
  Block().DrawPassArrays(10);
  ASSERT_EQ(gNRAEffects.Cursor(), 6) << "one step-4 quad";
  // Positions hold four floats a vertex, so y is at 4 * v + 1. The level is 4 from cell (5, 5),
  // which is met before cell (7, 7) with its 9.
  for (int v = 0; v < 6; ++v) EXPECT_FLOAT_EQ(gNRAEffects.Positions()[4 * v + 1], 4);
  // Corners (4, 4), (4, 8), (8, 4), (4, 8), (8, 4), (8, 8) at 10 world units a lattice unit.
  EXPECT_EQ(gNRAEffects.Positions()[0], 40);
  EXPECT_EQ(gNRAEffects.Positions()[4 * 5 + 2], 80);
  EmptyQueue();

  Rendering.Water_detail = 1;
  Block().DrawPassArrays(10);
  // At step 2 cell 5 lies in the quad starting at 4, and cells 6 and 7 in the one starting at 6,
  // on both axes.
  EXPECT_EQ(gNRAEffects.Cursor(), 4 * 6) << "step 2: the four quads that hold cells 5 and 6";
  EmptyQueue();

  for (sTerrainCell& cell : Block().Cells) cell.SecondTexture = 0;
  // The block's HasWater is still set, so here it is the cells themselves that yield no quads.
  Block().DrawWaterSurface(2);
  EXPECT_EQ(gNRAEffects.Cursor(), 0) << "no water cells, no vertices";
}

TEST_F(TerrainDrawTest, WaterAlphaFollowsTheDepthWithinAByte) {
  Terrain->WaveTable[3][4] = 0.5f;
  struct sCase {
    float level, groundHeight;
    int alpha;
  };
  // alpha = depth x 5 + 64.
  const sCase cases[] = {{10, 0, 114}, {0, 100, 0}, {100, 0, 255}, {0, 12.8f, 0}};
  for (const sCase& c : cases) {
    // Water vertex (3, 4) is a cell corner, which is lattice point (12, 16).
    Block().Height(12, 16) = c.groundHeight;
    ASSERT_TRUE(gNRAEffects.BeginBatch());
    Block().EmitWaterVertex(3, 4, c.level);
    const uint8_t* colour = reinterpret_cast<const uint8_t*>(gNRAEffects.Colors());
    // Depth 10 gives 114. Ground 100 above the water gives -436, clamped to 0, and depth 100 gives
    // 564, clamped to 255. The wave is left out of the depth: 10.5 would give 116.
    EXPECT_EQ(colour[3], c.alpha) << c.level << " over " << c.groundHeight;
    EXPECT_EQ(colour[0], 144);  // 0.5 x 32 + 128
    EXPECT_FLOAT_EQ(gNRAEffects.Positions()[1], c.level + 0.5f);
    gNRAEffects.EndBatch();
    EmptyQueue();
  }
}

TEST_F(TerrainDrawTest, WaterIsDrawnAfterTheWorldOrOverItFromBelow) {
  AddWater(5);
  Block().DrawWaterSurface(4);
  ASSERT_EQ(gRenderQueue.Count(), 1);
  // Seen from above, the water goes in render class 6; with the camera under water the second half
  // expects class 3. It does not write depth.
  EXPECT_EQ(gRenderQueue.Item(0).shader->renderClass, 6);
  EXPECT_EQ(gRenderQueue.Item(0).shader->depthWrite, 0);
  EmptyQueue();
  GameCamera camera(64, 64);
  camera.underwater = 1;
  gMainCamera = &camera;
  Block().DrawWaterSurface(4);
  ASSERT_EQ(gRenderQueue.Count(), 1);
  EXPECT_EQ(gRenderQueue.Item(0).shader->renderClass, 3);
  EmptyQueue();
  gMainCamera = nullptr;
}

TEST_F(TerrainDrawTest, TheWaterDetailPassNeedsItsTextureTheSettingAndTheDistance) {
  AddWater(5);
  Terrain->WaterPassTexture = 4;
  CCamera camera(64, 64);
  gMainCamera = &camera;
  camera.GetPositionRef()[0] = 80;
  camera.GetPositionRef()[1] = 100;  // 95 above the height box (the water at 5)
  camera.GetPositionRef()[2] = 80;
  struct sCase {
    int detail;
    int32_t texture;
    float distance;
    int batches;
  };
  // The first case meets all three conditions and each later one breaks just one of them. The last
  // has a limit equal to the distance of 95, which is not enough.
  const sCase cases[] = {{1, 4, 300, 2}, {0, 4, 300, 1}, {1, 0, 300, 1}, {1, 4, 95, 1}};
  for (const sCase& c : cases) {
    Rendering.Water_detail = c.detail;
    Terrain->WaterPassTexture = c.texture;
    Rendering.Detail_water_distance = c.distance;
    Block().DrawPassArrays(10);
    ASSERT_EQ(gRenderQueue.Count(), c.batches) << c.detail << " " << c.texture << " " << c.distance;
    if (c.batches == 2) {
      const CRenderShader& detail = *gRenderQueue.Item(1).shader;
      // A destination factor of GL_ONE keeps the full colour already drawn, so the detail pass
      // adds to the water beneath it.
      EXPECT_EQ(detail.destBlend, GLenum(GL_ONE));
      EXPECT_EQ(detail.rgbgenType, RGBGEN_ONE);
      ASSERT_NE(detail.stages, nullptr);
      EXPECT_EQ(detail.stages->textureTransforms, Terrain->WaterTransformA);
      // Two batches of four quads with six vertices each make 48.
      EXPECT_EQ(gNRAEffects.Cursor(), 2 * 4 * 6) << "the same quads twice, at step 2";
    }
    EmptyQueue();
  }
  gMainCamera = nullptr;
}

TEST_F(TerrainDrawTest, TheMarksOverlayDrawsThreeLinesPerMarkedColumn) {
  auto* sector = new sFsmSector;
  Block().Slot->Sector = sector;
  sector->Marks[sFsmSector::ColumnIndex(3, 7)].store(2);
  Block().OptimizeAndSetupShaders();
  Block().DrawPass(10);
  // The mark is already stored, so nothing but the setting keeps the overlay away.
  EXPECT_EQ(gNRAEffects.Cursor(), 0) << "only with the debug setting";
  EmptyQueue();
  Debug.Display_marks_map = 1;
  Block().DrawPass(10);
  // Three lines of two vertices each.
  ASSERT_EQ(gNRAEffects.Cursor(), 6);
  const float* p = gNRAEffects.Positions();
  // The vertical line of column (3, 7) rises from 5 to the mark plus 6.
  EXPECT_EQ(p[4 * 2 + 0], 15);
  EXPECT_EQ(p[4 * 3 + 1], 8);
  EXPECT_EQ(p[4 * 3 + 2], 35);
  const uint8_t* colour = reinterpret_cast<const uint8_t*>(gNRAEffects.Colors());
  // 0.7 x 255 = 178.5, cut to a whole byte.
  EXPECT_EQ(colour[2], 178);  // 0.7 for a mark above 1
  EmptyQueue();
  // The slot lets go of the sector before it is deleted, so the terrain's destruction in TearDown
  // finds no dangling pointer.
  Block().Slot->Sector = nullptr;
  delete sector;
}

TEST_F(TerrainDrawTest, PickingGivesTheSelectionNames) {
  std::vector<GLuint> buffer(70000);
  // Draws the block in GL selection mode and collects the names from all hit records. It takes a
  // plain function pointer, so only lambdas without captures can be passed.
  auto pick = [&](void (*draw)(const CTerrainBlock&)) {
    // GL needs the buffer before selection mode is entered.
    glSelectBuffer(GLsizei(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    // glLoadName replaces the top of the name stack and is an error on an empty one, so a
    // placeholder is pushed first.
    glPushName(0);
    draw(Block());
    const int hits = glRenderMode(GL_RENDER);
    std::set<GLuint> names;
    // A record is the name count, the nearest and farthest depth, then the names, so they start at
    // offset 3. An overflowing buffer makes hits negative and the loop reads nothing.
    for (int h = 0, at = 0; h < hits; ++h) {
      const GLuint count = buffer[size_t(at)];
      for (GLuint n = 0; n < count; ++n) names.insert(buffer[size_t(at) + 3 + n]);
      at += 3 + int(count);
    }
    return names;
  };
  // A narrow view into cell (3, 4) of block (0, 0) (world x 30..40, z 40..50), on the middle of
  // the unit square (14, 18).
  GLSetFrustumProjection(-0.002f, 0.002f, -0.002f, 0.002f, 1, 2000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotatef(90, 1, 0, 0);
  // The view is 1 unit to each side at the ground: x 35.25 to 37.25 and z 45.25 to 47.25. That
  // stays inside unit square (14, 18), which spans 35 to 37.5 and 45 to 47.5, so no neighbour is
  // hit.
  glTranslatef(-36.25f, -500, -46.25f);
  const std::set<GLuint> cells = pick(&DrawTerrainCellsForPicking);
  EXPECT_EQ(cells, (std::set<GLuint>{((1u << 16) | 1u) + 3 * 256 + 4}));
  const std::set<GLuint> coarse = pick(&DrawTerrainCoarseCellsForPicking);
  // Coarse cells are named by their first lattice corner: square (14, 18) falls in the one that
  // starts at (12, 16).
  EXPECT_EQ(coarse, (std::set<GLuint>{(12u << 16) + 16 + 1}));
  const std::set<GLuint> grid = pick(&DrawTerrainBlockGridForPicking);
  EXPECT_EQ(grid, (std::set<GLuint>{1 + 14 * 65536 + 18}));  // the unit square (14, 18)

  // Editable vertices: the point of lattice (12, 16) only.
  GLSetFrustumProjection(-0.001f, 0.001f, -0.001f, 0.001f, 1, 2000);
  glLoadIdentity();
  glRotatef(90, 1, 0, 0);
  // Lattice point (12, 16) is at 12 x 2.5 = 30 and 16 x 2.5 = 40. The view reaches only 0.5 to
  // each side, so points 2.5 away stay out.
  glTranslatef(-30, -500, -40);
  const std::set<GLuint> vertices = pick([](const CTerrainBlock& block) {
    // The cast is valid because the block itself is not const; only the signature that pick
    // expects makes it so.
    const_cast<CTerrainBlock&>(block).DrawPass(13);
  });
  EXPECT_EQ(vertices, (std::set<GLuint>{(1u << 16) + 12 * 256 + 16}));
}

TEST_F(TerrainDrawTest, GameGroundIsTheTileTimesLightingPlusLightmapAndWaterBlendsOverIt) {
  // The lighting alone: a black lightmap.
  const GLuint black = SolidTexture(0, 0, 0);
  const GLuint grey = SolidTexture(100, 100, 100);
  auto drawGround = [&](GLuint lightmap) {
    // The lightmap texture is set before the shaders are rebuilt, so that they are made with the
    // new name.
    Block().Lightmap->GLTexture = lightmap;
    Block().OptimizeAndSetupShaders();
    Clear();
    LookDown(80, 80);
    Block().DrawPass(10);
    FlushQueue();
    // Pixel (20, 20) shows about (50, 110), which stays clear of the cells that later hold water.
    return ReadPixel(20, 20);
  };
  const test_support::Pixel lit = drawGround(black);
  const test_support::Pixel greyGround = drawGround(grey);
  const int tile[3] = {200, 100, 50};
  for (int c = 0; c < 3; ++c) {
    // lit = tile x L; grey = tile x (100/255 + L).
    const float light = lit[c] / float(tile[c]);
    // The sum is capped at 1 before it scales the tile. With L = 0.2, for example, red would be
    // 200 x (0.392 + 0.2), about 118.
    const int expected = int(std::lround(tile[c] * std::min(1.0f, 100 / 255.0f + light)));
    EXPECT_NEAR(greyGround[c], expected, 2) << c;
  }
  const test_support::Pixel whiteGround = drawGround(LightmapTexture);
  // A white lightmap alone reaches the cap, so the tile's own colour comes out whatever the
  // lighting is.
  EXPECT_TRUE(PixelNear(whiteGround, {200, 100, 50}));

  // Water 10 units deep over cells (5..6, 5..6): alpha 114 of the water texture over the ground.
  AddWater(10);
  Block().OptimizeAndSetupShaders();
  Clear();
  LookDown(80, 80);
  Block().DrawPass(10);
  // The ground was queued by DrawPass and the water is added here; a single flush then draws both,
  // with the water blended over the ground.
  Block().DrawPassArrays(10);
  FlushQueue();
  // About 0.447, so the ground keeps 0.553 of its colour: the expected pixel is 111, 55, 142.
  const float a = 114 / 255.0f;
  // World (60, 60) lies in cell (6, 6): column 24, row 40.
  EXPECT_TRUE(PixelNear(ReadPixel(24, 40),
                        {int(std::lround(200 * (1 - a))), int(std::lround(100 * (1 - a))),
                         int(std::lround(255 * a + 50 * (1 - a)))},
                        3));
  EXPECT_TRUE(PixelNear(ReadPixel(8, 8), {200, 100, 50})) << "dry ground stays";
  const GLuint names[2] = {black, grey};
  // The last drawGround call put LightmapTexture back into the lightmap, so neither of these two
  // names is still in use there.
  glDeleteTextures(2, names);
}

}  // namespace
