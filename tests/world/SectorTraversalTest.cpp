// The walks through the sector portals, on sectors built by hand and objects that queue a flat
// quad: what the camera's sector sees through a portal's aperture and what it does not, objects
// listed in two sectors, mirrors and their nesting, disabled sectors, terrain blocks once a
// frame, the Visible list of the visibility walk and the labels of the drawing walk.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "WorldFixture.h"
#include "properties/GameDebugFeel.h"
#include "render/Camera.h"
#include "render/GLProjection.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "render/RenderStatistics.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "support/QuadGeometry.h"
#include "terrain/Terrain.h"
#include "world/scene/Sector.h"
#include "world/scene/SectorPortal.h"
#include "world/objects/TestBoxObject.h"

namespace {

using test_support::Pixel;
using test_support::PixelNear;
using test_support::ReadPixel;
using V3 = CVector3;

const Pixel kClear = {0, 0, 0};
const Pixel kRed = {255, 0, 0};
const Pixel kGreen = {0, 255, 0};
const Pixel kBlue = {0, 0, 255};

// A flat two-sided quad across z in world coordinates, queued in one colour; it records the
// reflection index of every draw.
class CQuadObject : public CBaseObject {
 public:
  CQuadObject(float x0, float y0, float x1, float y1, float z, const Pixel& colour)
      : quad(x0, y0, x1, y1, z), shader(&quad.list), box(V3(x0, y0, z), V3(x1, y1, z)) {
    Position = Vector(0, 0, 0, 1);
    renderMatrix = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const float rgba[4] = {colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1};
    shader.rgbgenType = RGBGEN_CONSTANT;
    shader.SetConstantColor(rgba);
    shader.twoSided = 1;  // seen from either side, as in a mirror behind the eye
  }
  void GetMyBoundingBox(CBoundingBox& b) const override { b = box; }
  void Draw(int pass) override {
    reflections.push_back(gRenderQueue.MatrixIndex());
    gRenderQueue.AddList(&shader, false);
  }

  test_support::QuadGeometry quad;
  CRenderShader shader;
  CBoundingBox box;
  std::vector<int> reflections;
};

// A block that counts its drawing passes; its pass-10 drawing succeeds as asked.
class CCountingBlock : public CTerrainBlock {
 public:
  explicit CCountingBlock(bool draws) : draws(draws) {}
  bool DrawPass(int kind) override {
    if (kind == 10) ++passes;
    return draws;
  }
  void DrawPassArrays(int kind) override {
    if (kind == 10) ++arrays;
  }
  bool draws;
  int passes = 0;
  int arrays = 0;
};

class SectorTraversalTest : public test_support::GLWindowOn<test_support::WorldFixture> {
 protected:
  void SetUp() override {
    GLWindowOn::SetUp();
    if (HasFatalFailure()) return;
    savedCamera = gMainCamera;
    gMainCamera = &camera;
    camera.camPosition[0] = camera.camPosition[1] = camera.camPosition[2] = 0;
    savedDebug = gGameDebugFeel;
    gGameDebugFeel = &debug;
    gRenderDrawFilter = 0;
    CSector::NestingLevel = 0;
    // The eye at the origin looking down -z; at distance d the view spans [-d/10, d/10].
    GLSetFrustumProjection(-0.1f, 0.1f, -0.1f, 0.1f, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    for (int i = 0; i < 6; ++i) GLDisableClipPlane(i);
  }

  void TearDown() override {
    EXPECT_EQ(gRenderQueue.Count(), 0);
    EXPECT_EQ(CSector::NestingLevel, 0);
    for (int i = 0; i < 6; ++i) {
      Vector plane;
      EXPECT_FALSE(GLGetClipPlane(i, plane)) << "clip plane " << i << " left defined";
    }
    for (CQuadObject* object : objects) {
      for (int level = 0; level < CBaseObject::kNestingLevels; ++level)
        EXPECT_EQ(object->nestingBusy[level], 0) << object->Name << " level " << level;
      delete object;
    }
    sectors.clear();
    CSector::LabelArray = nullptr;
    gRenderDrawFilter = 0;
    gGameDebugFeel = savedDebug;
    gMainCamera = savedCamera;
    GLWindowOn::TearDown();
  }

  // A sector over z from z0 to z1 and x, y from -10 to 10.
  CSector* Sector(float z0, float z1) {
    sectors.push_back(std::make_unique<CSector>(nullptr, false));
    CSector* sector = sectors.back().get();
    sector->Box = CBoundingBox(V3(-10, -10, z0), V3(10, 10, z1));
    sector->OuterBox = CBoundingBox(V3(-15, -15, z0 - 5), V3(15, 15, z1 + 5));
    return sector;
  }

  // The portal from `from` into `to` at z with the aperture [-half, half] in x and y, its normal
  // along -z (so it is looked through from the eye), and its reverse; a mirror when the two are
  // the same sector.
  static CSectorPortal* Portal(CSector* from, CSector* to, float z, float half = 1,
                               float facing = -1) {
    const float s = facing < 0 ? 1.0f : -1.0f;  // the corners' turn sets the normal
    auto* portal = new CSectorPortal(from, to, V3(-half * s, -half, z), V3(half * s, -half, z),
                                     V3(half * s, half, z), V3(-half * s, half, z));
    portal->next = from->Portals;
    from->Portals = portal;
    if (from != to) {
      CSectorPortal* reverse = portal->CreateReverse();
      reverse->next = to->Portals;
      to->Portals = reverse;
    }
    return portal;
  }

  CQuadObject* Quad(CSector* sector, float x0, float y0, float x1, float y1, float z,
                    const Pixel& colour, const char* name) {
    objects.push_back(new CQuadObject(x0, y0, x1, y1, z, colour));
    CQuadObject* object = objects.back();
    std::snprintf(object->Name, sizeof object->Name, "%s", name);
    if (sector) sector->Objects.Add(object);
    return object;
  }

  // One frame drawn from the sector: the walk, then the queue flushed into a cleared window.
  void DrawFrom(CSector* sector) {
    ++gRenderStatistics.FrameNumber;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    sector->DrawThroughPortals();
    gRenderQueue.Flush(0);
  }

  void CollectFrom(CSector* sector) {
    ++gRenderStatistics.FrameNumber;
    Manager->ClearVisibleList();
    sector->CollectThroughPortals(10, 0);
  }

  std::vector<std::string> VisibleNames() const {
    std::vector<std::string> names;
    for (CBaseObject* o = Manager->Visible.first; o; o = o->VisibleNode.next)
      names.push_back(o->Name);
    return names;
  }

  static Pixel At(float ndcX, float ndcY) {
    return ReadPixel(int((ndcX + 1) * 0.5f * kWidth), int((ndcY + 1) * 0.5f * kHeight));
  }

  CCamera camera{kWidth, kHeight};
  CGameDebugFeel debug;
  std::vector<std::unique_ptr<CSector>> sectors;
  std::vector<CQuadObject*> objects;

 private:
  CCamera* savedCamera = nullptr;
  CGameDebugFeel* savedDebug = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Portals and their apertures

TEST_F(SectorTraversalTest, ThroughAnApertureOnlyWhatLiesBehindItShows) {
  CSector* a = Sector(-20, 10);
  CSector* b = Sector(-40, -20);
  Portal(a, b, -20);  // at z = -30 the aperture covers [-1.5, 1.5]
  Quad(b, -0.5f, -0.5f, 0.5f, 0.5f, -30, kRed, "behind");
  CQuadObject* beside = Quad(b, 1.6f, -0.5f, 2.6f, 0.5f, -30, kGreen, "beside");
  DrawFrom(a);
  EXPECT_TRUE(PixelNear(At(0, 0), kRed));
  EXPECT_TRUE(PixelNear(At(0.7f, 0), kClear));
  EXPECT_TRUE(beside->reflections.empty());
  EXPECT_EQ(CSector::VisitedCount, 2);
  // The same object listed in the camera's sector is in view there.
  a->Objects.Add(beside);
  DrawFrom(a);
  EXPECT_TRUE(PixelNear(At(0.7f, 0), kGreen));
  EXPECT_TRUE(PixelNear(At(0, 0), kRed));
}

TEST_F(SectorTraversalTest, APortalOutOfViewIsNotFollowed) {
  CSector* a = Sector(-20, 10);
  CSector* b = Sector(-40, -20);
  // Faced from behind, but beside the view (which spans [-2, 2] at z = -20).
  auto* beside =
      new CSectorPortal(a, b, V3(5, -1, -20), V3(7, -1, -20), V3(7, 1, -20), V3(5, 1, -20));
  a->Portals = beside;
  CQuadObject* far = Quad(b, -0.5f, -0.5f, 0.5f, 0.5f, -30, kRed, "far");
  far->Always_visible = 1;
  DrawFrom(a);
  EXPECT_EQ(CSector::VisitedCount, 1);
  EXPECT_TRUE(far->reflections.empty());
}

TEST_F(SectorTraversalTest, AnObjectInTwoSectorsIsDrawnOncePerFrame) {
  CSector* a = Sector(-20, 10);
  CSector* b = Sector(-40, -20);
  Portal(a, b, -20);
  // Straddling the boundary, it is listed in both sectors.
  CQuadObject* both = Quad(a, -0.5f, -0.5f, 0.5f, 0.5f, -25, kRed, "both");
  b->Objects.Add(both);
  DrawFrom(a);
  EXPECT_EQ(both->reflections.size(), 1u);
  EXPECT_TRUE(PixelNear(At(0, 0), kRed));
  DrawFrom(a);
  EXPECT_EQ(both->reflections.size(), 2u);
  // Drawn from the far sector, it is drawn there and not again through the portal back.
  DrawFrom(b);
  EXPECT_EQ(both->reflections.size(), 3u);
}

TEST_F(SectorTraversalTest, ADisabledSectorIsDrawnButItsPortalsAreNotFollowed) {
  CSector* a = Sector(-20, 10);
  CSector* b = Sector(-40, -20);
  CSector* c = Sector(-60, -40);
  Portal(a, b, -20);
  Portal(b, c, -40);
  CQuadObject* inB = Quad(b, -1.2f, -0.5f, -0.6f, 0.5f, -30, kGreen, "inB");
  CQuadObject* inC = Quad(c, -0.5f, -0.5f, 0.5f, 0.5f, -50, kRed, "inC");
  b->Enabled = 0;
  DrawFrom(a);
  EXPECT_EQ(CSector::VisitedCount, 2);
  EXPECT_EQ(inB->reflections.size(), 1u);
  EXPECT_TRUE(inC->reflections.empty());
  EXPECT_TRUE(PixelNear(At(0, 0), kClear));
  b->Enabled = 1;
  DrawFrom(a);
  EXPECT_EQ(CSector::VisitedCount, 3);
  EXPECT_TRUE(PixelNear(At(0, 0), kRed));
}

TEST_F(SectorTraversalTest, AChainOfPortalsDeeperThanTheLimitEnds) {
  // Two portals that both face away from the eye, as no compiled chain has them: without the
  // depth bound, each sector would lead into the other for ever.
  CSector* a = Sector(-20, 10);
  CSector* b = Sector(-40, -20);
  auto* there =
      new CSectorPortal(a, b, V3(-1, -1, -20), V3(1, -1, -20), V3(1, 1, -20), V3(-1, 1, -20));
  auto* back =
      new CSectorPortal(b, a, V3(-2, -2, -30), V3(2, -2, -30), V3(2, 2, -30), V3(-2, 2, -30));
  a->Portals = there;
  b->Portals = back;
  CQuadObject* inB = Quad(b, -0.5f, -0.5f, 0.5f, 0.5f, -35, kRed, "inB");
  DrawFrom(a);
  EXPECT_EQ(CSector::VisitedCount, CSector::kMaxWalkDepth + 1);
  EXPECT_EQ(inB->reflections.size(), 1u);
  CollectFrom(a);
  EXPECT_EQ(CSector::VisitedCount, CSector::kMaxWalkDepth + 1);
}

// ---------------------------------------------------------------------------------------------
// Mirrors

TEST_F(SectorTraversalTest, AMirrorShowsWhatLiesBehindTheEye) {
  CSector* a = Sector(-20, 10);
  Portal(a, a, -20);
  // Behind the eye: only its reflection at z = -45 can be seen.
  CQuadObject* behind = Quad(a, -1, -1, 1, 1, 5, kBlue, "behind");
  DrawFrom(a);
  EXPECT_TRUE(PixelNear(At(0, 0), kBlue));
  EXPECT_EQ(behind->reflections, std::vector<int>{0});
  EXPECT_EQ(CSector::VisitedCount, 2);
}

TEST_F(SectorTraversalTest, MirrorsFacingEachOtherNestAsFarAsTheQueueHoldsMatrices) {
  CSector* a = Sector(-20, 10);
  Portal(a, a, -20);
  // Behind the eye, small enough for the frustum to leave it out of the direct view.
  Portal(a, a, 10, 0.5f, +1);
  CQuadObject* always = Quad(a, -0.5f, -0.5f, 0.5f, 0.5f, -10, kRed, "always");
  always->Always_visible = 1;
  DrawFrom(a);
  EXPECT_EQ(always->reflections, (std::vector<int>{-1, 0, 1, 2, 3}));
  EXPECT_EQ(CSector::VisitedCount, 1 + CRenderQueue::kMaxReflections);
}

TEST_F(SectorTraversalTest, AnObjectIsDrawnOncePerMirrorLevel) {
  CSector* a = Sector(-20, 10);
  CSector* b = Sector(-40, -20);
  Portal(a, b, -20);
  // A mirror in the far sector that shows the near one back through the portal.
  Portal(b, b, -40, 2);
  CQuadObject* near = Quad(a, -0.5f, -0.5f, 0.5f, 0.5f, -10, kRed, "near");
  b->Objects.Add(near);
  near->Always_visible = 1;
  DrawFrom(a);
  EXPECT_EQ(near->reflections, (std::vector<int>{-1, 0}));
}

// ---------------------------------------------------------------------------------------------
// Filters, terrain, labels

TEST_F(SectorTraversalTest, TheDrawFilterBitHidesObjectsButTheWalkGoesOn) {
  CSector* a = Sector(-20, 10);
  CSector* b = Sector(-40, -20);
  Portal(a, b, -20);
  CQuadObject* inB = Quad(b, -0.5f, -0.5f, 0.5f, 0.5f, -30, kRed, "inB");
  Manager->AddObjectToAnimatedList(inB);
  gRenderDrawFilter = 0x10;
  DrawFrom(a);
  EXPECT_EQ(CSector::VisitedCount, 2);
  EXPECT_TRUE(inB->reflections.empty());
  CollectFrom(a);
  EXPECT_TRUE(VisibleNames().empty());
  // Other bits leave the objects alone.
  gRenderDrawFilter = 0x2;
  DrawFrom(a);
  EXPECT_EQ(inB->reflections.size(), 1u);
  Manager->RemoveObjectFromAnimatedList(inB);
}

TEST_F(SectorTraversalTest, EachTerrainBlockIsDrawnOnceAFrameOnceItsPassSucceeds) {
  CSector* a = Sector(-20, 10);
  CSector* b = Sector(-40, -20);
  Portal(a, b, -20);
  CCountingBlock shared(true), failing(true);
  failing.draws = false;
  for (CSector* s : {a, b}) {
    s->TerrainBlocks.Add(&shared);
    s->TerrainBlocks.Add(&failing);
  }
  DrawFrom(a);
  EXPECT_EQ(shared.passes, 1);
  EXPECT_EQ(shared.arrays, 1);
  EXPECT_EQ(shared.SectorDrawnFrame, gRenderStatistics.FrameNumber);
  EXPECT_EQ(failing.passes, 2);  // asked again by the next sector
  EXPECT_EQ(failing.arrays, 0);
  DrawFrom(a);
  EXPECT_EQ(shared.passes, 2);
  EXPECT_EQ(shared.arrays, 2);
}

TEST_F(SectorTraversalTest, LabelsFollowTheDescriptionSetting) {
  CSector* a = Sector(-20, 10);
  CQuadObject* plain = Quad(a, -1, -1, -0.5f, 1, -10, kRed, "plain");
  CQuadObject* character = Quad(a, -0.4f, -1, 0, 1, -10, kRed, "character");
  CQuadObject* described = Quad(a, 0.1f, -1, 0.5f, 1, -10, kRed, "described");
  CQuadObject* hidden = Quad(a, 0.6f, -1, 1, 1, -10, kRed, "hidden");
  character->kind |= OBJ_CHARACTER;
  described->debugText = "text";
  hidden->Hidden = 1;
  Dynarray<CBaseObject*> labels;
  CSector::LabelArray = &labels;
  struct Case {
    int mode;
    std::vector<CBaseObject*> expected;
  };
  const Case cases[] = {
      {0, {}},
      {1, {plain, character, described}},  // as the unsectored pass files them
      {2, {plain, character, described}},
      {3, {plain, character, described}},
      {4, {character}},
      {5, {described}},
  };
  for (const Case& c : cases) {
    debug.Display_description = c.mode;
    labels.Clear();
    DrawFrom(a);
    EXPECT_EQ(std::vector<CBaseObject*>(labels.begin(), labels.end()), c.expected) << c.mode;
  }
}

// ---------------------------------------------------------------------------------------------
// The visibility walk

TEST_F(SectorTraversalTest, CollectingListsTheAnimatedObjectsSeenThroughThePortals) {
  CSector* a = Sector(-20, 10);
  CSector* b = Sector(-40, -20);
  Portal(a, b, -20);
  CQuadObject* near = Quad(a, -0.5f, -0.5f, 0.5f, 0.5f, -10, kRed, "near");
  CQuadObject* behind = Quad(b, -0.5f, -0.5f, 0.5f, 0.5f, -30, kRed, "behind");
  CQuadObject* beside = Quad(b, 1.6f, -0.5f, 2.6f, 0.5f, -30, kRed, "beside");
  // In view behind the portal but not animated: the walk does not list it.
  Quad(b, -0.5f, -0.5f, 0.5f, 0.5f, -31, kRed, "still");
  CQuadObject* parent = Quad(nullptr, 0, 0, 0, 0, -30, kRed, "parent");
  CQuadObject* child = Quad(b, -0.5f, -0.5f, 0.5f, 0.5f, -32, kRed, "child");
  child->belongsTo = parent;
  for (CBaseObject* o : {static_cast<CBaseObject*>(near), static_cast<CBaseObject*>(behind),
                         static_cast<CBaseObject*>(beside), static_cast<CBaseObject*>(parent)})
    Manager->AddObjectToAnimatedList(o);
  CollectFrom(a);
  EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"near", "behind", "child"}));
  EXPECT_EQ(CSector::VisitedCount, 2);
  // Not a draw: nothing was queued and nothing is marked as drawn.
  EXPECT_EQ(gRenderQueue.Count(), 0);
  EXPECT_EQ(near->nestingVisit[0], 0);
  child->belongsTo = nullptr;
  Manager->ClearVisibleList();
  Manager->ClearAnimatedList();
}

// ---------------------------------------------------------------------------------------------
// The portals' debug drawing

TEST_F(SectorTraversalTest, PortalsDrawOnceMoreForALiveSelectedBoxAndTheStateIsRestored) {
  auto* selected = new CTestBoxObject;
  selected->isSelected = 1;
  auto* gone = new CTestBoxObject;
  gone->isSelected = 1;
  // A chain of its own: the first sector owns the second.
  auto first = std::make_unique<CSector>(selected, false);
  first->Next = new CSector(gone, false);
  Portal(first.get(), first->Next, -20);
  // The second box dies while the chain lives: its sector must not read it.
  delete gone;
  const int before = gRenderStatistics.Counters[RENDER_COUNTER_TRIANGLES];
  first->DrawPortals();
  // Four corners for the selected box's one portal, then four for each of the two portals.
  EXPECT_EQ(gRenderStatistics.Counters[RENDER_COUNTER_TRIANGLES] - before, 12);
  GLboolean depthWrites = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  EXPECT_EQ(depthWrites, GL_TRUE);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  first.reset();
  delete selected;
}

}  // namespace
