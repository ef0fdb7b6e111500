// The free-space map's drawing read back from an offscreen window: the all-triangles view in the
// kinds' colours with dark outlines, the leaf boxes, the leaf triangles clipped to their column,
// and the ground decal's triangles under an object.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "navigation/FreeSpaceMap.h"
#include "properties/GameDebugFeel.h"
#include "properties/RenderingFeel.h"
#include "render/NRAEffects.h"
#include "support/FsmTestMaps.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "world/MeshObjectFixture.h"

namespace {

using test_support::PixelNear;
using test_support::ReadPixel;

// The window shows world x 0..10 across and y 0..10 up, seen along -z.
class FreeSpaceMapDrawTest : public test_support::GLWindowOn<test_support::MeshObjectFixture> {
 protected:
  void SetUp() override {
    GLWindowOn::SetUp();
    savedRendering = gRenderingFeel;
    savedDebug = gGameDebugFeel;
    gRenderingFeel = &rendering;
    gGameDebugFeel = &debug;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 10, 0, 10, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  void TearDown() override {
    if (gNRAEffects.IsAllocated()) gNRAEffects.Free();
    gRenderingFeel = savedRendering;
    gGameDebugFeel = savedDebug;
    glGetError();
    GLWindowOn::TearDown();
  }
  // The window pixel of a world point (x, y).
  static test_support::Pixel At(float x, float y) {
    return ReadPixel(int(x / 10 * kWidth), int(y / 10 * kHeight));
  }
  // A triangle in the plane z = 2 listed by a leaf of cells y0..y1 of column (0, 0).
  int AddListed(const CVector3& a, const CVector3& b, const CVector3& c, int y0, int y1,
                uint8_t kind = 1) {
    const int n = World.Map.AddTriangle(a, b, c, false, 0, kind);
    sFsmSector* sector = World.Map.MakeSector(0, 0);
    sFsmCell& cell = sector->Cells[sFsmSector::ColumnIndex(0, 0)];
    if (cell.count <= 0) cell = {World.Map.Leaves.count, 0};
    World.Map.Leaves.Add(sFsmLeaf{uint16_t(y0), uint16_t(y1), World.Map.Indices.count, 1});
    World.Map.Indices.Add(n);
    ++cell.count;
    return n;
  }

  test_support::CFsmTestWorld World;
  CRenderingFeel rendering;
  CGameDebugFeel debug;
  CRenderingFeel* savedRendering = nullptr;
  CGameDebugFeel* savedDebug = nullptr;
};

TEST_F(FreeSpaceMapDrawTest, AllTrianglesShowInTheirKindsColourWithDarkOutlines) {
  rendering.Show_freespacemap_surface = 1;
  AddListed(CVector3(-20, -20, 2), CVector3(30, -20, 2), CVector3(-20, 30, 2), 1020, 1030, 1);
  World.Map.DebugDraw(8);
  EXPECT_TRUE(PixelNear(At(3, 3), {0, 255, 255}));
  // A second triangle of kind 2 over the corner: magenta, with its edge outlined in dark grey.
  glClear(GL_COLOR_BUFFER_BIT);
  AddListed(CVector3(5, 5, 2), CVector3(15, 5, 2), CVector3(5, 15, 2), 1020, 1030, 2);
  World.Map.DebugDraw(8);
  EXPECT_TRUE(PixelNear(At(7, 7), {255, 0, 255}));
  EXPECT_TRUE(PixelNear(At(3, 3), {0, 255, 255}));
  // The outline of the kind 2 triangle along x = 5, in whichever pixel column the line falls.
  const int row = int(7.0f / 10 * kHeight), column = int(5.0f / 10 * kWidth);
  EXPECT_TRUE(PixelNear(ReadPixel(column - 1, row), {26, 26, 26}, 3) ||
              PixelNear(ReadPixel(column, row), {26, 26, 26}, 3))
      << "the outline of the kind 2 triangle";
}

TEST_F(FreeSpaceMapDrawTest, TheClippedViewStaysInsideTheColumnAndTheLeaf) {
  rendering.Show_freespacemap_surface = 1;
  debug.Display_precise_areamap_surface = 1;
  // Listed by column (0, 0) only, in the leaf of cells 1024 (world y 0 to 5); it spans far more.
  AddListed(CVector3(-20, -20, 2), CVector3(30, -20, 2), CVector3(-20, 30, 2), 1024, 1024);
  World.Map.DebugDraw(11);
  EXPECT_TRUE(PixelNear(At(2.5f, 2.5f), {0, 0, 128}, 3)) << "inside the column and the leaf";
  EXPECT_TRUE(PixelNear(At(7.5f, 2.5f), {0, 0, 0})) << "beside the column";
  EXPECT_TRUE(PixelNear(At(2.5f, 7.5f), {0, 0, 0})) << "above the leaf";
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(glIsEnabled(GLenum(GL_CLIP_PLANE0 + i))) << i;
}

TEST_F(FreeSpaceMapDrawTest, TheLeafBoxViewDrawsABoxForEachLeaf) {
  // Two leaves of column (0, 0): cells 1024 (y 0..5) and 1026 (y 10..15) seen from the side;
  // nothing lies between them, at y 5..10.
  AddListed(CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0), 1024, 1024);
  AddListed(CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0), 1026, 1026);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 6, -1, 16, -1000, 1000);
  glMatrixMode(GL_MODELVIEW);
  World.Map.DebugDraw(8);
  int lit[16] = {};
  for (int row = 0; row < kHeight; ++row) {
    const float y = -1 + 17.0f * (row + 0.5f) / kHeight;
    bool any = false;
    for (int column = 0; column < kWidth && !any; ++column) {
      const test_support::Pixel p = ReadPixel(column, row);
      any = p[0] + p[1] + p[2] > 0;
    }
    if (any && y >= 0 && y < 16) lit[int(y)] = 1;
  }
  EXPECT_TRUE(lit[0] || lit[1]) << "the lower box's bottom";
  EXPECT_TRUE(lit[4] || lit[5]) << "its top";
  EXPECT_TRUE(lit[10] || lit[9]) << "the upper box's bottom";
  EXPECT_FALSE(lit[7]) << "between the leaves";
}

TEST_F(FreeSpaceMapDrawTest, TheGroundDecalTakesTheFloorUnderTheObjectOnly) {
  gNRAEffects.Allocate(300, 10);
  test_support::CTestMesh* mesh = MakeMesh(Door, "Walker");
  mesh->SetPosition(Vector(2, 0, 2));
  mesh->worldBox = CBoundingBox(CVector3(1, 0, 1), CVector3(4, 10, 4));
  auto decalVertices = [&] {
    gNRAEffects.ResetFrame();
    World.Map.DrawGroundDecal(mesh);
    return gNRAEffects.Cursor();
  };
  EXPECT_EQ(decalVertices(), 0) << "over empty columns";
  struct sCase {
    const char* name;
    CVector3 a, b, c;
    int vertices;
  };
  // Triangles in column (0, 0), the leaf of cells 1024..1025 (y 0 to 10) below the box's top.
  const sCase cases[] = {
      {"a floor facing up", {0, 1, 0}, {0, 1, 4}, {4, 1, 0}, 3},
      {"a floor facing down", {0, 1, 0}, {4, 1, 0}, {0, 1, 4}, 0},
      {"a ledge above the box's middle", {0, 6, 0}, {0, 6, 4}, {4, 6, 0}, 0},
      {"a vertical wall", {0, 0, 1}, {0, 3, 1}, {4, 0, 1}, 3},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.name);
    World.Map.Clear(-1, -1);
    AddListed(c.a, c.b, c.c, 1024, 1025);
    EXPECT_EQ(decalVertices(), c.vertices);
  }
  // A triangle listed twice in the column is laid once.
  World.Map.Clear(-1, -1);
  const int n = AddListed(CVector3(0, 1, 0), CVector3(0, 1, 4), CVector3(4, 1, 0), 1024, 1025);
  World.Map.Indices.Add(n);
  ++World.Map.Leaves[0].count;
  EXPECT_EQ(decalVertices(), 3);
  Manager->DeleteObject(mesh);
}

}  // namespace
