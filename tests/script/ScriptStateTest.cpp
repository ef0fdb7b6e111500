// The scripts' state beside a saved game: which globals are written, values by kind, objects
// re-linked by name with their fields, the merged global, cycles, the reference check before a
// level switch, and streams that are damaged or crafted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/LittleEndian.h"
#include "platform/Platform.h"
#include "script/CloneRegistry.h"
#include "world/math/MathTypes.h"
#include "world/WorldScriptFixture.h"

namespace {

using test_support::CProbeTemplate;

class ScriptStateTest : public test_support::WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    gLua.Enabled = 1;
    Barrel = &Keep(new CProbeTemplate("Barrel", "CBaseObject"));
    Base = Sys_GetUserFolder() + "/script-state-" +
           testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
           std::to_string(getpid());
  }
  void TearDown() override {
    std::remove((Base + ".lb").c_str());
    WorldScriptFixture::TearDown();
  }
  bool Load() { return gLua.LoadLuaBinary(Base.c_str()); }

  CProbeTemplate* Barrel = nullptr;
  std::string Base;
};

// Only "g" names with a lower-case letter, outside the exclusion list; inside gObjects a nested
// key in capitals is kept, elsewhere not, nor "Categ" keys or keys starting with ".".
TEST_F(ScriptStateTest, NameFiltersChooseWhatIsSaved) {
  ASSERT_EQ(Run("gCounter = 5  other = 1  gSave = {a = 1}  gKeyboard = 2 "
                "gTable = {XY = 2, x = 'text', [4] = 9, xCategA_b = 1, ['.hidden'] = 1} "
                "gObjects = {ABC = 1, inner = {XY = 2}}"),
            "");
  gLua.SaveScriptState(Base.c_str());
  ASSERT_EQ(Run("gCounter, other, gSave, gKeyboard, gTable, gObjects = nil"), "");
  ASSERT_TRUE(Load());
  EXPECT_EQ(Eval("gCounter"), "5");
  EXPECT_EQ(Eval("other"), "nil");
  EXPECT_EQ(Eval("gSave"), "nil");
  EXPECT_EQ(Eval("gKeyboard"), "nil");
  EXPECT_EQ(Eval("gTable.x .. gTable[4]"), "text9");
  EXPECT_EQ(Eval("gTable.XY"), "nil");
  EXPECT_EQ(Eval("gTable.xCategA_b"), "nil");
  EXPECT_EQ(Eval("gTable['.hidden']"), "nil");
  EXPECT_EQ(Eval("gObjects.ABC + gObjects.inner.XY"), "3");
}

// A Vector comes back as a script-owned clone with its four floats; the merge global keeps the
// keys the file does not hold.
TEST_F(ScriptStateTest, ValuesComeBackAsClonesAndTheAttackManagerMerges) {
  ASSERT_EQ(Run("gPlace = {at = Vector:instance(1, 2, 3, 4)}  gAttackManager = {a = 1, b = 2}"), "");
  gLua.SaveScriptState(Base.c_str());
  ASSERT_EQ(Run("gPlace = nil  kept = {c = 3}  gAttackManager = kept"), "");
  ASSERT_TRUE(Load());
  const Vector* at = ValueOf<Vector>("gPlace.at");
  ASSERT_NE(at, nullptr);
  EXPECT_FLOAT_EQ(at->x, 1);
  EXPECT_FLOAT_EQ(at->w, 4);
  EXPECT_GE(FindClone(at), 0);
  EXPECT_EQ(Eval("gAttackManager == kept"), "true");
  EXPECT_EQ(Eval("kept.a + kept.b + kept.c"), "6");
}

// An object comes back as the object of the same name in the loaded level, with the fields the
// scripts stored on it; one whose name is gone reads nil and its fields are dropped.
TEST_F(ScriptStateTest, ObjectsAreRelinkedByNameWithTheirFields) {
  CBaseObject* barrel = Spawn(*Barrel, "barrel");
  CBaseObject* crate = Spawn(*Barrel, "crate");
  ASSERT_EQ(Run("gObjects = {b = Find('barrel'), c = Find('crate')} "
                "gObjects.b.hp = 7  gObjects.c.hp = 1"),
            "");
  gLua.SaveScriptState(Base.c_str());
  // The level as a load rebuilds it: new objects, no fields, "crate" no more.
  Manager->DeleteObject(barrel);
  Manager->DeleteObject(crate);
  CBaseObject* again = Spawn(*Barrel, "barrel");
  ASSERT_EQ(Run("gObjects = nil"), "");
  TakeLines();
  ASSERT_TRUE(Load());
  const int dropped = CountLines("info: omitting mate for unknown transferable (crate)");
  EXPECT_EQ(Eval("gObjects.b == Find('barrel')"), "true");
  EXPECT_EQ(Eval("gObjects.b.hp"), "7");
  EXPECT_EQ(Eval("gObjects.c"), "nil");
  EXPECT_EQ(dropped, 1);
  (void)again;
}

// A table that holds itself saves its inner reference as no value; the check walk ends.
TEST_F(ScriptStateTest, ACycleSavesAsNoValueAndTheCheckEnds) {
  ASSERT_EQ(Run("gLoop = {n = 1}  gLoop.self = gLoop  gLoop.more = {back = gLoop}"), "");
  gLua.SaveScriptState(Base.c_str());
  gLua.ValidateScriptReferences();
  ASSERT_EQ(Run("gLoop = nil"), "");
  ASSERT_TRUE(Load());
  EXPECT_EQ(Eval("gLoop.n"), "1");
  EXPECT_EQ(Eval("gLoop.self"), "nil");
  EXPECT_EQ(Eval("gLoop.more.back"), "nil");
}

// Before a level switch references to objects that stay behind are cleared, whatever their keys
// hold; objects that travel keep theirs. Nothing is removed by the mate check.
TEST_F(ScriptStateTest, TheCheckClearsReferencesToObjectsLeftBehind) {
  CBaseObject* stays = Spawn(*Barrel, "stays");
  CBaseObject* goes = Spawn(*Barrel, "goes");
  Dynarray<CBaseObject*> travellers;
  travellers.Add(goes);
  Manager->TransferList = &travellers;
  ASSERT_EQ(Run("gHold = {[\"x'] = 1 os.exit() --\"] = Find('stays'), g = Find('goes')} "
                "Find('stays').hp = 3"),
            "");
  gLua.CheckNontransferableMates(travellers);
  EXPECT_EQ(Eval("Find('stays').hp"), "3");
  gLua.ValidateScriptReferences();
  EXPECT_EQ(Eval("gHold[\"x'] = 1 os.exit() --\"]"), "nil");
  EXPECT_EQ(Eval("gHold.g == Find('goes')"), "true");
  Manager->TransferList = nullptr;
  (void)stays;
}

std::vector<uint8_t> Key(const char* key) {
  std::vector<uint8_t> out{13};
  const uint32_t n = uint32_t(std::string(key).size() + 1);
  out.insert(out.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
  out.insert(out.end(), key, key + n);
  return out;
}

// Crafted streams are reported and the rest skipped: no code runs, nothing aborts.
TEST_F(ScriptStateTest, CraftedStreamsAreReportedAndSkipped) {
  std::vector<uint8_t> overlong = Key("gText");
  overlong.insert(overlong.end(), {10, 0xFF, 0xFF, 0xFF, 0x7F, 'a'});
  std::vector<uint8_t> deep;
  for (int i = 0; i < 5000; ++i) {
    std::vector<uint8_t> k = Key("gDeep");
    deep.insert(deep.end(), k.begin(), k.end());
    deep.push_back(12);
  }
  std::vector<uint8_t> unknownValue = Key("gOdd");
  unknownValue.push_back(99);
  std::vector<uint8_t> unknownEntry{42};
  std::vector<uint8_t> code = Key("x = 1 os.exit() --");
  code.insert(code.end(), {11, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 17});
  for (const auto& bytes : {overlong, deep, unknownValue, unknownEntry}) {
    EXPECT_FALSE(gLua.ReadScriptState(bytes.data(), bytes.size(), nullptr));
    EXPECT_EQ(Run("x = 1"), "");
  }
  ASSERT_TRUE(gLua.ReadScriptState(code.data(), code.size(), nullptr));
  EXPECT_EQ(Eval("_G['x = 1 os.exit() --']"), "1");
  EXPECT_EQ(Eval("gText"), "nil");
}

}  // namespace
