// The math package through scripts: CVector2, CVector3 and Vector as values the scripts own,
// their operators and members, the checks the wrappers add, and the collection of their values.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "ScriptFixture.h"
#include "script/BindingRuntime.h"
#include "script/CloneRegistry.h"
#include "script/packages/MathBindings.h"
#include "world/math/MathTypes.h"

namespace {

// A Lua expression and the text it must evaluate to. A C++ true reads as 1 and false as nil, while
// a comparison made in Lua reads as true or false.
struct sCase {
  const char* expression;
  const char* expected;
};

class MathPackageTest : public test_support::ScriptFixture {
 protected:
  // The show helper skips components the class lacks, so it prints two, three or four numbers.
  // Nine significant digits are enough to identify a float exactly, which is why the float nearest
  // to 0.6 appears as 0.600000024 in the expected texts.
  void SetUp() override {
    ScriptFixture::SetUp();
    // The components of a vector as text, whatever its class.
    ASSERT_EQ(Run("function show(v)"
                  "  local t = {}"
                  "  for _, c in ipairs({'x', 'y', 'z', 'w'}) do"
                  "    if v[c] then t[#t + 1] = string.format('%.9g', v[c]) end"
                  "  end"
                  "  return table.concat(t, ' ')"
                  " end"
                  " function V2(x, y) return CVector2:instance(x, y) end"
                  " function V3(x, y, z) return CVector3:instance(x, y, z) end"
                  " function V4(x, y, z, w) return Vector:instance(x, y, z, w) end"),
              "");
  }

  void ExpectCases(const sCase* cases, size_t count) {
    for (size_t i = 0; i < count; i++) EXPECT_EQ(Eval(cases[i].expression), cases[i].expected)
        << cases[i].expression;
  }

  // The objects the clone registry holds for scripts.
  static int OwnedValues() {
    if (!gCloneState) return 0;
    int count = 0;
    // A nil key starts the walk through the registry. lua_next pops a key and pushes the next key
    // with its value; at the end it pushes nothing, so the stack is level again on return.
    lua_pushnil(gCloneState);
    while (lua_next(gCloneState, LUA_REGISTRYINDEX)) {
      // Drops the value and keeps the key, which is both what the next line examines and what
      // lua_next needs to go on. Owned objects appear as light userdata keys; keys of other kinds
      // are passed over.
      lua_pop(gCloneState, 1);
      if (lua_islightuserdata(gCloneState, -1)) count++;
    }
    return count;
  }
};

// Left and right follow a y axis that points down: for the line from (0, 0) to (1, 0), y = -1 is
// left and y = 1 is right. Vector's isOnLeftSideXY, tested further down, has y = 1 on the left of
// the same line.
TEST_F(MathPackageTest, Vector2Members) {
  const sCase cases[] = {
      {"show(V2(1, 2) + V2(3, 4))", "4 6"},
      {"show(V2(1, 2):operator_sub())", "-1 -2"},
      {"show(V2(1, 2) - V2(3, 5))", "-2 -3"},
      {"show(V2(1, 2) * 2)", "2 4"},
      {"show(V2(1, 2) / 4)", "0.25 0.5"},
      {"show(CVector2:instance())", "0 0"},
      {"show(CVector2:instance(V3(7, 8, 9)))", "7 8"},
      {"show(CVector2:instance(V4(5, 6, 7, 8)))", "5 6"},
      // c = 2a + 3b in the basis a, b.
      {"show(CVector2:instance(V2(1, 1), V2(1, -1), V2(5, -1)))", "2 3"},
      // Strict: a difference of exactly 2^-23 is not equal.
      {"V2(0, 0):equal(V2(2^-23, 0))", "nil"},
      {"V2(0, 0):equal(V2(2^-24, 0))", "1"},
      {"V2(0, 0):equal(V2(0.5, 0), 0.6)", "1"},
      {"V2(3, 4):length()", "5"},
      {"V2(3, 4):length2()", "25"},
      {"V2(0.5, 0):onLine(V2(0, 0), V2(1, 0))", "1"},
      {"V2(0.5, 0.0001):onLine(V2(0, 0), V2(1, 0))", "nil"},
      {"V2(0.5, 1):leftOfLine(V2(0, 0), V2(1, 0))", "nil"},
      {"V2(0.5, -1):leftOfLine(V2(0, 0), V2(1, 0))", "1"},
      {"V2(0.5, 1):rightOfLine(V2(0, 0), V2(1, 0))", "1"},
      // On the edge from b to c: inside for both windings.
      {"V2(1, 1):insideTriangle(V2(0, 0), V2(2, 0), V2(0, 2))", "1"},
      {"V2(1, 1):insideTriangle(V2(0, 0), V2(0, 2), V2(2, 0))", "1"},
      // On the edge from a to b: inside for one winding only.
      {"V2(1, 0):insideTriangle(V2(0, 0), V2(2, 0), V2(0, 2))", "1"},
      {"V2(1, 0):insideTriangle(V2(2, 0), V2(0, 0), V2(0, 2))", "nil"},
      {"V2(3, 3):insideTriangle(V2(0, 0), V2(2, 0), V2(0, 2))", "nil"},
      // Borders are outside.
      {"V2(1, 0.5):insideBox(V2(1, 0), V2(2, 1))", "nil"},
      {"V2(1.5, 0.5):insideBox(V2(1, 0), V2(2, 1))", "1"},
      {"V2(3, 4):insideCircle(V2(0, 0), 5)", "nil"},
      {"V2(3, 4):insideCircle(V2(0, 0), 5.001)", "1"},
  };
  ExpectCases(cases, std::size(cases));

  // A line whose ends coincide has no direction, so the point stays where it is.
  ASSERT_EQ(Run("p = V2(3, 4) p:projectOnLine(V2(1, 1), V2(1, 1))"), "");
  EXPECT_EQ(Eval("show(p)"), "3 4");
  // The foot of the perpendicular lies at x = 5, past the end at 2, so the result is held at the
  // end point: the line is treated as a segment.
  ASSERT_EQ(Run("p = V2(5, 1) p:projectOnLine(V2(0, 0), V2(2, 0))"), "");
  EXPECT_EQ(Eval("show(p)"), "2 0");
  ASSERT_EQ(Run("p = V2(1, 1) p:projectOnLine(V2(0, 0), V2(4, 0)) p:Set(p.x + 1, 9)"), "");
  EXPECT_EQ(Eval("show(p)"), "2 9");
}

TEST_F(MathPackageTest, OperatorsFollowTheLeftOperand) {
  // The negation is operator_sub without an operand; the unary minus has no mapping.
  ExpectRaises("x = -V2(1, 2)", "attempt to perform arithmetic");
  // Lua also looks for the operator in the right operand, but the function then receives the
  // number 2 where it needs the vector as self. The wording of that error is left open here.
  EXPECT_NE(Run("x = 2 * V2(1, 2)"), "");
  ExpectRaises("x = V2(1, 2) + 1", "error in function 'operator_add'.");
  ExpectRaises("x = V2(1, 2):operator_add(nil)", "error (nil passed as reference)");
  // A missing self is reported under the C++ name, such as operator+, while the argument errors
  // use the script name operator_add.
  ExpectRaises("x = CVector2.operator_add(nil, V2(1, 2))",
               "invalid 'self' in function 'operator+'");
  ExpectRaises("x = CVector2.operator_sub(nil)", "invalid 'self' in function 'operator-'");
  ExpectRaises("x = CVector3.operator_mul(nil, 2)", "invalid 'self' in function 'operator*'");
  ExpectRaises("x = Vector.operator_div(nil, 2)", "invalid 'self' in function 'operator/'");
  ExpectRaises("x = CVector3.operator_get(nil, 0)", "invalid 'self' in function 'operator[]'");
  ExpectRaises("CVector3.operator_set(nil, 0, 1)", "invalid 'self' in function 'operator&[]'");
  ExpectRaises("x = CVector3.length(nil)", "invalid 'self' in function 'length'");
  ExpectRaises("V2(1, 2).x = 'a'", "invalid type in variable assignment.");
  // instance is called on the class table or on any value of the class.
  EXPECT_EQ(Eval("show(V3(1, 2, 3):instance(4, 5, 6))"), "4 5 6");
  ExpectRaises("x = CVector3:instance({})", "error in function 'instance'.");
}

TEST_F(MathPackageTest, Vector3Members) {
  // An index is cut toward zero, so 1.7 reads y and -0.5 reads x. setLengthXZ scales x and z and
  // keeps y: (3, 5, 4) has length 5 there and is doubled to reach 10, while (0, 5, 0) has no
  // length to scale and stays as it is. XYZ_L needs all three components to be smaller, so the
  // equal y in its first case makes it fail.
  const sCase cases[] = {
      {"show(CVector3:instance())", "0 0 0"},
      {"show(CVector3:instance(V2(1, 2)))", "1 2 0"},
      {"show(CVector3:instance(V4(1, 2, 3, 4)))", "1 2 3"},
      {"show(CVector3:instance(V3(1, 2, 3)))", "1 2 3"},
      {"V3(4, 5, 6)[0]", "4"},
      {"V3(4, 5, 6)[1]", "5"},
      {"V3(4, 5, 6)[2]", "6"},
      {"V3(4, 5, 6)[1.7]", "5"},
      {"V3(4, 5, 6)[-0.5]", "4"},
      {"show(V3(1, 2, 3) * V3(4, 5, 6))", "4 10 18"},
      {"show(V3(1, 2, 3) * 2)", "2 4 6"},
      {"show(V3(1, 2, 3):cross(V3(0, 0, 1)))", "2 -1 0"},
      {"V3(1, 2, 3):dot(V3(4, 5, 6))", "32"},
      // x and y are compared; z is not.
      {"V3(1, 2, 3):equalXZ(V3(1, 2, 99))", "1"},
      {"V3(1, 3, 3):equalXZ(V3(1, 2, 3))", "nil"},
      {"V3(1, 2, 3):equalXYZ(V3(1, 2, 3.5), 0.1, 0.1, 0.6)", "1"},
      {"V3(1, 2, 3):equalXYZ(V3(1, 2, 3.5))", "nil"},
      {"V3(1, 2, 3):XYZ_L(V3(2, 2, 4))", "nil"},
      {"V3(1, 2, 3):XYZ_L(V3(2, 3, 4))", "1"},
      {"V3(1, 2, 3):XYZ_LE(V3(1, 2, 3))", "1"},
      {"V3(1, 2, 3):insideBox(V3(1, 0, 0), V3(5, 5, 5))", "nil"},
      {"V3(0, 3, 4):insideSphere(V3(0, 0, 0), 5)", "nil"},
      {"show(V3(0, 0, 0):normalize())", "0 0 0"},
      {"show(V3(0, 3, 4):normalized())", "0 0.600000024 0.800000012"},
      {"show(V3(1, 2, 3):setLength(0))", "0 0 0"},
      {"show(V3(0, 5, 0):setLengthXZ(3))", "0 5 0"},
      {"show(V3(3, 5, 4):setLengthXZ(10))", "6 5 8"},
      {"V3(-1, 2, -3):manhattan_length()", "6"},
      {"V3(-1, 2, -3):max_length()", "3"},
      {"V3(0, 3, 4):lengthXZ()", "4"},
      // Scalar results are summed in double precision from the float components.
      {"V3(0.1, 0, 0):length2() == 0.100000001490116119384765625^2", "true"},
      {"V4(0.1, 0, 0, 0):dot3(V4(0.1, 0, 0, 0)) == 0.100000001490116119384765625^2", "true"},
  };
  ExpectCases(cases, std::size(cases));

  // The index 0.5 is cut to 0, so v is (7, 2, 9) when it is normalized. The method changes v and
  // returns that same script value, where Vector's normalize returns a copy.
  ASSERT_EQ(Run("v = V3(1, 2, 3) v[2] = 9 v[0.5] = 7 r = v:normalize()"), "");
  EXPECT_EQ(Eval("rawequal(r, v)"), "true");
  // A z of 180 is folded into the other two angles: x becomes 10 + 180 = 190, y becomes 180 - 20 =
  // 160 and z becomes 0. In w the angles are just brought into one turn: -90 gives 270 and 370
  // gives 10.
  ASSERT_EQ(Run("v = V3(10, 20, 180) v:CorrectRotation() w = V3(-90, 370, 0) w:CorrectRotation()"),
            "");
  EXPECT_EQ(Eval("show(v)"), "190 160 0");
  EXPECT_EQ(Eval("show(w)"), "270 10 0");
  ASSERT_EQ(Run("v = V3(1, 2, 3) v:Set(V4(4, 5, 6, 7)) w = V3(0, 0, 0) w:Set(v) w:Set(w.x, 1, 2)"),
            "");
  EXPECT_EQ(Eval("show(w)"), "4 1 2");
}

// The range check applies after an index is cut toward zero, and NaN and 1e300 must fail it as 3
// and -1 do. The const views point at locals of this test, so a write that slipped through would
// show in held and heldVector at the end.
TEST_F(MathPackageTest, IndicesOutsideTheVectorAndConstViewsAreRefused) {
  CVector3 held(4, 5, 6);
  Vector heldVector(1, 2, 3, 4);
  Hand("view", &held, "const CVector3");
  Hand("view4", &heldVector, "const Vector");
  const struct {
    const char* code;
    const char* error;
  } cases[] = {
      {"x = V3(1, 2, 3)[3]", "error in function 'operator_get'."},
      {"x = V3(1, 2, 3)[-1]", "error in function 'operator_get'."},
      {"x = V3(1, 2, 3)[0/0]", "error in function 'operator_get'."},
      {"x = V3(1, 2, 3)[1e300]", "error in function 'operator_get'."},
      {"v = V3(1, 2, 3) v[3] = 1", "error in function 'operator_set'."},
      {"x = V4(1, 2, 3, 4)[4]", "error in function 'operator_get'."},
      {"v = V4(1, 2, 3, 4) v[-2] = 1", "error in function 'operator_set'."},
      // A view of a vector the engine holds reads through the members that only read.
      {"x = view[0]", "error in function 'operator_get'."},
      {"view:normalize()", "error in function 'normalize'."},
      {"x = view:normalized()", "error in function 'normalized'."},
      {"view:Set(1, 2, 3)", "error in function 'Set'."},
      {"view:CorrectRotation()", "error in function 'CorrectRotation'."},
      {"view4:clamp()", "error in function 'clamp'."},
      {"view4:SetW1()", "error in function 'SetW1'."},
      {"view4[0] = 1", "error in function 'operator_set'."},
      {"view:delete()", "error in function 'delete'."},
  };
  for (const auto& c : cases) ExpectRaises(c.code, c.error);
  for (const auto& c : cases) EXPECT_EQ(Run(c.code).find("#f"), std::string::npos) << c.code;
  EXPECT_EQ(Eval("view:length() == math.sqrt(16 + 25 + 36)"), "true");
  EXPECT_EQ(Eval("show(view + view)"), "8 10 12");
  EXPECT_EQ(Eval("view4[3]"), "4");
  // The refused view:Set(1, 2, 3) would have left 1 here.
  EXPECT_EQ(held.x, 4.0f);
  EXPECT_EQ(heldVector.x, 1.0f);
}

TEST_F(MathPackageTest, VectorMembers) {
  // Adding, scaling and negating include w. normalize divides it by the length of x, y and z as
  // well (1 / 5 = 0.2), but when that length is zero it puts in (1, 0, 0) and keeps w; cross sets
  // it to 1. The instance made from two vectors is the second minus the first: (4, 5, 6) - (1, 1,
  // 1) = (3, 4, 5). sign3 adds 1 for the negative x and 4 for the negative z, which makes 5.
  const sCase cases[] = {
      {"show(Vector:instance(5, 6))", "5 6 0 1"},
      {"show(Vector:instance())", "0 0 0 0"},
      {"select(2, Vector:instance(5))", "5"},
      {"show(Vector:instance(V4(1, 1, 1, 1), V4(4, 5, 6, 9)))", "3 4 5 1"},
      {"show(Vector:instance(V3(1, 2, 3)))", "1 2 3 1"},
      {"show(V4(1, 2, 3, 1) + V4(1, 1, 1, 1))", "2 3 4 2"},
      {"show(V4(1, 2, 3, 1) * 2)", "2 4 6 2"},
      {"show(V4(1, 2, 3, 1) * V4(2, 2, 2, 3))", "2 4 6 3"},
      {"show(V4(1, 2, 3, 1):operator_sub())", "-1 -2 -3 -1"},
      {"show(V4(1, 2, 3, 1) - V4(1, 1, 1, 1))", "0 1 2 0"},
      {"show(V4(0, 0, 0, 5):normalize())", "1 0 0 5"},
      {"show(V4(0, 3, 4, 1):normalize())", "0 0.600000024 0.800000012 0.200000003"},
      {"V4(-1, 2, -3, 1):sign3()", "5"},
      {"V4(1, 1, 0, 1):projectionAxis()", "1"},
      {"V4(2, 1, 2, 1):projectionAxis()", "0"},
      {"V4(0, 0, 0, 1):GetT(V4(2, 7, 0, 1), V4(1, 1, 0, 0))", "2"},
      {"V4(0, 0, 0, 1):GetT(V4(2, 7, 0, 1), V4(0, 0, 0, 0))", "0"},
      {"V4(5, 0, 0, 1):isBetween(V4(0, 0, 0, 1), V4(10, 0, 0, 1))", "1"},
      {"V4(10, 0, 0, 1):isBetween(V4(0, 0, 0, 1), V4(10, 0, 0, 1))", "nil"},
      {"V4(1, 2, 3, 4):dot4(V4(1, 1, 1, 1))", "10"},
      {"V4(3, 9, 4, 1):lengthXZ()", "5"},
      {"V4(1, 2, 3, 1):equalXZ(V4(1, 2, 99, 1))", "1"},
      {"V4(0, 1, 0, 1):isOnLeftSideXY(V4(0, 0, 0, 1), V4(1, 0, 0, 1))", "1"},
      {"V4(0, -1, 0, 1):isOnLeftSideXY(V4(0, 0, 0, 1), V4(1, 0, 0, 1))", "nil"},
      {"V4(0, 0, 1, 1):isOnLeftSideXZ(V4(0, 0, 0, 1), V4(1, 0, 0, 1))", "1"},
      {"V4(0, 1, 0, 1):isOnLeftSideYZ(V4(0, 0, 0, 1), V4(0, 0, 1, 1))", "nil"},
      {"Vector.Epsilon == 9.99999997475242707878e-07", "true"},
      {"Vector:instance(1, 2).Epsilon == Vector.Epsilon", "true"},
      {"show(V4(1, 2, 3, 1):cross(V4(0, 0, 1, 7)))", "2 -1 0 1"},
  };
  // GetT divides along a single axis: for the offset (2, 7, 0) and the direction (1, 1, 0) it uses
  // x, 2 / 1 = 2. A zero direction gives 0.
  ExpectCases(cases, std::size(cases));

  ASSERT_EQ(Run("v, n = Vector:instance(5)"), "");
  EXPECT_EQ(Eval("v.x .. ' ' .. v.z .. ' ' .. n"), "5 5 5");
  // clamp works in place and returns nothing, so r is nil: -1 rises to 0 and 2 drops to 1.
  ASSERT_EQ(Run("v = V4(-1, 0.5, 2, 1) r = v:clamp()"), "");
  EXPECT_EQ(Eval("show(v)"), "0 0.5 1 1");
  EXPECT_EQ(Eval("r"), "nil");
  ASSERT_EQ(Run("v = V4(0, 0, 0, 5) c = v:normalize() c.x = 3"), "");
  EXPECT_EQ(Eval("show(v)"), "1 0 0 5");  // normalize hands back a copy
  ASSERT_EQ(Run("v = V4(1, 2, 3, 9) s = v:SetW1()"), "");
  EXPECT_EQ(Eval("rawequal(s, v) and show(v)"), "1 2 3 1");
  ASSERT_EQ(Run("v = V4(1, 2, 3, 4) v:Set(5, 6) v[3] = 2 v[2.9] = 8"), "");
  EXPECT_EQ(Eval("show(v)"), "5 6 8 2");

  // A matrix the engine holds: each result component is a row's dot product with the vector;
  // PreMul3 turns the direction by the first three rows.
  Matrix m(1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 10, 20, 30, 1);
  Hand("m", &m, "const Matrix");
  // The last row is (10, 20, 30, 1), so the fourth component is 10 + 20 + 30 + 1 = 61.
  EXPECT_EQ(Eval("show(V4(1, 1, 1, 1) * m)"), "1 2 3 61");
  // PreMul3 leaves the last row out and sets w to 1, here in place of 5. scale changes s and
  // returns a separate value, so s and c are not rawequal.
  ASSERT_EQ(Run("v = V4(1, 1, 1, 5) v:PreMul3(m) s = V4(1, 2, 3, 4) c = s:scale(V4(2, 2, 2, 2))"),
            "");
  EXPECT_EQ(Eval("show(v)"), "1 2 3 1");
  EXPECT_EQ(Eval("show(s) .. ' ' .. tostring(rawequal(s, c))"), "2 4 6 8 false");

  // Two equal planes have no line: the outputs are left as they were.
  ASSERT_EQ(Run("point = V3(7, 7, 7) dir = V3(8, 8, 8)"
                " r = V4(0, 1, 0, -1):PlanePlaneIntersection(V4(0, 1, 0, -1), point, dir)"),
            "");
  EXPECT_EQ(Eval("r"), "nil");
  EXPECT_EQ(Eval("show(point) .. ' ' .. show(dir)"), "7 7 7 8 8 8");
  // The floor y = 1 and the wall x = 2 meet along z.
  ASSERT_EQ(Run("r = V4(0, 1, 0, -1):PlanePlaneIntersection(V4(1, 0, 0, -2), point, dir)"), "");
  EXPECT_EQ(Eval("r"), "1");
  // The direction is the cross product of the normals in call order: (0, 1, 0) x (1, 0, 0) = (0,
  // 0, -1).
  EXPECT_EQ(Eval("show(point) .. ' ' .. show(dir)"), "2 1 0 0 0 -1");
  ExpectRaises("V4(0, 1, 0, -1):PlanePlaneIntersection(V4(1, 0, 0, -2), nil, dir)",
               "error (nil passed as reference)");
}

TEST_F(MathPackageTest, PrintWritesTheTextIntoTheTable) {
  // The table acts as a buffer of 64 signed chars that is filled from its entries, written to and
  // copied back whole. The eight characters of the text are followed by a zero in t[9]; entries
  // behind it come back as chars, 65 unchanged, 200 as 200 - 256 = -56 and 300 as 300 - 256 = 44.
  ASSERT_EQ(Run("t = {} for i = 1, 64 do t[i] = 65 end t[63] = 200 t[64] = 300"
                " V4(1, 2, 3, 1):print(t)"
                " s = '' for i = 1, 8 do s = s .. string.char(t[i]) end"),
            "");
  EXPECT_EQ(Global("s"), "1 2 3 1\n");
  EXPECT_EQ(Eval("t[9] .. ' ' .. t[10] .. ' ' .. t[63] .. ' ' .. t[64]"), "0 65 -56 44");

  // Four long fields do not fit: the text stops at 63 characters and the 64th is its end.
  ASSERT_EQ(Run("v = V4(-1.17549435e-38, -2.2e-38, -3.3e-38, -1/3)"
                " full = string.format('%.16g %.16g %.16g %.16g\\n', v.x, v.y, v.z, v.w)"
                " for i = 1, 64 do t[i] = -1 end v:print(t)"
                " s = '' for i = 1, 63 do s = s .. string.char(t[i] % 256) end"),
            "");
  EXPECT_GT(Eval("#full").size(), 1u);
  EXPECT_EQ(Eval("#full > 64"), "true");
  // full is the same text without a limit, so its first 63 characters are what must be left. The
  // entries were set to -1 beforehand, so the 0 in t[64] was written by print.
  EXPECT_EQ(Eval("s == full:sub(1, 63)"), "true");
  EXPECT_EQ(Eval("t[64]"), "0");

  ExpectRaises("V4(1, 2, 3, 1):print({1, 2, 3})", "error in function 'print'.");
  ExpectRaises("V4(1, 2, 3, 1):print('text')", "error in function 'print'.");
  // Entries that are no integer at all are kept as zero bytes.
  ASSERT_EQ(Run("for i = 1, 64 do t[i] = 1/0 end t[20] = 0/0 V4(1, 2, 3, 1):print(t)"), "");
  EXPECT_EQ(Eval("t[20] .. ' ' .. t[64]"), "0 0");
}

TEST_F(MathPackageTest, ValuesReadOnlyTheCornersTheyHold) {
  // An engine-side triangle in the y-z plane and a square of four vertices.
  CVector3 triangle[3] = {{0, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  Vector triangle4[3] = {{0, 0, 0, 1}, {0, 2, 0, 1}, {0, 0, 2, 1}};
  CVector3 flat[3] = {{0, 5, 0}, {2, 5, 0}, {0, 9, 2}};
  CVector2 square[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  lua_State* L = gLua.State;
  // The number of vectors goes along with the array, which is how a function that needs three
  // corners can tell a triangle from a single vector.
  PushScriptValues(L, triangle, 3, "const CVector3");
  lua_setglobal(L, "tri");
  PushScriptValues(L, triangle4, 3, "const Vector");
  lua_setglobal(L, "tri4");
  PushScriptValues(L, flat, 3, "const CVector3");
  lua_setglobal(L, "flat");
  PushScriptValues(L, square, 4, "const CVector2");
  lua_setglobal(L, "square");

  const sCase cases[] = {
      // The normal (1, 1, 0) drops x, which wins the tie: the test runs in the y-z plane.
      {"V3(5, 0.5, 0.5):isInsideTriangle(tri, V3(1, 1, 0))", "1"},
      {"V3(0, 1.5, 1.5):isInsideTriangle(tri, V3(1, 1, 0))", "nil"},
      {"V4(5, 0.5, 0.5, 1):isInsideTriangle(tri4, V4(1, 1, 0, 0))", "1"},
      {"V3(0.5, 0, 0.5):isInsideTriangleXZ(flat)", "1"},
      {"V4(3, 0, 0.5, 1):isInsideTriangleXZ(flat)", "nil"},
      // The plane through (0, 5, 0), (2, 5, 0), (0, 9, 2) rises 2 in y for each step in z.
      {"V3(1, 0, 1):IntersectTriangleXZ(flat)", "7"},
      {"math.abs(V4(1, 0, 0.5, 1):IntersectTriangleXZ(flat) - 6) < 1e-6", "true"},
      // A vertical triangle has no height there: the point's own y.
      {"V3(1, 3, 1):IntersectTriangleXZ(tri)", "3"},
      {"V2(1, 1):insideConvexPolygon(square, 4)", "1"},
      {"V2(3, 1):insideConvexPolygon(square, 4)", "nil"},
      // n is bounded by the vertices the value holds.
      {"V2(3, 1):insideConvexPolygon(square, 1000)", "nil"},
      {"V2(3, 1):insideConvexPolygon(V2(0, 0), 4)", "1"},
      {"V2(3, 1):insideConvexPolygon(square, 0)", "nil"},
  };
  // On flat the height is y = 5 + 2 * z, so z = 1 gives 7 and z = 0.5 gives 6. The polygon test
  // uses the smaller of n and the vertices held: the square with n = 1000 still has four, and the
  // lone vector with n = 4 has one.
  ExpectCases(cases, std::size(cases));

  const struct {
    const char* code;
    const char* error;
  } lone[] = {
      {"x = V3(1, 1, 1):isInsideTriangle(V3(0, 0, 0), V3(0, 1, 0))",
       "error in function 'isInsideTriangle'."},
      {"x = V3(1, 1, 1):isInsideTriangleXZ(V3(0, 0, 0))",
       "error in function 'isInsideTriangleXZ'."},
      {"x = V4(1, 1, 1, 1):IntersectTriangleXZ(V3(0, 0, 0))",
       "error in function 'IntersectTriangleXZ'."},
      {"x = V4(1, 1, 1, 1):isInsideTriangle(V4(0, 0, 0, 1), V4(0, 1, 0, 0))",
       "error in function 'isInsideTriangle'."},
      {"x = V3(1, 1, 1):isInsideTriangleXZ(nil)", "error (nil passed as reference)"},
  };
  // A lone vector holds one corner where three are needed, so these calls must fail and not read
  // past it.
  for (const auto& c : lone) ExpectRaises(c.code, c.error);
  lua_pushnil(L);
  lua_setglobal(L, "tri");
}

TEST_F(MathPackageTest, CorrectRotationEndsOnAnyAngle) {
  // Stepping by 360 would not end here: an infinity stays what it is, and a float near 1e30 is too
  // coarse for such a step to change it. For infinity and NaN no particular angle is expected, so
  // of v just the untouched w is checked.
  ASSERT_EQ(Run("v = V4(1/0, -1/0, 0/0, 1) v:CorrectRotation()"
                " w = V3(1e30, -1e30, 180) w:CorrectRotation()"),
            "");
  EXPECT_EQ(Eval("v.w"), "1");
  // Yields w.z when the range checks before it hold and false otherwise, so the expected 0 covers
  // them all.
  EXPECT_EQ(Eval("w.x >= 0 and w.x < 360 and w.y >= 0 and w.y < 360 and w.z"), "0");
}

TEST_F(MathPackageTest, CollectedValuesAreFreed) {
  // A full collection first clears what earlier scripts left behind, so later differences in the
  // count come from this test.
  lua_gc(gLua.State, LUA_GCCOLLECT, 0);
  const int before = OwnedValues();
  // A round makes two temporaries, the instance and the sum, and drops both; keep is the one value
  // that must survive the full collection.
  ASSERT_EQ(Run("keep = V3(1, 2, 3)"
                " for i = 1, 100000 do local v = CVector3:instance(i, 0, 0) + keep end"),
            "");
  EXPECT_GT(OwnedValues(), before);
  lua_gc(gLua.State, LUA_GCCOLLECT, 0);
  EXPECT_EQ(OwnedValues(), before + 1);

  // A value the script deletes is not deleted again by the collector, and reads as gone.
  ASSERT_EQ(Run("gone = V3(1, 2, 3) gone:delete()"), "");
  // The deleted value has left the registry at once, without a collection, so keep is again the
  // one addition. The global gone still exists but has no object behind it.
  EXPECT_EQ(OwnedValues(), before + 1);
  ExpectRaises("x = gone.x", "invalid 'self' in accessing variable 'x'");
  ExpectRaises("x = gone:length()", "invalid 'self' in function 'length'");
  ASSERT_EQ(Run("gone = nil keep = nil"), "");
  lua_gc(gLua.State, LUA_GCCOLLECT, 0);
  EXPECT_EQ(OwnedValues(), before);

  // deleteclone hands a value over: the collector then leaves it alone.
  ASSERT_EQ(Run("given = V2(1, 2) r = deleteclone(given)"), "");
  EXPECT_EQ(Global("r"), "1");
  lua_getglobal(gLua.State, "given");
  // The address is fetched while the script still holds the value, since setting given to nil
  // drops the script's way to it.
  auto* given = static_cast<CVector2*>(ToScriptValue(gLua.State, -1)->Pointer);
  lua_pop(gLua.State, 1);
  ASSERT_EQ(Run("given = nil"), "");
  lua_gc(gLua.State, LUA_GCCOLLECT, 0);
  // Reading y after a full collection shows that the object was not freed. The test owns it now
  // and must delete it, as the CVector2 it was made as.
  EXPECT_EQ(given->y, 2.0f);
  delete given;
}

TEST_F(MathPackageTest, ClosingRemovesTheClassNames) {
  ASSERT_EQ(Run("kept = V3(1, 2, 3)"), "");
  CloseMathBindings(gLua.State);
  // The names go but the behaviour of existing values stays: kept, made before the closing, still
  // answers 1 + 4 + 9 = 14.
  for (const char* name :
       {"CVector2", "CVector3", "Vector", "Matrix", "CBoundingBox", "COctElement", "COctBox"})
    EXPECT_EQ(Global(name), "nil") << name;
  // Values already handed out keep their members.
  EXPECT_EQ(Eval("kept:length2()"), "14");
}

}  // namespace
