// CBaseObject as scripts see it: its variables, the members the wrappers compute, the names in
// its error texts, and the views into an object that must not outlive it.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <string>

#include "world/WorldScriptFixture.h"

namespace {

using test_support::WorldScriptFixture;

// Exercises the bound object class from Lua and compares the results with the C++ objects behind
// them. SetUp builds a small tree and hands the parent to scripts as o and its first child as c;
// Run executes code and returns the error text, empty on success, while Eval returns an
// expression's value as text. Globals set by one Run are read by later ones, so the order within a
// test matters. Where a test deletes an object, script values that still refer to it must raise an
// error instead of reaching its memory.
class BaseObjectBindingsTest : public WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    Null = &Keep(new test_support::CFakeTemplate("Box"));
    Parent = Manager->SpawnObjectByTemplate(Null, nullptr);
    Child = Manager->SpawnObjectByTemplate(Null, Parent);
    Grandchild = Manager->SpawnObjectByTemplate(Null, Child);
    // A second child that no member keeps; it is there for the counts.
    Manager->SpawnObjectByTemplate(Null, Parent);
    Hand("o", Parent, "CBaseObject");
    Hand("c", Child, "CBaseObject");
    // Puts the parent at the origin without rotation, so local and global coordinates agree until
    // a test moves it. The global zero stays available to later scripts.
    ASSERT_EQ(Run("zero = Vector:instance(0, 0, 0, 1)  o:TeleportV(zero, zero)"), "");
  }
  CBaseTemplate* Null = nullptr;
  CBaseObject* Parent = nullptr;
  CBaseObject* Child = nullptr;
  CBaseObject* Grandchild = nullptr;
};

TEST_F(BaseObjectBindingsTest, ErrorsNameTheEngineOperations) {
  const struct {
    const char* code;
    const char* error;
  } cases[] = {
      {"CBaseObject.GetPosition(nil)", "invalid 'self' in function 'GetPositionByReference'"},
      {"CBaseObject.TeleportV(nil, zero, zero)", "invalid 'self' in function 'Teleport'"},
      {"CBaseObject.LocalToGlobalCoordinates3(nil)",
       "invalid 'self' in function 'LocalToGlobalCoordinates3ByReference'"},
      {"CBaseObject.GetTemplateName(nil)",
       "invalid 'self' in function 'CBaseObject:GetTemplateName'"},
      {"o:GetTemplateName(1)", "error in function 'CBaseObject:GetTemplateName'."},
      {"o:TestClass('a', 1)", "error in function 'TestClass'."},
      {"o:Get2ndObjectPositionV(nil, 90)", "nil passed as reference"},
      {"o:Freeze(nil)", "nil passed as reference"},
      {"o.Fog_enabled = 'x'", "invalid type in variable assignment"},
  };
  // The name in the text can differ from the one the script called: GetPosition reports
  // GetPositionByReference. Anyone who searches or compares these texts depends on that.
  for (const auto& c : cases) ExpectRaises(c.code, c.error);
}

TEST_F(BaseObjectBindingsTest, TreeVariablesAndCounts) {
  EXPECT_EQ(Eval("o.objCount"), "2");
  // The count includes the object itself: the parent, two children and one grandchild make 4,
  // while objCount holds only the 2 direct children.
  EXPECT_EQ(Eval("o:CountAllDowntree()"), "4");
  EXPECT_EQ(Eval("c.belongsTo == o"), "true");
  EXPECT_EQ(Eval("o.objfirst == c"), "true");
  EXPECT_EQ(Eval("o.CurrentClass"), "nil");
  EXPECT_EQ(Eval("o.id"), std::to_string(Parent->id));
  EXPECT_EQ(Eval("o:GetTemplateName()"), "Box");
  EXPECT_EQ(Eval("o.Fog_enabled"), "1");
  // Flags reach scripts as 1 or nil, so assigning nil is the way to store 0.
  EXPECT_EQ(Run("o.Fog_enabled = nil"), "");
  EXPECT_EQ(Parent->Fog_enabled, 0);
  // The id cannot be assigned. The empty text means that any error will do.
  ExpectRaises("o.id = 3", "");
  EXPECT_EQ(Eval("o.IsOnUsableList"), Parent->UsableNode.member ? "1" : "nil");
}

TEST_F(BaseObjectBindingsTest, ViewsFollowTheObjectAndCopiesDoNot) {
  lua_State* L = gLua.State;
  ASSERT_EQ(Run("p = o:GetPosition()  w = o:LocalToGlobalCoordinates3()  g = o:GlobalCenter()"),
            "");
  lua_getglobal(L, "p");
  // The script value holds the address of the object's own member, which is why later moves show
  // through it. The next check finds the same for the translation part of the render matrix.
  EXPECT_EQ(ToScriptValue(L, -1)->Pointer, static_cast<void*>(&Parent->Position));
  lua_getglobal(L, "w");
  EXPECT_EQ(ToScriptValue(L, -1)->Pointer, static_cast<void*>(&Parent->renderMatrix.m[12]));
  lua_pop(L, 2);
  const std::string before = Eval("g.x");
  ASSERT_EQ(Run("o:TeleportV(Vector:instance(5, 6, 7, 1), zero)"), "");
  EXPECT_EQ(Eval("p.x"), "5");
  EXPECT_EQ(Eval("w.z"), "7");
  // GlobalCenter returned a copy, which keeps the centre from before the move.
  EXPECT_EQ(Eval("g.x"), before);
}

TEST_F(BaseObjectBindingsTest, AViewOfADeadObjectRaisesInsteadOfReading) {
  // All of these are taken while the child still lives; the views must become invalid through its
  // death alone, without the script doing anything.
  ASSERT_EQ(Run("p = c:GetPosition()  m = c.locationMatrix  r = c:GetRotation()"), "");
  ASSERT_EQ(Run("v = c:LocalToGlobalCoordinatesV(Vector:instance(1, 2, 3, 1))"), "");
  // The child has to give up its own children and leave the parent's list before it is deleted, or
  // the tree would keep a pointer to it.
  Child->DeleteChildrenAndDetach();
  delete Child;
  ExpectRaises("return p.x", "invalid 'self'");
  ExpectRaises("return r.y", "invalid 'self'");
  // Here the dead view is an argument, not the object called on, so the argument check refuses it
  // and the text differs.
  ExpectRaises("o:LocalToGlobalMatrixM(m)", "error in function 'LocalToGlobalMatrixM'.");
  ExpectRaises("c:GetPosition()", "invalid 'self' in function 'GetPositionByReference'");
  EXPECT_NE(Eval("v.x"), "nil");  // a copy is the script's own
  // A new object at the same address does not bring the old view back.
  Child = Manager->SpawnObjectByTemplate(Null, Parent);
  ExpectRaises("return p.x", "invalid 'self'");
}

// A game object's value keeps the members it read on its own metatable: a change of the class
// tables, and the value's own fields, must still show at once, its variables are read anew each
// time, and the binding library still knows its type.
TEST_F(BaseObjectBindingsTest, MembersReadBeforeFollowTheClassAndTheObjectsFields) {
  const struct {
    const char* code;
    const char* read;
    const char* expected;
  } steps[] = {
      {"", "o:GetTemplateName()", "Box"},
      {"", "o.objCount", "2"},
      {"", "tolua.type(o)", "CBaseObject"},
      {"", "rawequal(getmetatable(o), CBaseObject)", "true"},
      {"", "o.Missing", "nil"},
      {"rawset(CBaseObject, 'GetTemplateName', function() return 'raw' end)",
       "o:GetTemplateName()", "raw"},
      {"", "c:GetTemplateName()", "raw"},
      {"o.GetTemplateName = function() return 'own' end", "o:GetTemplateName()", "own"},
      {"", "c:GetTemplateName()", "raw"},
  };
  // The steps build on each other: the raw function set for the class stays in force, so c still
  // answers 'raw' after o has been given its own.
  for (const auto& step : steps) {
    ASSERT_EQ(Run(step.code), "") << step.code;
    EXPECT_EQ(Eval(step.read), step.expected) << step.code;
  }
  EXPECT_EQ(Eval("c.objCount"), "1");
  Child->DeleteChildrenAndDetach();
  delete Child;
  // Cleared because the object is gone; Grandchild is not used after this either.
  Child = nullptr;
  ExpectRaises("c:GetPosition()", "invalid 'self' in function 'GetPositionByReference'");
}

// Values of game objects that scripts drop, with the views they handed out, are collected and
// leave nothing behind in the binding library's tables.
TEST_F(BaseObjectBindingsTest, DroppedObjectValuesLeaveNoMetatablesBehind) {
  lua_State* L = gLua.State;
  // Counts the registry tables marked with .own, the metatables made for single values. They are
  // the keys of their entries, not the values.
  const auto ownMetatables = [L] {
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
      // Drops the value and leaves the key on top, both to be examined here and because lua_next
      // needs it to find the following entry.
      lua_pop(L, 1);
      if (lua_istable(L, -1)) {
        lua_getfield(L, -1, ".own");
        count += lua_toboolean(L, -1);
        lua_pop(L, 1);
      }
    }
    return count;
  };
  // Reading a member gives o and c their own metatables now, so these are already part of the
  // count taken before the loop.
  ASSERT_EQ(Run("o:GetTemplateName() c:GetTemplateName()"), "");
  const int before = ownMetatables();
  // The table holds its entries weakly, so it does not keep the views alive itself. While g lives,
  // asking again must return the same view, even after another one was made. Several collections
  // are needed because a value with a finalizer is freed only in a cycle after the one that
  // finalizes it.
  ASSERT_EQ(Run("views = setmetatable({}, { __mode = 'v' }) "
                "for i = 1, 20 do "
                "  local g = c.objfirst "
                "  g:GetTemplateName() "
                "  views[i] = g:GetPosition() "
                "  assert(rawequal(views[i], g:GetPosition())) "
                "  g:GetRotation() "
                "  assert(rawequal(views[i], g:GetPosition())) "
                "end "
                "for i = 1, 4 do collectgarbage() end"),
            "");
  EXPECT_EQ(ownMetatables(), before);
  EXPECT_EQ(Eval("next(views)"), "nil");
  Run("views = nil");
}

TEST_F(BaseObjectBindingsTest, CoordinateConversions) {
  ASSERT_EQ(Run("o:TeleportV(Vector:instance(10, 0, 0, 1), zero)"), "");
  EXPECT_EQ(Eval("o:LocalToGlobalCoordinatesV(Vector:instance(1, 2, 3, 1)).x"), "11");
  EXPECT_EQ(Eval("o:GlobalToLocalCoordinates(Vector:instance(11, 2, 3, 1)).x"), "1");
  const Matrix* copy = ValueOf<const Matrix>("o:LocalToGlobalMatrix()");
  ASSERT_NE(copy, nullptr);
  // The result has to be a copy, so that a script cannot change the object's matrix through it.
  EXPECT_NE(copy, &Parent->renderMatrix);
  EXPECT_EQ(copy->m[12], 10);
  Hand("scene", Manager->GetScene(), "CBaseObject");
  Manager->GetScene()->renderMatrix.m[12] = 3;  // a scene never moves; this shows who multiplies
  // The scene's translation of 3 is ignored for coordinates, but counts in the matrix product
  // below: 3 + 10 = 13.
  EXPECT_EQ(Eval("scene:LocalToGlobalCoordinatesV(Vector:instance(1, 2, 3, 1)).x"), "1");
  const Matrix* product = ValueOf<const Matrix>("scene:LocalToGlobalMatrixM(o.renderMatrix)");
  ASSERT_NE(product, nullptr);
  EXPECT_EQ(product->m[12], 13);
  const Matrix* local = ValueOf<const Matrix>("o:GlobalToLocalMatrix(o.renderMatrix)");
  ASSERT_NE(local, nullptr);
  // The inverse of the parent's matrix times that same matrix is the identity, so no translation
  // remains.
  EXPECT_NEAR(local->m[12], 0, 1e-5);
  ASSERT_EQ(Run("out = Vector:instance()  o:GetGlobalCenter(out)  out3 = CVector3:instance()"
                "  o:GetGlobalCenter3(out3)"),
            "");
  EXPECT_EQ(Eval("out.x == o:GlobalCenter().x and out3.x == out.x"), "true");
}

TEST_F(BaseObjectBindingsTest, RelativePlacementBands) {
  const struct {
    double angle;
    const char* code;
  } cases[] = {{0, "IN_FRONT"}, {44, "IN_FRONT"}, {46, "ON_LEFT"},  {135, "ON_LEFT"},
               {136, "BEHIND"}, {-46, "ON_RIGHT"}, {-136, "BEHIND"}};
  // A width of 90 puts the front band at 45 degrees to either side. 44 is in front, 46 to the
  // left, and beyond 135 the point is behind. Positive angles turn from +z towards +x.
  for (const auto& c : cases) {
    const std::string point = "CVector3:instance(math.sin(math.rad(" + std::to_string(c.angle) +
                              ")), 0, math.cos(math.rad(" + std::to_string(c.angle) + ")))";
    ASSERT_EQ(Run("code, angle = o:Get2ndObjectPositionV(" + point + ", 90)"), "") << c.angle;
    // The placement codes are script globals, so the comparison is made in Lua and their numbers
    // stay out of the test.
    EXPECT_EQ(Eval("code == " + std::string(c.code)), "true") << c.angle;
    EXPECT_NEAR(std::stod(Eval("angle")), c.angle, 1e-3);
  }
  EXPECT_EQ(Run("code, angle = o:Get2ndObjectPosition(c, 90, 5)"), "");
  EXPECT_EQ(Eval("angle ~= nil"), "true");
  EXPECT_EQ(Eval("o:IsPositionValid(1, 6)"), "nil");
  EXPECT_EQ(Eval("o:IsPositionValid(3, 7)"), "1");
  EXPECT_EQ(Eval("o:IsPositionValid(0, 8)"), "nil");
}

TEST_F(BaseObjectBindingsTest, DefaultsReachTheEngine) {
  // Both objects are on the update list, so a call that wrongly went on to the children would take
  // the child off too.
  Manager->AddObjectToUpdateList(Parent);
  Manager->AddObjectToUpdateList(Child);
  // Each handler is a field of one object, not of the class, so the two globals show exactly whose
  // handler ran.
  ASSERT_EQ(Run("function o:OnTotalDisable() disabled = (disabled or 0) + 1 end "
                "function c:OnTotalDisable() childDisabled = 1 end"),
            "");
  EXPECT_EQ(Eval("o:TotalDisable()"), "1");  // the engine's answer: it was on the list
  EXPECT_EQ(Global("disabled"), "1");
  EXPECT_EQ(Global("childDisabled"), "nil");
  EXPECT_FALSE(Manager->IsOnUpdateList(Parent));
  EXPECT_TRUE(Manager->IsOnUpdateList(Child));  // not down the tree
  EXPECT_EQ(Run("o:Hide(1)  o:StopWaves()  o:AddTimerCall('f', 1)  o:DeleteTimerCalls()"), "");
  EXPECT_EQ(Parent->Hidden, 1);
}

}  // namespace
