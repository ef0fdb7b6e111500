// The objects package: its constants and the script class tree.
#include <gtest/gtest.h>

#include <tolua++.h>

#include <string>

#include "ScriptFixture.h"
#include "script/BindingRuntime.h"
#include "script/packages/ObjectBindings.h"

namespace {

using ObjectsPackageTest = test_support::ScriptFixture;

// Checks the objects package from both sides of the binding: script expressions run through the
// fixture, and C++ calls work directly on the shared Lua state. Constants are read as globals, and
// type tests push one dummy pointer under different class names. The last case closes the package
// and checks which names vanish and which type relations stay.
TEST_F(ObjectsPackageTest, ConstantsHaveTheirValues) {
  const struct {
    const char* name;
    double value;
  } cases[] = {
      {"IN_FRONT", 0},          {"CI_TARGETABLE", 4},
      {"SFXM_FRAME4", 18},      {"SFXM_MAXMESHMOUNTS", 20},
      {"INTERSECT_AS_SIGHT", 0x40000},  {"TYPE_BILLBOARD_SYSTEM", 0x4000000},
      {"TYPE_SCENE", 4},        {"GS_UPDATE", 6},
      {"CategA_Idle", 0},       {"CategA_IdleTargetting", 77},
      {"CategA_Reload", 79},    {"CategA_wo_Ammo", 92},
      {"CategA_Attack_UltraSquat_BR", 137}, {"MAX_CATEG_A", 138},
      {"NOISE_MIN", 2},         {"NOISE_MAX", 8},
      {"MM_CHANGE_END", 22},    {"AM_ATTACK_EQUIVALENT", 9},
      {"MOVE_ATTACK", 0x40000000}, {"MOVE_MAINTAIN_HEIGHT", 0x80},
      {"MOVE_FACE_TARGET", 0x20000000}, {"ACTANIM_IMMEDIATE", 0x20},
      {"TICK_REPEAT", 1},       {"BO_AUTOMATIC_CAMERA_BLENDING", 2},
  };
  for (const auto& c : cases) {
    lua_getglobal(gLua.State, c.name);
    // The type check is needed because lua_tonumber gives 0 for a nil global, so a missing
    // IN_FRONT would still equal its expected 0.
    EXPECT_TRUE(lua_isnumber(gLua.State, -1)) << c.name;
    EXPECT_EQ(lua_tonumber(gLua.State, -1), c.value) << c.name;
    lua_pop(gLua.State, 1);
  }
  EXPECT_EQ(Eval("CategA_78"), "nil");
}

// Whether a value pushed as `pushed` passes the runtime's test for `tested`.
bool Passes(const char* pushed, const char* tested) {
  // Only the class name given to the push matters to the test, so one int's address stands in for
  // an object of any class.
  static int object;
  lua_State* L = gLua.State;
  PushScriptObject(L, &object, pushed);
  tolua_Error err;
  const bool passes = tolua_isusertype(L, lua_gettop(L), tested, 0, &err) != 0;
  lua_pop(L, 1);
  return passes;
}

TEST_F(ObjectsPackageTest, TheClassTreeDecidesTheTypeTests) {
  EXPECT_TRUE(Passes("CBaseCharacterObject", "CMeshObject"));
  EXPECT_TRUE(Passes("CBaseCharacterObject", "CBaseObject"));
  EXPECT_TRUE(Passes("CWeaponObject", "CItemObject"));
  // A non-const value passes where a const one is asked for; the last line checks that the reverse
  // fails.
  EXPECT_TRUE(Passes("CTestSphereObject", "const CTestBoxObject"));
  EXPECT_FALSE(Passes("CBaseObject", "CMeshObject"));
  EXPECT_FALSE(Passes("CItemObject", "CBaseCharacterObject"));
  EXPECT_FALSE(Passes("CSceneIterator", "CBaseObject"));
  EXPECT_FALSE(Passes("const CMeshObject", "CMeshObject"));
}

TEST_F(ObjectsPackageTest, TheManagersAreTheEnginesOwn) {
  EXPECT_EQ(Eval("gObjectManager"), "nil");  // none exists in this test
  // Nil is accepted by the typed variable, while a value of another class raises.
  EXPECT_EQ(Run("gObjectManager = nil"), "");
  ExpectRaises("gTemplateManager = gLua", "invalid type in variable assignment.");
}

TEST_F(ObjectsPackageTest, ClosingRemovesTheNamesButNotTheTypes) {
  static int object;
  // Handed over before the close, so a live value exists while the names go.
  Hand("kept", &object, "CMeshObject");
  CloseObjectBindings(gLua.State);
  for (const char* name : {"MAX_CATEG_A", "IN_FRONT", "BO_AUTOMATIC_CAMERA_BLENDING",
                           "CMeshObject", "CFreeSpaceMap", "gObjectManager", "gTemplateManager"})
    EXPECT_EQ(Eval(name), "nil") << name;
  // The game package's names and the values already handed out stay.
  EXPECT_EQ(Eval("CAMERA_INTERPOLATION_SINE"), "4");
  EXPECT_EQ(Eval("type(CGameTime)"), "table");
  EXPECT_TRUE(Passes("CBaseCharacterObject", "CMeshObject"));
  EXPECT_EQ(Run("gObjectManager = 1"), "");  // now a plain global
  EXPECT_EQ(Eval("gObjectManager"), "1");
}

}  // namespace
