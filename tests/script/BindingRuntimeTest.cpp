// The binding runtime under generated wrappers: argument checks and their texts, booleans as
// numbers, overloads, values handed to scripts by value and their collection, the script
// functions of the clone registry, and fields scripts keep on engine objects.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "ScriptFixture.h"
#include "script/BindingProbe.h"
#include "script/BindingRuntime.h"
#include "script/CloneRegistry.h"
#include "script/LuaElement.h"

int sBindingProbe::Live = 0;

namespace {

using test_support::ConsoleLines;

class BindingRuntimeTest : public test_support::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    tolua_TestPackage_open(gLua.State);
    sBindingProbe::Live = 0;
    ASSERT_EQ(Run("p = sBindingProbe:new()"), "");
  }
  void TearDown() override {
    Run("if p then p:delete() end p = nil");
    ScriptFixture::TearDown();
    EXPECT_EQ(sBindingProbe::Live, 0);
  }

  struct sReadStep {
    const char* code;
    const char* expected;
  };
  // Runs each step's code, then reads the member Extra of q twice: the second read is answered
  // from the cache the first one filled.
  void ExpectExtraAfterEach(std::initializer_list<sReadStep> steps) {
    for (const sReadStep& step : steps) {
      ASSERT_EQ(Run(step.code), "") << step.code;
      EXPECT_EQ(Eval("q:Extra()"), step.expected) << step.code;
      EXPECT_EQ(Eval("q:Extra()"), step.expected) << step.code;
    }
  }
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(BindingRuntimeTest, FailedChecksRaiseTheFixedTexts) {
  const struct {
    const char* code;
    const char* first;
    const char* second;
  } cases[] = {
      {"gLua:PlayFile({})", "error in function 'PlayFile'.",
       "argument #2 is 'table'; 'string' expected."},
      {"gLua.PlayFile('global')", "error in function 'PlayFile'.", "argument #1 is 'string'"},
      {"p:IsSet(1)", "error in function 'IsSet'.", "argument #2 is 'number'"},
      {"p:Pick({})", "error in function 'Pick'.", "argument #2 is 'table'"},
      {"p:Take(nil)", "error (nil passed as reference)", "argument #2 is 'nil'"},
      {"sBindingProbe.IsSet(nil)", "invalid 'self' in function 'IsSet'", ""},
      {"p.Flag = 'yes'", "invalid type in variable assignment.", "value is 'string'"},
      {"x = p.Slots[0]", "array indexing out of range.", ""},
      {"x = p.Slots[4]", "array indexing out of range.", ""},
      {"p.Slots[4] = 1", "array indexing out of range.", ""},
  };
  for (const auto& c : cases) {
    const std::string error = Run(c.code);
    EXPECT_TRUE(Contains(error, c.first)) << c.code << ": " << error;
    EXPECT_TRUE(Contains(error, c.second)) << c.code << ": " << error;
    EXPECT_FALSE(Contains(error, "#f") || Contains(error, "#v")) << error;
  }
  // A number passes the string test; the file is simply not there.
  EXPECT_EQ(Run("gLua:PlayFile(5)"), "");
  // The array's own elements are 1 to 3.
  EXPECT_EQ(Run("p.Slots[1] = 7 p.Slots[3] = 9"), "");
  EXPECT_EQ(Eval("p.Slots[1] + p.Slots[3]"), "16");
}

TEST_F(BindingRuntimeTest, BooleansTravelAsNumbers) {
  const struct {
    const char* assigned;
    const char* result;
  } cases[] = {{"1", "1"}, {"0", "nil"}, {"nil", "nil"}, {"-2.5", "1"}, {"'1'", "error"}};
  for (const auto& c : cases) {
    Run("p.Flag = 1");
    const bool refused = !Run(std::string("p.Flag = ") + c.assigned).empty();
    EXPECT_EQ(refused, std::string(c.result) == "error") << c.assigned;
    if (!refused) {
      EXPECT_EQ(Eval("p:IsSet()"), c.result) << c.assigned;
      EXPECT_EQ(Eval("p.Flag"), c.result) << c.assigned;
    }
  }
}

TEST_F(BindingRuntimeTest, TheLastDeclaredOverloadIsTriedFirst) {
  // The number form, declared last, takes numbers and numeric texts; other texts fall back.
  EXPECT_EQ(Eval("p:Pick(5)"), "number");
  EXPECT_EQ(Eval("p:Pick('5')"), "number");
  EXPECT_EQ(Eval("p:Pick('five')"), "string");
}

TEST_F(BindingRuntimeTest, AValueReturnedByValueBelongsToTheScript) {
  ASSERT_EQ(Run("c = p:Copy() i = sBindingProbe:instance()"), "");
  EXPECT_EQ(sBindingProbe::Live, 3);
  Run("c = nil i = nil collectgarbage() collectgarbage()");
  EXPECT_EQ(sBindingProbe::Live, 1);
  // An object made with new is the script's to delete, never the collector's.
  Run("q = sBindingProbe:new() kept = q q = nil collectgarbage()");
  EXPECT_EQ(sBindingProbe::Live, 2);
  Run("kept:delete() kept = nil");
}

TEST_F(BindingRuntimeTest, DeleteCloneHandsTheValueOverOnce) {
  EXPECT_EQ(Eval("deleteclone(p)"), "nil");
  EXPECT_EQ(TakeLines(), (ConsoleLines{{1, "No clone state!"}}));
  ASSERT_EQ(Run("c = p:Copy()"), "");
  const int tag = FindScriptTag(gLua.State, "sBindingProbe");
  EXPECT_EQ(Eval("deleteclone(c)"), "1");
  EXPECT_EQ(TakeLines(), (ConsoleLines{{0, "destroying clone of type " + std::to_string(tag)}}));
  EXPECT_EQ(Eval("deleteclone(c)"), "nil");
  // An engine-owned value was never registered: nothing printed, nothing returned.
  EXPECT_EQ(Eval("deleteclone(p)"), "nil");
  EXPECT_TRUE(TakeLines().empty());
  Run("kept = c c = nil collectgarbage() collectgarbage()");
  EXPECT_EQ(sBindingProbe::Live, 2);
  Run("kept:delete() kept = nil");
}

TEST_F(BindingRuntimeTest, GetRegistryReadsTheMainStatesRegistry) {
  EXPECT_EQ(Eval("type(getregistry())"), "table");
  EXPECT_EQ(Eval("type(getregistry()['tolua_tbl_class'])"), "table");
  Run("getregistry()['1'] = 'one'");
  EXPECT_EQ(Eval("getregistry(1)"), "one");
  EXPECT_EQ(Eval("select('#', getregistry({}))"), "0");
  EXPECT_EQ(Eval("select('#', getregistry('a', 'b'))"), "0");
}

TEST_F(BindingRuntimeTest, RawDeleteFreesOnlyWhatTheRegistryHolds) {
  ASSERT_EQ(Run("c = p:Copy()"), "");
  EXPECT_EQ(sBindingProbe::Live, 2);
  // The engine's (here: the script's own new) object is left alone.
  Run("sBindingProbe.tolua_raw_delete(p)");
  EXPECT_EQ(sBindingProbe::Live, 2);
  Run("sBindingProbe.tolua_raw_delete(c)");
  EXPECT_EQ(sBindingProbe::Live, 1);
  // The value that showed it no longer reaches it, and its collection frees nothing more.
  ExpectRaises("c:IsSet()", "invalid 'self' in function 'IsSet'");
  Run("c = nil collectgarbage()");
  EXPECT_EQ(sBindingProbe::Live, 1);
}

TEST_F(BindingRuntimeTest, AScriptsDeleteOfItsOwnValueIsItsOnlyDelete) {
  ASSERT_EQ(Run("c = p:Copy() kept = c c:delete()"), "");
  EXPECT_EQ(sBindingProbe::Live, 1);
  ExpectRaises("kept:IsSet()", "invalid 'self' in function 'IsSet'");
  Run("c = nil kept = nil collectgarbage() collectgarbage()");
  EXPECT_EQ(sBindingProbe::Live, 1);
}

TEST_F(BindingRuntimeTest, TakeOwnershipHandsAValueToTheCollector) {
  Run("q = sBindingProbe:new() tolua.takeownership(q) q = nil collectgarbage() collectgarbage()");
  EXPECT_EQ(sBindingProbe::Live, 1);
}

TEST_F(BindingRuntimeTest, RemoveMateBeforeCollectionPreventsTheDelete) {
  ASSERT_EQ(Run("c = p:Copy()"), "");
  lua_getglobal(gLua.State, "c");
  auto* copy = static_cast<sBindingProbe*>(ToScriptValue(gLua.State, -1)->Pointer);
  lua_pop(gLua.State, 1);
  gLua.RemoveMate(copy, "sBindingProbe");
  Run("c = nil collectgarbage() collectgarbage()");
  EXPECT_EQ(sBindingProbe::Live, 2);
  delete copy;
}

TEST_F(BindingRuntimeTest, ClosingTheHostFreesTheClonesScriptsStillOwn) {
  ASSERT_EQ(Run("c = p:Copy() d = c:Copy() p:delete() p = nil"), "");
  EXPECT_EQ(sBindingProbe::Live, 2);
  gLua.Close();
  EXPECT_EQ(sBindingProbe::Live, 0);
  EXPECT_EQ(gCloneState, nullptr);
}

// Fields a script stores on engine objects: per object and script class, read before the class.
TEST_F(BindingRuntimeTest, FieldsBelongToOneObjectUnderOneClass) {
  sBindingProbe a, b;
  Hand("a", &a, "sBindingProbe");
  Hand("b", &b, "sBindingProbe");
  Hand("a2", &a, "Door");
  ASSERT_EQ(Run("a.Life = 5 a2.Life = 7 function a:IsSet() return 'own' end"), "");
  EXPECT_EQ(Eval("a.Life"), "5");
  EXPECT_EQ(Eval("b.Life"), "nil");
  EXPECT_EQ(Eval("a2.Life"), "7");
  EXPECT_EQ(Eval("a:IsSet()"), "own");
  EXPECT_EQ(Eval("b:IsSet()"), "nil");
  // The fields outlive the script values that showed them.
  Run("a = nil a2 = nil collectgarbage()");
  Hand("a", &a, "sBindingProbe");
  EXPECT_EQ(Eval("a.Life"), "5");
  // The object's death takes them under every class it was shown as.
  gLua.RemoveMate(&a, "sBindingProbe");
  Run("a = nil collectgarbage()");
  Hand("a", &a, "sBindingProbe");
  Hand("a2", &a, "Door");
  EXPECT_EQ(Eval("a.Life"), "nil");
  EXPECT_EQ(Eval("a2.Life"), "nil");
  Run("a = nil a2 = nil b = nil");
}

TEST_F(BindingRuntimeTest, AnElementsFieldsGoWithItsLastTag) {
  auto* element = new CLuaElement;
  element->SetTag("Door");
  Hand("e", element, element->GetTag());
  Run("e.Life = 3");
  element->SetTag("Gate");
  Hand("g", element, element->GetTag());
  Run("g.Life = 4");
  delete element;
  EXPECT_EQ(Eval("e.Life"), "nil");
  EXPECT_EQ(Eval("g.Life"), "nil");
  // A new element at the same address under the old tag starts empty.
  auto* next = new CLuaElement;
  next->SetTag("Door");
  Hand("n", next, "Door");
  EXPECT_EQ(Eval("n.Life"), "nil");
  delete next;
}

TEST(LuaElementTest, TagsAreOwnedCopiesAndEmptyIsNone) {
  CLuaElement element;
  element.SetTag("");
  EXPECT_EQ(element.GetTag(), nullptr);
  element.SetTag("Screen");
  CLuaElement copy(element);
  ASSERT_NE(copy.GetTag(), nullptr);
  EXPECT_NE(copy.GetTag(), element.GetTag());
  copy.SetTag("Other");
  EXPECT_STREQ(element.GetTag(), "Screen");
  CLuaElement empty;
  CLuaElement emptyCopy(empty);
  EXPECT_EQ(emptyCopy.GetTag(), nullptr);
  element.SetTag(nullptr);
  EXPECT_EQ(element.GetTag(), nullptr);
}

TEST_F(BindingRuntimeTest, ElementEventsReachTheScriptClassOfTheTag) {
  CLuaElement screen;
  screen.SetTag("Screen");
  Run("Screen = Screen or {} function Screen:delete() deleted = (deleted or 0) + 1 end");
  gLua.RegisterClass("Screen", "CLuaElement");
  screen.CallScriptDelete();
  EXPECT_EQ(Global("deleted"), "1");
  // Without a tag there is no class to answer: nothing runs, nothing is reported.
  CLuaElement untagged;
  TakeLines();
  untagged.CallScriptDelete();
  EXPECT_EQ(Global("deleted"), "1");
  EXPECT_TRUE(TakeLines().empty());
}

// A script class registered on a bound object class before its methods are written: assigning
// them used to hand the class table from base to base until the script stack overflowed.
TEST_F(BindingRuntimeTest, AClassRegisteredOnAnObjectBaseTakesMethodsDefinedAfterwards) {
  gLua.RegisterClass("GateKeeper", "CTestBoxObject");
  EXPECT_EQ(Run("function GateKeeper:Open() return 5 end"), "");
  EXPECT_EQ(Eval("GateKeeper:Open()"), "5");
}

// A member found once through a class and its bases answers later reads quickly; assignments to
// the class tables (new names, names assigned anew, names cleared) and an object's own fields must
// still be what the next read sees.
TEST_F(BindingRuntimeTest, AMemberReadBeforeFollowsTheClassTablesAndTheObjectsFields) {
  gLua.RegisterClass("Porch", "sBindingProbe");
  sBindingProbe probe;
  Hand("q", &probe, "Porch");
  ASSERT_EQ(Run("function sBindingProbe:Extra() return 'base' end"), "");
  ASSERT_NO_FATAL_FAILURE(ExpectExtraAfterEach({
      {"", "base"},
      {"function sBindingProbe:Extra() return 'base again' end", "base again"},
      {"function Porch:Extra() return 'porch' end", "porch"},
      {"function Porch:Extra() return 'porch again' end", "porch again"},
      {"Porch.Extra = nil", "base again"},
      {"q.Extra = function() return 'own' end", "own"},
  }));
  // Another object of the class does not see the first one's own field.
  sBindingProbe other;
  Hand("r", &other, "Porch");
  EXPECT_EQ(Eval("r:Extra()"), "base again");
  Run("q = nil r = nil sBindingProbe.Extra = nil");
}

// The same for writes that pass no event of the class tables: a script's rawset of a new name
// into a class between the object's class and the base where the cache found the member, and a
// method replaced in that base afterwards.
TEST_F(BindingRuntimeTest, AMemberReadBeforeFollowsRawWritesToTheClassTables) {
  gLua.RegisterClass("Porch", "sBindingProbe");
  gLua.RegisterClass("Veranda", "Porch");
  sBindingProbe probe;
  Hand("q", &probe, "Veranda");
  ASSERT_EQ(Run("function sBindingProbe:Extra() return 'base' end"), "");
  ExpectExtraAfterEach({
      {"", "base"},
      {"rawset(Porch, 'Extra', function() return 'porch' end)", "porch"},
      {"rawset(Porch, 'Extra', function() return 'porch again' end)", "porch again"},
      {"rawset(Porch, 'Extra', nil)", "base"},
      {"rawset(sBindingProbe, 'Extra', function() return 'base again' end)", "base again"},
      {"rawset(Veranda, 'Extra', function() return 'veranda' end)", "veranda"},
      {"rawset(Veranda, 'Extra', nil) Porch.Extra = function() return 'porch' end", "porch"},
  });
  Run("q = nil rawset(Porch, 'Extra', nil) sBindingProbe.Extra = nil");
}

// A class table's metatable leads to its bases: a new one set by a script changes where a member
// read before is found, and the base library's refusals stay.
TEST_F(BindingRuntimeTest, AMemberReadBeforeFollowsANewMetatableOfAClassTable) {
  gLua.RegisterClass("Porch", "sBindingProbe");
  gLua.RegisterClass("Veranda", "Porch");
  sBindingProbe probe;
  Hand("q", &probe, "Veranda");
  ASSERT_EQ(Run("function sBindingProbe:Extra() return 'base' end "
                "PorchBases = getmetatable(Porch) "
                "Elsewhere = { Extra = function() return 'elsewhere' end }"),
            "");
  ExpectExtraAfterEach({
      {"", "base"},
      {"setmetatable(Porch, Elsewhere)", "elsewhere"},
      {"setmetatable(Porch, PorchBases)", "base"},
  });
  EXPECT_TRUE(Contains(Run("setmetatable(Porch, 5)"), "nil or table expected"));
  EXPECT_TRUE(Contains(Run("setmetatable(setmetatable({}, { __metatable = 1 }), {})"),
                       "cannot change a protected metatable"));
  Run("q = nil sBindingProbe.Extra = nil PorchBases = nil Elsewhere = nil");
}

// Values of a class without a base that binds no variable read through a value find their
// methods without the class's event; every change of the class and a value's own fields must
// still show at once.
TEST_F(BindingRuntimeTest, MethodsFoundWithoutTheEventFollowTheClassAndTheValuesFields) {
  gLua.RegisterClass("Lantern", "");
  int first = 0, second = 0;
  Hand("l", &first, "Lantern");
  Hand("m", &second, "Lantern");
  const struct {
    const char* code;
    const char* expected;
  } steps[] = {
      {"function Lantern:Glow() return 'lantern' end", "lantern"},
      {"function Lantern:Glow() return 'again' end", "again"},
      {"rawset(Lantern, 'Glow', function() return 'raw' end)", "raw"},
      {"l.Glow = function() return 'own' end", "own"},
  };
  for (const auto& step : steps) {
    ASSERT_EQ(Run(step.code), "") << step.code;
    EXPECT_EQ(Eval("l:Glow()"), step.expected) << step.code;
  }
  EXPECT_EQ(Eval("m:Glow()"), "raw");
  EXPECT_EQ(Eval("m.Missing"), "nil");
  EXPECT_EQ(Eval("rawequal(getmetatable(m), Lantern)"), "true");
  EXPECT_EQ(Eval("tolua.type(m)"), "Lantern");
  // An event the class gains later is the value's too.
  ASSERT_EQ(Run("Lantern.__tostring = function() return 'a lantern' end"), "");
  EXPECT_EQ(Eval("tostring(m)"), "a lantern");
  Run("l = nil m = nil");
}

// A class that binds variables read through the value still answers its own members first: the
// class table as it is now (a method redefined or removed by a plain write, which fires no event),
// then the value's own fields once it has some, with the variables in between.
TEST_F(BindingRuntimeTest, MembersOfAClassWithVariablesFollowTheClassAndTheValuesFields) {
  ASSERT_EQ(Run("function sBindingProbe:Glow() return 'probe' end q = sBindingProbe:new()"), "");
  EXPECT_EQ(Eval("rawequal(getmetatable(q), sBindingProbe)"), "true");
  EXPECT_EQ(Eval("tolua.type(q)"), "sBindingProbe");
  const struct {
    const char* code;
    const char* read;
    const char* expected;
  } steps[] = {
      {"", "q:Glow()", "probe"},
      {"", "q.Flag", "nil"},
      {"function sBindingProbe:Glow() return 'again' end", "q:Glow()", "again"},
      {"sBindingProbe.Glow = nil", "q.Glow", "nil"},
      {"q.Glow = function() return 'own' end", "q:Glow()", "own"},
      {"q.Flag = 1", "q:IsSet()", "1"},
  };
  for (const auto& step : steps) {
    ASSERT_EQ(Run(step.code), "") << step.code;
    EXPECT_EQ(Eval(step.read), step.expected) << step.code;
  }
  Run("q:delete() q = nil");
}

}  // namespace
