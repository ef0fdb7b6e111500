// The world update: when timed events fire and how, scripts that delete objects inside the
// walks, the script collection's pacing, and the statistics rows around the phases.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "WorldScriptFixture.h"
#include "core/ChunkFile.h"
#include "properties/EngineFeel.h"
#include "properties/GameDebugFeel.h"
#include "render/Camera.h"
#include "world/manager/WorldChunkReferences.h"

namespace {

using test_support::CProbeCharacter;
using test_support::CProbeTemplate;
using test_support::gLife;

constexpr int64_t kSecond = 1000000000;

// What scripts and probe objects do ends up in gLife in the order it happened, while printed
// messages are read apart from it with Lines(), so a test can check both the calls and the
// reports.
class GameUpdateTest : public test_support::WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    // Both functions join self.label to a text, and Lua raises an error on joining nil, so a probe
    // needs its label before a script call or notification reaches it.
    gLua.DoString(
        "Probe = {}"
        " function Probe:Open() Record(self.label .. ' Open') end"
        " function Probe:OnNotify(name) Record(self.label .. ' ' .. name) end");
    TakeLines();
  }

  // A probe the scripts know by a label of their own.
  CBaseObject* Labelled(const char* name, const char* label) {
    CBaseObject* o = Spawn(Probe, name);
    lua_State* L = gLua.State;
    PushScriptObject(L, o, o->GetScriptClassName());
    lua_pushstring(L, label);
    // The object lies below the label, hence -2. Setting the field pops the label and the pop
    // after it takes the object, which leaves the Lua stack as it was.
    lua_setfield(L, -2, "label");
    lua_pop(L, 1);
    return o;
  }

  // The character has to be in both places: the scene tree, where scripts find it by name, and the
  // characters list, which the update walks in the order of adding. Each test defines the Walker
  // table itself.
  CProbeCharacter* Character(const char* name) {
    auto* c = new CProbeCharacter;
    std::snprintf(c->Name, sizeof c->Name, "%s", name);
    c->LUA_class = "Walker";
    Manager->GetScene()->AddChild(c);
    Manager->AddObjectToCharactersList(c);
    return c;
  }

  // The argument is the absolute game time of the frame, not its length. The step stays 0.016 s
  // however far the time jumps between two calls.
  void Frame(int64_t ticks) { Manager->GameUpdate(0.016f, CGameTime(ticks)); }

  // This is the global queue that the world update itself reads, so whatever a test adds here
  // fires in its next due Frame.
  CTimedEventManager& Events = gTimedEventManager;
  CProbeTemplate& Probe = Keep(new CProbeTemplate("Probe"));
};

// The comparison is strict: an event due at 5,000,000,000 is left alone by the frame at that very
// tick and fires in the frame at 5,000,000,001.
TEST_F(GameUpdateTest, ATickDueExactlyNowWaitsForTheNextFrame) {
  CBaseObject* door = Labelled("Door", "door");
  Events.AddDelayedCall(door, CGameTime(5 * kSecond), "Open", 0, 1);
  Frame(5 * kSecond);
  EXPECT_TRUE(gLife.empty());
  Frame(5 * kSecond + 1);
  EXPECT_EQ(gLife, std::vector<std::string>{"door Open"});
  // A call added with 0 as its fourth argument fires once, so neither list may still hold it after
  // the frame.
  EXPECT_EQ(Events.Ticks.count, 0);
  EXPECT_EQ(Events.Due.count, 0);
}

TEST_F(GameUpdateTest, EqualDueTimesFireInTheOrderTheyWereAdded) {
  CBaseObject* door = Labelled("Door", "door");
  // All three share one due time, so only the order of adding can decide. OnNotify records the
  // event's name, which makes that order visible.
  for (const char* name : {"A", "B", "C"})
    Events.AddEvent(door, CGameTime(kSecond), eventtype{GetEventCode(name), 0}, sEValue(),
                    sEValue(), 0, 0);
  Frame(2 * kSecond);
  EXPECT_EQ(gLife, (std::vector<std::string>{"door A", "door B", "door C"}));
}

TEST_F(GameUpdateTest, ARepeatingCallIsScheduledFromItsDueTimeNotFromTheFrame) {
  CBaseObject* door = Labelled("Door", "door");
  // A repeating call is given no period. It takes the distance from the current frame time to its
  // due time, here 0.5 s - 0 s, so the frame time must be set before the call is added.
  Events.SetFrameTime(CGameTime(0));
  Events.AddDelayedCall(door, CGameTime(kSecond / 2), "Open", 1, 0);
  // The frame comes 0.2 s late. The next due time is 0.5 + 0.5 = 1.0 s, not 0.7 + 0.5 = 1.2 s, so
  // late frames do not add up to a drift. The frame at 1.2 s then moves it to 1.5 s in the same
  // way.
  Frame(kSecond * 7 / 10);
  ASSERT_EQ(Events.Ticks.count, 1);
  EXPECT_EQ(Events.Ticks[0]->due, CGameTime(kSecond));
  EXPECT_FLOAT_EQ(Events.Ticks[0]->period, 0.5f);
  Frame(kSecond * 12 / 10);
  ASSERT_EQ(Events.Ticks.count, 1);
  EXPECT_EQ(Events.Ticks[0]->due, CGameTime(kSecond * 3 / 2));
  EXPECT_EQ(gLife, (std::vector<std::string>{"door Open", "door Open"}));

  // A repeating notification renews itself the same way.
  Events.Clear();
  // A notification is given its period outright: due at 2 s with a period of 2 s it renews to 4 s,
  // where counting from the frame at 3 s would give 5 s.
  Events.AddEvent(door, CGameTime(2 * kSecond), eventtype{GetEventCode("BEAT"), 0}, sEValue(),
                  sEValue(), 1, 2.0f);
  Frame(3 * kSecond);
  ASSERT_EQ(Events.Ticks.count, 1);
  EXPECT_EQ(Events.Ticks[0]->due, CGameTime(4 * kSecond));
}

TEST_F(GameUpdateTest, AScriptTextRunsWithSelfTheTargetEvenBesideATwinOfItsName) {
  CBaseObject* first = Labelled("it's", "first");
  CBaseObject* second = Labelled("it's", "second");
  // A search by name finds the first twin, so an event that looked up its target by name would
  // record "first" for the calls meant for the second. The apostrophe would also break a name
  // pasted into a quoted script text.
  ASSERT_EQ(Manager->FindObjectByName("it's"), first);
  Events.AddDelayedCall(second, CGameTime(1), "self:Open()", 0, 1);
  // A bare method name such as "Open" is called on the target, while other text runs as a Lua
  // chunk and may hold several statements.
  Events.AddDelayedCall(second, CGameTime(2), "Record(self.label .. ' set'); x = 1", 0, 1);
  Events.AddDelayedCall(first, CGameTime(3), "Open", 0, 1);
  Frame(kSecond);
  EXPECT_EQ(gLife, (std::vector<std::string>{"second Open", "second set", "first Open"}));
  EXPECT_TRUE(Lines().empty());

  // A broken text is reported under its own text and the frame goes on.
  Events.AddDelayedCall(first, CGameTime(kSecond + 1), "self:Missing()", 0, 1);
  Events.AddDelayedCall(first, CGameTime(kSecond + 2), "Open", 0, 1);
  Frame(2 * kSecond);
  const std::vector<std::string> lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "LUA: error in 'self:Missing()'");
  EXPECT_EQ(gLife.back(), "first Open");
}

// A saved game's timed events are script text by design, from whoever shared the save: they run
// in the scripts' sandbox, so one that writes a file fails with a script error, writes nothing,
// and the game and its other events go on.
TEST_F(GameUpdateTest, ATimedEventLoadedFromASaveRunsInTheSandbox) {
  namespace fs = std::filesystem;
  CBaseObject* door = Labelled("Door", "door");
  // The save refers to the target by its id, so the door needs one below the IdLimit of 10 for the
  // reference to be found again on reading.
  door->SetID(3);
  const fs::path written = Root / "home/written-by-a-save.txt";
  // The path goes in as a Lua literal, so that quotes or backslashes in it cannot change the
  // script around it.
  const std::string script = "local f = io.open(" + LuaStringLiteral(written.c_str()) +
                             ", 'w') f:write('x') f:close()";
  Events.AddDelayedCall(door, CGameTime(1), script.c_str(), 0, 1);
  Events.AddDelayedCall(door, CGameTime(2), "self:Open()", 0, 1);
  const std::string path = (Root / "home/events.chk").string();
  // The same steps serve writing and reading, because SaveLoad follows the mode the file was
  // opened in. A failed ASSERT leaves only this lambda, so the test still checks the loaded ticks
  // afterwards.
  auto transfer = [&](int mode) {
    CChunkFile file;
    file.References = &WorldChunkReferences();
    file.ClearReferences();
    ASSERT_TRUE(file.Open(mode, path.c_str()));
    file.IdLimit = 10;
    file.BeginChunk("SCRT");
    Events.SaveLoad(file);
    file.EndChunk("SCRT");
    ASSERT_TRUE(file.Close());
    if (mode != CChunkFile::MODE_READ) return;
    // The loaded objects must be listed before the fixups are resolved, since the ids read from
    // the file are turned into pointers from that list.
    file.LoadedObjects.Add(door);
    file.ResolveFixups();
  };
  transfer(CChunkFile::MODE_WRITE);
  // With the queue emptied first, the two ticks found later can only have come from the file.
  Events.Clear();
  transfer(CChunkFile::MODE_READ);
  ASSERT_EQ(Events.Ticks.count, 2);
  ASSERT_EQ(Events.Ticks[0]->target, door);
  ASSERT_EQ(Events.Ticks[0]->script, script);

  Frame(kSecond);
  EXPECT_FALSE(fs::exists(written));
  const std::vector<std::string> lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "LUA: error in '" + script + "'");
  EXPECT_EQ(gLife, std::vector<std::string>{"door Open"});
}

TEST_F(GameUpdateTest, AnObjectDeletedWhileItsTickWaitsOrFiresNeverReceivesIt) {
  CBaseObject* door = Labelled("Door", "door");
  CBaseObject* gate = Labelled("Gate", "gate");
  CBaseObject* wall = Labelled("Wall", "wall");
  gLua.DoString(
      "function Probe:Crush() Record(self.label .. ' crush') DeleteObject(Find('Gate')) end");
  Events.AddDelayedCall(wall, CGameTime(1), "Open", 0, 1);
  // The tick of the wall is still queued here. The frame below must neither call it nor print an
  // error about it.
  delete wall;  // while waiting
  Events.AddDelayedCall(door, CGameTime(2), "Crush", 0, 1);
  Events.AddDelayedCall(gate, CGameTime(3), "Open", 0, 1);  // due in the same frame
  // The door is the target and still lives, but the event carries the gate as a value. It is
  // dropped as well once the gate is gone, so "door PING" is never recorded.
  Events.AddEvent(door, CGameTime(4), eventtype{GetEventCode("PING"), 0},
                  sEValue::FromObject(gate, nullptr), sEValue(), 0, 0);
  Frame(kSecond);
  EXPECT_EQ(gLife, std::vector<std::string>{"door crush"});
  EXPECT_TRUE(Lines().empty());
}

TEST_F(GameUpdateTest, ANotificationForAnObjectOutsideTheTreeIsReportedOnceAndDropped) {
  CBaseObject* loose = Labelled("Loose", "loose");
  // Leaving the tree does not delete the object. The test owns it from here on, which is why it
  // deletes it at the end.
  Manager->GetScene()->RemoveChild(loose);
  Events.AddEvent(loose, CGameTime(kSecond), eventtype{GetEventCode("PING"), 0}, sEValue(),
                  sEValue(), 1, 1.0f);
  Frame(2 * kSecond);
  // The time in the message is that of the frame, 2 s, not the due time of 1 s.
  EXPECT_EQ(Lines(),
            std::vector<std::string>{"2.000000: Processing request. Invalid object pointer."});
  EXPECT_TRUE(gLife.empty());
  EXPECT_EQ(Events.Ticks.count, 0);  // not renewed
  delete loose;
}

TEST_F(GameUpdateTest, CharactersRunInOrderAndSurviveScriptsThatDeleteThem) {
  gLua.DoString(
      "Walker = {}"
      " function Walker:GameUpdate()"
      "   Record('script') if self.kill then DeleteObject(Find(self.kill)) end"
      " end");
  Character("A");
  CProbeCharacter* b = Character("B");
  Character("C");
  Character("D");
  lua_State* L = gLua.State;
  // B deletes itself inside its own update: no movement update follows, and C comes next.
  PushScriptObject(L, b, "Walker");
  lua_pushstring(L, "B");
  lua_setfield(L, -2, "kill");
  lua_pop(L, 1);
  // B is freed during this frame, so the pointer b must not be used afterwards.
  Frame(kSecond);
  EXPECT_EQ(gLife, (std::vector<std::string>{"A reset", "script", "A frame", "B reset", "script",
                                             "C reset", "script", "C frame", "D reset", "script",
                                             "D frame"}));

  // A script that deletes the next character: the walk goes on after it.
  gLife.clear();
  CBaseObject* a = Manager->FindObjectByName("A");
  ASSERT_NE(a, nullptr);
  PushScriptObject(L, a, "Walker");
  lua_pushstring(L, "C");
  lua_setfield(L, -2, "kill");
  lua_pop(L, 1);
  Frame(2 * kSecond);
  // C is the one right after A now that B is gone. A walk that had fetched its next entry before
  // running A's script would step onto the freed C; this one goes on with D.
  EXPECT_EQ(gLife, (std::vector<std::string>{"A reset", "script", "A frame", "D reset", "script",
                                             "D frame"}));
}

TEST_F(GameUpdateTest, TheCollectionRunsEveryIntervalUnlessTheCameraMoved) {
  // A collected proxy records that a collection ran.
  const char* makeGarbage =
      "local p = newproxy(true) getmetatable(p).__gc = function() Record('collected') end p = nil";
  // An interval of 0 turns the collection off, so the garbage made here stays until a later frame
  // collects it.
  gEngineFeel->LUA_gc_call_interval = 0;
  // Lua 5.1 calls __gc for userdata but not for tables, so a proxy is needed to make a collection
  // visible.
  gLua.DoString(makeGarbage);
  Frame(kSecond);
  EXPECT_TRUE(gLife.empty());
  EXPECT_TRUE(Lines().empty());

  gEngineFeel->LUA_gc_call_interval = 2;
  gGameDebugFeel->Report_LUA_gc_stats = 1;
  // A collection is due when the frame counter divides by the interval: 3 with interval 2 leaves 1
  // and nothing runs, 4 leaves 0 and the proxy is collected.
  CObjectManager::FrameCounter = 3;
  Frame(2 * kSecond);
  EXPECT_TRUE(gLife.empty());
  CObjectManager::FrameCounter = 4;
  Frame(3 * kSecond);
  EXPECT_EQ(gLife, std::vector<std::string>{"collected"});
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  // Finding the text at position 0 with rfind means that the line starts with it.
  EXPECT_EQ(lines[0].rfind("LUA GC: ", 0), 0u);

  // A moving camera puts the collection off, and the frame then remembers where it stands.
  GameCamera camera(0, 0);
  CCamera* saved = gMainCamera;
  gMainCamera = &camera;
  gLife.clear();
  gLua.DoString(makeGarbage);
  // The position is compared with the one remembered from the frame before. Moved by 1 the camera
  // blocks this frame, and standing still it lets the next one collect.
  camera.camPosition[0] += 1.0f;
  Frame(4 * kSecond);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Skipping GC call, because the camera has moved"});
  EXPECT_TRUE(gLife.empty());
  Frame(5 * kSecond);
  EXPECT_EQ(gLife, std::vector<std::string>{"collected"});
  // The camera is a local of this test, so the global pointer must not outlive it. The counter and
  // the report flag are globals too and go back to 0.
  gMainCamera = saved;
  CObjectManager::FrameCounter = 0;
  gGameDebugFeel->Report_LUA_gc_stats = 0;
}

TEST_F(GameUpdateTest, AnUpdateOrAFiringAskedForFromInsideItselfDoesNotRunAgain) {
  // Only a lambda without captures converts to a plain Lua C function, so these reach the world
  // through the global gObjectManager instead of the fixture's Manager.
  lua_register(gLua.State, "UpdateWorld", [](lua_State*) -> int {
    gObjectManager->GameUpdate(0.0f, CGameTime(10 * kSecond));
    return 0;
  });
  lua_register(gLua.State, "FireTicks", [](lua_State*) -> int {
    gObjectManager->ProcessTimedEvents(CGameTime(10 * kSecond));
    return 0;
  });
  CBaseObject* door = Labelled("Door", "door");
  // The nested firing asks for 10 s, by which the second call is long due. It must do nothing and
  // leave that call to the outer pass, so each one is recorded once.
  Events.AddDelayedCall(door, CGameTime(1), "Record('fired') FireTicks()", 0, 1);
  Events.AddDelayedCall(door, CGameTime(2), "Open", 0, 1);
  Manager->ProcessTimedEvents(CGameTime(kSecond));
  EXPECT_EQ(gLife, (std::vector<std::string>{"fired", "door Open"}));

  gLife.clear();
  gLua.DoString("Walker = {} function Walker:GameUpdate() Record('script') UpdateWorld() end");
  Character("A");
  Frame(2 * kSecond);
  // Without the guard the script would start an update that runs the same script again, without
  // end.
  EXPECT_EQ(gLife, (std::vector<std::string>{"A reset", "script", "A frame"}));
}

TEST_F(GameUpdateTest, NotifyObjectDeliversAtOnceButNotTheEmptyEvent) {
  CBaseObject* door = Labelled("Door", "door");
  // No frame is run here: NotifyObject bypasses the queue. The empty event and a null target are
  // both ignored without a call.
  NotifyObject(eventtype{gEventNone, 0}, door, sEValue(), sEValue());
  NotifyObject(eventtype{GetEventCode("KNOCK"), 0}, nullptr, sEValue(), sEValue());
  EXPECT_TRUE(gLife.empty());
  NotifyObject(eventtype{GetEventCode("KNOCK"), 0}, door, sEValue(), sEValue());
  EXPECT_EQ(gLife, std::vector<std::string>{"door KNOCK"});
}

TEST_F(GameUpdateTest, TheStatisticsRowsTimeThePhases) {
  sStatRow rows[STAT_ROW_COUNT] = {};
  for (sStatRow& row : rows) row.Shown = true;
  CPeriodicTimer rate(kSecond);
  CreateStatRows(rows, rate);
  // The names are checked at several places along the table, so a row added or removed on one side
  // only shows up as a shift against the STAT_ROW constants.
  EXPECT_STREQ(gStatsTable[STAT_ROW_TEST3].Name, "Test3");
  EXPECT_STREQ(gStatsTable[STAT_ROW_ACTIVITIES].Name, "C:Activities");
  EXPECT_STREQ(gStatsTable[STAT_ROW_CA_UPDATES].Name, "CA:Updates");
  EXPECT_STREQ(gStatsTable[STAT_ROW_LUA9].Name, "Lua9");
  EXPECT_STREQ(gStatsTable[STAT_ROW_TEST9].Name, "Test9");
  // The world update writes through this static pointer into a local array, so it must be null
  // again before the array goes out of scope.
  CObjectManager::StatRows = rows;
  Character("A");
  // The loop gives the script phase enough work to measure a time above zero.
  gLua.DoString(
      "Walker = {} function Walker:GameUpdate() local t = {} for i = 1, 1000 do t[i] = i end end");
  Frame(kSecond);
  CObjectManager::StatRows = nullptr;
  for (int row : {STAT_ROW_TEST3, STAT_ROW_TEST7, STAT_ROW_TEST8, STAT_ROW_ACTIVITIES,
                  STAT_ROW_CA_UPDATES, STAT_ROW_LUA6})
    EXPECT_GT(rows[row].Watch->GetSecondsAndReset(), 0.0) << gStatsTable[row].Name;
  DeleteStatRows(rows);
}

}  // namespace
