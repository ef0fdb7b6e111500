// The character's senses: sight of the player by range, quarter and line of sight with its
// throttled events, the sweep of noticeable objects, the zone, trigger boxes and perception
// spheres of a move, the stimuli and the attention events they turn into, and the range queries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "characters/BaseCharacterObject.h"
#include "properties/GlobalFeel.h"
#include "support/FakeCounter.h"
#include "characters/BaseCharacterTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/TargetingSupport.h"
#include "world/objects/TestBoxObject.h"
#include "world/templates/TestBoxTemplate.h"
#include "world/WorldScriptFixture.h"

namespace {

using test_support::gLife;
using test_support::Seconds;

constexpr float kCentre = 4000;  // block 25 of the terrain grid

// A character whose weapon mode is a plain field, so a test can switch between modes without
// equipping anything. It starts in mode 0.
class CSensingCharacter : public CBaseCharacterObject {
 public:
  void Draw(int) override {}
  int GetCurrentWeaponMode() const override { return WeaponMode; }
  int WeaponMode = 0;
};

// Carries the senses the tests start from: a range of 100 and all places around the character in
// view. A test that needs other values changes the template, which acts on every character bound
// to it.
class CSensingTemplate : public CBaseCharacterTemplate {
 public:
  CSensingTemplate(const char* name, const char* script)
      : CBaseCharacterTemplate(-1, name, nullptr) {
    Loaded = 1;
    LUA_class = script;
    Visibility_range = 100;
    Visibility_quarters = 7;
    // With the same angle at distance zero and at full range the front quarter is 90 degrees wide
    // everywhere, 45 to each side, whatever the exponent. A test must set the two apart to see any
    // narrowing.
    Front_quarter_angle = Front_quarter_angle_at_zero = 90;
    Visibility_angle_exponent = 1;
  }
  CBaseObject* CreateObject() override {
    auto* object = new CSensingCharacter;
    object->BindTemplate(this);
    return object;
  }
};

// Each test gets a guard facing +z with the player 10 units in front of him, and script handlers
// that turn events into text lines. Tests drive the senses by placing objects, setting the clock
// and calling a Resolve method, then compare what Events() returns.
class Perception : public test_support::WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    auto* sphere = new CTestSphereTemplate(-1, "TestSphere", nullptr);
    sphere->SetDefaults();
    Keep(sphere);
    BoxT.SetDefaults();
    BoxT.LUA_class = "Gate";
    Keep(&BoxT);
    // The global settings are swapped for the fixture's own, so a test can change them freely.
    // TearDown puts the saved pointer back.
    SavedGlobals = gGlobalFeel;
    gGlobalFeel = &Globals;
    // Every handler writes its object's name first, so an expected line also proves who got the
    // event. Hero has no handlers, so nothing sent to the player shows up in the expected lists.
    gLua.DoString(
        "Guard = {} Hero = {} Gate = {} Thing = {}"
        " function Guard:OnPlayerSeen() Record(self.Name .. ' seen') end"
        " function Guard:OnWeaponDrawn() Record(self.Name .. ' weapon drawn') end"
        " function Guard:OnObjectSeen(o) Record(self.Name .. ' sees ' .. o.Name) end"
        " function Guard:OnInside() Record(self.Name .. ' inside') end"
        " function Guard:OnOutside() Record(self.Name .. ' outside') end"
        " function Guard:OnPlayerHeard(k) Record(string.format('%s heard %d', self.Name, k)) end"
        " function Guard:OnPlayerFled() Record(self.Name .. ' fled') end"
        " function Guard:OnEnterAS1(o) Record(self.Name .. ' AS1 enter ' .. o.Name) end"
        " function Guard:OnExitAS1(o) Record(self.Name .. ' AS1 exit ' .. o.Name) end"
        " function Gate:OnEnter(o) Record(self.Name .. ' enter ' .. o.Name) end"
        " function Gate:OnExit(o) Record(self.Name .. ' exit ' .. o.Name) end");
    Player = Make(HeroT, "hero", kCentre, kCentre + 10);
    Player->SetPlayerCharacter(true);
    Guard = Make(GuardT, "guard", kCentre, kCentre);
    // The clock must be off zero before a test starts, because a zero time stands for "never" in
    // the sight and stimulus fields. Events from the spawning are then dropped, so a test begins
    // with an empty list.
    At(100);
    gLife.clear();
    Lines();
  }
  // Undoes what outlives a test. The space map may be a local of the test body that is already
  // destroyed, so its pointer is cleared before the base class tears the world down, and the
  // visibility multiplier is static, so it would carry over into the next test.
  void TearDown() override {
    Manager->FreeSpaceMap = nullptr;
    CBaseCharacterObject::VisibilityMultiplier = 1.0f;
    gGlobalFeel = SavedGlobals;
    WorldScriptFixture::TearDown();
  }

  CSensingCharacter* Make(CSensingTemplate& t, const char* name, float x, float z) {
    auto* c = static_cast<CSensingCharacter*>(Spawn(t, name));
    Place(c, x, z);
    // The zone is measured from the start position, so it must be where the character was put.
    // Otherwise a test that sets a zone radius would measure from elsewhere.
    c->StartPosition = CVector3(x, 0, z);
    test_support::NameForScripts(c);
    return c;
  }
  // Stands the object at (x, z), facing the heading (degrees; 0 faces +z, 90 faces +x).
  static void Place(CBaseObject* o, float x, float z, float heading = 0) {
    o->SetPosition(Vector(x, 0, z, 1));
    o->SetRotation(Vector(0, heading, 0, 1));
    o->UpdateLocation();
  }
  // Where a point lies from the guard at (kCentre, kCentre): a distance and an angle off his axis.
  static void PlaceAround(CBaseObject* o, float distance, float degrees) {
    // The angle is counted from +z towards +x, like the headings in Place, hence the sine for x
    // and the cosine for z: 20 units at 90 degrees gives (4020, 4000). It is an angle off the
    // guard's axis only while he keeps heading 0 at the centre.
    const double a = degrees * M_PI / 180.0;
    Place(o, kCentre + float(distance * std::sin(a)), kCentre + float(distance * std::cos(a)));
  }
  void At(double seconds) { Manager->TimedEvents->SetFrameTime(Seconds(seconds)); }
  // A move of the character from one point to where it stands now.
  static void Move(CBaseCharacterObject* c, const CVector3& from, const CVector3& to) {
    // ResolveEncounters judges the stretch between the previous and the current position, so both
    // ends are set here. Nothing is raised until the test calls it. The height of the target is
    // dropped, since Place puts everything at y = 0.
    c->PreviousPosition = from;
    Place(c, to.x, to.z);
  }
  // Hands over the lines recorded since the last call and empties the list, so consecutive checks
  // don't see each other's events.
  std::vector<std::string> Events() {
    std::vector<std::string> events = gLife;
    gLife.clear();
    return events;
  }
  // Clears the time of the last sighting and looks for the player only; a sighting stamps the
  // frame time, so any value but zero means seen. This needs a clock that is not at zero. Events
  // raised by the look stay in the list.
  bool Sees() {
    Guard->LastTimeSeenPlayer = CGameTime::ZERO;
    Guard->ResolveSee(true);
    return Guard->LastTimeSeenPlayer != CGameTime::ZERO;
  }
  CTestBoxObject* Box(const char* name, const CVector3& at, const Vector& size, bool moveable) {
    auto* box = static_cast<CTestBoxObject*>(Manager->SpawnObjectByTemplate(&BoxT, nullptr));
    std::snprintf(box->Name, sizeof box->Name, "%s", name);
    // Without this the box would answer to the player alone, and the tests walk the guard through
    // it.
    box->Check_for_player_only = 0;
    box->Moveable = moveable;
    box->SetScale(size);
    Place(box, at.x, at.z);
    box->OnStatus(0, 0, 0);
    test_support::NameForScripts(box);
    return box;
  }

  test_support::FakeCounter Counter;
  CGlobalFeel Globals;
  CGlobalFeel* SavedGlobals = nullptr;
  // The templates are created with the fixture, before SetUp runs, so SetUp can already spawn from
  // them.
  CSensingTemplate& GuardT = Keep(new CSensingTemplate("GuardT", "Guard"));
  CSensingTemplate& HeroT = Keep(new CSensingTemplate("HeroT", "Hero"));
  // Not handed to Keep here, unlike the two above: SetUp first gives it its defaults and its
  // script class.
  CTestBoxTemplate& BoxT = *new CTestBoxTemplate(-1, "GateT", nullptr);
  CSensingCharacter* Player = nullptr;
  CSensingCharacter* Guard = nullptr;
};

// ---- sight

TEST_F(Perception, TheQuartersDecideWhereTheGuardLooks) {
  // The place behind is tried at half a unit only, so these cases say nothing about a player
  // farther back.
  const struct {
    float angle, distance;
    const char* where;
  } places[] = {{0, 20, "front"}, {90, 20, "side"}, {-90, 20, "other side"}, {180, 0.5f, "behind"}};
  // The four results follow the order of the places above. Value 0 still leaves the front, 6 adds
  // both sides, 7 adds the back as well, and 8 takes away even the front.
  const struct {
    uint32_t quarters;
    bool sees[4];
  } cases[] = {
      {0, {true, false, false, false}},
      {6, {true, true, true, false}},
      {7, {true, true, true, true}},
      {8, {false, false, false, false}},
  };
  for (const auto& c : cases) {
    GuardT.Visibility_quarters = c.quarters;
    for (int i = 0; i < 4; ++i) {
      PlaceAround(Player, places[i].distance, places[i].angle);
      EXPECT_EQ(Sees(), c.sees[i]) << "quarters " << c.quarters << ", " << places[i].where;
    }
  }
}

TEST_F(Perception, TheFrontQuarterNarrowsWithDistance) {
  // Leaves the front quarter alone in use, so a player just outside it is not picked up by a side
  // quarter.
  GuardT.Visibility_quarters = 0;
  GuardT.Front_quarter_angle_at_zero = 180;
  GuardT.Front_quarter_angle = 60;
  // The width shrinks from 180 towards 60 by the share of the range raised to the exponent. At 50
  // of 100 with exponent 1 it is 180 - 120 * 0.5 = 120, so the edge lies 60 degrees off the axis,
  // between 55 and 65. With exponent 2 it is 180 - 120 * 0.25 = 150, the edge at 75, between 65
  // and 80.
  const struct {
    float exponent, distance, angle;
    bool seen;
  } cases[] = {
      {1, 50, 55, true},   // half range: 120 degrees wide
      {1, 50, 65, false},
      {2, 50, 65, true},   // a quarter of the way narrowed: 150 wide
      {2, 50, 80, false},
      {1, 99.9f, 25, true},  // the full range: 60 wide
      {1, 99.9f, 35, false},
  };
  for (const auto& c : cases) {
    GuardT.Visibility_angle_exponent = c.exponent;
    PlaceAround(Player, c.distance, c.angle);
    EXPECT_EQ(Sees(), c.seen) << c.exponent << " " << c.distance << " " << c.angle;
  }
  // Without a visibility range the far width holds, and a player where the guard stands is in
  // front (no division by the range).
  GuardT.Visibility_range = 0;
  Place(Player, kCentre, kCentre);
  EXPECT_TRUE(Sees());
}

TEST_F(Perception, SightEventsAreThrottledAndTheWeaponInHandComesFirst) {
  GuardT.Attention_time = 2;
  GuardT.Notification_time = 5;
  // The weapon is simply another character object; what counts is that the player holds something.
  Player->CurrentWeapon = Spawn(HeroT, "sword");
  // Only one second has passed since time zero, less than both periods set above, and the events
  // must still come because zero means never.
  At(1);  // early in a game: never seen before is long enough ago
  Guard->ResolveSee(true);
  EXPECT_EQ(Events(), (std::vector<std::string>{"guard weapon drawn", "guard seen"}));
  Player->CurrentWeapon = nullptr;
  // The sighting itself is still recorded at 1.1 although its event is held back, so the throttle
  // limits the scripts and not the guard's knowledge.
  At(1.1);
  Guard->ResolveSee(true);
  EXPECT_TRUE(Events().empty()) << "0.1 s later";
  EXPECT_EQ(Guard->LastTimeSeenPlayer, Seconds(1.1));
  EXPECT_TRUE(Guard->HasAttention);
  // Exactly the attention time of 2 after the event at 1, but only 1.9 after the last sighting at
  // 1.1. The period therefore runs from the last event, includes its end, and does not wait for
  // the notification time of 5.
  At(3);
  Guard->ResolveSee(true);
  EXPECT_EQ(Events(), std::vector<std::string>{"guard seen"}) << "two seconds after the event";
  EXPECT_EQ(Guard->PlayerSeenEventTime, Seconds(3));
}

TEST_F(Perception, TheLineOfSightIsAskedWithTheSightFlags) {
  // The map lives only as long as the test body, and TearDown clears the manager's pointer to it.
  test_support::CScriptedMap map;
  Manager->FreeSpaceMap = &map;
  EXPECT_TRUE(Sees());
  map.Blocked.insert(Player);
  EXPECT_FALSE(Sees());
  // The map collects flags in a set over both looks, so a single element shows that no query used
  // other flags.
  EXPECT_EQ(map.SightFlags, std::set<int>{0x40001});
}

TEST_F(Perception, NoSightForTheDeadTheParalyzedThePlayerOrWithoutAPlayer) {
  const struct {
    const char* name;
    void (*set)(CSensingCharacter* guard, CSensingCharacter* player);
  } cases[] = {
      {"dead", [](CSensingCharacter* g, CSensingCharacter*) { g->Dead = 1; }},
      {"paralyzed", [](CSensingCharacter* g, CSensingCharacter*) { g->Paralyzed = true; }},
      {"a player", [](CSensingCharacter* g, CSensingCharacter*) { g->SetPlayerCharacter(true); }},
      {"no player", [](CSensingCharacter*, CSensingCharacter* p) { p->SetPlayerCharacter(false); }},
  };
  for (const auto& c : cases) {
    // Every case gets a fresh watcher on the guard's spot, because death and paralysis would
    // otherwise carry over to the next case.
    CSensingCharacter* guard = Make(GuardT, "watcher", kCentre, kCentre);
    c.set(guard, Player);
    guard->ResolveSee(false);
    EXPECT_EQ(guard->LastTimeSeenPlayer, CGameTime::ZERO) << c.name;
    EXPECT_TRUE(Events().empty()) << c.name;
    // Restores the roles for the next case: the watcher gives up being the player before the real
    // one takes it back.
    guard->SetPlayerCharacter(false);
    Player->SetPlayerCharacter(true);
  }
}

TEST_F(Perception, NoticeableObjectsAreSweptOncePerInterval) {
  Globals.Noticeable_notification_interval = 0.5f;
  auto& thingT = Keep(new test_support::CProbeTemplate("ThingT", "Thing"));
  gLua.DoString("function Thing:GameStart() end");
  CBaseObject* lamp = Manager->SpawnObjectByTemplate(&thingT, nullptr);
  CBaseObject* owl = Manager->SpawnObjectByTemplate(&thingT, nullptr);
  std::snprintf(lamp->Name, sizeof lamp->Name, "lamp");
  std::snprintf(owl->Name, sizeof owl->Name, "owl");
  test_support::NameForScripts(lamp);
  test_support::NameForScripts(owl);
  Place(lamp, kCentre, kCentre + 30);
  Place(owl, kCentre, kCentre - 30);
  // The guard is on the list himself and must not report himself. The owl stands 30 units behind
  // him, so only the lamp is left to be seen.
  for (CBaseObject* o : {lamp, owl, static_cast<CBaseObject*>(Guard)})
    Manager->AddObjectToNoticeableList(o);
  GuardT.Visibility_quarters = 0;
  PlaceAround(Player, 50, 180);  // out of sight: the objects are swept anyway

  // The sweep at 100 closes the list until 100.5, so 100.2 is too early. The player-only look at
  // 100.6 neither sweeps nor uses up the interval, which the full look at the same time proves by
  // reporting the lamp.
  const struct {
    double at;
    bool playerOnly;
    bool sweep;
  } steps[] = {{100, false, true}, {100.2, false, false}, {100.6, true, false},
               {100.6, false, true}};
  for (const auto& s : steps) {
    At(s.at);
    Guard->ResolveSee(s.playerOnly);
    EXPECT_EQ(Events(), s.sweep ? std::vector<std::string>{"guard sees lamp"}
                                : std::vector<std::string>{})
        << s.at << (s.playerOnly ? " player only" : "");
  }
}

TEST_F(Perception, EveryNonPlayerLooksAgainUnlessTheCallerCannot) {
  // Stands 5 units to the side and also faces +z, so the player is about 27 degrees off his axis,
  // well inside the front quarter.
  CSensingCharacter* other = Make(GuardT, "other", kCentre + 5, kCentre);
  Player->ResolveSeeForAll();
  EXPECT_NE(Guard->LastTimeSeenPlayer, CGameTime::ZERO);
  EXPECT_NE(other->LastTimeSeenPlayer, CGameTime::ZERO);
  EXPECT_EQ(Player->LastTimeSeenPlayer, CGameTime::ZERO);
  // Both times must go back to zero, or the sightings of the first round would hide whether the
  // second one looked at all.
  Guard->LastTimeSeenPlayer = other->LastTimeSeenPlayer = CGameTime::ZERO;
  // The condition of the caller decides here: the guard is able to see, yet he does not look when
  // a paralyzed character asks.
  Player->Paralyzed = true;
  Player->ResolveSeeForAll();
  EXPECT_EQ(Guard->LastTimeSeenPlayer, CGameTime::ZERO);
}

// ---- ranges

TEST_F(Perception, TheVisibilityRangeFollowsTheGameBlindnessAndTheZone) {
  GuardT.Visibility_range = 50;
  PlaceAround(Player, 30, 0);  // 60 % of the range
  EXPECT_TRUE(Guard->IsInVisibilityRange(Player));
  // The modifier scales the range only while it is active: 50 * 0.5 = 25, which is short of the
  // player at 30.
  CDamageModifier& blindness = *Guard->DamageModifiers[CDamageModifier::kBlindness];
  blindness.Multiplier = 0.5f;
  EXPECT_FLOAT_EQ(Guard->GetCurrentVisibilityRange(false), 50) << "only while it runs";
  blindness.Active = 1;
  EXPECT_FLOAT_EQ(Guard->GetCurrentVisibilityRange(false), 25);
  EXPECT_FALSE(Guard->IsInVisibilityRange(Player));
  EXPECT_FALSE(Sees());
  blindness.Active = 0;
  // This factor is shared by all characters and gives the same 25 against 30. It is set back at
  // once so that the zone cases below test the zone alone.
  CBaseCharacterObject::VisibilityMultiplier = 0.5f;
  EXPECT_FALSE(Guard->IsInVisibilityRange(Player)) << "the game's sight factor";
  CBaseCharacterObject::VisibilityMultiplier = 1.0f;

  // The zone: 20 around the start, the player 25 from it and 10 from the guard.
  GuardT.Zone_radius = 20;
  // The guard himself stays inside his zone, 15 from the start. Only the player is beyond the
  // radius of 20, though well within sight.
  Guard->StartPosition = CVector3(kCentre, 0, kCentre - 15);
  PlaceAround(Player, 10, 0);
  // Weapon mode 0 asks the close combat permission and mode 1 the ranged one; the other permission
  // is set the opposite way each time to show it has no say. Mode 2 is not held back by the zone
  // even with both off.
  const struct {
    int weapon;
    int allowCloseCombat, allowRanged;
    bool sees;
  } cases[] = {{0, 0, 1, false}, {0, 1, 0, true}, {1, 1, 0, false},
               {1, 0, 1, true},  {2, 0, 0, true}};
  for (const auto& c : cases) {
    Guard->WeaponMode = c.weapon;
    GuardT.Allow_senses_outside_zone_for_CC = c.allowCloseCombat;
    GuardT.Allow_senses_outside_zone_for_Ranged = c.allowRanged;
    EXPECT_EQ(Guard->IsInVisibilityRange(Player), c.sees)
        << "weapon " << c.weapon << " CC " << c.allowCloseCombat << " R " << c.allowRanged;
  }
  GuardT.Zone_radius = 0;
  EXPECT_TRUE(Guard->IsInVisibilityRange(Player)) << "no zone";
  EXPECT_FALSE(Guard->IsInVisibilityRange(nullptr));
}

TEST_F(Perception, ActionRangesByIndex) {
  GuardT.Action_range_0 = 6;
  GuardT.Action_range_1 = 30;
  // Only indices 0 and 1 have a range. Others, negative ones included, answer 0 instead of reading
  // past the fields.
  const struct {
    int index;
    float range;
  } cases[] = {{0, 6}, {1, 30}, {2, 0}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(Guard->GetActionRange(c.index), c.range) << c.index;
}

// ---- encounters

TEST_F(Perception, CrossingTheZoneRaisesOneEventPerCrossing) {
  GuardT.Zone_radius = 20;
  const CVector3 inside(kCentre + 5, 0, kCentre), outside(kCentre + 30, 0, kCentre),
      across(kCentre - 30, 0, kCentre);
  // Each row sets both ends of its move, and only the ends are compared with the zone. A move from
  // 30 on one side to 30 on the other passes the centre and still raises nothing.
  const struct {
    CVector3 from, to;
    int flags;
    std::vector<std::string> events;
  } moves[] = {
      {inside, outside, 0, {"guard outside"}},
      {outside, inside, 0, {"guard inside"}},
      {inside, outside, 0, {"guard outside"}},
      {outside, across, 0, {}},  // through the zone, outside at both ends
      {inside, inside, 0, {}},
      {outside, inside, 1, {}},  // the zone test left out
  };
  for (const auto& m : moves) {
    Move(Guard, m.from, m.to);
    Guard->ResolveEncounters(m.flags);
    EXPECT_EQ(Events(), m.events) << m.from.x << " -> " << m.to.x << " flags " << m.flags;
  }
  Guard->Dead = 1;
  // The same move raised an inside event in the second row, so the silence comes from the guard
  // being dead.
  Move(Guard, outside, inside);
  Guard->ResolveEncounters(0);
  EXPECT_TRUE(Events().empty()) << "the dead meet nothing";
}

TEST_F(Perception, AMoveBetweenTwoBlocksAsksEachTriggerBoxOnce) {
  // Block 25 ends at x = 4160. The arch straddles both blocks, the yard lies in block 26 only,
  // the cart moves.
  Box("arch", CVector3(4160, 0, kCentre), Vector(20, 10, 20, 1), false);
  // At x the arch covers 4150 to 4170, the yard 4180 to 4200 and the cart 4145 to 4205. The first
  // move, 4140 to 4165, enters the arch and the cart; the arch must report once although both
  // blocks hold it.
  Box("yard", CVector3(4190, 0, kCentre), Vector(20, 10, 20, 1), false);
  Box("cart", CVector3(4175, 0, kCentre), Vector(60, 10, 20, 1), true);
  Move(Guard, CVector3(4140, 0, kCentre), CVector3(4165, 0, kCentre));
  Guard->ResolveEncounters(0);
  EXPECT_EQ(Events(), (std::vector<std::string>{"arch enter guard", "cart enter guard"}));
  // From 4165 to 4190 the guard leaves the arch and enters the yard. He stays within the cart all
  // the way, so it must be silent.
  Move(Guard, CVector3(4165, 0, kCentre), CVector3(4190, 0, kCentre));
  Guard->ResolveEncounters(0);
  EXPECT_EQ(Events(), (std::vector<std::string>{"arch exit guard", "yard enter guard"}));
}

TEST_F(Perception, PerceptionSpheresMeetTheCharactersOfTheirGridCells) {
  GuardT.Action_range_1 = 30;
  Guard->CreatePerceptionSpheres(0);
  // The rest of the test depends on this sphere, so it stops here if there is none.
  ASSERT_NE(Guard->ActionSpheres[1], nullptr);
  gLife.clear();
  CTerrain& terrain = *Manager->Terrain;

  // The player steps into the guard's sphere: the moving sphere is a box of his move.
  Move(Player, CVector3(kCentre, 0, kCentre + 40), CVector3(kCentre, 0, kCentre + 25));
  Player->ResolveEncounters(0);
  EXPECT_EQ(Events(), std::vector<std::string>{"guard AS1 enter hero"});

  // The guard walks up to the player, who stands filed in a block far from where he is: he is
  // not looked at. Filed in the block under him, he is.
  Place(Player, kCentre, kCentre + 60);
  // The terrain's lists are filled by hand, as placing a character here does not file him. His
  // position and his block can therefore disagree, which this step relies on.
  terrain.GetBlockSlot(30, 30)->AddCharacter(Player);
  Move(Guard, CVector3(kCentre, 0, kCentre), CVector3(kCentre, 0, kCentre + 40));
  Guard->ResolveEncounters(0);
  EXPECT_TRUE(Events().empty()) << "outside the grid cells";
  // Taken out of the wrong block first, so that he is filed in one block only.
  terrain.GetBlockSlot(30, 30)->RemoveCharacter(Player);
  terrain.GetBlockSlotAt(Player->Position)->AddCharacter(Player);
  // No new Move is needed: the previous position is still the start of the walk, and the distance
  // again falls from 60 to 20. The player counts as entering although no exit was raised since his
  // first entry.
  Guard->ResolveEncounters(0);
  EXPECT_EQ(Events(), std::vector<std::string>{"guard AS1 enter hero"});

  // A dead character is not met.
  Player->Dead = 1;
  // Walking back takes the distance from 20 to 60, which would be an exit if the player were
  // alive.
  Move(Guard, CVector3(kCentre, 0, kCentre + 40), CVector3(kCentre, 0, kCentre));
  Guard->ResolveEncounters(0);
  EXPECT_TRUE(Events().empty());
}

TEST_F(Perception, AHugeActionRangeReachesTheWholeGridWithoutOverflow) {
  // A range far beyond what an int can hold, so turning the sphere's reach into grid cells has to
  // be limited to the grid before any conversion.
  GuardT.Action_range_1 = 1e12f;
  Guard->CreatePerceptionSpheres(0);
  ASSERT_NE(Guard->ActionSpheres[1], nullptr);
  Place(Player, 10150, 10150);
  Manager->Terrain->GetBlockSlot(63, 63)->AddCharacter(Player);
  gLife.clear();
  // The start lies ten times the range away, so the move begins outside the sphere. It ends about
  // 14200 units from the player, deep inside it, which makes this an entry.
  Move(Guard, CVector3(-1e13f, 0, 0), CVector3(100, 0, 100));
  Guard->ResolveEncounters(1);
  EXPECT_EQ(Events(), std::vector<std::string>{"guard AS1 enter hero"});
}

// ---- hearing and attention

TEST_F(Perception, StimuliAreRecordedOnlyForKindsWithARecordAndByListeners) {
  // Kind 5 gets a full record stamped with the frame time, but leaves the attention alone.
  Guard->RegisterStimulus(5, CVector3(1, 2, 3), Player, 7);
  const auto& record = Guard->StimulusRecords[5];
  EXPECT_EQ(record.HeardTime, Seconds(100));
  EXPECT_EQ(record.Source, Player);
  EXPECT_EQ(record.Value, 7);
  EXPECT_EQ(record.Position.z, 3);
  EXPECT_FALSE(Guard->HasAttention) << "kinds below 5 raise the attention";
  Guard->RegisterStimulus(4, CVector3(0, 0, 0), Player, 1);
  EXPECT_TRUE(Guard->HasAttention);

  // Records exist for kinds 0 to 7. The cases take the first number past the end, a negative one
  // and a far one; each must be refused with one log line.
  for (int kind : {8, -1, 1000}) {
    Lines();
    Guard->RegisterStimulus(kind, CVector3(0, 0, 0), Player, 1);
    EXPECT_EQ(CountLines("guard: stimulus of unknown kind " + std::to_string(kind) + " ignored"),
              1);
  }
  // Neither a player nor a paralyzed character listens. Kind 2 has not been used before in this
  // test, so a zero time proves nothing was written.
  Player->RegisterStimulus(2, CVector3(0, 0, 0), Guard, 1);
  Guard->Paralyzed = true;
  Guard->RegisterStimulus(2, CVector3(0, 0, 0), Player, 1);
  EXPECT_EQ(Player->StimulusRecords[2].HeardTime, CGameTime::ZERO);
  EXPECT_EQ(Guard->StimulusRecords[2].HeardTime, CGameTime::ZERO);
}

TEST_F(Perception, AStimulusIsHeardOncePerPeriodAndOnlyWhenNewer) {
  // Long enough that the attention lasts through all the steps; only the notification time of 2
  // limits the events.
  GuardT.Attention_time = 10;
  GuardT.Notification_time = 2;
  // At 102 two seconds have passed since the event at 100, and the stimulus of 101 is newer than
  // that event, so it is reported late without a new one. At 105 the record of 101 is older than
  // the event at 102, so nothing follows.
  const struct {
    double at;
    int stimulus;  // -1: none
    std::vector<std::string> events;
  } steps[] = {
      {100, 3, {"guard heard 3"}},
      {100.5, -1, {}},
      {101, 3, {}},  // newer, but within the period
      {102, -1, {"guard heard 3"}},
      {105, -1, {}},  // the period passed, nothing newer
      {106, 0, {}},   // kinds 0 and 1 are never heard
      {107, 1, {}},
  };
  for (const auto& s : steps) {
    At(s.at);
    if (s.stimulus >= 0) Guard->RegisterStimulus(s.stimulus, CVector3(0, 0, 0), Player, 1);
    Guard->ResolveAttention();
    EXPECT_EQ(Events(), s.events) << s.at;
  }
}

TEST_F(Perception, AttentionRunsOutIntoOneFledEvent) {
  GuardT.Attention_time = 10;
  // Attention lasts 10 seconds from the latest sighting or stimulus of a kind below 5. A kind 4 at
  // 105 carries it to 115, past the last check at 111, while a kind 5 at 105 adds nothing and it
  // ends at 110.
  const struct {
    const char* name;
    int lateKind;  // a stimulus at 105 besides the one at 100; -1 none
    bool fled;
  } cases[] = {{"kind 2 and sight old", -1, true},
               {"kind 4 keeps the attention", 4, false},
               {"kind 5 does not", 5, true}};
  for (const auto& c : cases) {
    // Wipes the records and times of the previous case, which ran up to 111 while this one starts
    // again at 100. It does not touch the attention flag, so that is set separately.
    Guard->ClearAttention();
    Guard->HasAttention = true;
    At(100);
    Guard->RegisterStimulus(2, CVector3(0, 0, 0), Player, 1);
    Guard->LastTimeSeenPlayer = Seconds(100);
    if (c.lateKind >= 0) {
      At(105);
      Guard->RegisterStimulus(c.lateKind, CVector3(0, 0, 0), Player, 1);
    }
    // Notification times in the future keep the stimuli from being reported as heard, so only the
    // fled event can appear.
    Guard->StimulusRecords[2].NotifiedTime = Guard->StimulusRecords[5].NotifiedTime = Seconds(200);
    Guard->StimulusRecords[4].NotifiedTime = Seconds(200);
    At(109.9);
    Guard->ResolveAttention();
    EXPECT_TRUE(Events().empty()) << c.name;
    At(110);
    Guard->ResolveAttention();
    // A second look after the end shows that the event is not repeated.
    At(111);
    Guard->ResolveAttention();
    EXPECT_EQ(Events(), c.fled ? std::vector<std::string>{"guard fled"}
                               : std::vector<std::string>{})
        << c.name;
    if (!c.fled) continue;
    // Running out also forgets the sighting and all stimuli, so old times cannot stir the guard
    // again.
    EXPECT_FALSE(Guard->HasAttention);
    EXPECT_EQ(Guard->LastTimeSeenPlayer, CGameTime::ZERO);
    for (const auto& record : Guard->StimulusRecords) EXPECT_EQ(record.HeardTime, CGameTime::ZERO);
  }
  Guard->Dead = 1;
  Guard->HasAttention = true;
  Guard->ResolveAttention();
  EXPECT_TRUE(Guard->HasAttention) << "nothing for the dead";
}

TEST_F(Perception, TheLatestHeardKindAndTheResetOfTheRecords) {
  // The time and position come back as pointers, so a caller can write through them; the other
  // results are copies.
  CGameTime* time = nullptr;
  CVector3* position = nullptr;
  int chosen = -1;
  CBaseObject* source = nullptr;
  float value = -1;
  EXPECT_TRUE(Guard->GetLastTimeHeard(1, time, position, chosen, source, value));
  EXPECT_EQ(chosen, 0) << "nothing heard yet";
  // Argument 1 asks for the latest kind heard. At 100 kind 3 takes over from kind 6 although the
  // times are equal, but at 101 kinds 1 and 0 do not displace kind 7. The value sent equals the
  // kind, which shows that the answer comes from the right record.
  const struct {
    double at;
    int kind;
    int latest;
  } steps[] = {{100, 6, 6}, {100, 3, 3}, {101, 7, 7}, {101, 1, 7}, {101, 0, 7}};
  for (const auto& s : steps) {
    At(s.at);
    Guard->RegisterStimulus(s.kind, CVector3(1, 1, 1), Player, float(s.kind));
    EXPECT_TRUE(Guard->GetLastTimeHeard(1, time, position, chosen, source, value));
    EXPECT_EQ(chosen, s.latest) << "after kind " << s.kind << " at " << s.at;
    EXPECT_EQ(value, float(s.latest));
    EXPECT_EQ(source, Player);
  }

  // A kind without a record answers kind 0 and zeros, even after a script wrote into its view.
  EXPECT_FALSE(Guard->GetLastTimeHeard(9, time, position, chosen, source, value));
  *time = Seconds(5);
  // The pointers are usable even when the answer is false, and each such call hands out zeros
  // afresh, wiping the 5 written just before.
  EXPECT_FALSE(Guard->GetLastTimeHeard(-2, time, position, chosen, source, value));
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(*time, CGameTime::ZERO);
  EXPECT_EQ(source, nullptr);
  EXPECT_EQ(value, 0);

  // Everything gets a value other than zero first, so that the checks below can tell a reset from
  // a field never set.
  Guard->HasAttention = true;
  Guard->LastTimeSeenPlayer = Guard->PlayerSeenEventTime = Guard->NextObjectSightTime = Seconds(9);
  At(20000);
  Guard->ClearAttention();
  for (const auto& record : Guard->StimulusRecords) {
    EXPECT_EQ(record.HeardTime, CGameTime::ZERO);
    EXPECT_EQ(record.NotifiedTime, CGameTime::ZERO);
    EXPECT_EQ(record.Value, 0);
    EXPECT_EQ(record.Position.x, 0);
  }
  EXPECT_EQ(Guard->StimulusRecords[7].Source, Player) << "the source stays";
  EXPECT_EQ(Guard->LastTimeSeenPlayer, CGameTime::ZERO);
  EXPECT_EQ(Guard->PlayerSeenEventTime, CGameTime::ZERO);
  EXPECT_EQ(Guard->NextObjectSightTime, CGameTime::ZERO);
  // Unlike the other times this one does not go to zero: with the clock at 20000 it reads 10000.
  EXPECT_EQ(Guard->LastTimeNotificated, Seconds(10000));
  // Clearing leaves the flag as it was; a caller who wants the attention gone must lower it
  // himself.
  EXPECT_TRUE(Guard->HasAttention);
  EXPECT_TRUE(Guard->GetLastTimeHeard(1, time, position, chosen, source, value));
  EXPECT_EQ(chosen, 0);
}

}  // namespace
