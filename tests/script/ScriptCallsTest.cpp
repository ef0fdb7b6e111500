// The engine's calls into scripts: events on objects under their script class, fields scripts
// store on objects, references, values handed over as clones, and objects that die.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "properties/SceneMainFeel.h"
#include "script/BindingProbe.h"
#include "script/CloneRegistry.h"
#include "world/manager/ObjectManager.h"
#include "world/WorldFixture.h"

namespace {

using test_support::CFakeTemplate;
using test_support::ConsoleLines;

// The host with a world: a template registry whose "Box" template names the script class
// "Door", and an object manager.
class ScriptCallsTest : public test_support::ScriptFixture {
 protected:
  // The base SetUp comes first because it starts gLua, which the DoString below needs. The old
  // global pointers are saved before they are replaced, so that TearDown can put them back.
  void SetUp() override {
    ScriptFixture::SetUp();
    SavedTemplates = gTemplateManager;
    SavedSettings = gSceneMainFeel;
    gTemplateManager = &Templates;
    gSceneMainFeel = &Settings;
    Box.LUA_class = "Door";
    Manager = new CObjectManager;
    Manager->Init();
    // Record stores its argument as text and writes a nil argument as 'nil', so a call that passed
    // nil still leaves a mark that Got can read. Door and Gate both have Which, so the stored name
    // tells which class a call reached.
    gLua.DoString(
        "Door = {} Gate = {}"
        " function Door:Record(v) self.got = v == nil and 'nil' or tostring(v) end"
        " function Door:Which() self.which = 'Door' end"
        " function Gate:Which() self.which = 'Gate' end");
    // Drops whatever the setup printed, so a test that compares console lines sees just its own.
    TakeLines();
  }

  // The state is closed while Manager is still alive, since closing calls into the manager's
  // script class. A test may have closed the state itself, hence the check. The base TearDown
  // makes the same check and so does not close twice.
  void TearDown() override {
    if (gLua.State) gLua.Close();
    delete Manager;
    gTemplateManager = SavedTemplates;
    gSceneMainFeel = SavedSettings;
    ScriptFixture::TearDown();
  }

  // Creates the object from Box's slot, so its script class is "Door" until a test sets the
  // object's own LUA_class.
  CBaseObject* Make() {
    return Manager->CreateObjectFromTemplateIndex(Box.SlotIndex, nullptr, false);
  }

  // Copies the text out at once, and turns a null pointer into "<null>" so that a failed
  // comparison prints instead of building a string from null.
  std::string Got(CBaseObject* object, const char* field = "got") {
    const char* text = gLua.GetObjectString(object, field);
    return text ? text : "<null>";
  }

  // A template the registry keeps, and so owns.
  CFakeTemplate& Keep(CFakeTemplate* t) {
    Templates.PutTemplate(t, -1);
    return *t;
  }

  // Must stay declared above the two template references: members are initialized in declaration
  // order, and their initializers call Keep, which writes into this registry.
  CTemplateManager Templates;
  CFakeTemplate& NullTemplate = Keep(new CFakeTemplate("Null"));
  CFakeTemplate& Box = Keep(new CFakeTemplate("Box"));
  CSceneMainFeel Settings;
  CObjectManager* Manager = nullptr;

 private:
  CTemplateManager* SavedTemplates = nullptr;
  CSceneMainFeel* SavedSettings = nullptr;
};

// Runs one object through the call variants and reads back what the script received. True arrives
// as the number 1, while false and a null string arrive as nil, so a script can test a flag by
// plain truth.
TEST_F(ScriptCallsTest, EventsCarryTheirArgumentsToTheScriptClass) {
  CBaseObject* door = Make();
  CBaseObject* other = Make();
  ASSERT_NE(door, nullptr);
  ASSERT_NE(other, nullptr);
  other->LUA_class = "Gate";
  gLua.CallMethod(door, "Record");
  EXPECT_EQ(Got(door), "nil");
  gLua.CallMethodNumber(door, "Record", 2.5f);
  EXPECT_EQ(Got(door), "2.5");
  gLua.CallMethodBool(door, "Record", true);
  EXPECT_EQ(Got(door), "1");
  gLua.CallMethodBool(door, "Record", false);
  EXPECT_EQ(Got(door), "nil");
  gLua.CallMethodString(door, "Record", "MovementFire");
  EXPECT_EQ(Got(door), "MovementFire");
  gLua.CallMethodString(door, "Record", nullptr);
  EXPECT_EQ(Got(door), "nil");
  // Checks two things at once: 'got' becomes "Gate" only if the argument's metatable is the Gate
  // table itself and the field that Which stored on it can be read. With another metatable it
  // would be false.
  gLua.DoString("function Door:Meet(o) self.got = rawequal(getmetatable(o), Gate) and o.which end");
  gLua.CallMethod(other, "Which");
  gLua.CallMethodObject(door, "Meet", other);
  EXPECT_EQ(Got(door), "Gate");
  EXPECT_TRUE(TakeLines().empty());
  // A call that left a value on the Lua stack would show up here, as would one that failed to
  // remove its arguments.
  EXPECT_EQ(lua_gettop(gLua.State), 0);
}

TEST_F(ScriptCallsTest, AnObjectsOwnScriptClassWinsOverItsTemplates) {
  CBaseObject* door = Make();
  CBaseObject* gate = Make();
  ASSERT_NE(gate, nullptr);
  // Set on the object alone. The template still says "Door", which is what the first object goes
  // on using.
  gate->LUA_class = "Gate";
  gLua.CallMethod(door, "Which");
  gLua.CallMethod(gate, "Which");
  EXPECT_EQ(Got(door, "which"), "Door");
  EXPECT_EQ(Got(gate, "which"), "Gate");
}

TEST_F(ScriptCallsTest, FieldsAndMethodsStoredOnAnObjectStayWithIt) {
  CBaseObject* first = Make();
  CBaseObject* second = Make();
  // The last argument is false, so the value is no clone and the engine keeps ownership of the
  // object.
  gLua.PushObject(first, "Door", false);
  lua_setglobal(gLua.State, "first");
  gLua.DoString("first.Life = 40 first.Speak = function(self) self.spoke = 'first' end");
  EXPECT_FLOAT_EQ(gLua.GetObjectNumber(first, "Life"), 40.0f);
  // Both objects share the class Door, so a field that had landed in the class table would read 40
  // here. A field that is not set reads as 0.
  EXPECT_FLOAT_EQ(gLua.GetObjectNumber(second, "Life"), 0.0f);
  // The field outlives the script value that stored it.
  gLua.DoString("first = nil");
  gLua.CallGC();
  EXPECT_FLOAT_EQ(gLua.GetObjectNumber(first, "Life"), 40.0f);
  gLua.CallMethod(first, "Speak");
  EXPECT_EQ(Got(first, "spoke"), "first");
  TakeLines();
  // A method of one object is not another's.
  gLua.CallMethod(second, "Speak");
  EXPECT_EQ(TakeLines(), (ConsoleLines{{1, "LUA: error in 'Speak'"},
                                       {1, "LUA: error while running the chunk."}}));
  // The failed call above must leave the host usable: the next event works, the call depth is back
  // at 0 and the stack is empty.
  gLua.CallMethod(second, "Which");
  EXPECT_EQ(Got(second, "which"), "Door");
  EXPECT_EQ(gLua.Depth, 0);
  EXPECT_EQ(lua_gettop(gLua.State), 0);
}

// The result counts as true only when the script returns a number equal to 1. The string '1' is
// refused although Lua could convert it, 1.0 is the same number as 1, and no return value or a
// raised error gives false.
TEST_F(ScriptCallsTest, ApplyDamageIsTrueOnlyForTheNumberOne) {
  CBaseObject* target = Make();
  CBaseObject* attacker = Make();
  const struct {
    const char* returned;
    bool expected;
  } cases[] = {{"1", true},    {"0", false},   {"nil", false}, {"", false},
               {"'1'", false}, {"2", false},   {"1.0", true},  {"error('x')", false}};
  // Each round replaces the method on the class, so the next call runs the new body. The empty
  // case becomes a function that returns nothing.
  for (const auto& c : cases) {
    gLua.DoString(("function Door:ApplyDamageWrp(a, b, c, who, text, damage) return " +
                   std::string(c.returned) + " end")
                      .c_str());
    EXPECT_EQ(gLua.CallApplyDamage(target, 5, 1, 2, attacker, "hit", -1), c.expected)
        << c.returned;
    EXPECT_EQ(lua_gettop(gLua.State), 0);
  }
  // Read once after all the cases: only the one that raises an error prints, so the other false
  // results are silent.
  EXPECT_EQ(TakeLines(), (ConsoleLines{{1, "LUA: error in 'ApplyDamageWrp'"},
                                       {1, "LUA: error while running the chunk."}}));
  // Every argument arrives in order, the reference as its value.
  gLua.DoString(
      "function Door:ApplyDamageWrp(a, b, c, who, text, damage)"
      " self.got = table.concat({a, b, c, tostring(who == attacker), tostring(text),"
      " damage.kind}, ' ') return 1 end");
  // Makes the attacker reachable from script, so the method can compare its 'who' argument with
  // it.
  gLua.PushObject(attacker, "Door", false);
  lua_setglobal(gLua.State, "attacker");
  gLua.DoString("damage = {kind = 'fire'}");
  // The reference is then the only thing that keeps the table alive, because the global is cleared
  // and a collection runs before the call. Reading damage.kind as 'fire' shows that the table
  // itself was passed.
  const int damage = gLua.RefGlobal("damage");
  gLua.DoString("damage = nil");
  gLua.CallGC();
  EXPECT_TRUE(gLua.CallApplyDamage(target, 7, 0.5f, 3, attacker, nullptr, damage));
  EXPECT_EQ(Got(target), "7 0.5 3 true nil fire");
  gLua.Unref(damage);
}

// A field or global that is not set gives -1 rather than a usable reference, and releasing -1 does
// nothing. A real reference is 0 or above and has to be released with Unref.
TEST_F(ScriptCallsTest, ReferencesHoldValuesUntilReleased) {
  CBaseObject* object = Make();
  EXPECT_EQ(gLua.RefObjectField(object, "Damage"), -1);
  EXPECT_EQ(gLua.RefGlobal("nothing"), -1);
  gLua.Unref(-1);  // nothing to release
  gLua.PushObject(object, "Door", false);
  lua_setglobal(gLua.State, "object");
  gLua.DoString("object.Damage = {amount = 3}");
  const int reference = gLua.RefObjectField(object, "Damage");
  ASSERT_GE(reference, 0);
  // Removes the field and collects, so the table can survive only through the reference.
  gLua.DoString("object.Damage = nil");
  gLua.CallGC();
  lua_rawgeti(gLua.State, LUA_REGISTRYINDEX, reference);
  lua_getfield(gLua.State, -1, "amount");
  EXPECT_EQ(lua_tonumber(gLua.State, -1), 3);
  lua_pop(gLua.State, 2);
  gLua.Unref(reference);
  // Lua's own luaL_unref reuses a released slot for its free list, so the slot may hold a number.
  // The check is therefore that the table is gone, not that the slot is nil.
  lua_rawgeti(gLua.State, LUA_REGISTRYINDEX, reference);
  EXPECT_FALSE(lua_istable(gLua.State, -1));
  lua_pop(gLua.State, 1);
}

TEST_F(ScriptCallsTest, GlobalsAreReadAndCalled) {
  gLua.DoString(
      "speed = 2.5 title = 'Riverside' named = 7"
      " keys = {alpha = 1, beta = 2, [3] = 'number key'}"
      " function add(a, b) total = a + b end");
  EXPECT_FLOAT_EQ(gLua.GetGlobalNumber("speed"), 2.5f);
  // Text that is no number reads as 0, just as an unset field does, so the caller cannot tell the
  // two apart.
  EXPECT_FLOAT_EQ(gLua.GetGlobalNumber("title"), 0.0f);
  EXPECT_STREQ(gLua.GetGlobalString("title"), "Riverside");
  EXPECT_EQ(gLua.GetGlobalString("missing"), nullptr);
  EXPECT_EQ(gLua.GetGlobalUserdata("title"), nullptr);
  CBaseObject* object = Make();
  gLua.PushObject(object, "Door", false);
  lua_setglobal(gLua.State, "held");
  EXPECT_EQ(gLua.GetGlobalUserdata("held"), object);

  // The entry put in beforehand shows that ListTableKeys appends. A missing global and one that is
  // not a table add nothing, and the number key 3 is left out.
  std::vector<std::string> keys{"kept"};
  gLua.ListTableKeys("keys", keys);
  gLua.ListTableKeys("missing", keys);
  gLua.ListTableKeys("named", keys);
  // Lua gives table keys in no fixed order, so the added ones are sorted while "kept" stays first.
  std::sort(keys.begin() + 1, keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"kept", "alpha", "beta"}));

  // Arguments are pushed first, in order, and the call is told how many there are: 2 and 3 give
  // the total "5". A result of 0 means the function ran.
  gLua.PushNumber(2);
  gLua.PushNumber(3);
  EXPECT_EQ(gLua.CallGlobal("add", 2), 0);
  EXPECT_EQ(Global("total"), "5");
  gLua.PushString("x");
  // A missing function gives 1, and the pushed argument is still taken off: the stack is checked
  // to be empty at the end.
  EXPECT_EQ(gLua.CallGlobal("absent", 1), 1);
  gLua.PushString(nullptr);
  EXPECT_EQ(gLua.CallMethodWithArgs(object, "Record", 1), 0);
  EXPECT_EQ(Got(object), "nil");
  gLua.PushNumber(1);
  EXPECT_EQ(gLua.CallMethodWithArgs(object, "Absent", 1), 1);
  // Unreported: the caller decides.
  EXPECT_TRUE(TakeLines().empty());
  EXPECT_EQ(lua_gettop(gLua.State), 0);
}

// A value the engine hands over as a clone, counting its deletions.
struct sProbe {
  static int Deleted;
  ~sProbe() { Deleted++; }
};
int sProbe::Deleted = 0;

// The argument has to be a light userdata holding the probe's address. For a full userdata
// lua_touserdata would give the address of Lua's own block, which must not be deleted.
int DeleteProbe(lua_State* L) {
  delete static_cast<sProbe*>(lua_touserdata(L, 1));
  return 0;
}

class CloneTest : public ScriptCallsTest {
 protected:
  void SetUp() override {
    ScriptCallsTest::SetUp();
    // The counter is static and keeps its value between tests in one process, so it starts again
    // from zero here.
    sProbe::Deleted = 0;
    gLua.RegisterClass("Probe", "ProbeBase");
    lua_getglobal(gLua.State, "ProbeBase");  // inherited by the class
    lua_pushcfunction(gLua.State, DeleteProbe);
    // Index -2 is the ProbeBase table, just below the function. The set takes the function off,
    // and the pop after it removes the table.
    lua_setfield(gLua.State, -2, "tolua_raw_delete");
    lua_pop(gLua.State, 1);
  }
  // With the clone flag set the scripts own the probe, and the global is what keeps it alive. This
  // overload hides the fixture's three-argument Hand inside this class.
  void Hand(sProbe* probe, bool clone) {
    gLua.PushObject(probe, "Probe", clone);
    lua_setglobal(gLua.State, "probe");
  }
};

TEST_F(CloneTest, ACollectedCloneIsDeletedOnce) {
  Hand(new sProbe, true);
  gLua.CallGC();
  // The global still refers to the clone, so a collection must leave it. It is deleted only after
  // the global is cleared, and the second pass shows that no further deletion follows.
  EXPECT_EQ(sProbe::Deleted, 0);
  gLua.DoString("probe = nil");
  gLua.CallGC();
  gLua.CallGC();
  EXPECT_EQ(sProbe::Deleted, 1);
  // A value pushed without the flag stays the engine's.
  sProbe kept;
  Hand(&kept, false);
  gLua.DoString("probe = nil");
  gLua.CallGC();
  // The local probe is destroyed at the end of the test, after this check, so its own destructor
  // does not disturb the count.
  EXPECT_EQ(sProbe::Deleted, 1);
}

TEST_F(CloneTest, AfterRemoveMateItsCollectionDeletesNothing) {
  auto* probe = new sProbe;
  Hand(probe, true);
  // Hands ownership back from the scripts to the test, which is why the test deletes the probe
  // itself at the end. The count is read before that, because the delete raises it as well.
  gLua.RemoveMate(probe, "Probe");
  EXPECT_EQ(FindClone(probe), 0);
  // Even a script value made after the engine forgot the object leaves it alone.
  Hand(probe, false);
  gLua.DoString("probe = nil");
  gLua.CallGC();
  EXPECT_EQ(sProbe::Deleted, 0);
  delete probe;
}

TEST_F(CloneTest, ClosingDeletesTheClonesScriptsStillOwn) {
  // The global still holds the clone when the state closes, so the deletion comes from the close
  // and not from an earlier collection.
  Hand(new sProbe, true);
  gLua.Close();
  EXPECT_EQ(sProbe::Deleted, 1);
  EXPECT_EQ(gCloneState, nullptr);
}

TEST_F(ScriptCallsTest, AnObjectThatDiesIsForgottenByScripts) {
  CBaseObject* object = Make();
  gLua.PushObject(object, "Door", false);
  lua_setglobal(gLua.State, "kept");
  gLua.DoString("kept.Life = 9");
  object->DeleteChildrenAndDetach();
  delete object;  // the object tells the script side it is gone
  // The script value outlives the object, but the fields stored on the object are gone with it, so
  // Life reads nil instead of 9.
  gLua.DoString("life = tostring(kept.Life)");
  EXPECT_EQ(Global("life"), "nil");
  TakeLines();
  gLua.DoString("kept.Life = 1");  // refused, reported, nothing written
  EXPECT_EQ(TakeLines().size(), 2u);
}

// A script value of a game object asks the manager's registry whether the object lives, so even
// an engine path that never told the scripts cannot hand a wrapper freed memory.
TEST_F(ScriptCallsTest, AKeptObjectTheEngineDeletedIsAnInvalidSelf) {
  // Opens the binding package so that scripts can call engine methods such as GetName.
  tolua_TestPackage_open(gLua.State);
  CBaseObject* object = Make();
  ASSERT_NE(object, nullptr);
  std::snprintf(object->Name, sizeof object->Name, "gate");
  gLua.PushObject(object, "CBaseObject", false);
  lua_setglobal(gLua.State, "kept");
  EXPECT_EQ(Eval("kept:GetName()"), "gate");
  // Set only around the deletion. It has to be put back before the next object, or the host would
  // miss later notices too.
  Manager->ScriptHost = nullptr;  // the scripts are not told
  object->DeleteChildrenAndDetach();
  delete object;
  Manager->ScriptHost = &gLua;
  ExpectRaises("kept:GetName()", "invalid 'self' in function 'GetName'");
  // A new object, even at the same address, is not the kept value's.
  CBaseObject* next = Make();
  ASSERT_NE(next, nullptr);
  ExpectRaises("kept:GetName()", "invalid 'self'");
  gLua.PushObject(next, "CBaseObject", false);
  lua_setglobal(gLua.State, "fresh");
  EXPECT_EQ(Eval("fresh:GetName()"), std::string(next->Name));
}

TEST_F(ScriptCallsTest, CloseCallsTheManagersGameClose) {
  gLua.DoString("function CObjectManager:GameClose() print('closing ' .. tostring(self == gm)) end");
  // The global lets GameClose check that its self is this very manager, which prints "closing
  // true".
  gLua.PushObject(Manager, "CObjectManager", false);
  lua_setglobal(gLua.State, "gm");
  TakeLines();
  gLua.Close();
  EXPECT_EQ(TakeLines(), (ConsoleLines{{5, "LUA system closing..."}, {0, "closing true"}}));
  // Without a GameClose the close still ends the state, after reporting.
  gLua.Start(0);
  TakeLines();
  gLua.Close();
  EXPECT_EQ(TakeLines(), (ConsoleLines{{5, "LUA system closing..."},
                                       {1, "LUA: error in 'GameClose'"},
                                       {1, "LUA: error while running the chunk."}}));
  EXPECT_EQ(gLua.State, nullptr);
}

TEST_F(ScriptCallsTest, EventsAllocateNothingOnceWarm) {
  CBaseObject* object = Make();
  gLua.PushObject(object, "Door", false);
  lua_setglobal(gLua.State, "held");
  gLua.DoString("held.Tick = function(self) self.ticks = (self.ticks or 0) + 1 end");
  // The first calls may allocate, for example when the 'ticks' field is first stored, so ten run
  // before counting starts.
  for (int i = 0; i < 10; i++) gLua.CallMethod(object, "Tick");
  // Keeps the collector out of the measured stretch, so its work cannot blur the comparison of the
  // two counts.
  lua_gc(gLua.State, LUA_GCSTOP, 0);
  const uint64_t before = gLua.GetAllocationCount();
  for (int i = 0; i < 1000; i++) gLua.CallMethod(object, "Tick");
  EXPECT_EQ(gLua.GetAllocationCount(), before);
  lua_gc(gLua.State, LUA_GCRESTART, 0);
  // Ten warm-up calls plus 1000 measured ones make 1010, which shows that the calls ran and did
  // not pass the check by doing nothing.
  EXPECT_FLOAT_EQ(gLua.GetObjectNumber(object, "ticks"), 1010.0f);
}

}  // namespace

// Stands outside the unnamed namespace, so other source files can link to it. The result points
// into the object's own Name array and is valid only while the object lives.
const char* ScriptProbeObjectName(const CBaseObject* object) { return object->Name; }
