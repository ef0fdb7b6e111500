// The character object: its start values, the start-of-game statuses with the perception
// spheres, player switching and disabling, the frame, teleporting, the animation events, the
// geometry it reports, replacement and the wait for the path finder at deletion.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "characters/BaseCharacterObject.h"
#include "characters/VehicleObject.h"
#include "characters/WeaponObject.h"
#include "navigation/PathCalculator.h"
#include "properties/GlobalFeel.h"
#include "script/KindTemplates.h"
#include "support/FakeCounter.h"
#include "ui/DialogManager.h"
#include "characters/BaseCharacterTemplate.h"
#include "world/objects/ItemObject.h"
#include "world/templates/ItemTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/TestBoxObject.h"
#include "world/templates/TestBoxTemplate.h"
#include "world/manager/TimedEventManager.h"
#include "characters/WeaponTemplate.h"
#include "world/WorldScriptFixture.h"

namespace {

using test_support::FakeCounter;
using test_support::gLife;
using test_support::Seconds;

// A character that records the calls of the steps other parts of the character provide.
class CCharacterProbe : public CBaseCharacterObject {
 public:
  void Draw(int) override {}
  // The overrides write one line per call to gLife, with the character's name in front. The tests
  // compare these lines to check which steps ran, in which order and for whom.
  void PlayMovement() override { gLife.push_back(std::string(Name) + " PlayMovement"); }
  void PlayAction() override { gLife.push_back(std::string(Name) + " PlayAction"); }
  void PlayDamageEffects() override { gLife.push_back(std::string(Name) + " PlayDamageEffects"); }
  void StartMovement(int mode, const Vector&) override {
    // The line is written before the mode is stored, since it has to name the mode the character
    // came from. That is how the tests can see a start from -1, which matches no mode. StartAction
    // below does the same.
    gLife.push_back(std::string(Name) + " StartMovement " + std::to_string(mode) + " from " +
                    std::to_string(CurrentMovementMode));
    CurrentMovementMode = mode;
  }
  void StartAction(int mode) override {
    gLife.push_back(std::string(Name) + " StartAction " + std::to_string(mode) + " from " +
                    std::to_string(CurrentActionMode));
    CurrentActionMode = mode;
  }
  // The section letter is recorded because it tells the occasion: the tests see 's' when a new
  // character starts and 'd' at its death event.
  void CreateCarriedItems(char section) override {
    gLife.push_back(std::string(Name) + " items " + section);
  }
  void AutoselectItems(bool keep) override { gLife.push_back(std::string(Name) + " autoselect"); }
  int MoveAndRotateCharacter(const CVector3&, float speed, int, float, float) override {
    // The character is not moved. The speed alone identifies the caller in the log: the settling
    // step at the start uses 0, and the one in the frame uses 10000.
    gLife.push_back(std::string(Name) + " step " + std::to_string(int(speed)));
    return 0;
  }
  bool TakeItem(CItemObject* item, bool, float, ItemTakenCallback) override {
    gLife.push_back(std::string(Name) + " take " + item->Name);
    return true;
  }
  void DropItem(CItemObject* item, float, float, float) override {
    gLife.push_back(std::string(Name) + " drop " + item->Name);
  }
  // A fixed choice of 7 makes the idle animation recognisable, since the frame then asks for
  // exactly "animate 1 7".
  int ChooseIdleAnimation() override { return 7; }
  float ActivateAnimationByUniidIfDiff(int channels, int animation, int flags, const eventtype&,
                                       int, int, int) override {
    gLife.push_back(std::string(Name) + " animate " + std::to_string(channels) + " " +
                    std::to_string(animation));
    return 1;
  }
  // Sight checks are recorded as well, so an empty log after a teleport proves that none was made.
  void ResolveSee(bool) override { gLife.push_back(std::string(Name) + " see"); }
};

class CCharacterTemplateProbe : public CBaseCharacterTemplate {
 public:
  explicit CCharacterTemplateProbe(const char* name) : CBaseCharacterTemplate(-1, name, nullptr) {
    Loaded = 1;
    // Walker is the Lua table whose handlers SetUp defines, so the characters of this template
    // report OnMoveStop and OnTotalDisable through it.
    LUA_class = "Walker";
  }
  CBaseObject* CreateObject() override {
    auto* object = new CCharacterProbe;
    object->BindTemplate(this);
    return object;
  }
};

class BaseCharacterObjectTest : public test_support::WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    // The perception spheres are made from the template named TestSphere, so it has to be in place
    // before a character with an action range gets its first status.
    auto* sphere = new CTestSphereTemplate(-1, "TestSphere", nullptr);
    sphere->SetDefaults();
    Keep(sphere);
    GuardT = &Keep(new CCharacterTemplateProbe("Guard"));
    ItemPointer = &Keep(new test_support::CKindTemplate<CItemObject, CItemTemplate>(
        "Potion", "CItemObject"));
    ItemPointer->LUA_class = "Item";
    // The global settings pointer is turned to the fixture's own object, so a test can change the
    // eye values without touching those of other tests. The former pointer is kept for TearDown.
    SavedGlobals = gGlobalFeel;
    gGlobalFeel = &Globals;
    gLua.DoString(
        "Walker = {} Item = {}"
        " function Walker:OnMoveStop() Record(self.Name .. ' OnMoveStop') end"
        " function Walker:OnTotalDisable() Record(self.Name .. ' OnTotalDisable') end"
        " function Item:OnUse() Record('OnUse') end");
    // The clock starts at 100 seconds, and the tests give their times relative to Now.
    Frame(Seconds(100));
    gLife.clear();
  }
  void TearDown() override {
    // Globals is a member and goes away with the fixture, so the global pointer has to be restored
    // here or it would be left pointing at a destroyed object.
    gGlobalFeel = SavedGlobals;
    WorldScriptFixture::TearDown();
  }

  // The cast relies on the template creating probes. Each character starts at x and z 4000 and y
  // 10. With cells of 5 units that is cell 800 in x and z, and cell 2 + 1024 in y.
  CCharacterProbe* Make(CCharacterTemplateProbe& t, const char* name) {
    auto* c = static_cast<CCharacterProbe*>(Spawn(t, name));
    c->SetPosition(Vector(4000, 10, 4000, 1));
    c->UpdateLocation();
    test_support::NameForScripts(c);
    return c;
  }
  CItemObject* Item(const char* name) {
    auto* item = static_cast<CItemObject*>(Spawn(*ItemPointer, name));
    test_support::NameForScripts(item);
    return item;
  }
  // Both clocks are set together. The tests pass Now to the calls, while the code under test may
  // read the manager's frame time, and results such as a switch time brought forward are compared
  // with Now.
  void Frame(const CGameTime& t) {
    Now = t;
    Manager->TimedEvents->SetFrameTime(t);
  }
  // Reading the log also empties it, so each check covers just the calls since the last one. A
  // bare Life() is used to throw away what a preparation step recorded.
  std::vector<std::string> Life() {
    std::vector<std::string> life = gLife;
    gLife.clear();
    return life;
  }

  FakeCounter Counter;
  CGlobalFeel Globals;
  CGlobalFeel* SavedGlobals = nullptr;
  CGameTime Now;
  CCharacterTemplateProbe* GuardT = nullptr;
  test_support::CKindTemplate<CItemObject, CItemTemplate>* ItemPointer = nullptr;
};

// ---- construction

TEST_F(BaseCharacterObjectTest, ConstructionFillsElevenModifiersButEntryEight) {
  // This probe is made directly and not through a template, so the checks show what the
  // constructor alone sets up.
  CCharacterProbe c;
  EXPECT_TRUE(c.kind & OBJ_CHARACTER);
  for (int i = 0; i < CBaseCharacterObject::kDamageModifiers; ++i) {
    // Entry 8 holds no modifier, while the others carry their own index as the damage type.
    // Whoever walks the array has to check for null.
    if (i == 8) {
      EXPECT_EQ(c.DamageModifiers[i], nullptr);
      continue;
    }
    ASSERT_NE(c.DamageModifiers[i], nullptr) << i;
    EXPECT_EQ(c.DamageModifiers[i]->DamageType, i);
    EXPECT_EQ(c.DamageModifiers[i]->Active, 0);
    EXPECT_EQ(c.DamageModifiers[i]->EndTime, CGameTime::ZERO);
  }
  EXPECT_NE(c.PathFollowing, nullptr);
  EXPECT_EQ(c.TileBox.max.x, 2048);
  EXPECT_FALSE(c.TileForm.IsValid());
  EXPECT_FALSE(Manager->IsOnCharactersList(&c)) << "nothing is registered before binding";
  EXPECT_TRUE(c.Running && c.JumpEnabled && c.HitEnabled);
  EXPECT_EQ(c.ChannelRecords[0].Animation, -1);

  CVehicleObject vehicle;
  // A vehicle keeps the character bit beside its own, so a test for OBJ_CHARACTER is also true for
  // vehicles, and it has the damage modifiers of a character.
  EXPECT_EQ(vehicle.kind & (OBJ_CHARACTER | OBJ_VEHICLE), OBJ_CHARACTER | OBJ_VEHICLE);
  EXPECT_NE(vehicle.DamageModifiers[0], nullptr);
}

TEST_F(BaseCharacterObjectTest, BindingJoinsTheCharactersList) {
  CCharacterProbe* c = Make(*GuardT, "guard");
  EXPECT_TRUE(Manager->IsOnCharactersList(c));
}

// ---- perception spheres

TEST_F(BaseCharacterObjectTest, OnlyActionRangesAboveZeroGetASphere) {
  GuardT->Action_range_0 = 0;
  GuardT->Action_range_1 = 30;
  CCharacterProbe* guard = Make(*GuardT, "guard");
  // The second argument is the status number and the third tells whether the game was reloaded. A
  // new character goes through 0 and then 1, and the spheres are there after both.
  guard->OnStatus(Now.Value, 0, 0);
  guard->OnStatus(Now.Value, 1, 0);
  EXPECT_EQ(guard->ActionSpheres[0], nullptr);
  CTestBoxObject* sphere = guard->ActionSpheres[1];
  ASSERT_NE(sphere, nullptr);
  // The name is put together from a fixed start, the number of the range and the name of the
  // character. The same number ends the two handler names, so range 1 calls OnEnterAS1 and
  // OnExitAS1.
  EXPECT_STREQ(sphere->Name, "SYS:TSHEAR:1:guard");
  EXPECT_EQ(sphere->belongsTo, guard);
  EXPECT_EQ(sphere->Size.x, 30) << "the radius";
  EXPECT_EQ(sphere->Enter_event_handler, "OnEnterAS1");
  EXPECT_EQ(sphere->Exit_event_handler, "OnExitAS1");
  EXPECT_EQ(sphere->receiver, guard);
  EXPECT_EQ(sphere->Check_for_player_only, 1) << "a non-player's sphere listens to the player";
  // The sphere has to be on these three lists to be moved, updated and treated as temporary.
  // Leaving one out would not show in the fields checked above.
  EXPECT_TRUE(Manager->IsOnMoveableTestBoxesList(sphere));
  EXPECT_TRUE(Manager->IsOnTemporaryList(sphere));
  EXPECT_TRUE(Manager->IsOnUpdateList(sphere));
  EXPECT_TRUE(sphere->TestClass("System"));
}

TEST_F(BaseCharacterObjectTest, APlayersSpheresListenToEveryoneAndReloadsMakeNone) {
  CCharacterTemplateProbe& heroT = Keep(new CCharacterTemplateProbe("Hero"));
  heroT.Player_character = 1;
  heroT.Action_range_0 = 12;
  CCharacterProbe* hero = Make(heroT, "hero");
  hero->OnStatus(Now.Value, 0, 0);
  hero->OnStatus(Now.Value, 1, 0);
  ASSERT_NE(hero->ActionSpheres[0], nullptr);
  EXPECT_STREQ(hero->ActionSpheres[0]->Name, "SYS:TSHEAR:0:hero");
  EXPECT_EQ(hero->ActionSpheres[0]->Check_for_player_only, 0);
  EXPECT_EQ(hero->ActionSpheres[0]->Enter_event_handler, "OnEnterAS0");

  GuardT->Action_range_0 = 12;
  CCharacterProbe* guard = Make(*GuardT, "guard");
  // With the reload argument set, a range above zero makes no sphere, and the guard has no child
  // object at all.
  guard->OnStatus(Now.Value, 1, 1);
  EXPECT_EQ(guard->ActionSpheres[0], nullptr);
  EXPECT_EQ(guard->objfirst, nullptr);
}

// ---- status 0 and 2

TEST_F(BaseCharacterObjectTest, ANewCharacterStartsFromItsTemplate) {
  GuardT->Flying = 1;
  CCharacterProbe* guard = Make(*GuardT, "guard");
  // These fields are given values a fresh start must not keep, so each check below proves that the
  // status really resets them and does not just find a default.
  guard->MapColor = Vector(0, 0, 0, 0);
  guard->Dead = 1;
  guard->CurrentMovementMode = 0;
  guard->DamageModifiers[3]->Active = 1;
  guard->OnStatus(Now.Value, 0, 0);
  // The last notification is put 10000 seconds into the past, so at 100 seconds it reads -9900 and
  // the first notification does not have to wait.
  EXPECT_EQ(guard->LastTimeNotificated.Value, (Now - Seconds(10000)).Value);
  EXPECT_EQ(guard->MapColor.x, 1);
  EXPECT_EQ(guard->MapColor.w, 1);
  EXPECT_EQ(guard->AttackFlags, AF_ATT_FLYING);
  EXPECT_FALSE(guard->Dead);
  EXPECT_EQ(guard->DamageModifiers[3]->Active, 0);
  EXPECT_TRUE(guard->DialogOwnerEnabled && guard->DialogPlayerEnabled);
  EXPECT_TRUE(guard->AtRest && guard->OnGround && guard->GroundSnap);
  EXPECT_TRUE(guard->TestClass("NPC"));
  EXPECT_EQ(guard->StartPosition.x, 4000);
  // The start tile's settling step, then both starts in full, from modes that match none.
  const std::vector<std::string> expected = {"guard step 0", "guard items s",
                                             "guard StartMovement 0 from -1",
                                             "guard StartAction 0 from -1"};
  EXPECT_EQ(Life(), expected);
  EXPECT_EQ(guard->LastUpdatePosition.x, 4000);

  guard->SetPosition(Vector(4010, 10, 4000, 1));
  // Status 2 takes the start position again, so a move made after status 0 still counts, and then
  // selects the items. With the reload argument the same status selects nothing.
  guard->OnStatus(Now.Value, 2, 0);
  EXPECT_EQ(guard->StartPosition.x, 4010);
  EXPECT_EQ(Life(), std::vector<std::string>{"guard autoselect"});
  guard->OnStatus(Now.Value, 2, 1);
  EXPECT_TRUE(Life().empty());
}

TEST_F(BaseCharacterObjectTest, AReloadedNonPlayerKeepsItsModesAndAReloadedPlayerRestarts) {
  CCharacterProbe* guard = Make(*GuardT, "guard");
  // These values stand for a state restored from a save. The reload must leave them alone,
  // although GuardT would give other flags to a new character.
  guard->AttackFlags = AF_STATIC_DEATH;
  guard->CurrentMovementMode = 3;
  guard->Dead = 1;
  guard->OnStatus(Now.Value, 0, 1);
  EXPECT_EQ(Life(), std::vector<std::string>{"guard step 0"}) << "no items, no starts";
  EXPECT_EQ(guard->CurrentMovementMode, 3);
  EXPECT_EQ(guard->AttackFlags, AF_STATIC_DEATH) << "the template does not speak again";
  EXPECT_TRUE(guard->Dead);
  EXPECT_EQ(guard->PreviousPosition.x, 4000) << "step 5 still runs";

  CCharacterProbe* hero = Make(*GuardT, "hero");
  // The player flag decides this case. A reloaded player gets both starts again, from -1, but no
  // items, and it is put at the end of the PlayerCharacters list.
  hero->SetPlayerCharacter(true);
  hero->Dead = 1;
  hero->OnStatus(Now.Value, 0, 1);
  const std::vector<std::string> expected = {"hero step 0", "hero StartMovement 0 from -1",
                                             "hero StartAction 0 from -1"};
  EXPECT_EQ(Life(), expected);
  EXPECT_TRUE(hero->Dead) << "step 7 is for new characters";
  EXPECT_EQ(Manager->PlayerCharacters.last, hero);
}

// ---- player switching and disabling

TEST_F(BaseCharacterObjectTest, PlayerSwitchingKeepsOneEntryAndTheClassWords) {
  CCharacterProbe* hero = Make(*GuardT, "hero");
  hero->SetPlayerCharacter(true);
  // The second call is the point of the test: adding a player who is already on the list must not
  // make a second entry. The count walks the list itself, as a membership test could not tell one
  // entry from two.
  hero->SetPlayerCharacter(true);
  int entries = 0;
  for (CBaseCharacterObject* c = AsCharacter(Manager->PlayerCharacters.first); c;
       c = AsCharacter(c->PlayerCharactersNode.next))
    entries += c == hero;
  EXPECT_EQ(entries, 1);
  EXPECT_TRUE(hero->TestClass("#PC"));
  EXPECT_FALSE(hero->TestClass("NPC"));
  hero->SetPlayerCharacter(false);
  EXPECT_FALSE(Manager->IsOnPlayerCharactersList(hero));
  EXPECT_TRUE(hero->TestClass("NPC"));
  EXPECT_FALSE(hero->TestClass("#PC"));
}

TEST_F(BaseCharacterObjectTest, APlayerIsNeverDisabled) {
  CCharacterProbe* hero = Make(*GuardT, "hero");
  hero->SetPlayerCharacter(true);
  Manager->AddObjectToAnimatedList(hero);
  // The refusal shows in the result, in both lists and in the absence of the script call. A caller
  // can tell from false that the character is still active.
  EXPECT_FALSE(hero->TotalDisable(true, false));
  EXPECT_TRUE(Manager->IsOnCharactersList(hero));
  EXPECT_TRUE(Manager->IsOnAnimatedList(hero));
  EXPECT_TRUE(Life().empty());

  CCharacterProbe* guard = Make(*GuardT, "guard");
  Manager->AddObjectToAnimatedList(guard);
  EXPECT_TRUE(guard->TotalDisable(true, false));
  EXPECT_FALSE(Manager->IsOnCharactersList(guard));
  EXPECT_FALSE(Manager->IsOnAnimatedList(guard));
  EXPECT_EQ(Life(), std::vector<std::string>{"guard OnTotalDisable"});
  // A first argument of false undoes the disabling. The guard was on the animated list before, and
  // it comes back to that list as well as to the characters list.
  EXPECT_TRUE(guard->TotalDisable(false, false));
  EXPECT_TRUE(Manager->IsOnCharactersList(guard));
  EXPECT_TRUE(Manager->IsOnAnimatedList(guard));
}

// ---- the frame

TEST_F(BaseCharacterObjectTest, TheFrameRunsThePlaysInOrderAndKeepsTheCharacterUpright) {
  CCharacterProbe* guard = Make(*GuardT, "guard");
  guard->AtRest = true;
  // The frame clears the rotation about x and z and keeps the one about y, so a tilt of 10 and 5
  // is gone after one update while the heading of 30 stays.
  guard->SetRotation(Vector(10, 30, 5, 1));
  guard->UpdateFrame(Now);
  const std::vector<std::string> expected = {"guard PlayMovement", "guard PlayAction",
                                             "guard PlayDamageEffects"};
  EXPECT_EQ(Life(), expected);
  EXPECT_EQ(guard->Rotation.x, 0);
  EXPECT_EQ(guard->Rotation.y, 30);
  EXPECT_EQ(guard->Rotation.z, 0);
}

// The settling step: a non-player in the standing modes, a player only while falling.
TEST_F(BaseCharacterObjectTest, TheSettlingStepComesOnlyWhenNotAtRest) {
  struct sCase {
    int mode;
    bool player, atRest, rotated;
    bool step;
  };
  // The first three rows give the modes in which a non-player settles, and mode 1 is one in which
  // it does not. The next two show that resting or having turned in this frame is enough to
  // prevent the step. A player does not settle in mode 0 but does in mode 9.
  const sCase cases[] = {
      {0, false, false, false, true}, {3, false, false, false, true},
      {9, false, false, false, true}, {1, false, false, false, false},
      {0, false, true, false, false}, {0, false, false, true, false},
      {0, true, false, false, false}, {9, true, false, false, true},
  };
  CCharacterProbe* c = Make(*GuardT, "c");
  for (const sCase& k : cases) {
    c->SetPlayerCharacter(k.player);
    c->CurrentMovementMode = k.mode;
    c->AtRest = k.atRest;
    c->RotatedThisFrame = k.rotated;
    // Switching the player flag may leave entries behind, so the log is emptied right before the
    // frame. The index used below depends on this.
    Life();
    c->UpdateFrame(Now);
    const std::vector<std::string> life = Life();
    // The first three entries are the plays of movement, action and damage effects. A settling
    // step therefore stands at index 3, and the size is checked before that entry is read.
    const bool stepped = life.size() > 3 && life[3] == "c step 10000";
    EXPECT_EQ(stepped, k.step) << k.mode << " " << k.player << " " << k.atRest << " "
                               << k.rotated;
  }
}

TEST_F(BaseCharacterObjectTest, MoveStopComesOnceAfterTwoTenthsWithMovementEvents) {
  GuardT->Send_movement_events = 1;
  CCharacterProbe* guard = Make(*GuardT, "guard");
  guard->AtRest = true;
  guard->Moving = true;
  guard->LastMoveTime = Now;
  std::vector<std::string> stops;
  // The limit itself does not count: at 0.2 the character still passes as moving, and 0.21 is the
  // first frame beyond it. Moving is cleared there, which is why the frames at 0.3 and 0.5 bring
  // no second call.
  for (double t : {0.1, 0.2, 0.21, 0.3, 0.5}) {
    guard->UpdateFrame(Now + Seconds(t));
    for (const std::string& line : Life())
      if (line.find("OnMoveStop") != std::string::npos) stops.push_back(std::to_string(t));
  }
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0], std::to_string(0.21));
  EXPECT_FALSE(guard->Moving);

  // This template does not ask for movement events. Moving is cleared all the same, and only the
  // script call is left out.
  CCharacterProbe* quiet = Make(Keep(new CCharacterTemplateProbe("Quiet")), "quiet");
  quiet->AtRest = true;
  quiet->Moving = true;
  quiet->LastMoveTime = Now;
  quiet->UpdateFrame(Now + Seconds(1));
  for (const std::string& line : Life()) EXPECT_EQ(line.find("OnMoveStop"), std::string::npos);
  EXPECT_FALSE(quiet->Moving);
}

TEST_F(BaseCharacterObjectTest, AStandingWalkGetsTheIdleChoiceOnceTimeAdvanced) {
  CCharacterProbe* guard = Make(*GuardT, "guard");
  guard->AtRest = true;
  guard->CurrentMovementMode = 0;
  // The last update is set to the present place and time, so the character counts as standing
  // still and only the clock decides whether the first frame may change the animation.
  guard->LastUpdatePosition = CVector3(guard->Position);
  guard->LastUpdateTime = Now;
  guard->ChannelRecords[0].Animation = 4;  // a walk
  // Calling this empties the log, so each answer covers only the frame just run. It looks for
  // channel argument 1 and the probe's fixed choice of 7.
  auto animated = [&] {
    for (const std::string& line : Life())
      if (line == "guard animate 1 7") return true;
    return false;
  };
  guard->UpdateFrame(Now);
  EXPECT_FALSE(animated()) << "the game time did not advance";
  guard->UpdateFrame(Now + Seconds(0.1));
  EXPECT_TRUE(animated());

  // Whether an animation is a walk depends on the movement mode. Number 30 is no walk in mode 0,
  // so it is left to play although the character stands and time has passed.
  guard->ChannelRecords[0].Animation = 30;  // not a walk in MM_RUN
  guard->UpdateFrame(Now + Seconds(0.2));
  EXPECT_FALSE(animated());
  guard->CurrentMovementMode = 3;  // squatting: 31 to 38 and 120 to 127 are its walks
  guard->ChannelRecords[0].Animation = 121;
  guard->UpdateFrame(Now + Seconds(0.3));
  EXPECT_TRUE(animated());
  guard->SetPosition(Vector(4001, 10, 4000, 1));  // moved: no idle
  guard->UpdateFrame(Now + Seconds(0.4));
  EXPECT_FALSE(animated());
}

TEST_F(BaseCharacterObjectTest, TheDialogEyeMotionEasesInHoldsAndEasesOut) {
  Globals.Eyes_rotation_interpolation_time = 0.5f;
  // Eye angles of 1 degree: the turn is the motion's weighted factors themselves.
  Globals.Eyes_horizontal_rotate_angle = 1;
  Globals.Eyes_vertical_rotate_angle = 1;
  CCharacterProbe* talker = Make(*GuardT, "talker");
  talker->AtRest = true;
  // The arguments are the horizontal factor, the vertical factor and the duration in seconds. With
  // an easing time of 0.5, the weight at 0.25 is one half and gives 10 of 20. At 1.75 it is (2 -
  // 1.75) / 0.5, again one half.
  talker->SetDialogHeadMotion(20, 10, 2);
  struct sCase {
    double t;
    float h;
  };
  // Weight t / f up to f, 1 until d - f, then (d - t) / f, 0 after d.
  for (const sCase& k : {sCase{0.25, 10}, sCase{1.0, 20}, sCase{1.75, 10}, sCase{2.5, 0}}) {
    talker->UpdateFrame(Now + Seconds(k.t));
    EXPECT_NEAR(talker->EyeAngles[0], k.h, 1e-3) << k.t;
    EXPECT_NEAR(talker->EyeAngles[1], k.h / 2, 1e-3) << k.t;
  }
  // The third value is the duration, and zero there marks that no motion is running.
  EXPECT_EQ(talker->DialogHeadMotion[2], 0) << "the motion ended";
}

// ---- teleporting

TEST_F(BaseCharacterObjectTest, TeleportingLogsTheNewPlace) {
  CCharacterProbe* guard = Make(*GuardT, "guard");
  // A speed from before the teleport must not carry on at the new place, so it is given a value
  // here that the call has to clear.
  guard->CurrentVelocity = CVector3(1, 2, 3);
  guard->TeleportV(Vector(4100, 20, 4200, 1), Vector(0, 90, 0, 1), 1);
  EXPECT_EQ(guard->CurrentVelocity.x, 0);
  EXPECT_TRUE(guard->AtRest);
  EXPECT_EQ(guard->StartPosition.x, 4100);
  // The previous position is moved along with the character, so the jump is not left behind as a
  // distance covered in one frame.
  EXPECT_EQ(guard->PreviousPosition.z, 4200);
  EXPECT_EQ(guard->Rotation.y, 90);
  const std::vector<std::string> lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "guard teleported [4100.000000,20.000000,4200.000000]");
  EXPECT_TRUE(Life().empty()) << "no sight check without a player";
}

// ---- animation events

TEST_F(BaseCharacterObjectTest, EachAnimationEventHasItsHandlingAndResult) {
  CCharacterProbe* guard = Make(*GuardT, "guard");
  // The event is looked up by name and sent without parameters. The result tells whether the
  // character dealt with it.
  auto notify = [&](const char* name) {
    return guard->OnNotify(eventtype{gEventNames.GetCode(name), 0}, sEValue(), sEValue());
  };
  CItemObject* potion = Item("potion");

  guard->CurrentMovementModeObject = potion;
  EXPECT_TRUE(notify("!ACTION"));
  EXPECT_EQ(guard->CurrentMovementModeObject, nullptr);
  EXPECT_EQ(Life(), std::vector<std::string>{"OnUse"});

  // One event serves both directions, and the movement mode decides: in 15 the mode object is
  // taken, in 16 it is dropped. The object is set again before the second event so that there is
  // something to drop.
  guard->CurrentMovementMode = 15;  // MM_PICKUP_GROUND
  guard->CurrentMovementModeObject = potion;
  EXPECT_TRUE(notify("!PICKUP"));
  guard->CurrentMovementMode = 16;  // MM_DROP_TO_GROUND
  guard->CurrentMovementModeObject = potion;
  EXPECT_TRUE(notify("!PICKUP"));
  EXPECT_EQ(guard->CurrentMovementModeObject, nullptr);
  const std::vector<std::string> moved = {"guard take potion", "guard drop potion"};
  EXPECT_EQ(Life(), moved);

  // The switch time is put 5 seconds ahead, so an event that applies has to bring it forward to
  // Now. The attack event works in mode 4, the show event in 3 and the hide event in 2. In another
  // mode the event still returns true but leaves the time alone.
  const CGameTime later = Now + Seconds(5);
  struct sCase {
    const char* event;
    int mode;
    bool moves;  // the switch time comes forward to now
  };
  for (const sCase& k : {sCase{"!ATTACK", 4, true}, sCase{"!ATTACK", 0, false},
                         sCase{"!SFX-WEAPON-SHOW", 3, true}, sCase{"!SFX-WEAPON-SHOW", 2, false},
                         sCase{"!SFX-WEAPON-HIDE", 2, true}}) {
    guard->CurrentActionMode = k.mode;
    guard->CurrentActionModeSwitchTime = later;
    EXPECT_TRUE(notify(k.event)) << k.event;
    EXPECT_EQ(guard->CurrentActionModeSwitchTime.Value, (k.moves ? Now : later).Value)
        << k.event << " " << k.mode;
  }
  // An event may only bring the switch forward. When the time has already passed, setting it to
  // Now would delay the switch, so the earlier value is kept.
  guard->CurrentActionModeSwitchTime = Now - Seconds(1);
  guard->CurrentActionMode = 4;
  notify("!ATTACK");
  EXPECT_EQ(guard->CurrentActionModeSwitchTime.Value, (Now - Seconds(1)).Value)
      << "the earlier time stays";

  for (const char* phase : {"SFX-PHASE-0", "SFX-PHASE-3"}) EXPECT_TRUE(notify(phase));

  guard->CurrentActionMode = 1;  // AM_IMPORTANT_MOVEMENT
  guard->CurrentActionModeFlags = 5;
  guard->AtRest = true;
  Life();
  // The end of a dialog animation frees the character from the scripted mode: action 0 is started
  // from 1, the flags are cleared and one settling step is made. AtRest is true again afterwards.
  EXPECT_TRUE(notify("!DLGANIMEND"));
  const std::vector<std::string> ended = {"guard StartAction 0 from 1", "guard step 10000"};
  EXPECT_EQ(Life(), ended);
  EXPECT_EQ(guard->CurrentActionModeFlags, 0);
  EXPECT_TRUE(guard->AtRest);

  // The death event creates the items of section 'd' and still returns false, just as an unknown
  // event does. A false result therefore does not mean that nothing happened.
  EXPECT_FALSE(notify("DEATH"));
  EXPECT_EQ(Life(), std::vector<std::string>{"guard items d"});
  EXPECT_FALSE(notify("SOMETHING-ELSE"));
}

// The item went while it was the mode object: nothing calls the freed item.
TEST_F(BaseCharacterObjectTest, ADeletedModeObjectReadsAsNone) {
  CCharacterProbe* guard = Make(*GuardT, "guard");
  CItemObject* potion = Item("potion");
  guard->CurrentMovementModeObject = potion;
  guard->LastTakenItem = potion;
  // Taken off the Characters list, the deletion's own clean-up does not reach the character.
  Manager->RemoveObjectFromCharactersList(guard);
  potion->DeleteChildrenAndDetach();
  delete potion;
  // The event still counts as handled, but no OnUse is recorded, and the reference to the deleted
  // potion is cleared.
  EXPECT_TRUE(guard->OnNotify(eventtype{gEventNames.GetCode("!ACTION"), 0}, sEValue(), sEValue()));
  EXPECT_TRUE(Life().empty());
  EXPECT_EQ(guard->CurrentMovementModeObject, nullptr);
  // A stored reference has to be read through GetLive, which gives null once the object is gone.
  EXPECT_EQ(guard->GetLive(guard->LastTakenItem), nullptr);
}

// A character's references to an object replaced by another (the old one still carrying the
// old id) go to the replacement, and so do the object manager's selections; a reference to
// another object stays.
TEST_F(BaseCharacterObjectTest, ReferencesFollowAReplacedObject) {
  CCharacterProbe* guard = Make(*GuardT, "guard");
  CCharacterProbe* old = Make(*GuardT, "old");
  CCharacterProbe* wolf = Make(*GuardT, "wolf");
  CItemObject* potion = Item("potion");
  guard->CurrentMovementModeObject = old;
  guard->Platform = old;
  guard->CarriedCharacter = old;
  guard->Carrier = old;
  // Two stimulus records are filled so that one has to change and the other, which names the
  // potion, has to stay. The two selections of the manager are paired in the same way.
  guard->StimulusRecords[3].Source = old;
  guard->StimulusRecords[4].Source = potion;
  Manager->SelectedObject = old;
  Manager->SelectedItem = potion;
  guard->ReplaceReference(old->id, wolf->id);
  EXPECT_EQ(guard->CurrentMovementModeObject, wolf);
  EXPECT_EQ(guard->Platform, wolf);
  EXPECT_EQ(guard->CarriedCharacter, wolf);
  EXPECT_EQ(guard->Carrier, wolf);
  EXPECT_EQ(guard->StimulusRecords[3].Source, wolf);
  EXPECT_EQ(guard->StimulusRecords[4].Source, potion);
  EXPECT_EQ(Manager->SelectedObject, wolf);
  EXPECT_EQ(Manager->SelectedItem, potion);

  // A character reference keeps a character: an item cannot take a carrier's place.
  guard->Carrier = wolf;
  // The same call treats the two references differently. Platform may be any object and follows to
  // the potion, while Carrier has to be a character and keeps the wolf.
  guard->ReplaceReference(wolf->id, potion->id);
  EXPECT_EQ(guard->Carrier, wolf);
  EXPECT_EQ(guard->Platform, potion);
  // The manager's selections are cleared so that they do not go on pointing at objects of this
  // test.
  Manager->SelectedObject = nullptr;
  Manager->SelectedItem = nullptr;
}

// ---- carrying, flags, damage effects, replacement

TEST_F(BaseCharacterObjectTest, CarryingAndReleasingMoveTheFlyingFlagAndTheGroundSnap) {
  CCharacterProbe* ogre = Make(*GuardT, "ogre");
  CCharacterProbe* victim = Make(*GuardT, "victim");
  victim->GroundSnap = true;
  // Being carried works on the victim: it gets the flying flag and loses the ground snap, so it is
  // not pulled to the ground while held. Passing null later undoes both on the character that was
  // held until then.
  ogre->SetCarriedCharacter(victim, 2, CVector3(1, 2, 3), CVector3(0, 90, 0));
  EXPECT_EQ(victim->Carrier, ogre);
  EXPECT_FALSE(victim->GroundSnap);
  EXPECT_EQ(victim->AttackFlags, AF_ATT_FLYING);
  EXPECT_EQ(ogre->CarriedValue, 2);
  ogre->SetCarriedCharacter(nullptr, 0, CVector3(0, 0, 0), CVector3(0, 0, 0));
  EXPECT_EQ(victim->Carrier, nullptr);
  EXPECT_TRUE(victim->GroundSnap);
  EXPECT_EQ(victim->AttackFlags, 0);

  victim->SetAttackFlag(AF_ATT_FLYING, true);
  EXPECT_FALSE(victim->GroundSnap);
  // Clearing two bits at once takes both out of AttackFlags but skips the ground snap, which
  // reacts to a call with the flying bit by itself. Whoever clears a combination has to set
  // GroundSnap separately if it matters.
  victim->SetAttackFlag(AF_ATT_FLYING | AF_STATIC_DEATH, false);
  EXPECT_FALSE(victim->GroundSnap) << "only the flying bit alone changes the snap";
  EXPECT_EQ(victim->AttackFlags, 0);

  // The victim is picked up once more so that the deletion has a link to break. Without that, the
  // victim would keep a pointer to a carrier that no longer exists.
  ogre->SetCarriedCharacter(victim, 0, CVector3(0, 0, 0), CVector3(0, 0, 0));
  ogre->OnDelete();
  EXPECT_EQ(victim->Carrier, nullptr) << "a deleted carrier lets go";
}

TEST_F(BaseCharacterObjectTest, DamageEffectsStartOnlyOnHeldEntries) {
  CCharacterProbe c;
  // -1, 11 and 1000 lie outside the array and 8 is the entry without a modifier, so these calls
  // have to return without touching anything. Entry 10, used next, is the last one.
  for (int kind : {-1, 8, 11, 1000}) c.StartDamageEffect(kind, 1, 2);  // ignored
  c.StartDamageEffect(10, 3, 4);
  EXPECT_EQ(c.DamageModifiers[10]->Active, 1);
  EXPECT_EQ(c.DamageModifiers[10]->Value, 3);
  // The third argument is the duration in seconds, so the end time lies 4 seconds after the start
  // time.
  EXPECT_NEAR(c.DamageModifiers[10]->EndTime.TimeDifference(c.DamageModifiers[10]->StartTime), 4,
              1e-6);
}

TEST_F(BaseCharacterObjectTest, ReplacementMovesOnlyTheModifiersBothHold) {
  CCharacterProbe old, successor;
  old.Dead = 1;
  old.StartPosition = CVector3(7, 8, 9);
  old.StimulusRecords[2].Value = 4;
  // The successor is left without entry 2, so the case arises where only the old character holds a
  // modifier. That one has to stay with the old character.
  delete successor.DamageModifiers[2];
  successor.DamageModifiers[2] = nullptr;
  CDamageModifier* moved = old.DamageModifiers[0];
  moved->SetSource(&old);
  CDamageModifier* kept = old.DamageModifiers[2];
  successor.CopyStateFrom(&old);
  EXPECT_TRUE(successor.Dead);
  EXPECT_EQ(successor.StartPosition.y, 8);
  EXPECT_EQ(successor.StimulusRecords[2].Value, 4);
  EXPECT_EQ(successor.DamageModifiers[0], moved);
  EXPECT_EQ(moved->GetSource(), &successor);
  // The modifier is handed over, not shared. The old slot has to be null afterwards, or both
  // characters would own the same object. Its source is turned from the old character to the
  // successor as well.
  EXPECT_EQ(old.DamageModifiers[0], nullptr);
  EXPECT_EQ(successor.DamageModifiers[2], nullptr) << "the new one holds none there";
  EXPECT_EQ(old.DamageModifiers[2], kept);
  EXPECT_EQ(successor.DamageModifiers[8], nullptr);
}

// ---- geometry

// Cell boxes at a position: n / 2 cells (XZ_tiles n) on each side of the centre cell, an odd n
// adding one on the side the position's fraction points to; far and NaN positions clamp into
// 0 to 2048.
TEST_F(BaseCharacterObjectTest, CellBoxesAtAPosition) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct sCase {
    float xz;
    bool dead;
    int mode;
    float x, y;
    int x0, x1, y0, y1;
  };
  // Fractions of a cell: 4001.5 is cell 800.3, 4003.5 cell 800.7; y 10 is cell 2 + 1024.
  const sCase cases[] = {
      {3, false, 0, 4001.5f, 10, 799 - 1, 801, 1026, 1029},
      {3, false, 0, 4003.5f, 10, 799, 802, 1026, 1029},
      {4, false, 0, 4001.5f, 10, 798, 802, 1026, 1029},
      {1, true, 0, 4001.5f, 10, 799, 800, 1026, 1026},
      {1, false, 3, 4001.5f, 10, 799, 800, 1026, 1028},
      {1, false, 0, -100, -100, 0, 0, 1004, 1007},
      {1, false, 0, 1e9f, 1e9f, 2048, 2048, 2048, 2048},
      {1, false, 0, nan, nan, 0, 0, 0, 0},
  };
  CCharacterProbe* c = Make(*GuardT, "c");
  for (const sCase& k : cases) {
    GuardT->XZ_tiles = k.xz;
    c->Dead = k.dead;
    c->CurrentMovementMode = k.mode;
    const COctBox box = c->GetTileBoxV(CVector3(k.x, k.y, 4001.5f));
    EXPECT_EQ(box.min.x, k.x0) << k.xz << " " << k.x;
    EXPECT_EQ(box.max.x, k.x1) << k.xz << " " << k.x;
    EXPECT_EQ(box.min.y, k.y0) << k.xz << " " << k.y;
    EXPECT_EQ(box.max.y, k.y1) << k.xz << " " << k.y;
  }
}

TEST_F(BaseCharacterObjectTest, WorldBoxesOfAPlayerAndANonPlayer) {
  GuardT->XZ_tiles = 2;
  GuardT->Y_tiles = 4;
  CCharacterProbe* c = Make(*GuardT, "c");
  // A non-player's box is made of whole cells. Cell 799 begins at 799 * 5 = 3995 and cell 801 ends
  // at 802 * 5 = 4010. In y, cells 1026 to 1029 run from 2 * 5 = 10 to 6 * 5 = 30.
  const CBoundingBox npc = c->GetTileFormV(CVector3(4001.5f, 10, 4001.5f));
  // Cells 799 to 801 in x and z, 1026 to 1029 in y.
  EXPECT_EQ(npc.min.x, 3995);
  EXPECT_EQ(npc.max.x, 4010);
  EXPECT_EQ(npc.min.y, 10);
  EXPECT_EQ(npc.max.y, 30);

  c->SetPlayerCharacter(true);
  // A player's box is centred on the exact position: 2 cells of 5 units make 5 on each side of
  // 4001.5. The height is the same, from 10 to 10 + 4 * 5.
  const CBoundingBox pc = c->GetTileFormV(CVector3(4001.5f, 10, 4001.5f));
  EXPECT_EQ(pc.min.x, 3996.5f);
  EXPECT_EQ(pc.max.x, 4006.5f);
  EXPECT_EQ(pc.min.y, 10);
  EXPECT_EQ(pc.max.y, 30);
  EXPECT_EQ(pc.max.w, 1.0f);
  // For a player the cells are taken from the corners of that box. The top at y 30 falls into cell
  // 6 + 1024 = 1030, one more than a non-player of the same height gets.
  const COctBox cells = c->GetTileBoxV(CVector3(4001.5f, 10, 4001.5f));
  EXPECT_EQ(cells.min.x, 799);
  EXPECT_EQ(cells.max.x, 801);
  EXPECT_EQ(cells.max.y, 1030) << "the top corner's cell";
}

// A crossbow whose model has no mounts: its points are the holding mount's.
class CWeaponTemplateProbe : public test_support::CKindTemplate<CWeaponObject, CWeaponTemplate> {
 public:
  CWeaponTemplateProbe() : CKindTemplate("Crossbow", "CWeaponObject") {}
};

TEST_F(BaseCharacterObjectTest, EyePointAndWeaponPoints) {
  GuardT->Y_tiles = 4;
  GuardT->Crouch_Y_tiles = 2;
  GuardT->Eyes_height = 0.5f;
  GuardT->Target_height = 0.25f;
  CCharacterProbe* c = Make(*GuardT, "c");
  c->DrawOffsetY = 1;
  Vector eye, target;
  c->GetLOSStart(eye);
  c->GetLOSEnd(target);
  // The height in cells times the share times 5 units is added to the position, and then the draw
  // offset: 10 + 10 + 1 = 21 for the eyes and 10 + 5 + 1 = 16 for the target. Mode 3 uses the
  // crouching height of 2 cells, which brings the eyes down to 16.
  EXPECT_EQ(eye.y, 10 + 4 * 0.5f * 5 + 1);
  EXPECT_EQ(target.y, 10 + 4 * 0.25f * 5 + 1);
  c->CurrentMovementMode = 3;
  c->GetLOSStart(eye);
  EXPECT_EQ(eye.y, 10 + 2 * 0.5f * 5 + 1);
  c->CurrentMovementMode = 0;

  CWeaponTemplateProbe& bowT = Keep(new CWeaponTemplateProbe);
  bowT.LOS_start_x_mod = 2;
  auto* bow = static_cast<CWeaponObject*>(Manager->SpawnObjectByTemplate(&bowT, c));
  ASSERT_NE(bow, nullptr);
  c->CurrentWeapon = bow;
  c->GetLOSStart(eye);
  const Vector left = c->GetGlobalLeftVector();
  // LOS_start_x_mod of the held weapon shifts the eye point sideways, here by 2 units along the
  // character's left vector. The height is not part of it.
  EXPECT_FLOAT_EQ(eye.x, 4000 + 2 * left.x);
  EXPECT_FLOAT_EQ(eye.z, 4000 + 2 * left.z);

  // The holding mounts, placed by hand where a model would have them.
  Matrix hand(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  Matrix back = hand;
  Matrix right = hand;
  // Each mount is shifted by a different amount, so the result tells which one was used: 1 in x
  // for the left hand, 3 in x for the right and 2 in y for the back.
  hand.m[12] = 1;
  right.m[12] = 3;
  back.m[13] = 2;
  c->markerMatrices[SFXM_HAND_L] = &hand;
  c->markerMatrices[SFXM_HAND_R] = &right;
  c->markerMatrices[SFXM_WEAP_B] = &back;
  const float x = c->CurrentMatrix.m[12], y = c->CurrentMatrix.m[13];
  bow->CarryPlace = 0;
  EXPECT_EQ(c->GetWeaponPointMatrix().m[12], x) << "outside hand and back: CurrentMatrix";
  // CarryPlace 2 is the hand, where Uses_left_hand picks the side, and 3 is the back. The mount
  // matrix is combined with CurrentMatrix, so the expected values are offsets from x and y.
  bow->CarryPlace = 2;
  bowT.Uses_left_hand = 1;
  EXPECT_FLOAT_EQ(c->GetWeaponPointMatrix().m[12], x + 1);
  bowT.Uses_left_hand = 0;
  EXPECT_FLOAT_EQ(c->GetWeaponTrailMatrix1().m[12], x + 3);
  bow->CarryPlace = 3;
  EXPECT_FLOAT_EQ(c->GetWeaponTrailMatrix2().m[13], y + 2);
  EXPECT_FLOAT_EQ(c->GetMarkerMatrix(SFXM_WEAP_B).m[13], y + 2);
  EXPECT_EQ(c->GetMarkerMatrix(SFXM_HEAD).m[13], y) << "a mount the model lacks";
  // The three matrices are local to this test, so the pointers to them have to be taken out of the
  // character before they go out of scope.
  for (Matrix*& marker : c->markerMatrices) marker = nullptr;
}

// ---- the path finder at deletion

TEST_F(BaseCharacterObjectTest, DeletionWaitsUntilThePathFinderLetsGo) {
  CPathCalculator calculator;
  // The calculator has to be running, because a deletion waits for a pending request only while
  // there is a finder that can answer it.
  calculator.Start(0);
  auto* c = new CCharacterProbe;
  c->PathCalculator = &calculator;
  c->PathRequestPending.store(1);
  // The finder holds on for a while, long enough for a deletion that does not wait to return
  // first; whether it let go is asked of the finder itself, not of the clock, which a loaded
  // machine may stop for a while between the finder's start and the deletion's.
  std::atomic<bool> letGo{false};
  std::thread finder([c, &letGo] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The order of these two lines matters. Once the request is cleared the deletion may return
    // and the character is gone, so letGo must already be true, and nothing may touch c
    // afterwards.
    letGo.store(true);
    c->PathRequestPending.store(0);
  });
  delete c;
  // The flag is read before the join. After the join it would be true in any case, and the test
  // could not fail.
  const bool waited = letGo.load();
  finder.join();
  calculator.Stop();
  EXPECT_TRUE(waited) << "the deletion returned before the path finder let go";
}

TEST_F(BaseCharacterObjectTest, DeletionWithAStoppedPathFinderReturnsAtOnce) {
  CPathCalculator calculator;
  // The calculator is not started here, so nobody will ever clear the pending request. Waiting for
  // it would hang, and the limit of one second shows that the deletion did not try.
  auto* c = new CCharacterProbe;
  c->PathCalculator = &calculator;
  c->PathRequestPending.store(2);
  const auto start = std::chrono::steady_clock::now();
  delete c;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// ---- leaving the scene

TEST_F(BaseCharacterObjectTest, LeavingTheSceneTakesEveryRiderOffItsPlatform) {
  CCharacterProbe* guard = Make(*GuardT, "guard");
  CMeshObject* raft = static_cast<CMeshObject*>(Item("raft"));
  // The link between rider and platform has two ends, the raft's list and the guard's Platform,
  // and the test sets both by hand. Leaving the scene has to clear both, or the raft would keep a
  // pointer to a character that is no longer there.
  raft->riders.push_back(guard);
  guard->Platform = raft;
  guard->RemoveFromScene();
  EXPECT_TRUE(raft->riders.empty()) << "a non-player rider too";
  EXPECT_EQ(guard->Platform, nullptr);
  EXPECT_FALSE(Manager->IsOnCharactersList(guard));

  CCharacterProbe* hero = Make(*GuardT, "hero");
  hero->SetPlayerCharacter(true);
  // Leaving takes the hero off the players' list but keeps the flag that it is a player. The
  // reload status below reads that flag and puts the hero back on both lists.
  hero->RemoveFromScene();
  EXPECT_FALSE(Manager->IsOnPlayerCharactersList(hero));
  EXPECT_TRUE(hero->IsPlayerCharacter()) << "it rejoins when it comes back";
  hero->OnStatus(Now.Value, 0, 1);
  EXPECT_TRUE(Manager->IsOnPlayerCharactersList(hero));
  EXPECT_TRUE(Manager->IsOnCharactersList(hero));
}

TEST_F(BaseCharacterObjectTest, IsInDialogAsksTheParticipants) {
  CCharacterProbe* guard = Make(*GuardT, "guard");
  EXPECT_FALSE(guard->IsInDialog());
  gDialogManager.Participants.push_back(guard);
  EXPECT_TRUE(guard->IsInDialog());
  // The participants are held by a global manager, so a deleted character has to take itself off
  // that list. Otherwise its pointer would stay there after the object is gone.
  guard->OnDelete();
  EXPECT_FALSE(guard->IsInDialog());
  EXPECT_TRUE(gDialogManager.Participants.empty());
}

}  // namespace
