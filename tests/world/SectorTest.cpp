// Sectors and their compilation: the portals where sector boxes share a face (and the mirrors of
// flat boxes), overlapping boxes refused with a warning, the objects and terrain blocks a sector
// collects and keeps as objects move, and the point lookup the camera uses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/ProgressScheme.h"
#include "terrain/Terrain.h"
#include "world/scene/Sector.h"
#include "world/scene/SectorPortal.h"
#include "world/objects/TestBoxObject.h"
#include "world/templates/TestBoxTemplate.h"
#include "world/WorldScriptFixture.h"

namespace {

using test_support::CProbeTemplate;

// Fixture for building sectors from test boxes spawned through the manager. The tests place boxes,
// call CompileSectors and then walk the raw linked lists with Chain and Portals, whose pointers
// are good only until the next compilation rebuilds the chain.
class SectorTest : public test_support::WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    BoxT.SetDefaults();
    Keep(&BoxT);
  }

  // A test box of the given centre and size; a sector box unless told otherwise.
  CTestBoxObject* NewBox(const char* name, const CVector3& centre, const CVector3& size,
                         bool sector = true) {
    // The cast holds because BoxT is a test box template. Size, flag and position are written as
    // plain fields first, and UpdateLocation then runs once over the finished values. The position
    // is the centre: centre 10 with size 20 spans 0 to 20.
    auto* box = static_cast<CTestBoxObject*>(Manager->SpawnObjectByTemplate(&BoxT, nullptr));
    std::snprintf(box->Name, sizeof box->Name, "%s", name);
    box->Size = Vector(size.x, size.y, size.z, 1);
    box->Sector_box = sector ? 1 : 0;
    box->Position = Vector(centre.x, centre.y, centre.z, 1);
    box->UpdateLocation();
    return box;
  }
  // A plain object whose box is 20 units wide around the point.
  CBaseObject* NewThing(const char* name, const CVector3& at) {
    CBaseObject* o = Spawn(ThingT, name);
    o->SetPosition(Vector(at.x, at.y, at.z, 1));
    return o;
  }

  // The sectors in chain order, which follows the order in which the boxes were made; tests index
  // the result on that basis. A null Sectors pointer gives an empty vector.
  std::vector<CSector*> Chain() const {
    std::vector<CSector*> sectors;
    for (CSector* s = Manager->Sectors; s; s = s->Next) sectors.push_back(s);
    return sectors;
  }
  static std::vector<CSectorPortal*> Portals(const CSector* s) {
    std::vector<CSectorPortal*> portals;
    for (CSectorPortal* p = s->Portals; p; p = p->next) portals.push_back(p);
    return portals;
  }
  // Counts every entry instead of stopping at the first, so an object filed twice in one sector
  // fails the test at whichever call notices it, while the answer is still true.
  static bool Holds(const CSector* s, const CBaseObject* o) {
    int n = 0;
    for (const CBaseObject* held : s->Objects) n += held == o;
    EXPECT_LE(n, 1) << o->Name << " filed twice";
    return n > 0;
  }
  // The warnings (console kind 2) since the last look.
  std::vector<std::string> Warnings() {
    std::vector<std::string> warnings;
    for (auto& line : TakeLines())
      if (line.first == 2) warnings.push_back(line.second);
    return warnings;
  }

  CTestBoxTemplate& BoxT = *new CTestBoxTemplate(-1, "SectorT", nullptr);
  CProbeTemplate& ThingT = Keep(new CProbeTemplate("Thing", nullptr));
};

TEST_F(SectorTest, BoxesSharingAFaceGetOnePortalEachWayAndBoxesTouchingAtAnEdgeNone) {
  // A is x 0..20, y 0..10, z 0..20; B sits against it as given.
  struct {
    const char* what;
    CVector3 centre, size;
    int axis;  // the shared face's axis, -1 for none
    // Sign of the normal of A's portal along that axis. For "against -x", B spans x -20..0 and
    // meets A at x = 0, so the portal leads out of A along -x and the side is -1.
    float side;
  } const cases[] = {
      {"against +x", {30, 5, 10}, {20, 10, 20}, 0, 1},
      {"against -x", {-10, 5, 10}, {20, 10, 20}, 0, -1},
      {"on top, smaller", {10, 15, 5}, {4, 10, 6}, 1, 1},
      {"against -z", {10, 5, -10}, {20, 10, 20}, 2, -1},
      {"at an edge", {30, 15, 10}, {20, 10, 20}, -1, 0},
      {"at a corner", {30, 15, 30}, {20, 10, 20}, -1, 0},
      {"a gap apart", {31, 5, 10}, {20, 10, 20}, -1, 0},
  };
  // The three cases without a portal miss a shared face in different ways: at the edge B starts at
  // x 20 and y 10, leaving only a line in common; at the corner it also starts at z 20, leaving
  // one point; the last box starts at x 21, one unit away.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CTestBoxObject* a = NewBox("A", {10, 5, 10}, {20, 10, 20});
    CTestBoxObject* b = NewBox("B", c.centre, c.size);
    Manager->CompileSectors();
    const std::vector<CSector*> chain = Chain();
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0]->BoxObject, a);
    EXPECT_EQ(chain[1]->BoxObject, b);
    const std::vector<CSectorPortal*> out = Portals(chain[0]), back = Portals(chain[1]);
    if (c.axis < 0) {
      EXPECT_TRUE(out.empty());
      EXPECT_TRUE(back.empty());
    } else {
      ASSERT_EQ(out.size(), 1u);
      ASSERT_EQ(back.size(), 1u);
      EXPECT_EQ(out[0]->from, chain[0]);
      EXPECT_EQ(out[0]->to, chain[1]);
      EXPECT_EQ(back[0]->from, chain[1]);
      EXPECT_EQ(back[0]->to, chain[0]);
      // Maps the axis index to the portal kind by name, so the test does not depend on the numeric
      // values of the constants.
      const int kinds[] = {CSectorPortal::KIND_X, CSectorPortal::KIND_Y, CSectorPortal::KIND_Z};
      EXPECT_EQ(out[0]->kind, kinds[c.axis]);
      // The normal leads out of the owner into the other sector.
      EXPECT_EQ(out[0]->plane[c.axis], c.side);
      EXPECT_EQ(back[0]->plane[c.axis], -c.side);
      // The portal is the face the two share: the smaller box's face here.
      CBoundingBox shared = chain[0]->Box;
      const CBoundingBox& other = chain[1]->Box;
      // Intersects the two boxes: the larger minimum and the smaller maximum on each axis. For the
      // box on top this gives x 8..12, z 7..13 and y 10..10, a flat box that both portals must
      // match exactly.
      for (int i = 0; i < 3; ++i) {
        shared.min[i] = std::max(shared.min[i], other.min[i]);
        shared.max[i] = std::min(shared.max[i], other.max[i]);
      }
      for (const CSectorPortal* p : {out[0], back[0]}) {
        for (int i = 0; i < 3; ++i) {
          EXPECT_EQ(p->box.min[i], shared.min[i]) << i;
          EXPECT_EQ(p->box.max[i], shared.max[i]) << i;
        }
      }
    }
    // Both boxes must go before the next case, or its compilation would find more than the two
    // sectors it expects.
    delete b;
    delete a;
  }
}

// The hall spans x 0..20 and the cellar x 15..35, so they share five units of depth. The trigger
// lies wholly inside the hall but is no sector box, so it must not be reported.
TEST_F(SectorTest, OverlappingBoxesAreReportedAndLeaveNoChainUntilMovedApart) {
  CTestBoxObject* hall = NewBox("hall", {10, 5, 10}, {20, 10, 20});
  NewBox("lamp_trigger", {10, 5, 10}, {4, 4, 4}, false);
  CTestBoxObject* cellar = NewBox("cellar", {25, 5, 10}, {20, 10, 20});
  CTestBoxObject* attic = NewBox("attic", {10, 15, 10}, {20, 10, 20});
  // Called only to drop whatever was printed while the boxes were set up, so that the next look
  // sees the compilation's warnings alone.
  Warnings();
  Manager->CompileSectors();
  EXPECT_EQ(Warnings(), std::vector<std::string>{"Detected overlapping sectors (cellar)"});
  // One overlap discards the whole result, including the hall that was accepted before it; code
  // using Sectors must cope with null.
  EXPECT_EQ(Manager->Sectors, nullptr);
  EXPECT_EQ(hall->overlapMark, 1);
  EXPECT_EQ(cellar->overlapMark, 1);
  EXPECT_EQ(attic->overlapMark, 0) << "compilation stops at the overlap";

  // Moving the box compiles again (the test box asks for it): the marks go, the chain comes.
  cellar->SetPosition(Vector(30, 5, 10, 1));
  EXPECT_TRUE(Warnings().empty());
  EXPECT_EQ(hall->overlapMark, 0);
  EXPECT_EQ(cellar->overlapMark, 0);
  const std::vector<CSector*> chain = Chain();
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(Portals(chain[0]).size(), 2u) << "to the cellar and to the attic";
  EXPECT_EQ(Portals(chain[1]).size(), 1u);
  EXPECT_EQ(Portals(chain[2]).size(), 1u) << "the attic and the cellar meet at an edge";
}

TEST_F(SectorTest, ARefusedSectorLeavesTheChainAsItWas) {
  CSector a(NewBox("a", {10, 5, 10}, {20, 10, 20}), false);
  auto* b = new CSector(NewBox("b", {30, 5, 10}, {20, 10, 20}), false);
  a.Link(b);
  // Spans x 20..40 and y 0..20, so it touches a at x = 20 and swallows b completely. Link must
  // therefore leave no portal behind on a, even though a and c do share a face.
  CSector c(NewBox("c", {30, 10, 10}, {20, 20, 20}), false);  // against a, into b
  EXPECT_THROW(a.Link(&c), CSectorException);
  EXPECT_EQ(b->Next, nullptr);
  EXPECT_EQ(Portals(&a).size(), 1u) << "c touches a, but was refused";
  EXPECT_EQ(c.Portals, nullptr);
  EXPECT_EQ(b->BoxObject->overlapMark, 1);
  EXPECT_EQ(c.BoxObject->overlapMark, 1);
  // Only the two boxes that overlap are marked; the head of the chain, which merely touches the
  // refused one, is not.
  EXPECT_EQ(a.BoxObject->overlapMark, 0);
}

TEST_F(SectorTest, AZeroThicknessBoxIsAMirrorInTheOtherBoxsSector) {
  // Both orders are tried because the flat box may meet the room already in the chain or be there
  // before it, and the portal must come out the same.
  for (bool mirrorFirst : {false, true}) {
    SCOPED_TRACE(mirrorFirst ? "the mirror first" : "the room first");
    CTestBoxObject* mirror = nullptr;
    if (mirrorFirst) mirror = NewBox("mirror", {0, 5, 10}, {0, 6, 8});
    CTestBoxObject* room = NewBox("room", {10, 5, 10}, {20, 10, 20});
    if (!mirrorFirst) mirror = NewBox("mirror", {0, 5, 10}, {0, 6, 8});
    Manager->CompileSectors();
    // Looked up by its box, since the room's place in the chain may depend on which box was made
    // first.
    CSector* roomSector = CSector::FindByBoxObject(Manager->Sectors, room);
    ASSERT_NE(roomSector, nullptr);
    const std::vector<CSectorPortal*> portals = Portals(roomSector);
    ASSERT_EQ(portals.size(), 1u);
    EXPECT_TRUE(portals[0]->LeadsBack());
    EXPECT_EQ(portals[0]->from, roomSector);
    EXPECT_EQ(portals[0]->plane.x, -1) << "facing out of the room, towards the mirror";
    // The portal takes the mirror's extent, not the room's whole face: y starts at 5 - 6 / 2 = 2
    // and z ends at 10 + 8 / 2 = 14.
    EXPECT_EQ(portals[0]->box.min.y, 2);
    EXPECT_EQ(portals[0]->box.max.z, 14);
    EXPECT_EQ(Warnings(), std::vector<std::string>{});
    delete room;
    delete mirror;
  }
}

TEST_F(SectorTest, PlainTestBoxesAreCountedButBuildNothing) {
  // The scheme stays started across both compilations so that the block and element counts they
  // report can be read from the global progress object.
  gProgress.Start(PS_START_GAME_ONLY);
  NewBox("trigger", {10, 5, 10}, {20, 10, 20}, false);
  NewBox("gate", {100, 5, 10}, {20, 10, 20}, false);
  Manager->CompileSectors();
  EXPECT_EQ(Manager->Sectors, nullptr);
  EXPECT_EQ(gProgress.CurrentBlock, PB_BUILD_SECTORS);
  EXPECT_EQ(gProgress.ElementCount, 2);
  EXPECT_EQ(gProgress.CurrentElement, 2);
  // Occupies exactly the same space as the trigger, yet compiles without a refusal, and the count
  // rises to three because plain boxes are counted along with it.
  NewBox("hall", {10, 5, 10}, {20, 10, 20});
  Manager->CompileSectors();
  EXPECT_EQ(Chain().size(), 1u) << "a plain box may lie inside a sector";
  EXPECT_EQ(gProgress.ElementCount, 3);
  // The progress object is global, so the scheme is ended here rather than left running for later
  // tests.
  gProgress.End();
}

TEST_F(SectorTest, SectorsCollectTheirObjectsAndRefileThemAsTheyMove) {
  CTestBoxObject* west = NewBox("west", {50, 50, 50}, {100, 100, 100});
  NewBox("east", {150, 50, 50}, {100, 100, 100});
  CBaseObject* chair = NewThing("chair", {20, 10, 20});
  CBaseObject* sky = NewThing("sky", {5000, 10, 5000});
  sky->Always_visible = 1;
  // Its box reaches from x 90 to 110, so it belongs to both sectors at once.
  CBaseObject* bench = NewThing("bench", {100, 10, 50});  // across the shared face
  Manager->CompileSectors();
  const std::vector<CSector*> chain = Chain();
  ASSERT_EQ(chain.size(), 2u);
  CSector* w = chain[0];
  CSector* e = chain[1];
  EXPECT_TRUE(Holds(w, chair));
  EXPECT_FALSE(Holds(e, chair));
  EXPECT_TRUE(Holds(w, sky) && Holds(e, sky)) << "always visible, wherever it is";
  EXPECT_TRUE(Holds(w, bench) && Holds(e, bench));
  EXPECT_TRUE(Holds(w, west)) << "a sector box is an object inside its own sector";

  // Moving files an object by the outer box, 5 units beyond the box.
  chair->SetPosition(Vector(150, 10, 20, 1));
  EXPECT_FALSE(Holds(w, chair));
  EXPECT_TRUE(Holds(e, chair));
  chair->SetPosition(Vector(20, -14, 20, 1));  // its box reaches up to -4: inside the margin
  EXPECT_TRUE(Holds(w, chair));
  EXPECT_FALSE(Holds(e, chair));
  // Two units lower than before, the top of its box is at -6, below the outer box's lower bound of
  // -5, so the object now belongs to neither sector.
  chair->SetPosition(Vector(20, -16, 20, 1));
  EXPECT_FALSE(Holds(w, chair));

  // The always visible object is never refiled, wherever it goes.
  sky->SetPosition(Vector(9000, 10, 9000, 1));
  EXPECT_TRUE(Holds(w, sky) && Holds(e, sky));
  // Here its box spans x 40..60, inside the west sector alone; refiling it by position would take
  // it out of the east one.
  sky->SetPosition(Vector(50, 50, 50, 1));
  EXPECT_TRUE(Holds(w, sky) && Holds(e, sky));

  // A deleted object leaves every sector.
  delete bench;
  // Compares addresses only; the deleted bench is not read.
  for (CSector* s : chain)
    for (const CBaseObject* o : s->Objects) EXPECT_NE(o, static_cast<CBaseObject*>(bench));
}

// A point on a face belongs to no sector, not even on the face two sectors share, so a caller must
// accept null there. A coordinate that is not a number compares false with every bound and finds
// nothing either.
TEST_F(SectorTest, FindContainingIsStrict) {
  NewBox("west", {50, 50, 50}, {100, 100, 100});
  NewBox("east", {150, 50, 50}, {100, 100, 100});
  Manager->CompileSectors();
  const std::vector<CSector*> chain = Chain();
  ASSERT_EQ(chain.size(), 2u);
  struct {
    CVector3 point;
    int sector;  // -1 none
  } const cases[] = {
      {{50, 50, 50}, 0},  {{150, 50, 50}, 1}, {{99.9f, 50, 50}, 0},
      {{100, 50, 50}, -1},  // on the shared face
      {{0, 50, 50}, -1},    {{50, 100, 50}, -1}, {{50, 50, 0}, -1},
      {{250, 50, 50}, -1},  {{std::nanf(""), 50, 50}, -1},
  };
  for (const auto& c : cases) {
    // The search starts at the head and goes on along the chain, as the point at x 150 lies in the
    // second sector.
    CSector* found = Manager->Sectors->FindContaining(c.point);
    EXPECT_EQ(found, c.sector < 0 ? nullptr : chain[c.sector])
        << c.point.x << " " << c.point.y << " " << c.point.z;
  }
}

TEST_F(SectorTest, SectorsCollectTheTerrainBlocksNearThemAndStayInsideTheGrid) {
  CTerrain* terrain = Manager->Terrain;
  ASSERT_NE(terrain, nullptr);
  const int blocks[][2] = {{0, 0}, {0, 1}, {1, 0}, {2, 2}, {63, 63}};
  for (const auto& b : blocks) {
    ASSERT_TRUE(terrain->CreateBlock(b[0], b[1]));
    terrain->UpdateBlockHeightBounds(b[0], b[1]);  // the ground at height 0
  }
  const auto collected = [&](const CVector3& centre, const CVector3& size) {
    CTestBoxObject* box = NewBox("probe", centre, size);
    // The sector is built directly from the box, without the manager's chain, so each probe sees
    // its own blocks alone.
    CSector sector(box, true);
    std::vector<std::pair<int, int>> found;
    for (const CTerrainBlock* block : sector.TerrainBlocks)
      found.emplace_back(block->bx, block->bz);
    // The box is deleted while the local sector still exists, so the sector's destructor must not
    // read through its box pointer.
    delete box;
    return found;
  };
  using Found = std::vector<std::pair<int, int>>;
  const float inf = std::numeric_limits<float>::infinity();
  // x outer, z inner, existing blocks only.
  EXPECT_EQ(collected({90, 0, 100}, {160, 10, 180}), (Found{{0, 0}, {0, 1}, {1, 0}}));
  EXPECT_EQ(collected({60, 0, 60}, {60, 10, 60}), (Found{{0, 0}}));
  EXPECT_EQ(collected({60, 20, 60}, {60, 10, 60}), (Found{})) << "above the ground";
  // Boxes beyond the grid or without a number reach no slot outside it.
  EXPECT_EQ(collected({0, 0, 0}, {1e30f, 10, 1e30f}),
            (Found{{0, 0}, {0, 1}, {1, 0}, {2, 2}, {63, 63}}));
  // Far beyond the range of int, so a grid index has to be limited before it is converted. Floats
  // near 1e12 lie 65536 apart, so the size of 20 vanishes and the box's two sides coincide.
  EXPECT_EQ(collected({1e12f, 0, 1e12f}, {20, 10, 20}), (Found{}));
  EXPECT_EQ(collected({-1e12f, 0, -1e12f}, {20, 10, 20}), (Found{}));
  // An infinite size collects nothing, unlike the huge but finite one above, which covers the
  // whole grid and finds all five blocks.
  EXPECT_EQ(collected({60, 0, 60}, {inf, 10, 20}), (Found{}));
  EXPECT_EQ(collected({60, 0, 60}, {std::nanf(""), 10, 20}), (Found{}));
}

TEST_F(SectorTest, ADeletedSectorBoxIsOnlyComparedUntilTheNextCompilation) {
  CTestBoxObject* hall = NewBox("hall", {10, 5, 10}, {20, 10, 20});
  CTestBoxObject* porch = NewBox("porch", {30, 5, 10}, {20, 10, 20});
  Manager->CompileSectors();
  CSector* porchSector = CSector::FindByBoxObject(Manager->Sectors, porch);
  ASSERT_NE(porchSector, nullptr);
  delete porch;  // the chain keeps its pointer; nothing may read through it
  // The lookup matches the stored address against the argument, so it still works for a box that
  // is gone.
  EXPECT_EQ(CSector::FindByBoxObject(Manager->Sectors, porch), porchSector);
  // The stool's box spans x 10..30, across both sectors, so refiling has to visit the one whose
  // box was deleted and must work from the sector's own bounds.
  Manager->Sectors->Refile(NewThing("stool", {20, 5, 10}));
  Manager->CompileSectors();
  EXPECT_EQ(Chain().size(), 1u);
  EXPECT_EQ(Manager->Sectors->BoxObject, hall);
}

}  // namespace
