// The aiming record and the hit records as scripts see them.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "world/manager/PreciseHitWrp.h"
#include "script/CloneRegistry.h"
#include "script/ScriptFixture.h"
#include "world/manager/Targetter.h"

namespace {

// Gives scripts the fixture's own CTargetter as the global t, so a test can change the record on
// one side and read it on the other.
class TargetterBindingsTest : public test_support::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    Hand("t", &Aim, "CTargetter");
  }
  // Destroyed after TearDown has closed the script state, so the record outlives the script values
  // that point to it.
  CTargetter Aim;
};

TEST_F(TargetterBindingsTest, VariablesReadAndWriteTheRecord) {
  Aim.triangle.triangle = 7;
  Aim.triangle.u = 0.25f;
  Aim.ray = CVector3(1, 2, 3);
  EXPECT_EQ(Eval("t.triangle.triangle"), "7");
  EXPECT_EQ(Eval("t.triangle.u"), "0.25");
  EXPECT_EQ(Eval("t.ray.y"), "2");
  // A zero flag and a null pointer both read as nil in script.
  EXPECT_EQ(Eval("t.validTarget"), "nil");
  EXPECT_EQ(Eval("t.target"), "nil");
  ASSERT_EQ(Run("tri = t.triangle  ray = t.ray"), "");
  Aim.triangle.u = 0.5f;  // views read the live record
  Aim.ray.y = 9;
  EXPECT_EQ(Eval("tri.u"), "0.5");
  EXPECT_EQ(Eval("ray.y"), "9");

  // The integer member drops the fraction, so 3.9 is stored as 3, while the float members keep
  // theirs.
  EXPECT_EQ(Run("t.IntersectDead = 1  t.CurrentAccuracy = 0.5  t.info = 3.9  t.PosX = 0.25"), "");
  EXPECT_EQ(Aim.IntersectDead, 1);
  EXPECT_FLOAT_EQ(Aim.CurrentAccuracy, 0.5f);
  EXPECT_EQ(Aim.info, 3);
  EXPECT_FLOAT_EQ(Aim.PosX, 0.25f);
  EXPECT_EQ(Run("t.IntersectDead = nil"), "");
  EXPECT_EQ(Aim.IntersectDead, 0);
  ExpectRaises("t.CurrentAccuracy = 'x'", "invalid type in variable assignment.");
  EXPECT_EQ(Run("t.validTarget = 1  t.triangle.u = 1"), "");  // read-only: the record stays
  EXPECT_EQ(Aim.validTarget, 0);
  EXPECT_FLOAT_EQ(Aim.triangle.u, 0.5f);
}

TEST_F(TargetterBindingsTest, ViewsOfAForgottenRecordRaise) {
  ASSERT_EQ(Run("ray = t.ray  m = t.matrix  tri = t.triangle"), "");
  // The script values for the ray and the triangle still exist, but using them now raises an error
  // instead of reading the record.
  Aim.ForgetScriptSide(gLua);
  ExpectRaises("return ray.x", "invalid 'self'");
  ExpectRaises("return tri.u", "invalid 'self'");
}

TEST_F(TargetterBindingsTest, AHitRecordLivesUntilCollectedAndTakesItsTriangleAlong) {
  lua_State* L = gLua.State;
  auto* hit = new sPreciseHitWrp;
  hit->triangle.u = 0.75f;
  PushScriptObject(L, hit, "sPreciseHitWrp");
  // Makes the collector responsible for the record, so the test never deletes it.
  ScriptRegisterGc(L, lua_gettop(L));
  lua_setglobal(L, "kept");
  // The record's triangle was shown to scripts once, with a field of the script's own.
  Hand("seen", &hit->triangle, "sRayShootTriangleInfo");
  ASSERT_EQ(Run("seen.note = 'mine'"), "");
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(Eval("kept ~= nil and seen.u"), "0.75");  // the event is over, the record stays
  ASSERT_EQ(Run("kept = nil  collectgarbage()  collectgarbage()"), "");
  EXPECT_EQ(Eval("seen.note"), "nil");
  ExpectRaises("return seen.u", "invalid 'self'");
}

TEST_F(TargetterBindingsTest, DeletingAHitRecordChecksItsCall) {
  auto* hit = new sPreciseHitWrp;
  Hand("h", hit, "sPreciseHitWrp");
  // The refused call must leave the record alone, because the correct delete further down still
  // has to succeed. A second delete finds no object and raises an error.
  ExpectRaises("h:delete(1)", "error in function 'delete'.");
  ExpectRaises("sPreciseHitWrp.delete(nil)", "invalid 'self' in function 'delete'");
  EXPECT_EQ(Run("h:delete()"), "");
  ExpectRaises("h:delete()", "invalid 'self' in function 'delete'");
}

}  // namespace
