// The world drawing pass on recorded objects: what each pass culls, animates and draws, what the
// flags and the draw filter leave out, and the debug labels.
#include <gtest/gtest.h>

#include <algorithm>

#include "render/GameCamera.h"
#include "render/LensFlare.h"
#include "world/objects/LensFlareObject.h"
#include "world/scene/Sector.h"
#include "world/templates/LensFlareTemplate.h"
#include "world/WorldDrawFixture.h"

namespace {

using test_support::CDrawnCharacter;
using test_support::CDrawnEffect;
using test_support::gDrawLog;
using Names = std::vector<std::string>;

// With this pass number DrawWorld draws objects only when DRAW_OBJECTS is among the flags; the
// tests' passes 10 and 11 draw visible meshes even with flags of 0.
constexpr int kEditorPass = 3;

// The draw log and the visible list outlast a DrawWorld call, so tests that look at a second pass
// by itself clear the log first.
class WorldDrawTest : public test_support::WorldDrawFixture {};

TEST_F(WorldDrawTest, DisabledDrawingDrawsNothingAndKeepsTheLastCull) {
  Place("Crate", OBJ_MESH);
  Manager->DrawWorld(10, 0);
  // Stops the test here if the first pass kept nothing, since the last check would then say
  // nothing about a list that survives.
  ASSERT_EQ(VisibleNames(), Names{"Crate"});
  gDrawLog.clear();
  Manager->DrawingEnabled = 0;
  Manager->DrawWorld(10, 0);
  EXPECT_TRUE(gDrawLog.empty());
  EXPECT_EQ(VisibleNames(), Names{"Crate"});
}

// One DrawWorld call reaches the same object three times. The first draw is logged without the
// prepared mark and the two after it carry it.
TEST_F(WorldDrawTest, EditorPassesDrawEachObjectInStagesZeroTwoOne) {
  Place("Crate", OBJ_MESH);
  Manager->DrawWorld(kEditorPass, CObjectManager::DRAW_OBJECTS);
  EXPECT_EQ(gDrawLog, (Names{"Crate render 3", "Crate render 3 prepared",
                             "Crate render 3 prepared"}));
  gDrawLog.clear();
  Manager->DrawWorld(kEditorPass, CObjectManager::DRAW_TERRAIN);
  EXPECT_TRUE(gDrawLog.empty()) << "objects are drawn in editor passes only with flag 2";
}

// Which of a test box, a light, a plain mesh, a character mesh and a group an editor pass draws.
TEST_F(WorldDrawTest, FlagsAndTheDrawFilterLeaveKindsOut) {
  Place("Box", OBJ_TEST_BOX);
  Place("Lamp", OBJ_LIGHT | OBJ_POINT_LIGHT);
  Place("Crate", OBJ_MESH);
  Place("Guard", OBJ_MESH | OBJ_CHARACTER);
  Place("Group", OBJ_GROUP);
  struct Case {
    int flags;
    int32_t filter;
    Names drawn;
  };
  // Guard carries both OBJ_MESH and OBJ_CHARACTER, so it does not count as plain: it stays when
  // plain meshes are skipped and goes when only they are wanted. The last row clears everything
  // through the global filter alone, with no extra flag.
  const Case cases[] = {
      {0, 0, {"Box", "Lamp", "Crate", "Guard", "Group"}},
      {CObjectManager::DRAW_SKIP_TEST_BOXES, 0, {"Lamp", "Crate", "Guard", "Group"}},
      {CObjectManager::DRAW_SKIP_LIGHTS, 0, {"Box", "Crate", "Guard", "Group"}},
      {CObjectManager::DRAW_SKIP_PLAIN_MESHES, 0, {"Box", "Lamp", "Guard", "Group"}},
      {CObjectManager::DRAW_ONLY_PLAIN_MESHES, 0, {"Crate"}},
      {0, DRAW_FILTER_OBJECTS, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " filter " << c.filter);
    gRenderDrawFilter = c.filter;
    gDrawLog.clear();
    Manager->DrawWorld(kEditorPass, CObjectManager::DRAW_OBJECTS | c.flags);
    Names drawn;
    // Keeps only lines that end in " render 3", nine characters long, so "Crate render 3" yields
    // "Crate" and the two prepared lines of the same object are passed over. The size test comes
    // first because size() - 9 is unsigned and would wrap on a shorter line.
    for (const std::string& line : gDrawLog)
      if (line.size() > 9 && line.compare(line.size() - 9, 9, " render 3") == 0)
        drawn.push_back(line.substr(0, line.size() - 9));
    // Both lists are sorted because the case is about which kinds are drawn, not in what order.
    std::sort(drawn.begin(), drawn.end());
    Names expected = c.drawn;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(drawn, expected) << testing::PrintToString(gDrawLog);
  }
}

TEST_F(WorldDrawTest, OnlyPlainMeshesAreKeptDrawnAndLabelled) {
  GameDebug.Display_description = 3;  // All objects
  Place("Crate", OBJ_MESH);
  Place("Guard", OBJ_MESH | OBJ_CHARACTER);
  Place("Lamp", OBJ_LIGHT);
  Manager->DrawWorld(kEditorPass,
                     CObjectManager::DRAW_OBJECTS | CObjectManager::DRAW_ONLY_PLAIN_MESHES);
  EXPECT_EQ(VisibleNames(), Names{"Crate"});
  EXPECT_TRUE(LabelNames().empty()) << "the label array is emptied by every pass";
  // DrawVisible is called directly because labels it files stay readable afterwards, whereas a
  // DrawWorld pass leaves the array empty.
  Manager->DrawVisible(0, kEditorPass, CObjectManager::DRAW_ONLY_PLAIN_MESHES);
  EXPECT_EQ(LabelNames(), Names{"Crate"});
}

// Three passes run, numbered 10, 11 and 3, and the log holds one "animate": without a sector only
// pass 10 advances the animated list. A frame drawn in two game passes therefore moves its
// animations one step, not two.
TEST_F(WorldDrawTest, AnimationsAdvanceOnceAFrameInTheGamePassOnly) {
  CBaseObject* mill = Place("Mill", OBJ_MESH);
  Manager->AddObjectToAnimatedList(mill);
  Manager->DrawWorld(10, 0);
  Manager->DrawWorld(11, 0);
  Manager->DrawWorld(kEditorPass, CObjectManager::DRAW_OBJECTS);
  EXPECT_EQ(Logged("animate"), Names{"Mill"});
}

TEST_F(WorldDrawTest, TheGamePassDrawsAttacksExtrasAndEffectsTheSecondPassDoesNot) {
  Place("Crate", OBJ_MESH);
  auto* guard = Place<CDrawnCharacter>("Guard", OBJ_MESH | OBJ_CHARACTER);
  auto* hidden = Place<CDrawnCharacter>("Ghost", OBJ_MESH | OBJ_CHARACTER);
  // Ghost is on the characters list just like Guard, so its absence from the log, both as a render
  // and as extras, comes from this flag alone.
  hidden->Seen = false;
  Manager->AddObjectToCharactersList(guard);
  Manager->AddObjectToCharactersList(hidden);
  Manager->AddObjectToAttacksList(new CDrawnEffect("Arrow"));
  Manager->AddObjectToEffectsList(new CDrawnEffect("Smoke"));

  Manager->DrawWorld(10, 0);
  // The order matters too: visible meshes first, then attacks, then the characters' extras, then
  // effects.
  EXPECT_EQ(gDrawLog, (Names{"Crate render 10", "Guard render 10", "Arrow draw 0",
                             "Guard extras", "Smoke draw 0"}));
  gDrawLog.clear();
  Manager->DrawWorld(11, 0);
  EXPECT_EQ(gDrawLog, (Names{"Crate render 11", "Guard render 11"}));
}

// Every flare of the program is on one list, and the list may hold a flare of another world: the
// game pass of one world asks only its own.
TEST_F(WorldDrawTest, TheGamePassQueuesOnlyItsOwnWorldsFlares) {
  // The camera is a local that gMainCamera points to, so the pointer has to go back to the
  // fixture's camera before this test returns.
  GameCamera eye(kWidth, kHeight);
  const Matrix identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  eye.lastModelview = identity;
  eye.lastProjection = identity;
  gMainCamera = &eye;
  CLensFlareTemplate glow;
  glow.Scale_0 = 1;
  const Matrix inView(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 100, 1);
  auto* own = Place<CLensFlareObject>("Sun", OBJ_LENS_FLARE, 0, 0, 100);
  CLensFlareObject stray;
  // Both flares get the same template and the same matrix, 100 units along z, so nothing but the
  // world they belong to can tell them apart.
  for (CLensFlareObject* flare : {own, &stray}) {
    flare->Template = &glow;
    flare->renderMatrix = inView;
  }
  // The texture numbers serve as name tags: the queued quads are read back by texture, and 3 alone
  // means that only the placed flare was asked.
  own->flareTextures[0] = 3;
  stray.flareTextures[0] = 4;
  // Made while this world is current, the stray was filed in its blocks: a flare of a world gone
  // is in no block of the present one.
  Manager->Terrain->RemoveObjectFromBlocks(&stray);
  gFlareQuads.count = 0;

  Manager->DrawWorld(10, 0);
  std::vector<int32_t> queued;
  for (int i = 0; i < gFlareQuads.count; i++) queued.push_back(gFlareQuads.quads[i].texture);
  EXPECT_EQ(queued, std::vector<int32_t>{3});

  // The placed flare outlives this function, while the template and the camera do not. Pointers to
  // them and the made-up texture numbers are taken out before the locals go.
  gFlareQuads.count = 0;
  gMainCamera = &Camera;
  for (CLensFlareObject* flare : {own, &stray}) {
    flare->flareTextures[0] = 0;
    flare->Template = nullptr;
  }
}

TEST_F(WorldDrawTest, ACameraOutsideEverySectorTakesTheUnsectoredPath) {
  Place("Crate", OBJ_MESH);
  Manager->Sectors = new CSector(nullptr, false);
  // This box spans 0 to 100 in x and z, far from the camera near (4000, 0, 4000), so a sector
  // exists but does not contain the eye.
  Manager->Sectors->Box.min = CVector3(0, -100, 0);
  Manager->Sectors->Box.max = CVector3(100, 100, 100);
  Manager->DrawWorld(10, 0);
  EXPECT_EQ(gDrawLog, Names{"Crate render 10"});
}

// The camera inside a sector: the sector culls and draws, and the terrain collects nothing.
TEST_F(WorldDrawTest, ASectoredPassLeavesTheTerrainOutAndAnimatesInBothGamePasses) {
  CBaseObject* mill = Place("Mill", OBJ_MESH);
  Manager->AddObjectToAnimatedList(mill);
  Manager->Sectors = new CSector(nullptr, false);
  Manager->Sectors->Box.min = CVector3(3900, -100, 3900);
  Manager->Sectors->Box.max = CVector3(4100, 100, 4100);
  // Confirms that the lookup finds the sector at the camera's place; otherwise the pass would take
  // the unsectored path and test something else.
  ASSERT_EQ(Manager->Sectors->FindContaining(CVector3(4000, 0, 4000)), Manager->Sectors);
  // Mill is put on the visible list by hand, so a pass that drew that list would leave a render
  // line. Pass 11 is used because it does not animate without a sector.
  Manager->AddObjectToVisibleList(mill);
  Manager->DrawWorld(11, 0);
  EXPECT_EQ(Logged("animate"), Names{"Mill"});
  EXPECT_TRUE(Logged("render").empty()) << "only the sector's own walk draws";
}

TEST_F(WorldDrawTest, CharactersLabelsOnlyLabelCharacters) {
  GameDebug.Display_description = 4;
  Place("Crate", OBJ_MESH);
  Place("Guard", OBJ_MESH | OBJ_CHARACTER);
  Manager->DrawWorld(10, 0);
  Manager->DrawVisible(0, 10, 0);
  EXPECT_EQ(LabelNames(), Names{"Guard"});

  GameDebug.Display_description = 5;  // objects with a debug string
  // This pass empties the label array, which still holds Guard from mode 4, before DrawVisible
  // files labels for mode 5.
  Manager->DrawWorld(10, 0);
  Manager->FindObjectByName("Crate")->SetDebugString("stuck");
  Manager->DrawVisible(0, 10, 0);
  EXPECT_EQ(LabelNames(), Names{"Crate"});
  char text[64];
  ASSERT_TRUE(Manager->GetLabelText(Manager->FindObjectByName("Crate"), text, sizeof text));
  EXPECT_STREQ(text, "stuck");
  Manager->DrawWorld(10, 0);  // the labels are drawn and emptied
  EXPECT_TRUE(LabelNames().empty());
}

// Ten units make a metre: 35 units from the origin read "3.5m" and 123 read "12.3m". Once a player
// is on the player characters list the measure starts there, and from (35, 100, 0) to (35, 0, 0)
// it is 100 units, "10.0m".
TEST_F(WorldDrawTest, DistanceLabelsMeasureFromThePlayerOrTheOrigin) {
  GameDebug.Display_description = 2;
  CBaseObject* near = Place("Near", OBJ_MESH, 35, 0, 0);
  CBaseObject* far = Place("Far", OBJ_MESH, 0, 123, 0);
  char text[64];
  ASSERT_TRUE(Manager->GetLabelText(near, text, sizeof text));
  EXPECT_STREQ(text, "3.5m");
  ASSERT_TRUE(Manager->GetLabelText(far, text, sizeof text));
  EXPECT_STREQ(text, "12.3m");

  auto* player = Place<CDrawnCharacter>("Player", OBJ_MESH | OBJ_CHARACTER, 35, 100, 0);
  Manager->AddObjectToPlayerCharactersList(player);
  ASSERT_TRUE(Manager->GetLabelText(near, text, sizeof text));
  EXPECT_STREQ(text, "10.0m");
}

// Every drawn object is filed, as the sector walk files it; only a mesh's label has a text.
TEST_F(WorldDrawTest, SortDistanceLabelsOnlyMeshes) {
  GameDebug.Display_description = 1;
  CBaseObject* crate = Place("Crate", OBJ_MESH, 4000, 0, 4030);
  CBaseObject* group = Place("Group", OBJ_GROUP, 4000, 0, 4030);
  Manager->DrawWorld(10, 0);
  Manager->DrawVisible(0, 10, 0);
  EXPECT_EQ(LabelNames(), (Names{"Crate", "Group"}));
  char text[64];
  ASSERT_TRUE(Manager->GetLabelText(crate, text, sizeof text));
  // This mode prints plain units with two decimals, not metres: the crate stands 30 units along z
  // from the camera.
  EXPECT_STREQ(text, "30.00");
  EXPECT_FALSE(Manager->GetLabelText(group, text, sizeof text));
}

}  // namespace
