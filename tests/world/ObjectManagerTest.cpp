// The object manager's ids, lookups, layers, scene attachment, the departure of objects and the
// running game handed to the terrain.
#include <gtest/gtest.h>

#include <string>

#include "WorldFixture.h"

namespace {

using namespace test_support;

// Tests build objects with Make or WithIDs inside the world that WorldFixture sets up, whose root
// has id 0, and then check the manager's answers, its public lists and its registry directly.
// Several tests swap parts of the manager or rebuild the world midway, so object pointers taken
// before such a step must not be used after it.
class ObjectManagerTest : public WorldFixture {
 protected:
  // Objects of the given ids directly under the root.
  std::vector<CBaseObject*> WithIDs(std::initializer_list<uint32_t> ids) {
    // SetID replaces the id Make took from the counter and the counter need not follow, so tests
    // that depend on the next id call ResetObjectIDCounter first.
    std::vector<CBaseObject*> made;
    for (uint32_t id : ids) {
      CBaseObject* o = Make(Box);
      o->SetID(id);
      made.push_back(o);
    }
    return made;
  }
};

TEST_F(ObjectManagerTest, TheRunningGameReachesTheTerrain) {
  ASSERT_NE(Manager->Terrain, nullptr);
  EXPECT_FALSE(Manager->Terrain->GameRunning);
  CObjectManager::SetGameRunning(true);
  EXPECT_TRUE(Manager->Terrain->GameRunning);
  // GameRunning is static and outlasts the fixture's manager, so the test leaves it false.
  CObjectManager::SetGameRunning(false);
  EXPECT_FALSE(Manager->Terrain->GameRunning);
  EXPECT_FALSE(CObjectManager::GameRunning);
}

TEST_F(ObjectManagerTest, NewObjectsTakeConsecutiveIds) {
  CBaseObject* a = Make(Box);
  CBaseObject* b = Make(Box);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->id, a->id + 1);
  EXPECT_EQ(Root()->id, 0u);
}

// As a signed 32-bit number 2147483648 is negative, so a signed maximum of 3, 7 and 2147483648
// would be 7 and the counter 8. The unsigned one gives 2147483649.
TEST_F(ObjectManagerTest, IdCounterComparesUnsigned) {
  WithIDs({3, 7, 2147483648u});
  EXPECT_EQ(Manager->ResetObjectIDCounter(), 2147483649u);
  EXPECT_EQ(Make(Box)->id, 2147483649u);

  // The world is rebuilt because the larger id from the first half would otherwise stay the
  // maximum. Now the maximum is 2147483647, and adding one has to cross the sign bit.
  WorldFixture::TearDown();
  WorldFixture::SetUp();
  WithIDs({2147483647u});
  EXPECT_EQ(Manager->ResetObjectIDCounter(), 2147483648u);
}

TEST_F(ObjectManagerTest, NoObjectIdIsRenumberedAndTheCounterNeverWrapsToTheRoot) {
  std::vector<CBaseObject*> objects = WithIDs({5, kNoObjectID});
  testing::internal::CaptureStderr();
  // The object holding kNoObjectID is left out of the maximum, which is 5; it then gets 6, so the
  // next free id is 7.
  EXPECT_EQ(Manager->ResetObjectIDCounter(), 7u);
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_NE(console.find("Found object " + std::string(objects[1]->Name) + " with duplicated ID"),
            std::string::npos)
      << console;
  EXPECT_EQ(objects[1]->id, 6u);

  // With the counter at the last id, a new object makes the ids compact first.
  objects[1]->SetID(0xFFFFFFFEu);
  EXPECT_EQ(Manager->ResetObjectIDCounter(), kNoObjectID);
  testing::internal::CaptureStderr();
  CBaseObject* late = Make(Box);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(late, nullptr);
  // Counting on from kNoObjectID would wrap to 0, the root's id. The limit of 10 below shows that
  // the ids were compacted, without fixing which small id the new object gets.
  EXPECT_NE(late->id, 0u);
  EXPECT_NE(late->id, kNoObjectID);
  EXPECT_LT(late->id, 10u);
  EXPECT_EQ(Manager->FindObjectByID(late->id), late);
}

// Four objects must end up with ids 0 to 3. Id 3 is already in that range, so o[1] keeps it, and
// only the two larger ids move into the gaps 1 and 2. The MAX in the messages is the next id, not
// the largest one: 11 while the largest is 10.
TEST_F(ObjectManagerTest, RenumberingMovesTheLargestIdsIntoTheSmallestFreeOnes) {
  std::vector<CBaseObject*> o = WithIDs({10, 3, 7});
  std::snprintf(o[0]->Name, sizeof o[0]->Name, "A");
  std::snprintf(o[2]->Name, sizeof o[2]->Name, "C");
  testing::internal::CaptureStderr();
  Manager->RenumberObjectIDs();
  const std::string console = testing::internal::GetCapturedStderr();
  // Root 0 and ids 10, 3, 7: 10 goes to 1, then 7 to 2; four objects, counter 4.
  EXPECT_NE(console.find("Renumbering objects' IDs: current MAX = 11, # of objs = 4"),
            std::string::npos) << console;
  EXPECT_NE(console.find("Changing A ID from 10 to 1"), std::string::npos) << console;
  EXPECT_NE(console.find("Changing C ID from 7 to 2"), std::string::npos) << console;
  EXPECT_NE(console.find("current MAX = 4, # of objs = 4"), std::string::npos) << console;
  EXPECT_EQ(o[0]->id, 1u);
  EXPECT_EQ(o[1]->id, 3u);
  EXPECT_EQ(o[2]->id, 2u);
  EXPECT_EQ(CObjectManager::GetNextObjectID(), 4u);
  // The registry follows the new ids.
  EXPECT_EQ(Manager->Registry.FindByID(1), o[0]);
  EXPECT_EQ(Manager->Registry.FindByID(10), nullptr);
}

TEST_F(ObjectManagerTest, LookupsWalkTheTreeAndCompareNamesExactly) {
  CBaseObject* parent = Make(Box);
  CBaseObject* child = Make(Box, parent);
  std::snprintf(child->Name, sizeof child->Name, "Box1");
  EXPECT_EQ(Manager->FindObjectByName("Box1"), child);
  EXPECT_EQ(Manager->FindObjectByName("box1"), nullptr);
  EXPECT_EQ(Manager->FindObjectByName(nullptr), nullptr);
  EXPECT_EQ(Manager->FindObjectByID(child->id), child);
  EXPECT_EQ(Manager->FindObjectByID(0), Root());
  // Duplicate ids: the first in tree order, a parent before its child.
  child->SetID(parent->id);
  EXPECT_EQ(Manager->FindObjectByID(parent->id), parent);

  // Validity here means membership in this manager's tree, so null and a living object outside the
  // tree both fail.
  EXPECT_TRUE(Manager->IsObjectPointerValid(child));
  EXPECT_FALSE(Manager->IsObjectPointerValid(nullptr));
  CTestObject loose;  // alive, but in no tree of this manager
  EXPECT_FALSE(Manager->IsObjectPointerValid(&loose));
}

// Layer 0 exists from the start, so three additions make four layers and one removal leaves three.
// With layer 2 removed, the object on 1 stays, the one on 2 falls to 0 and the one on 3 follows
// its layer to 2.
TEST_F(ObjectManagerTest, RemovingALayerMovesItsObjectsToTheDefaultAndLaterOnesDown) {
  EXPECT_EQ(Manager->AddLayer("one"), 1);
  EXPECT_EQ(Manager->AddLayer("two"), 2);
  EXPECT_EQ(Manager->AddLayer(""), 3);
  std::vector<CBaseObject*> o = WithIDs({1, 2, 3});
  for (int i = 0; i < 3; ++i) o[i]->Layer = i + 1;
  Manager->SetLayerHidden(3, true);
  Manager->RemoveLayer(2);
  EXPECT_EQ(o[0]->Layer, 1);
  EXPECT_EQ(o[1]->Layer, 0);
  EXPECT_EQ(o[2]->Layer, 2);
  EXPECT_EQ(Manager->GetLayerCount(), 3);
  // The hidden flag set on layer 3 moves with the layer to index 2. Index 3 is now past the end
  // and, like -1, answers false.
  EXPECT_TRUE(Manager->IsLayerHidden(2));
  EXPECT_FALSE(Manager->IsLayerHidden(3));
  EXPECT_FALSE(Manager->IsLayerFrozen(-1));
  // Before Init the layer tests answer false.
  CObjectManager fresh;
  fresh.SetLayerFrozen(0, true);
  EXPECT_FALSE(fresh.IsLayerFrozen(0));
  // The global must name the fixture's manager again, because fresh dies at the end of this scope.
  gObjectManager = Manager;
}

TEST_F(ObjectManagerTest, RootObjectsAreLaidOutInRowsOfSixInTheSchematicView) {
  Settings.Initial_X_position_on_Schematic_View = 0;
  Settings.Initial_Y_position_on_Schematic_View = 0;
  // Columns are 60 apart and rows step down by 30. The seventh object, index 6, starts the second
  // row at (0, -30). No object is deleted between rounds, so each new one has one more sibling
  // before it.
  const float expected[8][2] = {{0, 0},   {60, 0},  {120, 0},  {180, 0},
                                {240, 0}, {300, 0}, {0, -30}, {60, -30}};
  for (const auto& at : expected) {
    CBaseObject* o = Make(Box);
    EXPECT_EQ(o->Schematic_position_X, at[0]);
    EXPECT_EQ(o->Schematic_position_Y, at[1]);
    EXPECT_EQ(o->belongsTo, Root());
  }
  // Under another parent the position becomes the parent's origin.
  CBaseObject* parent = Make(Box);
  CBaseObject* child = Make(Box, parent);
  EXPECT_EQ(child->Position.x, 0);
  EXPECT_EQ(child->Position.z, 0);
}

TEST_F(ObjectManagerTest, ADestroyedObjectLeavesEveryListTheTransferListAndTheRegistry) {
  CRecordingLua lua;
  CRecordingTimedEvents events;
  auto* terrain = new CRecordingTerrain;
  // The old terrain is deleted before its pointer is overwritten, or it would leak.
  delete Manager->Terrain;
  Manager->Terrain = terrain;
  Manager->Sectors = new CRecordingSector;
  Manager->ScriptHost = &lua;
  Manager->TimedEvents = &events;
  Dynarray<CBaseObject*> transfer;
  Manager->TransferList = &transfer;

  CBaseObject* keep = Make(Box);
  CBaseObject* doomed = Make(Box);
  std::snprintf(doomed->Name, sizeof doomed->Name, "Doomed");
  doomed->soundStub = new CRecordingStub;
  ASSERT_EQ(Box.UseCount, 2);
  // keep joins each list beside doomed, so afterwards every list must hold keep alone. An unlink
  // that missed the head or, for Faded, the tail would show up below.
  for (CBaseObject* object : {keep, doomed}) {
    Manager->AddObjectToUsableList(object);
    Manager->AddObjectToTargetableList(object);
    Manager->AddObjectToUpdateList(object);
    Manager->AddObjectToVisibleList(object);
    Manager->AddObjectToAnimatedList(object);
    Manager->AddObjectToTemporaryList(object);
    Manager->AddObjectToFliersList(object);
    Manager->AddObjectToNoticeableList(object);
    Manager->AddObjectToFadedList(object);
  }
  // doomed is entered twice, around keep, so removing just its first occurrence would leave a
  // count of 2.
  transfer.Add(doomed);
  transfer.Add(keep);
  transfer.Add(doomed);

  // The id is read now because the object is gone when the registry is asked about it.
  const uint32_t id = doomed->id;
  doomed->DeleteChildrenAndDetach();
  delete doomed;

  // The pointer is passed after the delete, so the check has to work from the address and not read
  // the object.
  EXPECT_FALSE(Manager->IsObjectPointerValid(doomed));
  EXPECT_EQ(Manager->Registry.FindByID(id), nullptr);
  EXPECT_EQ(Box.UseCount, 1);
  ASSERT_EQ(transfer.count, 1);
  EXPECT_EQ(transfer[0], keep);
  for (CBaseObject* first : {Manager->Usable.first, Manager->Targetable.first, Manager->Update.first,
                             Manager->Visible.first, Manager->Animated.first, Manager->Temporary.first,
                             Manager->Fliers.first, Manager->Noticeable.first, Manager->Faded.first}) {
    EXPECT_EQ(first, keep);
  }
  EXPECT_EQ(Manager->Faded.last, keep);
  EXPECT_EQ(Root()->objCount, 1);
  // The order of these notices is checked too. Terrain, sector and events are told while the
  // object's name can still be read.
  const std::vector<std::string> expected = {"mate CBaseObject", "terrain Doomed", "sector Doomed",
                                             "events Doomed", "stub released"};
  EXPECT_EQ(gDepartures, expected);

  // lua, events and transfer are locals, so the manager must let go of them before they go out of
  // scope.
  Manager->ScriptHost = &gLua;
  Manager->TimedEvents = &gTimedEventManager;
  Manager->TransferList = nullptr;
}

TEST_F(ObjectManagerTest, DestroyDeletesTheTreeAndEffectsAndCanRunTwice) {
  CBaseObject* parent = Make(Box);
  Make(Box, parent);
  Manager->AddObjectToAttacksList(new CCombatEffect);
  // The close deletes the effects only the list keeps; holders delete their own.
  auto* listed = new CCombatEffect;
  listed->OwnedByEffectsList = true;
  Manager->AddObjectToEffectsList(listed);
  testing::internal::CaptureStderr();
  Manager->Destroy();
  // The second call meets a null scene and emptied lists and must accept both.
  Manager->Destroy();
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_NE(console.find("Removing scene objects = "), std::string::npos) << console;
  EXPECT_EQ(Manager->GetScene(), nullptr);
  EXPECT_EQ(Manager->Registry.Count(), 0u);
  EXPECT_EQ(Manager->Attacks.first, nullptr);
  EXPECT_EQ(Box.UseCount, 0);
  // Id 0 was the root's; with no scene the lookup answers null.
  EXPECT_EQ(Manager->FindObjectByID(0), nullptr);
}

TEST_F(ObjectManagerTest, OneInstanceTemplateMakesASecondObjectOfNone) {
  CBaseObject* first = Make(Solo);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->Name, "Solo");
  // The first object is still in the world, so the template's single use is taken and Make returns
  // null.
  EXPECT_EQ(Make(Solo), nullptr);
  EXPECT_EQ(Manager->CreateObjectFromTemplateIndex(999, nullptr, false), nullptr);
}

TEST_F(ObjectManagerTest, RegistryStampsOutliveTheObject) {
  CBaseObject* o = Make(Box);
  const uint64_t stamp = Manager->Registry.GetStamp(o);
  EXPECT_TRUE(Manager->Registry.IsAlive(o, stamp));
  EXPECT_FALSE(Manager->Registry.IsAlive(o, stamp + 1));
  uint64_t found = 0;
  EXPECT_EQ(Manager->Registry.FindByID(o->id, &found), o);
  EXPECT_EQ(found, stamp);
  o->DeleteChildrenAndDetach();
  delete o;
  // The freed address may be given to a later object, so the stamp, not the pointer, tells one
  // life from the next.
  EXPECT_FALSE(Manager->Registry.IsAlive(o, stamp));
  // A new object gets a stamp never handed out before, wherever it is built.
  EXPECT_GT(Manager->Registry.GetStamp(Make(Box)), stamp);
}

}  // namespace
