// CBaseCharacterObject's members as scripts see them, over a character that records what
// reaches the engine and keeps the rules the script members rest on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/BaseCharacterObject.h"
#include "characters/WeaponObject.h"
#include "script/KindTemplates.h"
#include "characters/BaseCharacterTemplate.h"
#include "world/objects/ItemObject.h"
#include "world/manager/ObjectManager.h"
#include "characters/WeaponModuleObject.h"
#include "characters/WeaponTemplate.h"
#include "world/WorldScriptFixture.h"

namespace {

// The character's overrides append here in call order, and SetUp empties it, so a test compares
// the whole list with what its scripts caused.
std::vector<std::string> gCalls;

// Replaces engine entry points with a line of text in gCalls. Members not overridden here run the
// real base class code, which is what the tests on records, flags and lists rely on.
class CRecordingCharacter : public CBaseCharacterObject {
 public:
  void Draw(int) override {}
  float ActivateAnimationByUniidIfDiff(int channels, int category, int flags,
                                       const eventtype& event, int uniid, int steps,
                                       int step) override {
    // The set is logged after ResolveAnimationUniid, so the text shows the set that would be
    // played and not the raw argument. An omitted argument resolves to 0 without a weapon and to 7
    // with the crossbow, while an explicit 4 stays 4.
    gCalls.push_back("animate " + std::to_string(channels) + " " + std::to_string(category) +
                     " set " + std::to_string(ResolveAnimationUniid(uniid)) + " " +
                     std::to_string(steps) + " " + std::to_string(step) + " event " +
                     std::to_string(event.code));
    // 0.5 is exact in binary, so it comes back to the script as the text "0.5" without rounding
    // digits.
    return 0.5f;
  }
  bool TakeItem(CItemObject* item, bool separate, float amount,
                ItemTakenCallback callback) override {
    // A callback would add a suffix to the line. The expected texts have none, so they also check
    // that the script call passes no callback.
    gCalls.push_back("take " + std::string(item->Name) + " " + std::to_string(separate) + " " +
                     std::to_string(int(amount)) + (callback ? " callback" : ""));
    return true;
  }
  void StartDamageEffect(int kind, float a, float b) override {
    gCalls.push_back("damage " + std::to_string(kind));
  }
  void SetMark(const CVector3& at, float extent) override {
    gCalls.push_back("mark " + std::to_string(int(at.x)) + " " + std::to_string(int(extent)));
  }
  // Gives the box a centre of (1, 2, 3). The three sides differ, so a swapped axis would show in
  // the dead character's centre.
  void GetMyBoundingBox(CBoundingBox& box) const override {
    box.min = Vector(0, 0, 0, 1);
    box.max = Vector(2, 4, 6, 1);
  }
};

// Two different action ranges, 12 and 30, let a test tell which index was read. CreateObject makes
// the recording character, which is what allows the fixture to cast the spawned object to that
// type.
class CCharacterTemplateProbe : public CBaseCharacterTemplate {
 public:
  CCharacterTemplateProbe() : CBaseCharacterTemplate(-1, "Guard", nullptr) {
    Loaded = 1;
    Action_range_0 = 12;
    Action_range_1 = 30;
  }
  CBaseObject* CreateObject() override {
    auto* object = new CRecordingCharacter;
    object->BindTemplate(this);
    return object;
  }
};

using test_support::CKindTemplate;

// A weapon of animation set 7.
class CWeaponTemplateProbe : public CKindTemplate<CWeaponObject, CWeaponTemplate> {
 public:
  CWeaponTemplateProbe() : CKindTemplate("Crossbow", "CWeaponObject") { Category = 7; }
};

// Each test starts with one spawned character known to scripts as c and one event known as ev.
// Both are also reachable from C++, so a test can change a value on one side and check it on the
// other.
class CharacterBindingsTest : public test_support::WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    gCalls.clear();
    Guard = static_cast<CRecordingCharacter*>(Spawn(Keep(new CCharacterTemplateProbe), "guard"));
    Hand("c", Guard, "CBaseCharacterObject");
    // Event is a fixture member because its address is handed to the scripts; a local of SetUp
    // would be gone before the test body ran.
    Event = eventtype{gEventNames.GetCode("Hit"), 0};
    Hand("ev", &Event, "eventtype");
  }
  CRecordingCharacter* Guard = nullptr;
  eventtype Event{};
};

// Only indices 0 and 1 have a range. Those just outside, 2 and -1, answer 0 and raise no script
// error.
TEST_F(CharacterBindingsTest, ActionRangesByIndex) {
  EXPECT_EQ(Eval("c:GetActionRange(0)"), "12");
  EXPECT_EQ(Eval("c:GetActionRange(1)"), "30");
  EXPECT_EQ(Eval("c:GetActionRange(2)"), "0");
  EXPECT_EQ(Eval("c:GetActionRange(-1)"), "0");
}

// Nothing heard: the latest record is kind 0; the first result is the character's own time.
TEST_F(CharacterBindingsTest, LastTimeHeardHandsOutTheCharactersRecord) {
  ASSERT_EQ(Run("t, p, kind, source, value = c:GetLastTimeHeard(NOISE_LATEST)"), "");
  EXPECT_EQ(Global("kind"), "0");
  EXPECT_EQ(Global("source"), "nil");
  EXPECT_EQ(Global("value"), "0");
  // The time and position are references into the record, not copies: writing through t and p in
  // the script changes StimulusRecords[0] itself.
  ASSERT_EQ(Run("t:Set(5)  p.x = 3"), "");
  EXPECT_NE(Guard->StimulusRecords[0].HeardTime.Value, 0);
  EXPECT_EQ(Guard->StimulusRecords[0].Position.x, 3);

  // The latest of kinds 2 to 7, ties to the lower kind.
  Guard->StimulusRecords[3].HeardTime = CGameTime(40);
  // Kinds 3 and 6 now share the time 40, so the tie rule decides and kind 3 wins. Only record 3
  // gets a value and a source, which shows that all results come from the same record.
  Guard->StimulusRecords[6].HeardTime = CGameTime(40);
  Guard->StimulusRecords[3].Value = 2.5f;
  Guard->StimulusRecords[3].Source = Guard;
  ASSERT_EQ(Run("t, p, kind, source, value = c:GetLastTimeHeard(NOISE_LATEST)"), "");
  EXPECT_EQ(Global("kind"), "3");
  EXPECT_EQ(Global("value"), "2.5");
  EXPECT_EQ(Eval("source == c"), "true");
  // select(3, ...) skips the time and position, leaving the kind first. Asking for kind 6 by
  // number answers 6, though it lost the tie above.
  EXPECT_EQ(Eval("select(3, c:GetLastTimeHeard(6))"), "6");

  // A kind without a record (scripts pass any number) answers kind 0 and zeros.
  ASSERT_EQ(Run("t, p, kind, source, value = c:GetLastTimeHeard(9)"), "");
  EXPECT_EQ(Global("kind"), "0");
  EXPECT_EQ(Global("value"), "0");
  // The time is zero even though record 0 was given another time earlier in this test, so the
  // answer for an unknown kind is not simply that record.
  EXPECT_EQ(Eval("t:TimeDifference(CGameTime.ZERO)"), "0");
  EXPECT_EQ(Eval("select(3, c:GetLastTimeHeard(-1))"), "0");
  // The extra argument may be left out, but when it is given its type is checked.
  ExpectRaises("c:GetLastTimeHeard(1, 'x')", "error in function 'GetLastTimeHeard'.");
}

// Kinds 0 and 10 are the accepted ends; 11 and -1 raise an error before the engine is reached, so
// the call list still holds two entries at the end. Calling through the class table with a dot
// lets the script pass nil as self, which the colon form cannot do.
TEST_F(CharacterBindingsTest, DamageEffectKindsAreTheElevenEntries) {
  ASSERT_EQ(Run("c:StartDamageEffect(0, 1, 2)  c:StartDamageEffect(10, 0, 0)"), "");
  EXPECT_EQ(gCalls, (std::vector<std::string>{"damage 0", "damage 10"}));
  ExpectRaises("c:StartDamageEffect(11, 0, 0)", "error in function 'StartDamageEffect'.");
  ExpectRaises("c:StartDamageEffect(-1, 0, 0)", "error in function 'StartDamageEffect'.");
  ExpectRaises("CBaseCharacterObject.StartDamageEffect(nil, 1, 0, 0)",
               "invalid 'self' in function 'StartDamageEffect'");
  EXPECT_EQ(gCalls.size(), 2u);
}

TEST_F(CharacterBindingsTest, ValueVariablesCopyOnAssignmentAndViewOnRead) {
  // Assignment copies the three numbers, so the later v.x = 9 leaves the character's x at 1.
  ASSERT_EQ(Run("v = CVector3:instance(1, 2, 3)  c.CurrentVelocity = v  v.x = 9"), "");
  EXPECT_EQ(Guard->CurrentVelocity.x, 1);
  // Reading gives a view of the member, so writing w.y reaches the character. w stays a script
  // global and is used again below, once its owner is gone.
  ASSERT_EQ(Run("w = c.CurrentVelocity  w.y = 7"), "");
  EXPECT_EQ(Guard->CurrentVelocity.y, 7);
  ASSERT_EQ(Run("m = c.MapColor  m.z = 0.25  c.LastTimeSeenPlayer:Set(2)"), "");
  EXPECT_EQ(Guard->MapColor.z, 0.25f);
  EXPECT_NE(Guard->LastTimeSeenPlayer.Value, 0);
  ExpectRaises("c.CurrentVelocity = nil", "invalid type in variable assignment.");
  ExpectRaises("c.MapColor = 3", "invalid type in variable assignment.");

  // A read-only view carries the const tag: the vector's setters refuse it.
  ExpectRaises("c.StartPosition:Set(1, 2, 3)", "error in function 'Set'");

  // A view kept past the character reads as nothing.
  Guard->DeleteChildrenAndDetach();
  delete Guard;
  ExpectRaises("w.y = 1", "invalid 'self'");
  ExpectRaises("x = c.Dead", "invalid 'self' in accessing variable 'Dead'");
}

TEST_F(CharacterBindingsTest, StateWordsAndFlags) {
  // Numbers are cut to integers, so 5.7 is stored as 5, and nil stores false in a flag.
  ASSERT_EQ(Run("c.Dead = 1  c.AttackFlags = 5.7  c.Running = nil  c.MarkExtent = 3"), "");
  EXPECT_EQ(Guard->Dead, 1);
  EXPECT_EQ(Guard->AttackFlags, 5);
  EXPECT_FALSE(Guard->Running);
  EXPECT_EQ(Guard->MarkExtent, 3);
  // A flag reads as 1 or nil. Lua treats 0 as true, so a cleared flag must be nil for a plain
  // script condition to work.
  EXPECT_EQ(Eval("c.JumpEnabled"), "1");
  EXPECT_EQ(Eval("c.Hypnotised"), "nil");
  // AttackFlags still holds 5 (binary 101) from above. Setting the first flag adds 2 and clearing
  // the second removes 1, giving 6 (binary 110).
  ASSERT_EQ(Run("c:SetAttackFlag(AF_DEF_NO_TARGETTER, 1)  c:SetAttackFlag(AF_DEF_NO_CLOSE_COMBAT, 0)"),
            "");
  EXPECT_EQ(Guard->AttackFlags, 6);
  ExpectRaises("c.Dead = 'x'", "invalid type in variable assignment.");
}

// Three refusals are kept apart by their text: nil for a reference, nil for self, and a wrong
// type. The self errors of GetTileBoxV and GetTileFormV name the function without its V, while a
// wrong type reports the name the script called.
TEST_F(CharacterBindingsTest, ReferencesRefuseNil) {
  const struct {
    const char* code;
    const char* error;
  } cases[] = {
      {"c:SetMark(nil)", "nil passed as reference"},
      {"c:StartMovement(MM_RUN, nil)", "nil passed as reference"},
      {"c:TryToRotateTowardsPoint(nil)", "nil passed as reference"},
      {"c:ControlPlayerAction(nil)", "nil passed as reference"},
      {"c:ActivateAnimationByUniidIfDiff(3, 1, 0, nil)", "nil passed as reference"},
      {"c:GetTileBoxV(nil)", "nil passed as reference"},
      {"CBaseCharacterObject.GetTileBoxV(nil, CVector3:instance(0, 0, 0))",
       "invalid 'self' in function 'GetTileBox'"},
      {"CBaseCharacterObject.GetTileFormV(nil, CVector3:instance(0, 0, 0))",
       "invalid 'self' in function 'GetTileForm'"},
      {"c:GetTileBoxV(1)", "error in function 'GetTileBoxV'."},
      {"CBaseCharacterObject.StartMovement(nil, 0, CVector3:instance(0, 0, 0))",
       "invalid 'self' in function 'StartMovement'"},
      {"c:TryToMoveTowardsPoint(CVector3:instance(0, 0, 0), nil, 1, 2, 'x')",
       "error in function 'TryToMoveTowardsPoint'."},
  };
  for (const auto& c : cases) ExpectRaises(c.code, c.error);
  // A valid call still works after the refusals, and an omitted extent arrives as 0. The single
  // entry also shows that the refused SetMark(nil) never reached the character.
  ASSERT_EQ(Run("c:SetMark(CVector3:instance(4, 0, 0))"), "");
  EXPECT_EQ(gCalls, (std::vector<std::string>{"mark 4 0"}));
}

TEST_F(CharacterBindingsTest, TakeItemWithoutAmountTakesAll) {
  auto* item = Spawn(Keep(new CKindTemplate<CItemObject>("Potion", "CItemObject")), "potion");
  Hand("i", item, "CItemObject");
  // A nil second argument reads as false. Without a third argument the amount is -1, which stands
  // for the whole item; an explicit 2 is passed on as it is.
  ASSERT_EQ(Run("c:TakeItem(i, nil)  c:TakeItem(i, 1, 2)"), "");
  EXPECT_EQ(gCalls, (std::vector<std::string>{"take potion 0 -1", "take potion 1 2"}));
}

TEST_F(CharacterBindingsTest, AnimationDefaultsUseTheCurrentWeaponsSet) {
  // Made before any weapon is set, so it records set 0. The same call is repeated below with the
  // crossbow in place and must record set 7.
  ASSERT_EQ(Eval("c:ActivateAnimationByUniidIfDiff(3, CategA_Attack, 0, ev)"), "0.5");
  auto& weaponTemplate = Keep(new CWeaponTemplateProbe);
  Guard->CurrentWeapon = Spawn(weaponTemplate, "crossbow");
  ASSERT_EQ(Run("c:ActivateAnimationByUniidIfDiff(3, CategA_Attack, 0, ev)"
                "  c:ActivateAnimationByUniidIfDiff(1, 2, 0, ev, 4, 5, 6)"),
            "");
  const std::string hit = std::to_string(Event.code);
  // The omitted step arguments both arrive as -1, and CategA_Attack arrives as 75. In the third
  // call the explicit 4 wins over the weapon's set 7.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"animate 3 75 set 0 -1 -1 event " + hit,
                                              "animate 3 75 set 7 -1 -1 event " + hit,
                                              "animate 1 2 set 4 5 6 event " + hit}));
  EXPECT_EQ(Eval("c:GetCurrentWeapon() ~= nil"), "true");
  EXPECT_EQ(Eval("c:GetCurrentWeapon():HasAmmo(c)"), "1");  // its template names no ammunition
}

TEST_F(CharacterBindingsTest, CharacterCentreByLife) {
  ASSERT_EQ(Run("c:TeleportV(Vector:instance(100, 0, 0, 1), Vector:instance(0, 90, 0, 1))"), "");
  // A living character's centre is the middle of TileForm: (10 + 20) / 2 = 15, (0 + 8) / 2 = 4 and
  // (10 + 30) / 2 = 20. The teleport to x = 100 comes first, so the values written here are the
  // ones read.
  Guard->TileForm.min = Vector(10, 0, 10, 1);
  Guard->TileForm.max = Vector(20, 8, 30, 1);
  auto* living = ValueOf<CVector3>("c:GetCharacterCenter()");
  ASSERT_NE(living, nullptr);
  EXPECT_FLOAT_EQ(living->x, 15);
  EXPECT_FLOAT_EQ(living->y, 4);
  EXPECT_FLOAT_EQ(living->z, 20);

  // Dead: the mesh box centre (1, 2, 3) turned 90 degrees about y and moved by (100, 0, 0).
  Guard->Dead = 1;
  auto* dead = ValueOf<CVector3>("c:GetCharacterCenter()");
  ASSERT_NE(dead, nullptr);
  // The quarter turn takes (1, 2, 3) to (3, 2, -1), and the move makes it (103, 2, -1). The
  // literal checks below fix the direction of the turn, which comparing with the same matrix alone
  // would not; they allow a small error because the turn is computed in floating point.
  const Vector expected = Guard->locationMatrix * Vector(1, 2, 3, 1);
  EXPECT_FLOAT_EQ(dead->x, expected.x);
  EXPECT_FLOAT_EQ(dead->z, expected.z);
  EXPECT_NEAR(dead->x, 103, 1e-4);
  EXPECT_NEAR(dead->z, -1, 1e-4);
}

TEST_F(CharacterBindingsTest, PlayerSwitchAndLists) {
  Manager->AddObjectToCharactersList(Guard);
  // The switch is made twice to show that repeating it is harmless: the character stays on both
  // lists, and its next link is still nil rather than pointing back to itself.
  ASSERT_EQ(Run("c:SetPlayerCharacter(1)  c:SetPlayerCharacter(1)"), "");
  EXPECT_EQ(Eval("c.IsOnPlayerCharactersList"), "1");
  EXPECT_EQ(Eval("c:TestClass('#PC -NPC')"), "1");
  EXPECT_EQ(Eval("c.IsOnCharactersList"), "1");
  EXPECT_EQ(Eval("c.Characters_next"), "nil");
  // Switching back leaves the player list and swaps the classes again, so #PC is gone and NPC has
  // returned.
  ASSERT_EQ(Run("c:SetPlayerCharacter(0)"), "");
  EXPECT_EQ(Eval("c.IsOnPlayerCharactersList"), "nil");
  EXPECT_EQ(Eval("c:TestClass('NPC -#PC')"), "1");
}

TEST_F(CharacterBindingsTest, ActionModeWeaponTakesWeaponsOnly) {
  auto* weapon = Spawn(Keep(new CWeaponTemplateProbe), "crossbow");
  auto* potion = Spawn(Keep(new CKindTemplate<CItemObject>("Potion", "CItemObject")), "potion");
  Hand("w", weapon, "CWeaponObject");
  Hand("i", potion, "CItemObject");
  ASSERT_EQ(Run("c.CurrentActionModeWeapon = w"), "");
  EXPECT_EQ(static_cast<CBaseObject*>(Guard->CurrentActionModeWeapon), weapon);
  // The variable accepts a weapon or nil only. An item is refused although it is an object too,
  // because C++ code will use the pointer as a weapon.
  ExpectRaises("c.CurrentActionModeWeapon = i", "invalid type in variable assignment.");
  ASSERT_EQ(Run("c.CurrentActionModeWeapon = nil"), "");
  EXPECT_EQ(Guard->CurrentActionModeWeapon, nullptr);
}

}  // namespace

namespace {

// What the character refers to goes when it is deleted: a kept reference never reaches freed
// memory through the character or its weapon.
TEST_F(CharacterBindingsTest, DeletedObjectsLeaveTheCharactersReferences) {
  Manager->AddObjectToCharactersList(Guard);
  auto* weapon = static_cast<CWeaponObject*>(
      Manager->SpawnObjectByTemplate(&Keep(new CWeaponTemplateProbe), Guard));
  auto* bolts = Manager->SpawnObjectByTemplate(
      &Keep(new CKindTemplate<CWeaponModuleObject>("Bolts", "CWeaponModuleObject")), Guard);
  auto* target = Spawn(Keep(new CKindTemplate<CItemObject>("Potion", "CItemObject")), "potion");
  // Three references are set up: one from the weapon to its bolts and two from the character. Each
  // must become null when its own target is deleted.
  weapon->CurrentAmmo = static_cast<CWeaponModuleObject*>(bolts);
  Guard->CurrentMovementModeObject = target;
  Guard->CurrentActionModeWeapon = weapon;
  Manager->DeleteObject(bolts);
  Manager->DeleteObject(target);
  EXPECT_EQ(weapon->CurrentAmmo, nullptr);
  EXPECT_EQ(Guard->CurrentMovementModeObject, nullptr);
  // Deleting the bolts and the potion must clear only the references to them; the weapon is still
  // alive, so this one stays until the weapon itself is deleted.
  EXPECT_EQ(Guard->CurrentActionModeWeapon, weapon);
  Manager->DeleteObject(weapon);
  EXPECT_EQ(Guard->CurrentActionModeWeapon, nullptr);
}

}  // namespace
