// The game start: the statuses and script events each start kind gives, the difficulty filter,
// the order of the timed steps and progress blocks, the recorder hook, and the arrival of objects
// carried over from the previous level (ids, references, replacements, placement).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "WorldScriptFixture.h"
#include "core/ProgressScheme.h"
#include "properties/GameFeel.h"
#include "world/objects/FlagObject.h"

namespace {

using test_support::CProbeCharacter;
using test_support::CProbeTemplate;
using test_support::gLife;
using test_support::NameForScripts;

// A probe that keeps a reference to another object by id, as saved references do.
class CPartnerObject : public CBaseObject {
 public:
  void Draw(int) override {}
  // An object that stores ids has to override this, because the transfer gives carried objects new
  // ids. Only an exact match is rewritten, so calls about other objects leave the reference alone.
  void ReplaceReference(uint32_t oldID, uint32_t newID) override {
    if (PartnerID == oldID) PartnerID = newID;
  }
  uint32_t PartnerID = kNoObjectID;
};

// A minimal template that makes objects of class T, so a test can put its own probe classes
// through the manager's normal spawning.
template <class T>
class CMaker : public CBaseTemplate {
 public:
  explicit CMaker(const char* name, int32_t unique = UNIQUE_NONE)
      : CBaseTemplate(-1, name, nullptr) {
    // There is no file behind this template, so it is marked as loaded by hand.
    Loaded = 1;
    Unique = unique;
  }
  CBaseObject* CreateObject() override {
    auto* object = new T;
    // The object is tied to its template before it is handed out, since the caller receives it
    // only as a base pointer.
    object->BindTemplate(this);
    return object;
  }
};

// Adds to the script fixture a Lua class that records its events, a transfer list standing for the
// previous level, and helpers that make residents, carried objects and arrival flags.
class BeginGameTest : public test_support::WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    // The handlers write to the same record the tests read through gLife, which lets one list show
    // how statuses and script events interleave. GameStart is defined but records nothing.
    gLua.DoString(
        "Probe = {}"
        " function Probe:GameStart() end"
        " function Probe:OnInit() Record(self.Name .. ' OnInit') end"
        " function Probe:OnInitLevel() Record(self.Name .. ' OnInitLevel') end"
        " function Probe:OnLevelReloaded() Record(self.Name .. ' OnLevelReloaded') end");
    // The manager works on the fixture's own list, so whatever Carried adds to Transfer is what
    // the next transfer brings in.
    Manager->TransferList = &Transfer;
    // Lines printed during the setup are dropped, so that a test counts only its own.
    TakeLines();
  }
  void TearDown() override {
    // Reporting and the recorder hook are global and some tests here change them. They are put
    // back so that the next test starts without them.
    gProgress.SetReporting(false);
    CObjectManager::StartGameRecorder = nullptr;
    WorldScriptFixture::TearDown();
  }

  CBaseObject* Probe(const char* name) {
    CBaseObject* o = Spawn(ProbeTemplate, name);
    // The Lua handlers record self.Name, so a probe passes through NameForScripts once it has its
    // name and before a game start calls them.
    NameForScripts(o);
    return o;
  }

  // An object made here and taken out of the tree, as the previous level hands it over.
  template <class T = CPartnerObject>
  T* Carried(CBaseTemplate& t, const char* name, uint32_t id, CBaseObject* parent = nullptr) {
    // The cast to T is unchecked: the template passed in must be one that makes a T.
    auto* o = static_cast<T*>(Manager->SpawnObjectByTemplate(&t, parent));
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    // Only a carried object without a parent is unlinked and listed. One with a parent stays in
    // that parent's subtree and travels with it, so listing it too would hand it over twice.
    if (!parent) {
      o->belongsTo->RemoveChild(o);
      Transfer.Add(o, true);
    }
    // The id is forced last, replacing the one from spawning. It may be an id that a scene object
    // has too, as happens between two levels.
    o->SetID(id);
    return o;
  }

  // The yaw is in degrees about y, and a character arriving on the flag is expected to take it
  // over along with the position.
  CFlagObject* Flag(const char* name, float x, float z, float yaw) {
    auto* flag = static_cast<CFlagObject*>(Manager->SpawnObjectByTemplate(&FlagTemplate, nullptr));
    std::snprintf(flag->Name, sizeof flag->Name, "%s", name);
    flag->SetPosition(Vector{x, 0, z, 1});
    flag->SetRotation(Vector{0, yaw, 0, 1});
    return flag;
  }

  Dynarray<CBaseObject*> Transfer;
  CProbeTemplate& ProbeTemplate = Keep(new CProbeTemplate("ProbeT"));
  CMaker<CPartnerObject>& PartnerTemplate = Keep(new CMaker<CPartnerObject>("Partner"));
  // The one template here limited to a single instance, needed for the test in which a carried
  // object replaces the scene's own.
  CMaker<CPartnerObject>& HeroTemplate =
      Keep(new CMaker<CPartnerObject>("Hero", CBaseTemplate::UNIQUE_ONE_INSTANCE));
  CMaker<CProbeCharacter>& CharacterTemplate = Keep(new CMaker<CProbeCharacter>("Walker"));
  CMaker<CFlagObject>& FlagTemplate = Keep(new CMaker<CFlagObject>("FlagT"));
  CMaker<CPartnerObject>& WallTemplate = Keep(new CMaker<CPartnerObject>("Wall"));
};

// Kinds 0 and 2 are fresh starts and run through every status from -3 to 2, with the script events
// just before the last. Kind 1 ends its statuses at -2 and gives only the reload event. Kind 3
// gives a resident just -3 and two of the events.
TEST_F(BeginGameTest, EachStartKindGivesItsStatusesAndScriptEvents) {
  const std::vector<std::string> fresh = {
      "P status -3", "P status -2", "P status -1",     "P status 0",       "P status 1",
      "P OnInit",    "P OnInitLevel", "P OnLevelReloaded", "P status 2"};
  const struct {
    int kind;
    std::vector<std::string> life;
  } cases[] = {
      {0, fresh},
      {2, fresh},
      {1, {"P status -3", "P status -2", "P OnLevelReloaded"}},
      // A switch starts only what it carried: the level's own objects keep their saved state.
      {3, {"P status -3", "P OnInitLevel", "P OnLevelReloaded"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    CBaseObject* p = Probe("P");
    // Cleared after the probe is made, so that the record holds only what the start itself gives.
    gLife.clear();
    EXPECT_TRUE(Manager->BeginGame(CGameTime(10), c.kind));
    EXPECT_EQ(gLife, c.life);
    EXPECT_EQ(Manager->BeginGameRunning, 0);
    // The probe is removed before the next kind, or the next record would show two objects named
    // P.
    Manager->DeleteObject(p);
  }
}

// An object that, at status 0, makes a child that joins the Update list, as a character makes
// the items it carries.
class CSpawningObject : public test_support::CProbeObject {
 public:
  void OnStatus(int64_t time, int status, int transferred) override {
    // The base class records the status first, which is why "parent status 0" comes before the
    // child's first entry in the expected list.
    CProbeObject::OnStatus(time, status, transferred);
    if (status != 0 || !Maker) return;
    CBaseObject* child = gObjectManager->SpawnObjectByTemplate(Maker, this);
    std::snprintf(child->Name, sizeof child->Name, "child");
    // The child gets -3 by hand because that pass is already over when it is made. It has its name
    // by then, so the entry can be told from the parent's.
    child->OnStatus(time, -3, 0);
  }
  // Static, because CMaker creates objects with no arguments and leaves no way to pass a template
  // in. While it is null, status 0 makes no child.
  static inline CBaseTemplate* Maker = nullptr;
};

TEST_F(BeginGameTest, ObjectsJoiningDuringAStatusPassGetItInTheSamePass) {
  CMaker<CSpawningObject>& spawner = Keep(new CMaker<CSpawningObject>("Spawner"));
  spawner.LUA_class = "Probe";
  // The children come from the plain probe template, so they do not make children of their own.
  CSpawningObject::Maker = &ProbeTemplate;
  CBaseObject* parent = Spawn(spawner, "parent");
  gLife.clear();
  EXPECT_TRUE(Manager->BeginGame(CGameTime(10), 2));
  CSpawningObject::Maker = nullptr;
  // After its direct -3 the child still receives 0 from the pass that was running when it joined,
  // then 1 and 2 after its parent. It never sees -2 or -1. A pass that fixed the list's length at
  // its start would lose "child status 0".
  const std::vector<std::string> expected = {"parent status -3", "parent status -2",
                                             "parent status -1", "parent status 0",
                                             "child status -3",  "child status 0",
                                             "parent status 1",  "child status 1",
                                             "parent status 2",  "child status 2"};
  EXPECT_EQ(gLife, expected);
  Manager->DeleteObject(parent);
}

TEST_F(BeginGameTest, TheDifficultyFilterDeletesOnlyAtAFreshStart) {
  // At level 2 an object stays if its string contains the digit 2: "013" does not, "12" does.
  gGameFeel->Difficulty_level = 2;
  for (int kind : {2, 0, 1, 3}) {
    SCOPED_TRACE(kind);
    CBaseObject* hard = Spawn(PartnerTemplate, "hard");
    CBaseObject* easy = Spawn(PartnerTemplate, "easy");
    std::snprintf(hard->Difficulty_levels, sizeof hard->Difficulty_levels, "013");
    std::snprintf(easy->Difficulty_levels, sizeof easy->Difficulty_levels, "12");
    Manager->BeginGame(CGameTime(10), kind);
    const bool fresh = kind == 0 || kind == 2;
    EXPECT_EQ(Manager->FindObjectByName("hard") == nullptr, fresh);
    EXPECT_NE(Manager->FindObjectByName("easy"), nullptr);
    // Looked up again by name, because at a fresh start the pointer to hard refers to a deleted
    // object. The lookup then gives null, so this cleanup relies on DeleteObject accepting null.
    Manager->DeleteObject(Manager->FindObjectByName("hard"));
    Manager->DeleteObject(Manager->FindObjectByName("easy"));
  }
}

// Two kinds of object go at a fresh start, and their children fare differently: what hangs on a
// wall path is deleted with it, while the child of an optimized object survives and moves up to
// the scene.
TEST_F(BeginGameTest, EditorObjectsAreRemovedAtAFreshStart) {
  auto* wall = Keep(new CMaker<CPathObject>("WallPath")).CreateObject();
  Manager->AddObjectToScene(wall, nullptr);
  // The wall flag is set before the path joins the paths list, so the entry is already a wall when
  // the start looks at it.
  static_cast<CPathObject*>(wall)->Wall_path = 1;
  Manager->AddObjectToPathsList(static_cast<CPathObject*>(wall));
  Spawn(PartnerTemplate, "on_the_wall")->ChangeParent(wall);
  CBaseObject* source = Spawn(PartnerTemplate, "source");
  source->Optimized = 1;
  CBaseObject* part = Spawn(PartnerTemplate, "part");
  part->ChangeParent(source);
  Spawn(PartnerTemplate, "kept");

  Manager->BeginGame(CGameTime(10), 2);
  EXPECT_EQ(Manager->FindObjectByName("on_the_wall"), nullptr);
  EXPECT_EQ(Manager->FindObjectByName("source"), nullptr);
  ASSERT_NE(Manager->FindObjectByName("part"), nullptr);
  EXPECT_EQ(Manager->FindObjectByName("part")->belongsTo, Manager->GetScene());
  EXPECT_NE(Manager->FindObjectByName("kept"), nullptr);
  // Three removals match the wall, the object on it and source.
  EXPECT_EQ(CountLines("Removing 3 objects, 3 left."), 1);
}

// Steps and progress blocks are compared as two separate lists, because some timed steps, such as
// "load lua binary" next to "init chars", do not pair one to one with a block.
TEST_F(BeginGameTest, TimedStepsAndProgressBlocksComeInTheirOrder) {
  const std::vector<std::string> head = {
      "invalidate reference shaders", "removing unused objects", "build sectors",
      "various inits", "update_location", "init terrain", "obj init -3", "obj init -2",
      "obj init -1", "init sound sources", "init scripts", "load global scripts",
      "transfer objects", "init chars", "load lua binary", "obj init 0", "obj init 1",
      "init dmgsfx", "init console", "init camera", "load local scripts"};
  const std::vector<std::string> tail = {
      "play init scripts", "play lvlrld scripts", "obj init 2", "LOAD clr terrain ref",
      "LOAD Objs->Terrain", "LOAD Lights->Terrain", "LOAD terrain BBs", "init plr visblt",
      "build sectors"};
  const std::vector<int> blocks = {
      PB_REMOVE_UNUSED_OBJS, PB_BUILD_SECTORS, PB_VARIOUS_INITS, PB_SCENE_UL, PB_INIT_TERRAIN,
      PB_INIT_M3, PB_INIT_M2, PB_INIT_M1, PB_INIT_SOUND_SOURCES, PB_INIT_SCRIPTS,
      PB_LUA_GLOBAL, PB_TRANSFER, PB_LUA_BINARY, PB_BEGIN_GAME_PASS_0, PB_BEGIN_GAME_PASS_1,
      PB_INIT_DMGSFX, PB_LUA_LOCAL};
  const std::vector<int> lastBlocks = {
      PB_BEGIN_GAME_PASS_SCRIPTS, PB_BEGIN_GAME_PASS_LEVEL_RELOADED, PB_BEGIN_GAME_PASS_2,
      PB_TERRAIN_CLRREF, PB_TERRAIN_OBJS, PB_TERRAIN_LIGHTS, PB_TERRAIN_BB, PB_BUILD_SECTORS};
  // A timing line reads like "build sectors = 0.01 sec." and the group captures the step's name.
  // The whole line has to match, so other output is passed over.
  const std::regex timing("(.*) = [0-9]+\\.[0-9]+ sec\\.");
  const std::string blockMark = "** STARTB scheme inactive, new block = ";
  // The block lines are part of the progress reporting, so it is switched on before the first
  // start; TearDown switches it off.
  gProgress.SetReporting(true);
  for (int kind : {2, 3}) {
    SCOPED_TRACE(kind);
    Manager->BeginGame(CGameTime(10), kind);
    std::vector<std::string> steps, started;
    std::string last;
    for (std::string line : Lines()) {
      // The console shows the state the start pushed in front of its lines.
      const std::string state = "(START GAME) ";
      // The prefix has to go first, since the block mark is searched at the very beginning of the
      // line and the prefix would end up in the step names.
      if (line.rfind(state, 0) == 0) line = line.substr(state.size());
      std::smatch m;
      if (std::regex_match(line, m, timing)) steps.push_back(m[1]);
      if (line.rfind(blockMark, 0) == 0) started.push_back(line.substr(blockMark.size()));
      // Keeps overwriting, so after the loop it holds the final line with an equals sign. That
      // must be the total time, which has three decimals and no "sec." and therefore does not
      // count as a step.
      if (line.find(" = ") != std::string::npos) last = line;
    }
    std::vector<std::string> expected = head;
    std::vector<std::string> expectedBlocks;
    for (int b : blocks) expectedBlocks.push_back(GetProgressBlockName(b));
    // The one difference between the two kinds: a level switch has an extra step and block between
    // the first and the last part.
    if (kind == 3) {
      expected.push_back("load lua ui");
      expectedBlocks.push_back(GetProgressBlockName(PB_LUA_SV));
    }
    expected.insert(expected.end(), tail.begin(), tail.end());
    for (int b : lastBlocks) expectedBlocks.push_back(GetProgressBlockName(b));
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(started, expectedBlocks);
    EXPECT_TRUE(std::regex_match(last, std::regex("om:sbegingame = [0-9]+\\.[0-9]{3}"))) << last;
  }
}

TEST_F(BeginGameTest, TheRecorderStartsOnlyForItsModesWithAScene) {
  static int started;
  // The variable is static, so the lambda can write to it without a capture.
  CObjectManager::StartGameRecorder = [](int mode, const CGameTime&) { started = mode; };
  const struct {
    int mode;
    const char* scene;
    int expected;
  } cases[] = {{1, "scenes\\a.scene", 1}, {2, "scenes\\a.scene", 2}, {3, "scenes\\a.scene", 0},
               {0, "scenes\\a.scene", 0}, {1, "", 0}};
  for (const auto& c : cases) {
    // Reset for each case, so that a call left over from the case before can't pass for a new one.
    // 0 stands for "not called", and modes 1 and 2 are the ones expected to call the hook.
    started = 0;
    gGameFeel->Recorder_mode = c.mode;
    Manager->CurrentScene = c.scene;
    Manager->BeginGame(CGameTime(10), 2);
    EXPECT_EQ(started, c.expected) << c.mode << " '" << c.scene << "'";
  }
  Manager->CurrentScene.clear();
}

// Bag, hero and coin refer to one another in a ring. Each reference must therefore follow its
// target to a new id, whether the target is renumbered before or after the object that holds it.
TEST_F(BeginGameTest, CarriedObjectsTakeTheIdsAfterTheSceneAndKeepTheirReferences) {
  Spawn(PartnerTemplate, "s1");
  Spawn(PartnerTemplate, "s2");
  auto* bag = Carried(PartnerTemplate, "bag", 900);
  auto* coin = Carried(PartnerTemplate, "coin", 7, bag);  // an id the scene uses too
  auto* hero = Carried(PartnerTemplate, "hero", 901);
  bag->PartnerID = hero->id;
  hero->PartnerID = coin->id;
  coin->PartnerID = bag->id;
  // The carried objects are outside the scene here, so the counter gives the first id after the
  // scene's own objects and 900 or 901 do not push it up.
  const uint32_t counter = Manager->ResetObjectIDCounter();

  Manager->TransferObjects("", false, CVector3(0, 0, 0));
  // Numbering goes down each subtree before the next list entry: bag, then the coin inside it,
  // then hero. The counter ends three further on, ready for the next object.
  EXPECT_EQ(bag->id, counter);
  EXPECT_EQ(coin->id, counter + 1);
  EXPECT_EQ(hero->id, counter + 2);
  EXPECT_EQ(CObjectManager::GetNextObjectID(), counter + 3);
  EXPECT_EQ(Manager->FindObjectByID(bag->PartnerID), hero);
  EXPECT_EQ(Manager->FindObjectByID(hero->PartnerID), coin);
  EXPECT_EQ(Manager->FindObjectByID(coin->PartnerID), bag);
  EXPECT_EQ(bag->belongsTo, Manager->GetScene());
  EXPECT_EQ(hero->belongsTo, Manager->GetScene());
  EXPECT_EQ(coin->belongsTo, bag);
}

// The carried ids are the last two below kNoObjectID. A renumbering that first moved ids above the
// highest one in use would reach that marker or wrap to 0. The new ids must still start right
// after the scene.
TEST_F(BeginGameTest, IdsNearTheTopOfTheRangeDoNotWrap) {
  Spawn(PartnerTemplate, "s1");
  auto* bag = Carried(PartnerTemplate, "bag", kNoObjectID - 2);
  auto* hero = Carried(PartnerTemplate, "hero", kNoObjectID - 1);
  bag->PartnerID = hero->id;
  const uint32_t counter = Manager->ResetObjectIDCounter();
  Manager->TransferObjects("", false, CVector3(0, 0, 0));
  EXPECT_EQ(bag->id, counter);
  EXPECT_EQ(hero->id, counter + 1);
  EXPECT_EQ(Manager->FindObjectByID(bag->PartnerID), hero);
}

// With one player and with two, each character ends on the flag itself, with its yaw and no offset
// between them. The single player message is expected just for the first round.
TEST_F(BeginGameTest, PlayerCharactersArriveOnTheDestination) {
  for (int players : {1, 2}) {
    SCOPED_TRACE(players);
    CFlagObject* arrival = Flag("arrival", 300, 500, 90);
    std::vector<CProbeCharacter*> carried;
    for (int i = 0; i < players; ++i) {
      auto* c = Carried<CProbeCharacter>(CharacterTemplate, ("pc" + std::to_string(i)).c_str(),
                                         800 + i);
      // The start lies away from the flag, so a character left where it was would fail the checks.
      c->SetPosition(Vector{10, 0, 10, 1});
      Manager->AddObjectToPlayerCharactersList(c);
      carried.push_back(c);
    }
    TakeLines();
    Manager->TransferObjects("arrival", false, CVector3(0, 0, 0));
    for (CProbeCharacter* c : carried) {
      EXPECT_NEAR(c->renderMatrix[3].x, 300, 1e-3);
      EXPECT_NEAR(c->renderMatrix[3].z, 500, 1e-3);
      EXPECT_NEAR(c->Rotation.y, 90, 1e-3);
    }
    EXPECT_EQ(CountLines("[single player]"), players == 1 ? 1 : 0);
    for (CProbeCharacter* c : carried) Manager->DeleteObject(c);
    Manager->DeleteObject(arrival);
    // The characters were deleted just above, so the list is emptied before the next round and
    // can't offer their pointers again.
    Transfer.Clear();
  }
}

// A bad destination is reported but must not cost the player anything: the character and the item
// it carries both stay valid and the character joins the scene.
TEST_F(BeginGameTest, AMissingOrWrongDestinationKeepsTheCarriedObjects) {
  const char* const kError = "** Transferring: Serious error - Destination Point does not exist. **";
  // For the relative case the object's position and the offset add up: 200 + 5 = 205. The same
  // signpost without relative positioning is an error, because it comes from a template that does
  // not make flags.
  const struct {
    const char* destination;
    bool relative;
    bool error;
    float x;  // where the player stands afterwards: carried objects leave at their origin
  } cases[] = {
      {"nowhere", false, true, 0},
      {"signpost", false, true, 0},  // not a flag: only relative positioning accepts it
      {"signpost", true, false, 205},
      {"", false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.destination) + (c.relative ? " relative" : ""));
    CBaseObject* sign = Spawn(PartnerTemplate, "signpost");
    sign->SetPosition(Vector{200, 0, 200, 1});
    auto* pc = Carried<CProbeCharacter>(CharacterTemplate, "pc", 800);
    auto* item = Carried(PartnerTemplate, "sword", 801, pc);
    pc->SetPosition(Vector{10, 0, 10, 1});
    Manager->AddObjectToPlayerCharactersList(pc);
    TakeLines();
    Manager->TransferObjects(c.destination, c.relative, CVector3(5, 0, 0));
    const auto lines = TakeLines();
    bool error = false;
    // Both the text and the level 1 of the line must match for it to count as the error.
    for (const auto& line : lines) error = error || (line.first == 1 && line.second == kError);
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(Manager->IsObjectPointerValid(pc));
    EXPECT_TRUE(Manager->IsObjectPointerValid(item));
    EXPECT_EQ(pc->belongsTo, Manager->GetScene());
    EXPECT_NEAR(pc->renderMatrix[3].x, c.x, 1e-3);
    Manager->DeleteObject(pc);
    Manager->DeleteObject(sign);
    Transfer.Clear();
  }
}

// The scene's hero gives way to the carried one, which takes over its place at x 120 and the
// references to it. Its child is not lost with it but moves up to the scene.
TEST_F(BeginGameTest, ACarriedUniqueObjectReplacesItsNamesakeOfTheScene) {
  CBaseObject* waiting = Spawn(HeroTemplate, "Hero");
  waiting->SetPosition(Vector{120, 0, 80, 1});
  auto* holder = static_cast<CPartnerObject*>(Spawn(PartnerTemplate, "holder"));
  holder->PartnerID = waiting->id;
  CBaseObject* kid = Spawn(PartnerTemplate, "kid");
  kid->ChangeParent(waiting);
  // Made while the scene's hero exists: the registry's one-instance check is the scene's.
  auto* carried = static_cast<CPartnerObject*>(HeroTemplate.CreateObject());
  // The different case does not prevent the replacement. It also lets the lookup of "Hero" below
  // prove that the old object is gone, as the carried one answers to another spelling.
  std::snprintf(carried->Name, sizeof carried->Name, "HERO");
  carried->SetID(950);
  // This object was created without being linked into the tree, so it goes straight on the list
  // with no RemoveChild, unlike those made by Carried.
  Transfer.Add(carried, true);

  Manager->TransferObjects("", false, CVector3(0, 0, 0));
  EXPECT_EQ(Manager->FindObjectByName("Hero"), nullptr);
  // The holder stored the id of the waiting hero, so the reference must be redirected to the new
  // id of the carried one.
  EXPECT_EQ(Manager->FindObjectByID(holder->PartnerID), carried);
  EXPECT_NEAR(carried->Position.x, 120, 1e-3);
  EXPECT_EQ(kid->belongsTo, Manager->GetScene());
}

// The guest gets 0, 1 and 2 but no negative status, having been through those before. The resident
// gets only its -3. The two script events reach both, resident first, and come before the guest's
// status 2.
TEST_F(BeginGameTest, ALevelSwitchStartsTheCarriedObjectsOnly) {
  CBaseObject* resident = Probe("resident");
  auto* guest = Carried<test_support::CProbeObject>(ProbeTemplate, "guest", 700);
  NameForScripts(guest);
  Manager->EntryPoint = "";
  gLife.clear();
  Manager->BeginGame(CGameTime(10), 3);
  const std::vector<std::string> expected = {
      "resident status -3",     "guest status 0",           "guest status 1",
      "resident OnInitLevel",   "guest OnInitLevel",        "resident OnLevelReloaded",
      "guest OnLevelReloaded",  "guest status 2"};
  EXPECT_EQ(gLife, expected);
  // The line carries the state pushed for the start as a prefix, and it must appear exactly once
  // for the guest.
  EXPECT_EQ(CountLines("(START GAME) sBeginGame to guest"), 1);
  EXPECT_EQ(guest->belongsTo, Manager->GetScene());
  Manager->DeleteObject(resident);
}

}  // namespace
