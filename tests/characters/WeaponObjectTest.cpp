// The weapon object: ammunition (loading, consumption, refills, cycling to another kind), the
// values attacks take from it, its reload progress, its automatic-choice rating, and a holder
// losing it from the hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "InventoryFixture.h"
#include "world/manager/TimedEventManager.h"

namespace {

using namespace test_support;

// Exercises a weapon together with its holder and the ammunition modules that holder carries. A
// reload searches the holder's modules and makes one the weapon's CurrentAmmo; consumption drains
// it, and accuracy, damage and splash are then worked out from both the module and the weapon's
// template. The templates Bow, Sword, Quiver and FireQuiver are shared by the objects made from
// them, so a value changed on a template acts at once on weapons that already exist. The later
// tests cover how the holder's CurrentWeapon and the weapon's CurrentAmmo are let go when objects
// are deleted, moved or dropped.
class WeaponObjectTest : public InventoryFixture {};

// ConsumeAmmo takes the wanted number by reference and leaves there the number really taken; its
// return value says whether the module ran empty, not whether bullets were taken.
TEST_F(WeaponObjectTest, ACarriedModuleLoadsAndRunsEmpty) {
  CInventoryCharacter* guard = MakeGuard();
  auto* bow = Make<CWeaponObject>(Bow, "bow", guard);
  CWeaponModuleObject* quiver = MakeModule(Quiver, "quiver", guard, 5);
  ASSERT_NE(bow, nullptr);
  ASSERT_NE(quiver, nullptr);
  EXPECT_TRUE(bow->UsesAmmo());
  EXPECT_FALSE(bow->HasAmmo(guard)) << "nothing loaded yet";

  ASSERT_TRUE(bow->ReloadAmmo("B", nullptr, false, false));
  EXPECT_EQ(bow->CurrentAmmo, quiver);
  EXPECT_TRUE(bow->HasAmmo(guard));

  int count = 3;
  // False here is a success: 3 of 5 bullets are taken and 2 stay, so the module is not empty.
  EXPECT_FALSE(bow->ConsumeAmmo(count, guard));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(quiver->CurrentBullets, 2);

  // The stamp has to be read while the module exists; after the deletion the old pointer must not
  // be followed, and the pair of pointer and stamp answers whether the object is still alive.
  const uint64_t stamp = Manager->Registry.GetStamp(quiver);
  // Takes away the lines logged so far, so that the count below covers only the emptying.
  Lines();
  count = 7;
  EXPECT_TRUE(bow->ConsumeAmmo(count, guard));
  EXPECT_EQ(count, 2) << "only what was left";
  EXPECT_FALSE(Alive(quiver, stamp)) << "an emptied module is deleted";
  EXPECT_EQ(bow->CurrentAmmo, nullptr);
  // With the module gone, its template is remembered as the kind to reload.
  EXPECT_EQ(bow->NeedReloadingOfType, &Quiver);
  EXPECT_FALSE(bow->HasAmmo(guard));
  EXPECT_EQ(CountLines("ZERO BULLETS!"), 1);

  // Nothing loaded: nothing taken, quietly.
  count = 4;
  EXPECT_FALSE(bow->ConsumeAmmo(count, guard));
  // The return value is false here just as after a normal shot, so a caller has to look at the
  // count to learn that nothing was taken.
  EXPECT_EQ(count, 0);
  // The message counted above is no longer included, because counting takes the lines read so far.
  EXPECT_EQ(CountLines("ZERO BULLETS!"), 0);
}

TEST_F(WeaponObjectTest, InfiniteAmmunitionRefillsTheModule) {
  // Either source of endless ammunition is enough on its own, so each case switches on one and
  // leaves the other off.
  struct sCase {
    const char* name;
    bool holderInfinite;
    int templateInfinite;
  } cases[] = {{"holder", true, 0}, {"module template", false, 1}};
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.name);
    CInventoryCharacter* guard = MakeGuard(c.name);
    guard->InfiniteAmmo = c.holderInfinite;
    Quiver.Infinite_number = c.templateInfinite;
    auto* bow = Make<CWeaponObject>(Bow, "bow", guard);
    CWeaponModuleObject* quiver = MakeModule(Quiver, "quiver", guard, 5);
    ASSERT_TRUE(bow->ReloadAmmoWithModule(nullptr, quiver)) << "its own holder's module";
    const uint64_t stamp = Manager->Registry.GetStamp(quiver);
    int count = 7;
    // Still reported as emptied although the module is refilled: of the 7 wanted only the 5
    // present are taken, and the refill to 10 does not serve the remaining 2.
    EXPECT_TRUE(bow->ConsumeAmmo(count, guard));
    EXPECT_EQ(count, 5);
    ASSERT_TRUE(Alive(quiver, stamp));
    EXPECT_EQ(quiver->CurrentBullets, 10) << "refilled to Size";
    EXPECT_EQ(bow->CurrentAmmo, quiver);
    // The reload request is set even though the refilled module stays loaded, so a set
    // NeedReloadingOfType does not imply that CurrentAmmo is null.
    EXPECT_EQ(bow->NeedReloadingOfType, &Quiver);
    // Throwing the clip away empties it the same way.
    quiver->CurrentBullets = 3;
    bow->ThrowAwayCurrentAmmoClip();
    EXPECT_EQ(quiver->CurrentBullets, 10);
  }
  Quiver.Infinite_number = 0;
}

TEST_F(WeaponObjectTest, ReloadingFindsOnlyFittingModulesWithBullets) {
  CInventoryCharacter* guard = MakeGuard();
  auto* bow = Make<CWeaponObject>(Bow, "bow", guard);
  // The empty module is handed to the guard first, so a search that ignored the bullet count would
  // pick it before the full one.
  CWeaponModuleObject* empty = MakeModule(Quiver, "empty", guard, 0);
  CWeaponModuleObject* full = MakeModule(Quiver, "full", guard, 4);
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(full, nullptr);
  // A types text is a set of letters, of which one match is enough: "XB" loads through its B, and
  // "" matches nothing. Without a text the module template decides, and with neither there is
  // nothing to look for.
  struct sCase {
    const char* types;
    CWeaponModuleTemplate* moduleTemplate;
    bool loads;
  } cases[] = {
      {"B", nullptr, true},        {"XB", nullptr, true},       {"C", nullptr, false},
      {"", nullptr, false},        {nullptr, &Quiver, true},    {nullptr, &FireQuiver, false},
      {nullptr, nullptr, false},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.types ? c.types : (c.moduleTemplate ? c.moduleTemplate->Name : "none"));
    bow->CurrentAmmo = nullptr;
    // The third argument makes this a trial run: the answer must equal that of the real reload
    // below, while CurrentAmmo stays null.
    EXPECT_EQ(bow->ReloadAmmo(c.types, c.moduleTemplate, true, false), c.loads);
    EXPECT_EQ(bow->CurrentAmmo, nullptr) << "a test changes nothing";
    EXPECT_EQ(bow->ReloadAmmo(c.types, c.moduleTemplate, false, false), c.loads);
    EXPECT_EQ(bow->CurrentAmmo, c.loads ? full : nullptr) << "the empty module is passed over";
  }

  // A module template of another letter does not fit, even where the holder carries it.
  std::snprintf(FireQuiver.Ammo_type, sizeof FireQuiver.Ammo_type, "C");
  MakeModule(FireQuiver, "fire", guard, 4);
  bow->CurrentAmmo = nullptr;
  // The guard now carries a FireQuiver module with bullets, so the refusal comes from the letter
  // "C", which the bow does not take, and not from a missing module.
  EXPECT_FALSE(bow->ReloadAmmo(nullptr, &FireQuiver, false, false));

  // Lying in the world, the weapon has no holder to reload from.
  auto* loose = Make<CWeaponObject>(Bow, "loose");
  MakeModule(Quiver, "loose_quiver", nullptr, 4);
  EXPECT_FALSE(loose->ReloadAmmo("B", nullptr, false, false));

  // A weapon without ammunition types never reloads and always has ammunition.
  auto* sword = Make<CWeaponObject>(Sword, "sword", guard);
  EXPECT_FALSE(sword->UsesAmmo());
  EXPECT_TRUE(sword->HasAmmo(guard));
  // Both ways of reloading are refused, by letter and by next kind, although the guard carries
  // full modules.
  EXPECT_FALSE(sword->ReloadAmmo("B", nullptr, false, false));
  EXPECT_FALSE(sword->ReloadAmmo(nullptr, nullptr, false, true));
}

TEST_F(WeaponObjectTest, TheNextKindIsAModuleOfAnotherTemplate) {
  CInventoryCharacter* guard = MakeGuard();
  auto* bow = Make<CWeaponObject>(Bow, "bow", guard);
  CWeaponModuleObject* first = MakeModule(Quiver, "first", guard, 4);
  // A second module of the same template: it must not count as another kind, and being later in
  // the order it shows which of the two a search returns.
  CWeaponModuleObject* same = MakeModule(Quiver, "same", guard, 4);
  // Nothing loaded: the first that fits.
  ASSERT_TRUE(bow->ReloadAmmo(nullptr, nullptr, false, true));
  EXPECT_EQ(bow->CurrentAmmo, first);
  // Only one template carried: no other kind.
  EXPECT_FALSE(bow->ReloadAmmo(nullptr, nullptr, false, true));
  EXPECT_EQ(bow->CurrentAmmo, first);

  CWeaponModuleObject* fire = MakeModule(FireQuiver, "fire", guard, 4);
  ASSERT_TRUE(bow->ReloadAmmo(nullptr, nullptr, false, true));
  EXPECT_EQ(bow->CurrentAmmo, fire);
  // From the last one the search comes round to the start: the first of the other template.
  ASSERT_TRUE(bow->ReloadAmmo(nullptr, nullptr, false, true));
  // Starting after "fire" the search wraps round and meets "first" before "same"; the choice
  // follows the carrying order, not the module that was loaded last.
  EXPECT_EQ(bow->CurrentAmmo, first);
  EXPECT_NE(bow->CurrentAmmo, same);
}

TEST_F(WeaponObjectTest, AccuracyFallsWithDistanceDownToItsMinimum) {
  CInventoryCharacter* guard = MakeGuard();
  auto* bow = Make<CWeaponObject>(Bow, "bow", guard);
  Bow.Accuracy = 80;
  Bow.Minimal_accuracy = 40;
  Quiver.Accuracy_decrease_per_distance_unit = 0.5f;
  EXPECT_FLOAT_EQ(bow->GetAccuracy(100), 80) << "without a module nothing decreases";
  bow->CurrentAmmo = MakeModule(Quiver, "quiver", guard, 5);
  // 80 less 0.5 for each of 100 units would be 30, so the minimum of 40 holds. At 20 units the
  // loss is 10 and the result, 70, is above the minimum.
  EXPECT_FLOAT_EQ(bow->GetAccuracy(100), 40);
  EXPECT_FLOAT_EQ(bow->GetAccuracy(20), 70);
}

TEST_F(WeaponObjectTest, DamageAndSplashComeFromTheModuleOrTheWeapon) {
  CInventoryCharacter* guard = MakeGuard();
  auto* bow = Make<CWeaponObject>(Bow, "bow", guard);
  auto* sword = Make<CWeaponObject>(Sword, "sword", guard);
  // Both templates get the same numbers, so a difference between bow and sword can come only from
  // the bow's need for ammunition.
  for (CWeaponTemplate* t : {static_cast<CWeaponTemplate*>(&Bow), static_cast<CWeaponTemplate*>(&Sword)}) {
    t->Damage = 12;
    t->Special_attack_damage_modifier = 8;
    t->Weapon_damage_multiplier = 1.5f;
    t->Splash_radius = 3;
  }
  Quiver.Damage = 20;
  Quiver.Splash_radius = 7;
  CWeaponModuleObject* quiver = MakeModule(Quiver, "quiver", guard, 5);
  // Loaded, the bow deals the module's 20 times its own multiplier 1.5, which is 30, and the
  // special modifier adds nothing. The sword deals 12 times 1.5, which is 18, or (12 + 8) times
  // 1.5, which is 30, for a special attack, so the modifier is added before multiplying. A bow
  // without a module has neither damage nor splash.
  struct sCase {
    CWeaponObject* weapon;
    CWeaponModuleObject* module;
    bool special;
    float damage;
    float splash;
  } cases[] = {
      {bow, nullptr, false, 0, 0},        {bow, nullptr, true, 0, 0},
      {bow, quiver, false, 30, 7},        {bow, quiver, true, 30, 7},
      {sword, nullptr, false, 18, 3},     {sword, nullptr, true, 30, 3},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(std::string(c.weapon->Name) + (c.module ? " loaded" : "") +
                 (c.special ? " special" : ""));
    c.weapon->CurrentAmmo = c.module;
    EXPECT_FLOAT_EQ(c.weapon->GetDamage(c.special), c.damage);
    EXPECT_FLOAT_EQ(c.weapon->GetSplashRadius(), c.splash);
  }
}

TEST_F(WeaponObjectTest, TheAutoselectRatingFavoursTheWeaponInHandWithRange) {
  CInventoryCharacter* guard = MakeGuard();
  CInventoryCharacter* foe = MakeGuard("foe");
  auto* bow = Make<CWeaponObject>(Bow, "bow", guard);
  // Without an opponent the value is only cut to a whole number, 100.7 to 100. Against one, a
  // range of zero or less divides it by three and a weapon not in hand is halved: 100 gives 50 out
  // of hand, 33 without range and 16 with both, and 7 with both gives 1.
  struct sCase {
    float value;
    float range;
    bool inHand;
    const CBaseObject* against;
    int rating;
  } cases[] = {
      {100.7f, 60, false, nullptr, 100}, {100, 60, true, foe, 100}, {100, 60, false, foe, 50},
      {100, 0, true, foe, 33},           {100, -1, false, foe, 16}, {7, 0, false, foe, 1},
      {std::numeric_limits<float>::quiet_NaN(), 60, false, nullptr, 0},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.value);
    // The last case puts a NaN here. Converting that to int is undefined in C++, so the expected 0
    // cannot be left to the conversion.
    bow->CurrentBaseValue = c.value;
    Bow.Range = c.range;
    guard->CurrentWeapon = c.inHand ? bow : nullptr;
    EXPECT_EQ(bow->GetAutoselectRating(guard, c.against), c.rating);
  }
  guard->CurrentWeapon = nullptr;
}

TEST_F(WeaponObjectTest, ReloadProgressCountsTowardsTheReadyTime) {
  CInventoryCharacter* guard = MakeGuard();
  auto* bow = Make<CWeaponObject>(Bow, "bow", guard);
  const CGameTime now(CBaseObject::GetGameTicks());
  bow->ReadyTime = CGameTime(now.Value + 1000000000);  // one second ahead
  // Progress is 1 minus the remaining time over the time to use. One second left of 2 gives 0.5;
  // one second left of 0.5 would give -1 and is held at 0. A time of zero, below zero or NaN
  // cannot be divided by sensibly and counts as complete.
  struct sCase {
    float timeToUse;
    float progress;
  } cases[] = {{2, 0.5f}, {0.5f, 0}, {0, 1}, {-3, 1},
               {std::numeric_limits<float>::quiet_NaN(), 1}};
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.timeToUse);
    Bow.Time_to_use = c.timeToUse;
    EXPECT_NEAR(bow->GetReloadingProgress(), c.progress, 1e-5f);
  }
  Bow.Time_to_use = 2;
  bow->ReadyTime = CGameTime(now.Value - 1000000000);
  EXPECT_FLOAT_EQ(bow->GetReloadingProgress(), 1) << "ready since a second";
  // Attacking with it in hand: complete.
  bow->ReadyTime = CGameTime(now.Value + 1000000000);
  guard->CurrentWeapon = bow;
  guard->CurrentActionMode = 4;
  EXPECT_FLOAT_EQ(bow->GetReloadingProgress(), 1);
  guard->CurrentWeapon = nullptr;
  // The guard's action mode is still 4, so taking the weapon out of his hand is enough to bring
  // back the progress by time.
  EXPECT_FLOAT_EQ(bow->GetReloadingProgress(), 0.5f);
}

TEST_F(WeaponObjectTest, AHolderLosesTheWeaponItHoldsWhenItGoesOrIsDropped) {
  CInventoryCharacter* guard = MakeGuard();
  auto* sword = Make<CWeaponObject>(Sword, "sword", guard);
  auto* bow = Make<CWeaponObject>(Bow, "bow", guard);
  guard->CurrentWeapon = sword;
  Manager->DeleteObject(sword);
  EXPECT_EQ(guard->CurrentWeapon, nullptr) << "deleted from the hand";

  guard->CurrentWeapon = bow;
  bow->CurrentAmmo = MakeModule(Quiver, "quiver", guard, 5);
  // A change to the same parent must not run the loss from the hand, or the holder would be
  // disarmed by a move that changes nothing.
  bow->ChangeParent(guard);
  EXPECT_EQ(guard->CurrentWeapon, bow) << "the same holder keeps it in hand";
  bow->ChangeParent(nullptr);
  EXPECT_EQ(guard->CurrentWeapon, nullptr) << "moved away";
  // Moving the weapon away does not take its module along: the bow still points at a module that
  // the guard keeps, until the drop below clears the pointer.
  EXPECT_EQ(bow->CurrentAmmo->belongsTo, guard);
  // The carried flag is cleared by hand to put the bow in the state of a dropped item before the
  // notification is sent.
  bow->flags &= ~uint32_t(CItemObject::FLAG_CARRIED);
  bow->OnPickedUp(guard, true);
  EXPECT_EQ(bow->CurrentAmmo, nullptr) << "dropped, it keeps no module";

  // Destroyed without the delete events, as the children of a subtree that goes at once.
  CInventoryCharacter* porter = MakeGuard("porter");
  auto* axe = Make<CWeaponObject>(Sword, "axe", porter);
  porter->CurrentWeapon = axe;
  // No DeleteObject call is made for the axe itself here, so the porter's pointer has to be
  // cleared by the destruction of the weapon; otherwise it would be left dangling.
  porter->DeleteChildrenAndDetach();
  EXPECT_EQ(porter->CurrentWeapon, nullptr);
  // Detached from the scene, the porter is now the test's own to delete.
  delete porter;
}

TEST_F(WeaponObjectTest, ANewGameLoadsTheFirstFittingModule) {
  CInventoryCharacter* guard = MakeGuard();
  auto* bow = Make<CWeaponObject>(Bow, "bow", guard);
  CWeaponModuleObject* quiver = MakeModule(Quiver, "quiver", guard, 5);
  bow->ReadyTime = CGameTime(12345);
  // The second argument is the status. Status 0 clears the ready time, 12345 to 0, but loads
  // nothing yet; the module comes only with status 2.
  bow->OnStatus(0, 0, 0);
  EXPECT_EQ(bow->ReadyTime.Value, 0);
  // The same status with a last argument of 1 stands for a loaded game, where picking a module
  // would overwrite the restored state.
  bow->OnStatus(0, 2, 1);
  EXPECT_EQ(bow->CurrentAmmo, nullptr) << "a loaded game keeps what it saved";
  bow->OnStatus(0, 2, 0);
  EXPECT_EQ(bow->CurrentAmmo, quiver);
}

}  // namespace
