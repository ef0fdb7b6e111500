// A block's game ground: the quads of its cells and of flat multi-cell areas, the index groups
// per texture, the ground shaders; and the cell rules the drawing shares (multi-cell origins,
// height colours, the editable vertices' edges, the vertex find-or-append).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "properties/GameDebugFeel.h"
#include "properties/RenderingFeel.h"
#include "render/IndexList.h"
#include "render/RenderShader.h"
#include "render/TextureManager.h"
#include "render/VertexData.h"
#include "support/CapturedStderr.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainDraw.h"

namespace {

using test_support::Captured;
using test_support::Has;

class TerrainRenderDataTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Terrain->CreateBlock(2, 3));
    SavedRendering = gRenderingFeel;
    SavedDebug = gGameDebugFeel;
    gRenderingFeel = &Rendering;
    gGameDebugFeel = &Debug;
  }
  void TearDown() override {
    gRenderingFeel = SavedRendering;
    gGameDebugFeel = SavedDebug;
  }

  CTerrainBlock& Block() { return *Terrain->GetBlock(2, 3); }

  // Every cell full, with its texture by the function of (i, j).
  template <class F>
  void Texture(F glName) {
    for (int i = 0; i < 16; ++i) {
      for (int j = 0; j < 16; ++j) Block().Cell(i, j).BaseGLName = glName(i, j);
    }
  }

  // A size-n texture over the n x n cells from (i, j), in its unturned layout.
  void MultiCellTexture(int i0, int j0, int n, int glName) {
    for (int a = 0; a < n; ++a) {
      for (int b = 0; b < n; ++b) {
        sTerrainCell& cell = Block().Cell(i0 + a, j0 + b);
        cell.BaseGLName = glName;
        cell.TextureSize = uint8_t(n);
        cell.TexturePosition = uint8_t((b << 4) | a);
      }
    }
  }

  int GroupCount() const {
    int n = 0;
    for (CIndexList* g = Terrain->GetBlock(2, 3)->RenderVertexData->indexGroups; g;
         g = g->continuation)
      ++n;
    return n;
  }

  int IndexCount() const {
    int n = 0;
    for (CIndexList* g = Terrain->GetBlock(2, 3)->RenderVertexData->indexGroups; g;
         g = g->continuation)
      n += g->count;
    return n;
  }

  std::unique_ptr<CTerrain> Terrain = std::make_unique<CTerrain>();
  CRenderingFeel Rendering;
  CGameDebugFeel Debug;
  CRenderingFeel* SavedRendering = nullptr;
  CGameDebugFeel* SavedDebug = nullptr;
};

TEST_F(TerrainRenderDataTest, FullSingleCellsGiveAQuadEachAndAGroupPerTexture) {
  Texture([](int i, int j) { return 10 + (i + j) % 3; });
  Debug.Report_mesh_optimization = 1;
  const std::string log = Captured([&] { Block().OptimizeAndSetupShaders(); });
  EXPECT_TRUE(Has(log, "Optimizing terrain data. Initial vertex no: 1024")) << log;
  // Neighbours' shared corners differ in their tile coordinates: nothing welds.
  EXPECT_TRUE(Has(log, "Optimization done. Vertex no: 1024")) << log;
  EXPECT_EQ(GroupCount(), 3);
  EXPECT_EQ(IndexCount(), 256 * 6);
  int shaders = 0;
  for (CRenderShader* s = Block().RenderShaders; s; s = s->next) {
    ++shaders;
    const CRenderShaderStages* lightmap = s->stages;
    ASSERT_NE(lightmap, nullptr);
    EXPECT_EQ(lightmap->combiner, GLenum(GL_ADD));  // lighting plus lightmap
    EXPECT_EQ(lightmap->texgenType, TEXGEN_COORDS_SET1);
    // Times the tile texture: the next stage, or the next pass without a second texture unit.
    const CRenderShaderStages* tile =
        lightmap->next ? lightmap->next : s->child ? s->child->stages : nullptr;
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->texgenType, TEXGEN_COORDS_SET0);
    EXPECT_GE(tile->texture0, 10u);
    EXPECT_EQ(s->rgbgenType, RGBGEN_DIFFUSE);
    EXPECT_EQ(s->renderClass, RENDER_CLASS_OPAQUE);
  }
  EXPECT_EQ(shaders, 3);
  EXPECT_EQ(Block().SecondRenderShaders, nullptr);

  Debug.Report_mesh_optimization = 0;
  EXPECT_FALSE(Has(Captured([&] { Block().OptimizeAndSetupShaders(); }), "Optimiz"));
}

TEST_F(TerrainRenderDataTest, AFlatMultiCellAreaBecomesOneQuad) {
  for (sTerrainCell& cell : Block().Cells) cell.Flags = 1 << 6;  // holes but for the area
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 4; ++b) Block().Cell(4 + a, 8 + b).Flags = 0;
  }
  MultiCellTexture(4, 8, 4, 7);
  for (int x = 16; x <= 32; ++x) {
    for (int z = 32; z <= 48; ++z) Block().Height(x, z) = 3;
  }
  Block().OptimizeAndSetupShaders();
  CVertexData& data = *Block().RenderVertexData;
  EXPECT_EQ(IndexCount(), 6);
  ASSERT_EQ(data.vertexCount, 4);
  float lowS = 9, highS = -9, lowT = 9, highT = -9, lowX = 1e9f, highX = -1e9f;
  for (int v = 0; v < 4; ++v) {
    lowS = std::min(lowS, data.texCoords0[2 * v]);
    highS = std::max(highS, data.texCoords0[2 * v]);
    lowT = std::min(lowT, data.texCoords0[2 * v + 1]);
    highT = std::max(highT, data.texCoords0[2 * v + 1]);
    lowX = std::min(lowX, data.positions[4 * v]);
    highX = std::max(highX, data.positions[4 * v]);
    EXPECT_EQ(data.positions[4 * v + 1], 3);
  }
  EXPECT_EQ(lowS, 0);
  EXPECT_EQ(highS, 1);
  EXPECT_EQ(lowT, 0);
  EXPECT_EQ(highT, 1);
  EXPECT_EQ(lowX, 2 * 160 + 40);  // cells 4 to 8 of block 2
  EXPECT_EQ(highX, 2 * 160 + 80);

  // One corner raised: every cell of the area is a quad of its own.
  Block().Height(24, 36) = 4;
  Block().OptimizeAndSetupShaders();
  EXPECT_EQ(IndexCount(), 16 * 6);
  // A moved corner stops it too.
  Block().Height(24, 36) = 3;
  Block().CornerXOffsets[6 * 17 + 10] = 5;
  Block().OptimizeAndSetupShaders();
  EXPECT_EQ(IndexCount(), 16 * 6);
}

TEST_F(TerrainRenderDataTest, HolesAndHalfCellsGiveNoQuads) {
  Texture([](int, int) { return 3; });
  for (int k = 0; k < 256; ++k) Block().Cells[k].Flags = uint16_t((1 + k % 3) << 6);
  Block().OptimizeAndSetupShaders();
  EXPECT_EQ(GroupCount(), 0);
  EXPECT_EQ(Block().RenderShaders, nullptr);
  Block().Cell(7, 7).Flags = 0;
  Block().OptimizeAndSetupShaders();
  EXPECT_EQ(IndexCount(), 6);
}

TEST_F(TerrainRenderDataTest, TheDiagonalBitChoosesTheIndexOrder) {
  for (sTerrainCell& cell : Block().Cells) cell.Flags = 1 << 6;
  Block().Cell(0, 0).Flags = 0;
  Block().Height(4, 4) = 9;  // no two corners alike, so welding keeps the order
  Block().Height(0, 4) = 1;
  Block().Height(4, 0) = 2;
  Block().OptimizeAndSetupShaders();
  const uint16_t* clear = Block().RenderVertexData->indexGroups->indices;
  EXPECT_EQ(std::vector<int>(clear, clear + 6), (std::vector<int>{3, 2, 0, 1, 3, 0}));
  Block().Cell(0, 0).Flags = 0x20;
  Block().OptimizeAndSetupShaders();
  const uint16_t* set = Block().RenderVertexData->indexGroups->indices;
  EXPECT_EQ(std::vector<int>(set, set + 6), (std::vector<int>{1, 2, 0, 3, 2, 1}));
}

TEST_F(TerrainRenderDataTest, AMissingTextureShaderLeavesOnlyItsGroupUndrawn) {
  CTextureManager manager;
  manager.Slots.resize(3);
  manager.Slots[1].TextureShader = "tshd_nowhere";
  CTextureManager* saved = gTextureManager;
  gTextureManager = &manager;
  Texture([](int i, int) { return i < 8 ? 21 : 22; });
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 16; ++j) Block().Cell(i, j).BaseTexture = int16_t(i < 8 ? 1 : 2);
  }
  std::string log;
  log = Captured([&] { Block().OptimizeAndSetupShaders(); });
  EXPECT_TRUE(Has(log, "ERROR: Cannot setup terrain shader tshd_nowhere")) << log;
  EXPECT_EQ(GroupCount(), 2);
  ASSERT_NE(Block().RenderShaders, nullptr);
  EXPECT_EQ(Block().RenderShaders->next, nullptr);
  const CRenderShader& left = *Block().RenderShaders;
  const CRenderShaderStages* tile = left.stages->next ? left.stages->next : left.child->stages;
  EXPECT_EQ(tile->texture0, 22u);

  // With terrain shaders off every texture gets its plain shader.
  Rendering.Allow_terrain_shaders = 0;
  log = Captured([&] { Block().OptimizeAndSetupShaders(); });
  EXPECT_FALSE(Has(log, "ERROR")) << log;
  ASSERT_NE(Block().RenderShaders, nullptr);
  EXPECT_NE(Block().RenderShaders->next, nullptr);
  Block().FreeRenderData();
  gTextureManager = saved;
}

TEST_F(TerrainRenderDataTest, AnAlphaTextureBlendsWithAlphaTest) {
  CTextureManager manager;
  manager.Slots.resize(2);
  manager.Slots[1].Alpha = 1;
  CTextureManager* saved = gTextureManager;
  gTextureManager = &manager;
  Texture([](int, int) { return 5; });
  for (sTerrainCell& cell : Block().Cells) cell.BaseTexture = 1;
  Block().OptimizeAndSetupShaders();
  ASSERT_NE(Block().RenderShaders, nullptr);
  EXPECT_EQ(Block().RenderShaders->destBlend, GLenum(GL_ONE_MINUS_SRC_ALPHA));
  EXPECT_TRUE(Block().RenderShaders->alphaTest);
  EXPECT_FLOAT_EQ(Block().RenderShaders->alphaTestClampRef, 0.3f);
  Block().FreeRenderData();
  gTextureManager = saved;
}

TEST_F(TerrainRenderDataTest, TheOriginCellOfAMultiCellTexture) {
  struct sCase {
    int size, low, high, flags, i, j, wantI, wantJ;
  };
  const sCase cases[] = {
      {1, 0, 0, 0, 5, 6, 5, 6},   // a single-cell texture is its own origin
      {4, 1, 2, 1, 5, 6, 3, 4},   // rotation 1: (e, f) = (1, 2) turns to (2, 2)
      {4, 1, 2, 0, 5, 6, 4, 4},   // unturned: (i - 1, j - 2)
      {4, 1, 2, 4, 5, 6, 3, 4},   // mirrored: e = 4 - 1 - 1
      {4, 3, 0, 0, 1, 6, 1, 6},   // the origin would lie before the block: the cell itself
      {4, 9, 0, 0, 12, 6, 12, 6}, // a position beyond the texture's size: the cell itself
      {2, 0, 15, 0, 15, 15, 15, 15},
  };
  for (const sCase& c : cases) {
    sTerrainCell& cell = Block().Cell(c.i, c.j);
    cell.TextureSize = uint8_t(c.size);
    cell.TexturePosition = uint8_t((c.high << 4) | c.low);
    cell.Flags = uint16_t(c.flags);
    int i = c.i, j = c.j;
    TransformTerrainCellCoords(Block(), i, j);
    EXPECT_EQ(i, c.wantI) << c.size << " " << c.low << " " << c.high << " " << c.flags;
    EXPECT_EQ(j, c.wantJ) << c.size << " " << c.low << " " << c.high << " " << c.flags;
  }
  // Whatever the records hold, the answer stays among the block's cells.
  for (int position = 0; position < 256; ++position) {
    for (int flags = 0; flags < 8; ++flags) {
      sTerrainCell& cell = Block().Cell(0, 15);
      cell.TextureSize = 16;
      cell.TexturePosition = uint8_t(position);
      cell.Flags = uint16_t(flags);
      int i = 0, j = 15;
      TransformTerrainCellCoords(Block(), i, j);
      ASSERT_TRUE(i >= 0 && i < 16 && j >= 0 && j < 16) << position << " " << flags;
    }
  }
}

TEST_F(TerrainRenderDataTest, HeightColoursBlendThroughTheMiddle) {
  Rendering.Terrain_lower_height = 0;
  Rendering.Terrain_upper_height = 100;
  Rendering.Terrain_lower_wireframe_color = Vector(0, 0, 1, 1);
  Rendering.Terrain_middle_wireframe_color = Vector(0, 1, 0, 1);
  Rendering.Terrain_upper_wireframe_color = Vector(1, 0, 0, 1);
  struct sCase {
    float height, r, g, b;
  };
  const sCase cases[] = {{-5, 0, 0, 1},   {0, 0, 0, 1},  {25, 0, 0.5f, 0.5f}, {50, 0, 1, 0},
                         {75, 0.5f, 0.5f, 0}, {100, 1, 0, 0}, {300, 1, 0, 0}};
  for (const sCase& c : cases) {
    const Vector colour = TerrainHeightColor(c.height);
    EXPECT_NEAR(colour.x, c.r, 1e-6) << c.height;
    EXPECT_NEAR(colour.y, c.g, 1e-6) << c.height;
    EXPECT_NEAR(colour.z, c.b, 1e-6) << c.height;
  }
}

TEST_F(TerrainRenderDataTest, EditableVerticesOnSharedEdgesAreDrawnOnce) {
  CTerrainBlock& block = Block();
  for (sTerrainCell& cell : block.Cells) cell.Flags = 2 << 3;  // step 1 everywhere
  // On the block's x = 0 and z = 0 edges only the multiples of 4 units remain.
  EXPECT_TRUE(IsEditableVertexDrawn(block, 0, 3, 0, 0));
  EXPECT_FALSE(IsEditableVertexDrawn(block, 0, 3, 0, 1));
  EXPECT_FALSE(IsEditableVertexDrawn(block, 3, 0, 2, 0));
  EXPECT_TRUE(IsEditableVertexDrawn(block, 3, 0, 2, 1));
  // Inside, an edge with an equally fine neighbour is drawn from this side.
  EXPECT_TRUE(IsEditableVertexDrawn(block, 3, 3, 0, 1));
  // A step-2 cell after a step-1 cell draws the shared edge's midpoint only; the step-1 cell
  // after a step-2 cell draws none of their shared edge's points.
  block.Cell(5, 5).Flags = 1 << 3;
  EXPECT_TRUE(IsEditableVertexDrawn(block, 5, 5, 0, 2));
  EXPECT_TRUE(IsEditableVertexDrawn(block, 5, 5, 2, 0));
  EXPECT_FALSE(IsEditableVertexDrawn(block, 6, 5, 0, 1));
  EXPECT_FALSE(IsEditableVertexDrawn(block, 6, 5, 0, 2));
  EXPECT_FALSE(IsEditableVertexDrawn(block, 6, 5, 0, 3));
  EXPECT_TRUE(IsEditableVertexDrawn(block, 6, 5, 1, 1));
}

TEST(FindOrAppendVertexTest, EqualVerticesAreStoredOnce) {
  float list[3 * kPackedVertexFloats] = {};
  uint32_t indices[4] = {};
  int total = 0, listCount = 0, unique = 0;
  float a[kPackedVertexFloats] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  float b[kPackedVertexFloats] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  b[9] += 5e-7f;  // within the tolerance
  float c[kPackedVertexFloats] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10.01f};
  FindOrAppendVertex(a, total, list, listCount, indices, unique);
  FindOrAppendVertex(b, total, list, listCount, indices, unique);
  FindOrAppendVertex(c, total, list, listCount, indices, unique);
  EXPECT_EQ(total, 3);
  EXPECT_EQ(listCount, 2);
  EXPECT_EQ(unique, 2);
  EXPECT_EQ(indices[0], 0u);
  EXPECT_EQ(indices[1], 0u);
  EXPECT_EQ(indices[2], 1u);
  EXPECT_EQ(list[kPackedVertexFloats + 9], 10.01f);
}

}  // namespace
