// The character's inventory: taking (stacking, splitting off someone else's stack, plain takes),
// dropping, using items and weapons, changing the weapon in hand, and the automatic choice of
// the weapon and the places of worn items.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "InventoryFixture.h"
#include "characters/ManagerCharacterSteps.h"
#include "properties/GlobalFeel.h"

namespace {

using namespace test_support;

// The tests drive the guard's TakeItem, DropItem, UseItem and weapon selection directly, then read
// back three things: the item fields, the script notes and the recorded action modes. Work that
// TakeItem leaves to the world update happens only when RunRequests is called, so a test can look
// at the state before and after it.
class InventoryTest : public InventoryFixture {
 protected:
  // The next world update's request processing.
  void RunRequests() { Manager->ProcessRequests(CGameTime(CBaseObject::GetGameTicks())); }
  // Item_countable is 1 on the Flask template from SetUp on, so these flasks can stack unless a
  // test changes that. Make's result is used without a null check, so the template must be able to
  // spawn.
  CItemObject* FlaskOf(const char* name, float count, const char* itemName,
                       CBaseObject* parent = nullptr) {
    CItemObject* flask = Make(Flask, name, parent);
    flask->Item_count = count;
    // This text is what the stacking rule compares as the item's name; the object name given to
    // Make only labels the script notes.
    flask->InitializerResult = itemName;
    return flask;
  }
};

// A merge adds the count to the stack and deletes the taken item, so the event and LastTakenItem
// belong to the stack and not to the flask that was passed in.
TEST_F(InventoryTest, ACountableItemMergesIntoTheCarriedStack) {
  CInventoryCharacter* guard = MakeGuard();
  CItemObject* stack = FlaskOf("stack", 2, "small ", guard);
  // Making an item under the guard does not go through TakeItem, so the flag is set by hand.
  // Stacking does not depend on it: the next test merges into a stack without it.
  stack->flags |= CItemObject::FLAG_CARRIED;
  CItemObject* flask = FlaskOf("flask", 3, "small ");
  // The stamp has to be read while the flask exists. After the merge the pointer is only looked up
  // in the registry together with this stamp and is not dereferenced.
  const uint64_t stamp = Manager->Registry.GetStamp(flask);
  // Empties the record, so that notes from making the items cannot mix with those of the take.
  Notes();
  // An amount of -1 takes the whole item: 2 + 3 = 5 in the stack.
  ASSERT_TRUE(guard->TakeItem(flask, false, -1, nullptr));
  EXPECT_FLOAT_EQ(stack->Item_count, 5);
  EXPECT_FALSE(Alive(flask, stamp)) << "the taken item is used up";
  EXPECT_EQ(guard->LastTakenItem, stack);
  EXPECT_EQ(Notes(), std::vector<std::string>{"stack OnPickedUp"}) << "the stack's pick-up";

  // A part of an item lying in the world moves over; the rest stays.
  CItemObject* more = FlaskOf("more", 4, "small ");
  // Taking 1 of 4 gives 5 + 1 = 6 in the stack and leaves 4 - 1 = 3 in the world. Nothing has to
  // be created for this, so it is complete without RunRequests.
  ASSERT_TRUE(guard->TakeItem(more, false, 1, nullptr));
  EXPECT_FLOAT_EQ(stack->Item_count, 6);
  EXPECT_FLOAT_EQ(more->Item_count, 3);
  EXPECT_EQ(more->belongsTo, Manager->GetScene());

  // Counts that are no part of an item take all of it.
  for (float count : {std::numeric_limits<float>::quiet_NaN(), -5.0f}) {
    CItemObject* odd = FlaskOf("odd", 2, "small ");
    const uint64_t oddStamp = Manager->Registry.GetStamp(odd);
    // The stack grows with each round, from 6 to 8 and then to 10, so the expected count is
    // relative to the value before the take.
    const float before = stack->Item_count;
    ASSERT_TRUE(guard->TakeItem(odd, false, count, nullptr));
    EXPECT_FLOAT_EQ(stack->Item_count, before + 2) << count;
    EXPECT_FALSE(Alive(odd, oddStamp)) << count;
  }
}

// The guard holds two stacks of 2, one for each name that is expected to merge. The third case
// fails on the name and the fourth on the template.
TEST_F(InventoryTest, OnlyItemsOfOneNameAndCountableTemplateStack) {
  CInventoryCharacter* guard = MakeGuard();
  FlaskOf("stack", 2, "small ", guard);
  CItemObject* unnamed = FlaskOf("unnamed_stack", 2, "", guard);
  struct sCase {
    const char* itemName;
    int countable;
    bool stacks;
  } cases[] = {
      {"small ", 1, true}, {"", 1, true}, {"large ", 1, false}, {"small ", 0, false},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(std::string("'") + c.itemName + "' countable " + std::to_string(c.countable));
    // The template is shared, so this changes the stacks the guard already holds as well as the
    // new flask.
    Flask.Item_countable = c.countable;
    CItemObject* flask = FlaskOf("flask", 1, c.itemName);
    const uint64_t stamp = Manager->Registry.GetStamp(flask);
    ASSERT_TRUE(guard->TakeItem(flask, false, -1, nullptr));
    // Being used up is the sign of a merge: the taken flask is gone exactly when it went into a
    // stack.
    EXPECT_EQ(!Alive(flask, stamp), c.stacks);
    if (!c.stacks) {
      EXPECT_EQ(flask->belongsTo, guard) << "a plain take";
      EXPECT_EQ(guard->LastTakenItem, flask);
    }
  }
  // The last case left 0 here. Without the reset the porter's check would pass because nothing
  // stacks at all, whatever the names are.
  Flask.Item_countable = 1;
  // Exactly one of the two named: different items.
  CInventoryCharacter* porter = MakeGuard("porter");
  FlaskOf("unnamed", 2, "", porter);
  // The guard could not serve here, since it holds a stack of this name already; the porter
  // carries only the unnamed one.
  CItemObject* named = FlaskOf("named", 1, "small ");
  ASSERT_TRUE(porter->TakeItem(named, false, -1, nullptr));
  EXPECT_EQ(named->belongsTo, porter);
  EXPECT_FLOAT_EQ(named->Item_count, 1);
  (void)unnamed;
}

// With the second argument true the item is neither merged nor announced to its script, but it
// still gets the carried flag, place 1 and the LastTakenItem entry.
TEST_F(InventoryTest, APlainTakeCarriesTheItemInTheBackpack) {
  CInventoryCharacter* guard = MakeGuard();
  CItemObject* flask = FlaskOf("flask", 1, "");
  Notes();
  ASSERT_TRUE(guard->TakeItem(flask, true, -1, nullptr));
  EXPECT_EQ(flask->belongsTo, guard);
  EXPECT_TRUE(flask->flags & CItemObject::FLAG_CARRIED);
  EXPECT_EQ(flask->CarryPlace, 1);
  EXPECT_EQ(guard->LastTakenItem, flask);
  EXPECT_EQ(Notes(), std::vector<std::string>{}) << "taken silently with noMerge";

  // Already its own: nothing more unless taken again on purpose.
  EXPECT_FALSE(guard->TakeItem(flask, false, -1, nullptr));
  // The same second argument also decides whether taking an item the guard already owns counts as
  // a take: false refuses it, true goes through.
  EXPECT_TRUE(guard->TakeItem(flask, true, -1, nullptr));
  EXPECT_FALSE(guard->TakeItem(nullptr, false, -1, nullptr));

  // The callback captures nothing, so it reaches the list through static storage. A static
  // outlives the test body, hence the clear before use when the test is repeated in one process.
  static std::vector<CBaseObject*> completed;
  completed.clear();
  // The flask already carried has a different name, so this one is a plain take and the event
  // comes from the item itself.
  CItemObject* other = FlaskOf("other", 1, "x");
  ASSERT_TRUE(guard->TakeItem(other, false, -1,
                              [](CBaseObject* item, sThreadMessage&) { completed.push_back(item); }));
  // The callback has run by the time TakeItem returns, and it received the very item taken,
  // because nothing had to be split off.
  EXPECT_EQ(completed, std::vector<CBaseObject*>{other});
  EXPECT_EQ(Notes(), std::vector<std::string>{"other OnPickedUp"});
}

// The split has two halves. TakeItem lowers the chest's count at once, 5 - 2 = 3, and returns
// true; the flask holding the other 2 is made when the requests are processed.
TEST_F(InventoryTest, TakingPartOfAChestsStackSplitsItOff) {
  CInventoryCharacter* guard = MakeGuard();
  CBaseObject* chest = Spawn(Chest, "chest");
  CItemObject* stack = FlaskOf("chest_flasks", 5, "small ", chest);
  ASSERT_TRUE(guard->TakeItem(stack, false, 2, nullptr));
  EXPECT_FLOAT_EQ(stack->Item_count, 3) << "the rest stays in the chest";
  EXPECT_EQ(stack->belongsTo, chest);
  EXPECT_EQ(guard->objfirst, nullptr) << "the split-off part comes with the request";

  RunRequests();
  // The guard started with no children, so its first child can only be the part that was split
  // off.
  CItemObject* taken = dynamic_cast<CItemObject*>(guard->objfirst);
  ASSERT_NE(taken, nullptr);
  EXPECT_FLOAT_EQ(taken->Item_count, 2);
  EXPECT_EQ(taken->CarryPlace, 1);
  EXPECT_TRUE(taken->flags & CItemObject::FLAG_CARRIED);
  EXPECT_EQ(taken->Template, &Flask);
  // LastTakenItem names the new flask and not the chest's stack that was passed to TakeItem.
  EXPECT_EQ(guard->LastTakenItem, taken);
  EXPECT_FLOAT_EQ(stack->Item_count, 3);

  // Taking what is left (or more) moves the whole item.
  ASSERT_TRUE(guard->TakeItem(stack, true, 3, nullptr));
  // All 3 remaining flasks were asked for, so there is no split and no request: the object itself
  // changes parent. The true argument keeps it from merging into the 2 already carried.
  EXPECT_EQ(stack->belongsTo, guard);
}

// The request outlives the character it was made for. The 2 flasks are already off the chest's
// count, so the copy is still made and stays in the scene, not flagged as carried.
TEST_F(InventoryTest, ASplitForACharacterDeletedMeanwhileStaysWhereItWasMade) {
  CInventoryCharacter* guard = MakeGuard();
  CBaseObject* chest = Spawn(Chest, "chest");
  CItemObject* stack = FlaskOf("chest_flasks", 5, "small ", chest);
  ASSERT_TRUE(guard->TakeItem(stack, false, 2, nullptr));
  // Deleting the guard between TakeItem and RunRequests is the point of the test; in the other
  // order the guard would already own the copy.
  Manager->DeleteObject(guard);
  RunRequests();
  int copies = 0;
  // Walks only the scene's direct children, so the 3 flasks left in the chest are not counted.
  for (CBaseObject* o = Manager->GetScene()->objfirst; o; o = o->next) {
    auto* item = dynamic_cast<CItemObject*>(o);
    // The cast gives null for children that are no items, such as the chest, and the template
    // check leaves out other items.
    if (!item || item->Template != &Flask) continue;
    ++copies;
    EXPECT_FLOAT_EQ(item->Item_count, 2);
    EXPECT_FALSE(item->flags & CItemObject::FLAG_CARRIED);
  }
  EXPECT_EQ(copies, 1);
}

// The last two arguments of DropItem are distances along the guard's forward and left vectors,
// here 3 and 2. The item lands at the guard's position plus both, raised by the floating height.
TEST_F(InventoryTest, DroppingPutsTheItemInFrontAndRaisesItsEvent) {
  CInventoryCharacter* guard = MakeGuard();
  guard->SetPosition(Vector(4000, 20, 4000, 1));
  guard->SetRotation(Vector(0, 90, 0, 1));
  // The location is brought up to date with the new position and rotation before the drop and the
  // direction vectors rely on it.
  guard->UpdateLocation();
  CItemObject* flask = FlaskOf("flask", 1, "", guard);
  // The flask is already the guard's child, so only a take with true goes through. It sets the
  // carried flag that the drop has to clear.
  ASSERT_TRUE(guard->TakeItem(flask, true, -1, nullptr));
  Notes();
  guard->DropItem(flask, -1, 3, 2);
  EXPECT_EQ(flask->belongsTo, Manager->GetScene());
  EXPECT_FALSE(flask->flags & CItemObject::FLAG_CARRIED);
  const Vector dir = guard->GetGlobalDirVector();
  const Vector left = guard->GetGlobalLeftVector();
  // Falls back to 10 when no global settings are loaded, so the expected height holds in both
  // setups.
  const float floating = gGlobalFeel ? gGlobalFeel->Item_floating_height : 10.0f;
  flask->UpdateLocation();
  const Vector& at = flask->renderMatrix[3];
  EXPECT_NEAR(at.x, 4000 + 3 * dir.x + 2 * left.x, 1e-3f);
  EXPECT_NEAR(at.y, 20 + 3 * dir.y + 2 * left.y + floating, 1e-3f);
  EXPECT_NEAR(at.z, 4000 + 3 * dir.z + 2 * left.z, 1e-3f);
  // Only the size is checked, since a quarter turn may point along either sign of x. The expected
  // position uses the same vectors and follows whichever it is.
  EXPECT_NEAR(std::fabs(dir.x), 1, 1e-3f) << "turned a quarter round: forward is along x";
  // The item does not inherit the guard's heading of 90.
  EXPECT_EQ(flask->Rotation.y, 0);
  EXPECT_EQ(Notes(), std::vector<std::string>{"flask OnDropped"});

  // Someone else's item stays where it is.
  CInventoryCharacter* other = MakeGuard("other");
  CItemObject* theirs = FlaskOf("theirs", 1, "", other);
  guard->DropItem(theirs, -1, 0, 0);
  EXPECT_EQ(theirs->belongsTo, other);
  EXPECT_EQ(Notes(), std::vector<std::string>{});
}

// Using a weapon asks for mode 2, starts it, and stores the phase and the weapon for the action to
// act on. The test character only records the mode, so no weapon reaches its hand here.
TEST_F(InventoryTest, UsingAWeaponChangesWeaponsThroughTheActionModes) {
  CInventoryCharacter* guard = MakeGuard();
  auto* sword = Make<CWeaponObject>(Sword, "sword", guard);
  Notes();
  guard->UseItem(sword);
  EXPECT_EQ(gActions, (std::vector<std::string>{"can 2", "start 2"}));
  EXPECT_EQ(guard->CurrentActionModePhase, 1);
  EXPECT_EQ(guard->CurrentActionModeWeapon, sword);
  EXPECT_EQ(Notes(), std::vector<std::string>{"sword OnUse"});

  // A refused change ends the use.
  gActions.clear();
  guard->AllowActions = false;
  // The earlier use left 1 here. Setting 0 first makes a phase written by the refused use visible.
  guard->CurrentActionModePhase = 0;
  guard->UseItem(sword);
  EXPECT_EQ(gActions, std::vector<std::string>{"can 2"});
  EXPECT_EQ(guard->CurrentActionModePhase, 0);
  EXPECT_EQ(Notes(), std::vector<std::string>{});

  // An item the character's class may not use does nothing at all.
  guard->AllowActions = true;
  gActions.clear();
  // The class check comes before everything else, so not even the question about the action mode
  // is recorded. Once the restriction is lifted, the same flask raises its event.
  Flask.Usable_by_character_class = "Wizard";
  CItemObject* flask = FlaskOf("flask", 1, "", guard);
  guard->UseItem(flask);
  EXPECT_TRUE(gActions.empty());
  EXPECT_EQ(Notes(), std::vector<std::string>{});
  Flask.Usable_by_character_class = "";
  guard->UseItem(flask);
  EXPECT_EQ(Notes(), std::vector<std::string>{"flask OnUse"});
}

// The module's letter must be among the weapon's Ammo_types. The fixture gives the bow \"AB\" and
// both quivers \"B\", so either quiver fits.
TEST_F(InventoryTest, UsingAModuleReloadsTheWeaponInHand) {
  CInventoryCharacter* guard = MakeGuard();
  auto* bow = Make<CWeaponObject>(Bow, "bow", guard);
  CWeaponModuleObject* loaded = MakeModule(Quiver, "loaded", guard, 3);
  CWeaponModuleObject* fire = MakeModule(FireQuiver, "fire", guard, 5);
  Notes();
  guard->UseItem(fire);
  EXPECT_TRUE(gActions.empty()) << "no weapon in hand";

  guard->CurrentWeapon = bow;
  bow->CurrentAmmo = loaded;
  // Starts from a phase other than 0, so that the reset done by the reload shows.
  guard->CurrentActionModePhase = 3;
  guard->UseItem(fire);
  EXPECT_EQ(gActions, (std::vector<std::string>{"can 6", "start 6"}));
  // The weapon remembers the template wanted, not the module object used, and lets go of its
  // loaded module until the reload is done.
  EXPECT_EQ(bow->NeedReloadingOfType, &FireQuiver);
  EXPECT_EQ(bow->CurrentAmmo, nullptr);
  EXPECT_EQ(guard->CurrentActionModePhase, 0);
  EXPECT_EQ(Notes(), std::vector<std::string>{}) << "a module is not used on its own";

  // A module of a letter the weapon cannot fire.
  gActions.clear();
  // \"C\" is not in \"AB\". The letter sits on the template, so the module already made changes
  // with it.
  std::snprintf(FireQuiver.Ammo_type, sizeof FireQuiver.Ammo_type, "C");
  guard->UseItem(fire);
  EXPECT_TRUE(gActions.empty());
  guard->CurrentWeapon = nullptr;
}

// A change puts the old weapon back in place 1 and disables it, then gives the new one place 2 and
// enables it. Items hanging on a weapon get the same event right after it.
TEST_F(InventoryTest, ChangingTheWeaponDisablesTheOldAndEnablesTheNew) {
  CInventoryCharacter* guard = MakeGuard();
  auto* sword = Make<CWeaponObject>(Sword, "sword", guard);
  CItemObject* charm = Make(Flask, "charm", sword);  // hangs on the sword
  auto* bow = Make<CWeaponObject>(Bow, "bow", guard);
  // The bow starts without ammunition. This module has a fitting letter and the same owner, so
  // taking the bow in hand loads it.
  CWeaponModuleObject* quiver = MakeModule(Quiver, "quiver", guard, 4);
  ASSERT_NE(charm, nullptr);
  for (CItemObject* item : {static_cast<CItemObject*>(sword), static_cast<CItemObject*>(bow)})
    item->CarryPlace = 1;
  Lines();
  Notes();
  guard->SetCurrentWeapon(sword);
  EXPECT_EQ(guard->CurrentWeapon, sword);
  EXPECT_EQ(sword->CarryPlace, 2);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"sword OnEnable", "charm OnEnable"}));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"guard: performing weapon change",
                                               "(guard) Current weapon set to sword"}));

  guard->SetCurrentWeapon(bow);
  EXPECT_EQ(sword->CarryPlace, 1);
  EXPECT_EQ(bow->CarryPlace, 2);
  EXPECT_EQ(bow->CurrentAmmo, quiver) << "an empty weapon loads what it finds";
  // The order matters to scripts: the old weapon and its charm are switched off before the new
  // weapon is switched on.
  EXPECT_EQ(Notes(), (std::vector<std::string>{"sword OnDisable", "charm OnDisable",
                                               "bow OnEnable"}));
  Lines();
  guard->SetCurrentWeapon(bow);
  EXPECT_TRUE(Lines().empty()) << "already in hand";

  // Null is a valid argument: it empties the hand and puts the bow back in place 1.
  guard->SetCurrentWeapon(nullptr);
  EXPECT_EQ(guard->CurrentWeapon, nullptr);
  EXPECT_EQ(bow->CarryPlace, 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"guard: performing weapon change",
                                               "(guard) Current weapon set to NULL"}));
}

// Without an opponent the base values are compared as they are, 300 against 100. With one, the
// ratings are 300 / 2 = 150 and 100 / 2 = 50, so the sword wins both times.
TEST_F(InventoryTest, TheBestWeaponIsTheHighestRatedUsableOne) {
  CInventoryCharacter* guard = MakeGuard();
  CInventoryCharacter* foe = MakeGuard("foe");
  auto* sword = Make<CWeaponObject>(Sword, "sword", guard);
  auto* bow = Make<CWeaponObject>(Bow, "bow", guard);
  sword->CurrentBaseValue = 300;
  bow->CurrentBaseValue = 100;
  EXPECT_EQ(guard->GetBestCarriedWeapon(nullptr), sword);
  // Against someone: the sword's range of 2 rates it 300 / 2, the bow's 60 rates it 100 / 2.
  EXPECT_EQ(guard->GetBestCarriedWeapon(foe), sword);
  Sword.Range = 0;
  EXPECT_EQ(guard->GetBestCarriedWeapon(foe), bow) << "300 / 2 / 3 is below 100 / 2";
  bow->CurrentBaseValue = 300;
  Sword.Range = 2;
  // Ties go to the later child, the bow having been made after the sword. Worn items are chosen
  // the other way round, where the first of equals wins.
  EXPECT_EQ(guard->GetBestCarriedWeapon(nullptr), bow) << "equal ratings: the later child";
  Bow.Usable_by_character_class = "Wizard";
  EXPECT_EQ(guard->GetBestCarriedWeapon(nullptr), sword);
  Bow.Usable_by_character_class = "";

  // Nothing rated 1 or more: the weapon in hand if its template's value is 0.
  sword->CurrentBaseValue = bow->CurrentBaseValue = 0;
  // With both values at 0 no weapon qualifies by rating, so the answer depends on the hand and on
  // the Autoselect_value of the template.
  guard->CurrentWeapon = sword;
  Sword.Autoselect_value = 0;
  EXPECT_EQ(guard->GetBestCarriedWeapon(nullptr), sword);
  Sword.Autoselect_value = 5;
  EXPECT_EQ(guard->GetBestCarriedWeapon(nullptr), nullptr);
  guard->CurrentWeapon = nullptr;
}

// Each kind of worn item has its own place. Kind 2 goes to place 2 for other characters but stays
// in the backpack for a player, and kind 1 goes to the torso, place 4.
TEST_F(InventoryTest, AutoselectionPlacesWornItemsAndChoosesTheWeapon) {
  CGearTemplate<CItemTemplate>& gear =
      Keep(new CGearTemplate<CItemTemplate>("Gear", "templates\\objects\\gear.tmpdata"));
  struct sCase {
    bool player;
    int usableOn;
    int place;
  } cases[] = {
      {false, 2, 2}, {true, 2, 1}, {false, 3, 3}, {true, 3, 3},
      {false, 4, 5}, {true, 5, 6}, {false, 0, 1}, {true, 1, 4},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.player) + " usable on " + std::to_string(c.usableOn));
    CInventoryCharacter* guard = MakeGuard(c.player ? "player" : "npc");
    // Membership in this list is what makes a character a player here; both kinds are otherwise
    // built alike.
    if (c.player) Manager->AddObjectToPlayerCharactersList(guard);
    gear.Item_usable_on = c.usableOn;
    CItemObject* item = Make(gear, "item", guard);
    // Every item starts in place 1, so a 1 in the table means that the selection left it alone.
    item->CarryPlace = 1;
    item->CurrentBaseValue = 10;
    guard->AutoselectItems(false);
    EXPECT_EQ(item->CarryPlace, c.place);
    // Taken off the list before the deletion, so that the list does not keep a deleted character.
    if (c.player) Manager->RemoveObjectFromPlayerCharactersList(guard);
    Manager->DeleteObject(guard);
  }

  // The torso takes the most valuable usable one, the first of equals.
  CInventoryCharacter* guard = MakeGuard();
  gear.Item_usable_on = 1;
  CItemObject* cheap = Make(gear, "cheap", guard);
  CItemObject* dear = Make(gear, "dear", guard);
  CItemObject* twin = Make(gear, "twin", guard);
  cheap->CurrentBaseValue = 5;
  dear->CurrentBaseValue = twin->CurrentBaseValue = 9;
  // True keeps the weapon as it is but still places worn items. Of the values 5, 9 and 9 the first
  // 9 wins, which is the item made second.
  guard->AutoselectItems(true);
  EXPECT_EQ(dear->CarryPlace, 4);
  EXPECT_NE(twin->CarryPlace, 4);
  EXPECT_NE(cheap->CarryPlace, 4);

  // A player takes the best weapon in hand, unless the weapon is kept.
  CInventoryCharacter* player = MakeGuard("hero");
  Manager->AddObjectToPlayerCharactersList(player);
  auto* sword = Make<CWeaponObject>(Sword, "sword", player);
  sword->CurrentBaseValue = 300;
  sword->CarryPlace = 1;
  player->AutoselectItems(true);
  EXPECT_EQ(player->CurrentWeapon, nullptr);
  player->AutoselectItems(false);
  EXPECT_EQ(player->CurrentWeapon, sword);
  // These two values match the Weapon_type 0 and Category 1 that the fixture gives the sword.
  EXPECT_EQ(player->GetCurrentWeaponMode(), 0);
  EXPECT_EQ(player->GetCurrentWeaponSubMode(), 1);
  EXPECT_EQ(player->FindCarriedWeapon(&Sword), sword);
  EXPECT_EQ(player->FindCarriedWeapon(&Bow), nullptr);
  Manager->RemoveObjectFromPlayerCharactersList(player);
}

// A character changed into a new form hands over the player's place; the new form keeps the
// weapon in its hand while it may use it, else puts it away and takes its best usable one.
TEST_F(InventoryTest, ANewFormPutsAwayAWeaponItCannotUse) {
  const struct {
    const char* bowUsers;
    bool keepsBow;
  } cases[] = {{"", true}, {"Wizard", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bowUsers);
    CInventoryCharacter* old = MakeGuard("old");
    Manager->AddObjectToPlayerCharactersList(old);
    CInventoryCharacter* form = MakeGuard("form");
    auto* bow = Make<CWeaponObject>(Bow, "bow", form);
    auto* sword = Make<CWeaponObject>(Sword, "sword", form);
    ASSERT_NE(bow, nullptr);
    ASSERT_NE(sword, nullptr);
    // The bow is worth more, so the automatic choice would pick it if it were usable. Ending with
    // the sword therefore shows that the restriction counted.
    bow->CurrentBaseValue = 100;
    sword->CurrentBaseValue = 50;
    bow->CarryPlace = sword->CarryPlace = 1;
    form->SetCurrentWeapon(bow);
    // Set only after the bow is in hand, so the new form really holds a weapon it may not use.
    Bow.Usable_by_character_class = c.bowUsers;
    EXPECT_EQ(form->CanUseCurrentWeapon(), c.keepsBow);

    ChangeCharacter(*Manager, old, form, 0);
    EXPECT_EQ(form->CurrentWeapon, c.keepsBow ? static_cast<CBaseObject*>(bow) : sword);
    EXPECT_EQ(bow->CarryPlace, c.keepsBow ? 2 : 1);
    Bow.Usable_by_character_class = "";
    // The new form has taken over the player's place, so it is the one to remove from the list,
    // not the old character.
    Manager->RemoveObjectFromPlayerCharactersList(form);
    Manager->DeleteObject(old);
    Manager->DeleteObject(form);
  }
}

}  // namespace
