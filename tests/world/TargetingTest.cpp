// The player's targeting: the accuracy built up on the aimed object, the manual aim ray and its
// result codes, the automatic selection of target and use object, the two distances, the nearest
// object, and the cursor pick with its highlight.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TargetingSupport.h"
#include "WorldScriptFixture.h"
#include "effects/CombatEffect.h"
#include "support/FakeEffectElements.h"
#include "properties/GlobalFeel.h"
#include "render/Camera.h"
#include "render/CameraController.h"
#include "render/CameraSettings.h"
#include "world/objects/GroupObject.h"
#include "characters/WeaponTemplate.h"

namespace {

using test_support::CScriptedMap;
using test_support::CStandInCharacter;
using test_support::CStandInItem;
using test_support::CStandInMesh;

// The factor from a test's seconds to the integer CGameTime is built from: 0.5 s becomes
// 500,000,000.
constexpr int64_t kSecond = 1000000000;
// The player stands here, thousands of units from the origin, so a local position mistaken for a
// world position lands nowhere near the scene under test.
constexpr float kX = 5000;
constexpr float kZ = 5000;

// A world with one armed player, a scripted map in place of the real one and a clock that moves
// when a test sets it. The manager and several globals point into this object while a test runs,
// so each pointer set in SetUp has to be put back or cleared in TearDown before the members die.
class TargetingTest : public test_support::WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    SavedFrame = CObjectManager::FrameCounter;
    SavedControl = CObjectManager::GameControl;
    SavedCamera = gMainCamera;
    CObjectManager::GameControl = nullptr;
    // The manager reads the frame's length through this pointer, so a test that assigns Step
    // changes the next update without further setup.
    CObjectManager::FrameElapsed = &Step;
    gMainCamera = &Camera;
    Manager->FreeSpaceMap = &Map;
    Globals().Targetting_system = TS_AUTOMATIC;
    // A percentage of aiming progress. With the sword's accuracies below it gives the lowest
    // accuracy on a fresh target: 0.3 + 0.2 x (0.9 - 0.3) = 0.42.
    Globals().Min_targetter_accuracy = 20;
    Globals().Constant_targetting = 0;
    Globals().Pickup_system = 0;

    Sword.Weapon_type = 1;
    Sword.Range = 30;
    Sword.Accuracy = 0.9f;
    Sword.Minimal_accuracy = 0.3f;
    Sword.Time_to_aim = 2;
    // The automatic and the manual aim each have their own time. Both are 2 s here, so one second
    // of aiming is half the progress in either system.
    Sword.Manual_time_to_aim = 2;
    Weapon = new CWeaponObject;
    // The qualified name runs the base class's BindTemplate even if a derived class overrides it.
    Weapon->CBaseObject::BindTemplate(&Sword);

    Player = Character("Player", kX, kZ);
    Manager->AddObjectToPlayerCharactersList(Player);
    // The weapon is not hung into the scene; the player merely points to it, and TearDown deletes
    // it by hand.
    Player->CurrentWeapon = Weapon;
    // In the selection tests mode 1 stands for the close-combat case; those that need a ranged
    // weapon switch to 2.
    Player->Mode = 1;
  }

  void TearDown() override {
    while (CCombatEffect* e = Manager->Effects.first) delete Manager->Effects.Remove(e);
    // Map is a member of the fixture and dies with it, so the manager gets its own map back before
    // the base class takes the world down.
    Manager->FreeSpaceMap = Manager->OwnFreeSpaceMap;
    delete Weapon;
    CObjectManager::FrameCounter = SavedFrame;
    CObjectManager::GameControl = SavedControl;
    CObjectManager::FrameElapsed = nullptr;
    // Tests point this and the cursor coordinates at their own local variables, which are gone by
    // now. Clearing the pointers keeps later code from reading them.
    CObjectManager::DialogCameraMode = nullptr;
    CObjectManager::CursorX = CObjectManager::CursorY = nullptr;
    gMainCamera = SavedCamera;
    // Pausing at a given time also sets the clock, so this takes game time back to zero.
    gGlobalTimer.SetGamePause(true, CGameTime(0));
    WorldScriptFixture::TearDown();
  }

  static CGlobalFeel& Globals() { return *gGlobalFeel; }

  // Creates an object on the ground plane under the scene or under the given parent. The position
  // is relative to that parent: a member at (0, 50) in a group at (kX + 100, kZ) stands at (kX +
  // 100, kZ + 50). The object enters none of the manager's lists by this call alone; Character and
  // Item add that step.
  template <class T = CStandInCharacter>
  T* Place(const char* name, float x, float z, CBaseObject* parent = nullptr) {
    auto* o = new T;
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    (parent ? parent : Manager->GetScene())->AddChild(o);
    o->SetPosition(Vector(x, 0, z));
    return o;
  }
  // Listing the character is what offers it to the automatic target search as a candidate.
  CStandInCharacter* Character(const char* name, float x, float z) {
    CStandInCharacter* c = Place(name, x, z);
    Manager->AddObjectToCharactersList(c);
    return c;
  }
  CStandInItem* Item(const char* name, float x, float z, CBaseObject* parent = nullptr) {
    auto* item = Place<CStandInItem>(name, x, z, parent);
    Manager->AddObjectToItemsList(item);
    return item;
  }

  // The next frame, at the given game time.
  void At(double seconds) {
    // The counter has to move as well as the clock, since UpdateTarget does its work once per
    // frame number. Two calls of At with the same time are therefore still two frames.
    ++CObjectManager::FrameCounter;
    gGlobalTimer.SetGamePause(true, CGameTime(int64_t(seconds * double(kSecond))));
  }
  void Aim(double seconds) {
    At(seconds);
    Manager->UpdateTarget();
  }
  // Runs one frame of the selection alone. The time goes in twice, on the clock and as the
  // argument, and both must agree.
  void Select(double seconds = 1) {
    At(seconds);
    Manager->UpdateAutoSelection(CGameTime(int64_t(seconds * double(kSecond))));
  }

  // The camera behind the player, looking along +z at the height of the ground.
  void LookAlongZ() {
    // A turn of 180 degrees makes the camera look along +z. It stands 20 units behind the player,
    // so a hit 30 ahead of the camera is 10 ahead of the player, where most tests place their
    // target.
    Camera.camRotation[1] = 180;
    Camera.eyePosition = Vector(kX, 0, kZ - 20, 1);
  }
  // The manual ray hits the object (or the ground) at the distance ahead of the camera.
  void RayHits(int code, CBaseObject* hit, float ahead) {
    // Switches to the manual system and scripts the map's answer, which stays in force until
    // changed. For 30 ahead the fraction is 30 / 1000 = 0.03, which puts the hit at z = kZ - 20 +
    // 30 = kZ + 10.
    Globals().Targetting_system = TS_MANUAL;
    LookAlongZ();
    Map.Code = code;
    Map.Hit = hit;
    Map.Fraction = ahead / 1000.0f;  // the scene's aiming limit is 1,000
  }

  CTargetter& T() { return Manager->Targetter; }

  CScriptedMap Map;
  GameCamera Camera{0, 0};
  float Step = 0.1f;
  // Made while the fixture is constructed, hence before SetUp fills in its values. Tests change it
  // freely because the weapon is bound to this same template.
  CWeaponTemplate& Sword = Keep(new CWeaponTemplate(-1, "Sword", nullptr));
  CWeaponObject* Weapon = nullptr;
  CStandInCharacter* Player = nullptr;

 private:
  uint32_t SavedFrame = 0;
  CCameraController* SavedControl = nullptr;
  CCamera* SavedCamera = nullptr;
};

// ---- Accuracy ----

TEST_F(TargetingTest, AccuracyBuildsUpOverTheTimeToAimAndRestartsOnAnotherObject) {
  CBaseObject* a = Character("A", kX, kZ + 10);
  CBaseObject* b = Character("B", kX + 5, kZ + 10);
  Manager->SelectedObject = a;
  Aim(10);
  EXPECT_NEAR(T().CurrentAccuracy, 0.42f, 1e-5f) << "the minimum progress of 20 %";
  Aim(11);
  // One of the 2 s has passed, so the progress is 0.5 and the accuracy 0.3 + 0.5 x 0.6 = 0.6.
  EXPECT_NEAR(T().CurrentAccuracy, 0.6f, 1e-5f);
  EXPECT_NEAR(T().MinAccuracy, 0.3f, 1e-6f);
  EXPECT_NEAR(T().MaxAccuracy, 0.9f, 1e-6f);
  EXPECT_EQ(Manager->AimObject, a);
  Manager->SelectedObject = b;
  // Had the build-up carried on from A, 1.5 s of 2 would give 0.75. The value for B is the floor
  // of 0.42 again.
  Aim(11.5);
  EXPECT_NEAR(T().CurrentAccuracy, 0.42f, 1e-5f);
  EXPECT_EQ(Manager->AimObject, b);
}

TEST_F(TargetingTest, TheTimeToAimGrowsWithDistanceUpToItsMaximum) {
  // Without the floor the raw progress shows, which is what the cases compare.
  Globals().Min_targetter_accuracy = 0;
  CBaseObject* a = Character("A", kX, kZ + 10);  // 10 units away
  struct sCase {
    float base, perUnit, maximum, progressAfterOneSecond;
  } cases[] = {
      {2, 0, 0, 0.5f},          // T = 2
      {1, 0.1f, 0, 0.5f},       // T = 1 + 10 x 0.1
      {1, 0.1f, 1.6f, 0.625f},  // limited to 1.6
      {0, 0, 0, 1},             // T not positive: aimed at once
      {-1, 0, 0, 1},
  };
  for (const sCase& c : cases) {
    Sword.Time_to_aim = c.base;
    Sword.Time_to_aim_increase_per_distance_unit = c.perUnit;
    Sword.Max_time_to_aim = c.maximum;
    // A frame with nothing selected drops the progress of the previous case. The clock also steps
    // back from 21 to 20 here, so without this reset a case would inherit the old start.
    Manager->SelectedObject = nullptr;
    Aim(20);  // lost: reset
    Manager->SelectedObject = a;
    Aim(20);
    Aim(21);
    // The progress is one second over T, capped at 1: 1 / 2 = 0.5 and 1 / 1.6 = 0.625. A maximum
    // of 0 sets no limit, as the second row shows with its T of 2.
    EXPECT_NEAR(Manager->AimProgress, c.progressAfterOneSecond, 1e-5f)
        << c.base << " " << c.perUnit << " " << c.maximum;
  }
}

TEST_F(TargetingTest, ALostManualAimDecaysAndResumesFromWhereItStood) {
  Globals().Min_targetter_accuracy = 0;
  Sword.Manual_aim_decrease_time = 1;
  CStandInCharacter* guard = Character("Guard", kX, kZ + 10);
  RayHits(CI_CHARACTER, guard, 30);
  Aim(0);
  Aim(1);
  EXPECT_NEAR(Manager->AimProgress, 0.5f, 1e-5f);
  // Only the code changes. The map keeps its hit object and fraction, so setting CI_CHARACTER
  // again later restores the same hit.
  Map.Code = CI_NONE;
  Step = 0.1f;
  Aim(1.1);
  EXPECT_NEAR(Manager->AimProgress, 0.4f, 1e-5f) << "falls by step / decrease time";
  Aim(1.2);
  EXPECT_NEAR(Manager->AimProgress, 0.3f, 1e-5f);
  EXPECT_EQ(Manager->AimObject, guard) << "kept while it decays";
  Map.Code = CI_CHARACTER;
  Aim(1.3);
  // The step back on the target adds 0.1 s / 2 s = 0.05 to the remaining 0.3. A fresh start would
  // give 0 here.
  EXPECT_NEAR(Manager->AimProgress, 0.35f, 1e-5f) << "continues from 0.3 over the 2 s to aim";

  // With no decrease time the progress goes at once.
  Sword.Manual_aim_decrease_time = 0;
  Map.Code = CI_NONE;
  Aim(1.4);
  EXPECT_EQ(Manager->AimProgress, 0);
  EXPECT_EQ(Manager->AimObject, nullptr);
}

TEST_F(TargetingTest, TheAimRunsOncePerFrameAndRestsInDialogMode) {
  CBaseObject* a = Character("A", kX, kZ + 10);
  Manager->SelectedObject = a;
  Aim(10);
  Aim(11);
  ASSERT_NEAR(T().CurrentAccuracy, 0.6f, 1e-5f);
  // A shot in the same frame asks again, a second later by the clock: nothing changes.
  gGlobalTimer.SetGamePause(true, CGameTime(12 * kSecond));
  // Called without At, so the frame number is the one already handled. A second run would see 2 s
  // of aiming and raise the accuracy to 0.9.
  Manager->UpdateTarget();
  EXPECT_NEAR(T().CurrentAccuracy, 0.6f, 1e-5f);

  int32_t dialog = 1;
  // The manager watches the variable itself, so setting dialog to 0 further down ends the mode
  // without touching the pointer.
  CObjectManager::DialogCameraMode = &dialog;
  Aim(12);
  EXPECT_EQ(T().CurrentAccuracy, 0);
  EXPECT_EQ(T().MinAccuracy, 0);
  EXPECT_EQ(T().MaxAccuracy, 0);
  dialog = 0;
  // Three seconds after the first aim the accuracy would be at its full 0.9 if the old start had
  // survived the dialog.
  Aim(13);
  EXPECT_NEAR(T().CurrentAccuracy, 0.42f, 1e-5f) << "the build-up starts again";
}

TEST_F(TargetingTest, NoAimWithoutAWeaponWithAmmunition) {
  Manager->SelectedObject = Character("A", kX, kZ + 10);
  Sword.Ammo_types[0] = 'B';  // needs a module, and none is loaded
  Aim(10);
  Aim(11);
  // With a usable weapon the same two frames end at 0.6, and even a fresh target gets 0.42, so
  // zero means that no aim took place.
  EXPECT_EQ(T().CurrentAccuracy, 0);
  EXPECT_EQ(Manager->AimObject, nullptr);
}

// ---- The manual aim ray ----

TEST_F(TargetingTest, TheResultCodeDecidesTargetAndMeshTarget) {
  CStandInCharacter* guard = Character("Guard", kX, kZ + 10);
  CStandInMesh* barrel = Place<CStandInMesh>("Barrel", kX, kZ + 10);
  struct sCase {
    int code;
    CBaseObject* hit;
    CBaseObject* target;
    CBaseObject* mTarget;
  } cases[] = {
      {CI_CHARACTER, guard, guard, guard},
      {CI_TARGETABLE, barrel, barrel, barrel},
      {CI_DCMESH, barrel, nullptr, barrel},
      {CI_WALL, nullptr, nullptr, nullptr},
  };
  for (const sCase& c : cases) {
    RayHits(c.code, c.hit, 30);
    // The time stays at 1 for all the cases; the new frame number is enough to have the ray cast
    // again.
    Aim(1);
    EXPECT_EQ(T().validTarget, 1) << c.code;
    EXPECT_EQ(T().info, c.code);
    EXPECT_EQ(T().target, c.target) << c.code;
    EXPECT_EQ(T().mTarget, c.mTarget) << c.code;
  }
  EXPECT_EQ(Map.RayIgnored, Player) << "the player is never hit";
  EXPECT_EQ(T().IsVisible, 1);
}

TEST_F(TargetingTest, TheAimPointPlacesTheMarkersOffTheSurface) {
  // The plane -z + (kZ + 10) = 0 is a wall at z = kZ + 10 whose normal points back at the camera,
  // matching the hit 30 units ahead.
  Map.Plane = Vector(0, 0, -1, kZ + 10);
  RayHits(CI_WALL, nullptr, 30);
  Aim(1);
  ASSERT_EQ(T().validTarget, 1);
  EXPECT_NEAR(T().aimPoint.z, kZ + 10, 1e-2f);
  // The scripted map reports triangle 7 for every hit, so this shows that its triangle information
  // reaches the targetter.
  EXPECT_EQ(T().triangle.triangle, 7);
  const Vector& origin = T().tmatrix[3];
  // The normal is -z, so the offset brings the marker 0.1 towards the camera, to kZ + 9.9.
  EXPECT_NEAR(origin.z, kZ + 10 - 0.1f, 1e-2f) << "0.1 along the normal";
  EXPECT_NEAR(T().tmatrix[2].z, -1, 1e-5f) << "lying on the surface";
  EXPECT_NEAR(T().matrix[2].z, -1, 1e-5f) << "facing the camera";
  EXPECT_NEAR(T().matrix[3].z, origin.z, 1e-4f);
  EXPECT_NEAR(T().ray.z, 1, 1e-5f);
}

TEST_F(TargetingTest, AHitOutOfRangeOrBehindThePlayerIsNoTarget) {
  RayHits(CI_WALL, nullptr, 60);  // 40 beyond the player, Range 30
  Aim(1);
  EXPECT_EQ(T().validTarget, 0);
  // The code of the hit is still reported when the hit is refused, so info alone does not tell
  // whether there is a target.
  EXPECT_EQ(T().info, CI_WALL);
  RayHits(CI_WALL, nullptr, 10);  // 10 behind the player
  Aim(2);
  EXPECT_EQ(T().validTarget, 0);
  // The range of 30 counts from the player and not from the camera: 45 from the camera is 25 from
  // the player and passes.
  RayHits(CI_WALL, nullptr, 45);  // 25 ahead
  Aim(3);
  EXPECT_EQ(T().validTarget, 1);
}

TEST_F(TargetingTest, PreciseTargettingAndDeadCharactersSetTheRayFlags) {
  RayHits(CI_NONE, nullptr, 30);
  struct sCase {
    int precise;
    uint8_t dead;
    // Precise targetting adds 0x80100 to the base 0x420, and IntersectDead adds 0x40. The two are
    // independent, so the last row carries both: 0x420 + 0x80100 + 0x40 = 0x80560.
    int flags;
  } cases[] = {{0, 0, 0x420}, {1, 0, 0x80520}, {0, 1, 0x460}, {1, 1, 0x80560}};
  double t = 1;
  for (const sCase& c : cases) {
    Globals().Precise_targetting = c.precise;
    T().IntersectDead = c.dead;
    Aim(t++);
    EXPECT_EQ(Map.RayFlags, c.flags) << c.precise << " " << int(c.dead);
  }
}

// ---- Automatic selection ----

TEST_F(TargetingTest, ARangedWeaponDropsTheTargetAndSearchesWideEveryFrame) {
  Player->Mode = 2;
  Sword.Range = 100;
  // It is about 45 units away against 80 for the other, so it wins on distance as soon as the
  // angle does not count.
  CStandInCharacter* aside = Character("Aside", kX + 20, kZ + 40);  // about 27 degrees off
  CStandInCharacter* ahead = Character("Ahead", kX, kZ + 80);
  Select();
  EXPECT_EQ(Manager->SelectedObject, aside) << "the nearer, though outside 5 degrees";
  Map.Blocked.insert(aside);
  Select(2);
  EXPECT_EQ(Manager->SelectedObject, ahead) << "searched again";

  // A close-combat weapon keeps to the angle limit.
  Map.Blocked.clear();
  Player->Mode = 1;
  // Close combat holds on to a target that is still in reach, so the old one is cleared to force a
  // new search. Aside is visible and nearer again, and only its angle rules it out.
  Manager->SelectedObject = nullptr;
  Select(3);
  EXPECT_EQ(Manager->SelectedObject, ahead);
}

TEST_F(TargetingTest, ACloseCombatTargetIsKeptOnlyWhileItStaysInReach) {
  Sword.Range = 30;
  CStandInCharacter* guard = Character("Guard", kX, kZ + 20);
  CStandInCharacter* nearer = Character("Nearer", kX, kZ + 10);
  Manager->SelectedObject = guard;
  Select();
  EXPECT_EQ(Manager->SelectedObject, guard) << "kept, though another is nearer";

  struct sCase {
    const char* why;
    float x, z;
    bool blocked;
  } lost[] = {
      {"out of sight", kX, kZ + 20, true},
      {"out of range", kX, kZ + 60, false},
      {"beyond the angle limit", kX + 4, kZ + 20, false},
      {"behind", kX, kZ - 20, false},
  };
  double t = 2;
  for (const sCase& c : lost) {
    guard->SetPosition(Vector(c.x, 0, c.z));
    Map.Blocked.clear();
    if (c.blocked) Map.Blocked.insert(guard);
    // The previous case ended with the other character selected, so the guard is put back to be
    // the target that gets lost.
    Manager->SelectedObject = guard;
    Select(t++);
    EXPECT_EQ(Manager->SelectedObject, nearer) << c.why;
  }
}

TEST_F(TargetingTest, PickupSystemOneTakesTheItemThePlayerStandsIn) {
  Globals().Pickup_system = 1;
  // One unit from the player, so their boxes of half-size 2 overlap. The bolts at 10 units leave a
  // gap of 6.
  CStandInItem* underfoot = Item("Potion", kX + 1, kZ);
  CStandInItem* aside = Item("Bolts", kX + 10, kZ);
  CBaseObject* chest = Place<CStandInMesh>("Chest", kX, kZ);
  // It lies exactly where the player stands, but its parent is the chest and not the scene, so it
  // must not be taken.
  CStandInItem* inside = Item("Coin", 0, 0, chest);
  Select(7);
  ASSERT_EQ(Player->Taken, std::vector<CItemObject*>{underfoot});
  // The time handed to TakeItem is the game time in seconds, the 7 given to Select.
  EXPECT_FLOAT_EQ(Player->TakenAt[0], 7);
  EXPECT_EQ(Manager->SelectedItem, nullptr);
  (void)aside;
  (void)inside;
}

TEST_F(TargetingTest, TheItemSearchTakesOnlyLooseItemsLyingUnderTheScene) {
  Player->CurrentWeapon = nullptr;
  CStandInItem* carried = Item("Carried", kX, kZ + 8);
  carried->flags |= 2;
  // The chest stands 30 ahead, so its item at -20 lies 10 ahead in the world, against 12 for the
  // loose one.
  CBaseObject* chest = Place<CStandInMesh>("Chest", kX, kZ + 30);
  Item("InChest", 0, -20, chest);  // as near as the loose one, but inside the chest
  CStandInItem* loose = Item("Loose", kX, kZ + 12);
  Select();
  EXPECT_EQ(Manager->SelectedItem, loose);
  EXPECT_TRUE(Player->Taken.empty());
}

TEST_F(TargetingTest, PickupSystemThreeLetsANearEnemyForbidTheUseSearch) {
  Globals().Pickup_system = 3;
  Player->CurrentWeapon = nullptr;
  auto* lever = Place<CStandInMesh>("Lever", kX, kZ + 10);
  Manager->AddObjectToUsableList(lever);
  Select();
  EXPECT_EQ(Manager->SelectedItem, lever);

  // Behind the player, one free cell away.
  CStandInCharacter* enemy = Character("Enemy", kX + 12, kZ - 12);
  // Cleared so that a remaining lever cannot be mistaken for a new find, nor the expected null for
  // anything but a search that found nothing.
  Manager->SelectedItem = nullptr;
  Select(2);
  EXPECT_EQ(Manager->SelectedItem, nullptr);
  Map.Blocked.insert(enemy);
  Select(3);
  EXPECT_EQ(Manager->SelectedItem, lever) << "an enemy out of sight forbids nothing";
}

TEST_F(TargetingTest, DeadCharactersAreTargetedOnlyWhenNoOtherIs) {
  // The ranged mode searches afresh every frame. That lets the second Select turn from the dead
  // character at 10 units to the living one at 50.
  Player->Mode = 2;
  Sword.Range = 100;
  CStandInCharacter* dead = Character("Dead", kX, kZ + 10);
  dead->Dead = 1;
  Select();
  EXPECT_EQ(Manager->SelectedObject, dead);
  CStandInCharacter* alive = Character("Alive", kX, kZ + 50);
  Select(2);
  EXPECT_EQ(Manager->SelectedObject, alive);
}

TEST_F(TargetingTest, ASelectionDeletedWithoutItsEventIsForgotten) {
  Player->Mode = 2;
  CStandInCharacter* guard = Character("Guard", kX, kZ + 10);
  Manager->SelectedObject = guard;
  Manager->SelectedItem = guard;
  // Detaching and deleting directly goes round the usual event, and the test itself clears neither
  // selection. With no other character in the world, nothing can take the guard's place.
  guard->DeleteChildrenAndDetach();
  delete guard;
  Select();
  EXPECT_EQ(Manager->SelectedObject, nullptr);
  EXPECT_EQ(Manager->SelectedItem, nullptr);
}

// ---- Distances and the nearest object ----

TEST_F(TargetingTest, TheCellDistanceCountsWholeFreeCellsAndTheBoxDistanceTheGap) {
  CStandInCharacter* a = Character("A", 0, 0);
  CStandInCharacter* b = Character("B", 0, 0);
  struct sCase {
    int bMin, bMax;
    // One cell is 5 units and only the cells in between count. From cell 0 to cell 2 there is one
    // free cell, which gives 5; to cell 5 there are four, which gives 20. Neighbouring and shared
    // cells both give 0.
    float expected;
  } cases[] = {{1, 1, 0}, {2, 3, 5}, {5, 5, 20}, {0, 0, 0}};
  a->tileBox = COctBox(COctElement(0, 1024, 0), COctElement(0, 1024, 0));
  for (const sCase& c : cases) {
    b->tileBox = COctBox(COctElement(c.bMin, 1024, 0), COctElement(c.bMax, 1024, 0));
    EXPECT_EQ(CObjectManager::CellDistance(a, b), c.expected) << c.bMin;
  }

  a->SetPosition(Vector(5000, 0, 5000));
  b->SetPosition(Vector(5010, 0, 5001));  // boxes of half-size 2: a gap of 6 on x
  // On x the centres are 10 apart, less 2 for each box, which leaves 6. On z the boxes overlap, so
  // that axis adds nothing.
  EXPECT_FLOAT_EQ(CObjectManager::BoxDistance(a, b), 6);
  b->SetPosition(Vector(5003, 0, 5000));
  // Overlapping boxes give 0 and not a negative gap: 3 apart on x is less than the 4 their
  // half-sizes need.
  EXPECT_EQ(CObjectManager::BoxDistance(a, b), 0);
}

TEST_F(TargetingTest, TheNearestObjectIsNeverThePlayerAndTheEarlierWinsATie) {
  const CVector3 point(kX + 1, 0, kZ);
  CBaseObject* first = Place<CStandInMesh>("First", kX + 4, kZ);
  Place<CStandInMesh>("Second", kX - 2, kZ);  // as near as the first
  CStandInItem* item = Item("Item", kX + 1, kZ + 1);
  // The item and the player are both 1 unit from the point. The last argument, when true, leaves
  // items out, and then the meshes at 3 units are next.
  EXPECT_EQ(Manager->FindNearestObject(point, 5, false), item);
  EXPECT_EQ(Manager->FindNearestObject(point, 5, true), first) << "the player is nearer";
  // Within 2 units there are only the player and the item, and both are excluded here.
  EXPECT_EQ(Manager->FindNearestObject(point, 2, true), nullptr);

  // A group's member is found where it stands in the world.
  CBaseObject* group = Place<CStandInMesh>("Group", kX + 100, kZ);
  CBaseObject* member = Place<CStandInMesh>("Member", 0, 50, group);
  EXPECT_EQ(Manager->FindNearestObject(CVector3(kX + 100, 0, kZ + 50), 5, true), member);
  // A search around the member's local position finds nothing, which shows that the distance is
  // taken in world coordinates.
  EXPECT_EQ(Manager->FindNearestObject(CVector3(0, 0, 50), 5, true), nullptr);
}

// ---- The cursor pick ----

class CursorPickTest : public TargetingTest {
 protected:
  void SetUp() override {
    TargetingTest::SetUp();
    Camera.width = 640;
    Camera.height = 480;
    Camera.aspect = 640.0f / 480.0f;
    Camera.camFOV = 1.0f;
    Camera.camRotation[0] = -30;
    Camera.camRotation[1] = 45;
    for (int i = 0; i < 3; ++i) Camera.camPosition[i] = Camera.eyePosition[i] = 0;
    Camera.camPosition[0] = Camera.camPosition[2] = 4000;
    Camera.camZoom = 50;
    // Derives the eye from position, rotation and zoom, so it has to follow their assignment.
    Camera.UpdateEyePosition();
    const float* p = Camera.camPosition;
    // The view matrix is built by hand from the same values as the eye: move the camera's point to
    // the origin, undo the turns, then step back by the zoom. If the two disagreed, the ray and
    // the view direction would not match in the first test.
    Camera.viewMatrix = Translation(0, 0, -Camera.camZoom) * RotationX(-Camera.camRotation[0]) *
                        RotationY(-Camera.camRotation[1]) * Translation(-p[0], -p[1], -p[2]);
    SavedSpecialEffects = Globals().Special_effects;
    // The text the highlight is made from: it yields an effect named selection with a glow
    // element, which the hover test checks.
    Globals().Special_effects = "#selection(glow)";
  }
  void TearDown() override {
    Globals().Special_effects = SavedSpecialEffects;
    TargetingTest::TearDown();
  }
  // The effects walk of a frame, which retires highlights that ended.
  void RunEffects() { Manager->UpdateAttacksAndEffects(CGameTime(CBaseObject::GetGameTicks())); }
  // Counts the effects in the manager's list whether they still run or not; RunningHighlights
  // leaves out those that have stopped but not yet been retired.
  int Highlights() {
    int count = 0;
    for (CCombatEffect* e = Manager->Effects.first; e; e = e->EffectsNode.next) ++count;
    return count;
  }
  test_support::FakeEffectKinds Kinds;
  std::string SavedSpecialEffects;
  // The console's lines since the last call that tell of the pick.
  std::vector<std::string> PickLines() {
    std::vector<std::string> picks;
    for (const std::string& line : Lines())
      if (line.rfind("Myszka", 0) == 0) picks.push_back(line);
    return picks;
  }
  int RunningHighlights() {
    int running = 0;
    for (CCombatEffect* e = Manager->Effects.first; e; e = e->EffectsNode.next)
      running += e->Running;
    return running;
  }
};

TEST_F(CursorPickTest, TheRayThroughTheWindowCentreRunsAlongTheViewDirection) {
  CObjectManager::sPickResult pick;
  // No cursor pointers are set yet, and the pick then goes through the centre of the window.
  Manager->PickUnderCursor(pick);
  ASSERT_EQ(Map.RayCalls, 1);
  EXPECT_EQ(Map.RayFlags, 0);
  const CVector3 ray = CVector3(Map.RayTo) - CVector3(Map.RayFrom);
  const CVector3 view(Camera.GetDirection());
  EXPECT_NEAR(ray.normalized().dot(view), 1, 1e-4f);
  EXPECT_NEAR((CVector3(Map.RayTo) - CVector3(Camera.eyePosition)).length(), 1000, 0.1f);
  EXPECT_EQ(pick.object, nullptr);

  // A cursor to the right of the centre turns the ray to the right of the view.
  int32_t x = 600, y = 240;
  CObjectManager::CursorX = &x;
  CObjectManager::CursorY = &y;
  Manager->PickUnderCursor(pick);
  const CVector3 right(Camera.ViewRotation() * Vector(1, 0, 0, 0));
  // Along the view direction this component would be 0, so more than 100 on a ray of about 1,000
  // units is a clear turn to the right.
  EXPECT_GT((CVector3(Map.RayTo) - CVector3(Map.RayFrom)).dot(right), 100);
}

TEST_F(CursorPickTest, StaticGeometryPicksTheNearestObjectBesideTheHit) {
  Map.Code = CI_WALL;
  Map.Fraction = 0.05f;
  Map.Plane = Vector(0, 1, 0, 0);
  CObjectManager::sPickResult pick;
  // This first pick only finds out where the ray ends, so that the two objects can be placed 3 and
  // 8 units beside that point.
  Manager->PickUnderCursor(pick);
  const CVector3 point = pick.point;
  auto* post = Place<CStandInMesh>("Post", point.x + 3, point.z);
  post->SetPosition(Vector(point.x + 3, point.y, point.z));
  Place<CStandInMesh>("Far", point.x + 8, point.z)
      ->SetPosition(Vector(point.x + 8, point.y, point.z));
  Manager->PickUnderCursor(pick);
  EXPECT_EQ(pick.object, post);
  const CVector3 hit =
      CVector3(Map.RayFrom) + (CVector3(Map.RayTo) - CVector3(Map.RayFrom)) * 0.05f;
  // The picked point lies 0.1 off the surface along its normal, here straight up.
  EXPECT_NEAR(pick.point.y, hit.y + 0.1f, 1e-3f);

  Map.Code = CI_TARGETABLE;
  Map.Hit = Player;
  Manager->PickUnderCursor(pick);
  EXPECT_EQ(pick.object, Player) << "other codes name the map's object";
}

TEST_F(CursorPickTest, TheHoveredObjectGetsOneHighlightAndTheDebugLinesComeOnChange) {
  auto* a = Place<CStandInMesh>("A", 4100, 4100);
  auto* b = Place<CStandInMesh>("B", 4200, 4100);
  Map.Code = CI_TARGETABLE;
  Map.Fraction = 0.1f;
  Map.Hit = a;
  // Takes the lines written so far, so that the counts below cover the hover alone.
  Lines();
  for (int frame = 0; frame < 5; ++frame) Manager->UpdateHoverPick();
  EXPECT_EQ(Manager->HoveredObject, a);
  EXPECT_EQ(PickLines().size(), 2u) << "the two lines once for a steady hover";
  ASSERT_NE(Manager->HoverHighlight, nullptr);
  auto* first = static_cast<CSpecialEffect*>(Manager->HoverHighlight);
  EXPECT_STREQ(first->Name, "selection");
  EXPECT_EQ(first->GetTarget(), a);
  EXPECT_EQ(RunningHighlights(), 1);
  EXPECT_EQ(test_support::gElementsMade, std::vector<std::string>{"glow:"});

  Map.Hit = b;
  Manager->UpdateHoverPick();
  EXPECT_EQ(Manager->HoveredObject, b);
  ASSERT_EQ(first->Elements.size(), 2u) << "the anchor and the glow it carries";
  for (const CEffectElement* element : first->Elements)
    EXPECT_EQ(element->state, CEffectElement::STATE_FINISHED) << "the old highlight stopped";
  EXPECT_EQ(Manager->HoverHighlight->GetTarget(), b);
  // Changing the object stops the old effect and starts a new one at once, while the removal from
  // the list is left to the effects walk.
  EXPECT_EQ(Highlights(), 2) << "the stopped one stays until the effects walk";
  RunEffects();
  EXPECT_EQ(Highlights(), 1) << "the walk retired the stopped one";
  EXPECT_EQ(test_support::gElementsAlive, 1);
  EXPECT_EQ(RunningHighlights(), 1);
  const std::vector<std::string> lines = PickLines();
  ASSERT_EQ(lines.size(), 2u);
  // The number is the map's result code, 4 for the object and 0 once the ray hits nothing. Losing
  // the object writes this line alone, where a new object writes two.
  EXPECT_EQ(lines[0], "Myszka na 4 CI_NONE==0");

  Map.Code = CI_NONE;
  Manager->UpdateHoverPick();
  EXPECT_EQ(Manager->HoveredObject, nullptr);
  EXPECT_EQ(Manager->HoverHighlight, nullptr);
  RunEffects();
  EXPECT_EQ(Highlights(), 0);
  EXPECT_EQ(PickLines(), std::vector<std::string>{"Myszka na 0 CI_NONE==0"});
}

TEST_F(CursorPickTest, AHoveredObjectDeletedByAScriptIsNeverTouched) {
  gLua.DoString("Probe = {}");
  auto* a = Place<CStandInMesh>("A", 4100, 4100);
  a->LUA_class = "Probe";
  Map.Code = CI_TARGETABLE;
  Map.Hit = a;
  Manager->UpdateHoverPick();
  ASSERT_EQ(Manager->HoveredObject, a);
  test_support::NameForScripts(a);
  gLua.DoString("DeleteObject(Find('A'))");
  ASSERT_EQ(Manager->FindObjectByName("A"), nullptr);
  // The map must let go of the deleted object too, or the next pick would hand the dead pointer
  // back.
  Map.Code = CI_NONE;
  Map.Hit = nullptr;
  Manager->UpdateHoverPick();
  EXPECT_EQ(Manager->HoveredObject, nullptr);
  RunEffects();
  EXPECT_EQ(Highlights(), 0) << "its highlight went all the same";

  // A highlight that ended is let go of as it goes.
  auto* b = Place<CStandInMesh>("B", 4200, 4100);
  Map.Code = CI_TARGETABLE;
  Map.Hit = b;
  Manager->UpdateHoverPick();
  ASSERT_NE(Manager->HoverHighlight, nullptr);
  // The highlight is deleted directly rather than through the hover update, so the null below
  // shows that the manager's pointer is cleared as the effect goes.
  delete Manager->HoverHighlight;
  EXPECT_EQ(Manager->HoverHighlight, nullptr);
  Map.Hit = a = Place<CStandInMesh>("C", 4300, 4100);
  Manager->UpdateHoverPick();
  // Hovering a new object after that starts exactly one highlight, so the early end of the last
  // one leaves nothing behind.
  EXPECT_EQ(RunningHighlights(), 1);
}

}  // namespace
