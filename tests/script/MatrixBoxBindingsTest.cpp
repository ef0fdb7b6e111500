// Matrix, CBoundingBox, COctElement and COctBox through scripts: rows as copies, products,
// the decomposition and inverse, box views that change the box, gaps and collisions, 16-bit
// tile elements and the tile form.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

#include "ScriptFixture.h"
#include "world/math/BoundingBox.h"
#include "world/math/MathTypes.h"
#include "world/math/OctBox.h"

namespace {

// Runs Lua snippets against the bindings of matrices, boxes and tile elements and compares the
// text they give with expected strings. SetUp defines short global constructors and formatters, so
// a test can write a whole case as one expression. State is built up by Run, which gives an empty
// string on success, then read back with Eval; ExpectRaises checks for a script error and part of
// its message. Hand puts a C++ value into a script global, which lets a test look at the same
// object from both sides.
struct sCase {
  const char* expression;
  const char* expected;
};

class MatrixBoxBindings : public test_support::ScriptFixture {
 protected:
  // The base SetUp comes first because Run needs the script state. The helpers stay global, so
  // test snippets must avoid reusing their names, L above all: it scales by 1, 2, 3 and moves by
  // 10, 20, 30.
  void SetUp() override {
    ScriptFixture::SetUp();
    // show skips fields a value lacks, so one function prints three-part and four-part values.
    // Adding 0 turns a negative zero into a plain 0, which would otherwise print as -0, and six
    // significant digits hide float noise: a third prints as 0.333333.
    ASSERT_EQ(
        Run("function show(v)"
            "  local t = {}"
            "  for _, c in ipairs({'x', 'y', 'z', 'w'}) do"
            "    if v[c] then t[#t + 1] = string.format('%.6g', v[c] + 0) end"
            "  end"
            "  return table.concat(t, ' ')"
            " end"
            " function showm(m)"
            "  local t = {}"
            "  for i = 0, 3 do t[#t + 1] = show(m[i]) end"
            "  return table.concat(t, ' | ')"
            " end"
            " function V3(x, y, z) return CVector3:instance(x, y, z) end"
            " function V4(x, y, z, w) return Vector:instance(x, y, z, w) end"
            " function M(...) return Matrix:instance(...) end"
            " function Box(a, b, c, d, e, f)"
            "  return CBoundingBox:instance(V3(a, b, c), V3(d, e, f))"
            " end"
            " function E(x, y, z) return COctElement:instance(x, y, z) end"
            " function OB(a, b, c, d, e, f) return COctBox:instance(E(a, b, c), E(d, e, f)) end"
            " L = M(1, 0, 0, 0,  0, 2, 0, 0,  0, 0, 3, 0,  10, 20, 30, 1)"),
        "");
  }
  // A failed case doesn't stop the ones after it, and its expression is printed with the failure.
  // count is a number of elements, so callers divide the array's size by that of one element.
  void ExpectCases(const sCase* cases, size_t count) {
    for (size_t i = 0; i < count; i++)
      EXPECT_EQ(Eval(cases[i].expression), cases[i].expected) << cases[i].expression;
  }
};

TEST_F(MatrixBoxBindings, MatrixRowsAndInstances) {
  // Reading a row gives a constant Vector, and a fractional index is cut down: L[2.9] is row 2,
  // whose z is 3.
  const sCase cases[] = {
      {"showm(M(V4(1, 2, 3, 0), V4(4, 5, 6, 0), V4(7, 8, 9, 0), V4(10, 11, 12, 1)))",
       "1 2 3 0 | 4 5 6 0 | 7 8 9 0 | 10 11 12 1"},
      {"show(L[3])", "10 20 30 1"},
      {"tolua.type(L[0])", "const Vector"},
      {"showm(M(L))", "1 0 0 0 | 0 2 0 0 | 0 0 3 0 | 10 20 30 1"},
      {"showm(M())", "1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 0 0 1"},
      {"L[2.9].z", "3"},
  };
  ExpectCases(cases, sizeof cases / sizeof *cases);
  // SetW1 would write to its row, and the row is constant.
  ExpectRaises("L[0]:SetW1()", "error in function 'SetW1'.");
  // Rows run from 0 to 3. The index is checked on both sides, for reading and for writing.
  ExpectRaises("x = L[4]", "error in function 'operator_get'.");
  ExpectRaises("x = L[-1]", "error in function 'operator_get'.");
  ExpectRaises("L[4] = V4(1, 1, 1, 1)", "error in function 'operator_set'.");
  // A row changes only by assigning a whole Vector to its index, as the row read back is a
  // constant copy.
  ASSERT_EQ(Run("m = M() m[1] = V4(5, 6, 7, 8)"), "");
  EXPECT_EQ(Eval("show(m[1])"), "5 6 7 8");
  // L[0] is a const Vector, which the setter refuses, though the V4 above with the same fields is
  // accepted.
  ExpectRaises("m[1] = L[0]", "error in function 'operator_set'.");

  // A table gives the cells and gets their float values back.
  ASSERT_EQ(Run("t = {} for i = 1, 16 do t[i] = i end t[2] = 0.1 m = M(t)"), "");
  EXPECT_EQ(Eval("show(m[0])"), "1 0.1 3 4");
  // The table now holds the float nearest to 0.1, about 0.1000000015 as a double. That differs
  // from Lua's 0.1 by some 1.5e-9, inside the 1e-8 allowed below.
  EXPECT_EQ(Eval("t[2] == 0.1"), "false");
  EXPECT_EQ(Eval("math.abs(t[2] - 0.1) < 1e-8"), "true");
}

TEST_F(MatrixBoxBindings, MatrixProducts) {
  ASSERT_EQ(Run("A = M(0, 1, 0, 0,  -1, 0, 0, 0,  0, 0, 1, 0,  5, 0, 0, 1)"
                " B = M(2, 0, 0, 0,  0, 3, 0, 0,  0, 0, 4, 0,  1, 2, 3, 1)"
                " v = V4(1, 2, 3, 1)"),
            "");
  // Grouping must not matter: the product of two matrices acts on v as B first and then A.
  EXPECT_EQ(Eval("show((A * B) * v)"), Eval("show(A * (B * v))"));
  // The last row is the translation and counts by the vector's w. For x, 1 * 1 + 10 * 1 gives 11;
  // with w at 0 below, the move drops out and only the scale is left.
  EXPECT_EQ(Eval("show(L * V4(1, 1, 1, 1))"), "11 22 33 1");
  EXPECT_EQ(Eval("show(L * V4(1, 1, 1, 0))"), "1 2 3 0");
  EXPECT_EQ(Eval("show((L * 2)[0])"), "2 0 0 0");
  // The sum covers the w column too, so the corner cell becomes 2.
  EXPECT_EQ(Eval("show((L + L)[3])"), "20 40 60 2");

  // Into one of its own operands, both forms still give the product.
  ASSERT_EQ(Run("P = A * B m = M(A) m:Mult(m, B) n = M(A) n:Mult_SSE(n, B)"), "");
  EXPECT_EQ(Eval("showm(m)"), Eval("showm(P)"));
  EXPECT_EQ(Eval("showm(n)"), Eval("showm(P)"));
  // Here the destination is the second operand, the other way a product could overwrite cells it
  // still has to read.
  ASSERT_EQ(Run("m = M(B) m:Mult(A, m)"), "");
  EXPECT_EQ(Eval("showm(m)"), Eval("showm(P)"));
  // Mult writes into the matrix it is called on, so a constant one must refuse it even though both
  // operands are fine. Hand takes a plain pointer, hence the cast; the type name is what makes the
  // value constant to scripts.
  const Matrix held = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  Hand("held", const_cast<Matrix*>(&held), "const Matrix");
  ExpectRaises("held:Mult(A, B)", "error in function 'Mult'.");
}

TEST_F(MatrixBoxBindings, MatrixScalarsAndTests) {
  // Max, Min and AbsMax skip the w column: the 9, -9 and 99 there don't show. Max of negative
  // cells is 0, as is Min of positive ones. IsIdentity allows no tolerance. Det covers the full
  // 4x4: the diagonal 2, 2, 2, 0 gives 0, not 8. LinearEquation2 solves 2x + y = 5 and x + 3y = 10
  // as x = 1, y = 3, and answers zeros when the system is singular.
  const sCase cases[] = {
      {"M(-1, -2, -3, 9, -4, -5, -6, 9, -7, -8, -9, 9, -1, -1, -1, 9):Max()", "0"},
      {"M(1, 2, 3, -9, 4, 5, 6, -9, 7, 8, 9, -9, 1, 1, 1, -9):Min()", "0"},
      {"M(1, -12, 3, 99, 4, 5, 6, 0, 7, 8, 9, 0, 1, 1, 1, 1):AbsMax()", "12"},
      {"M():IsIdentity()", "1"},
      {"M(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.000001, 0, 0, 1):IsIdentity()", "nil"},
      {"L:Det()", "6"},
      {"M(2, 0, 0, 0,  0, 2, 0, 0,  0, 0, 2, 0,  0, 0, 0, 0):Det()", "0"},
      {"M(1, 0, 0, 1,  0, 1, 0, 0,  0, 0, 1, 0,  0, 0, 0, 1):Det()", "1"},
      {"show(M(2, 1, 0, 0,  1, 3, 0, 0,  0, 0, 1, 0,  0, 0, 0, 1):LinearEquation2(V4(5, 10, 0, "
       "0)))",
       "1 3 0 0"},
      {"show(M(0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 1, 0,  0, 0, 0, 1):LinearEquation2(V4(5, 10, 0, "
       "0)))",
       "0 0 0 0"},
  };
  ExpectCases(cases, sizeof cases / sizeof *cases);
  // A singular matrix's inverse is its adjugate.
  ASSERT_EQ(Run("S = M(1, 2, 3, 0,  2, 4, 6, 0,  1, 1, 1, 0,  0, 0, 0, 1)"), "");
  // The second row of S is twice the first, so the determinant is 0 and there is nothing to divide
  // by.
  EXPECT_EQ(Eval("showm(S:InverseMatrix())"), Eval("showm(S:Adjoint())"));
  // The inverse move is divided by the scale as well: -10 / 1, -20 / 2 and -30 / 3 each give -10.
  EXPECT_EQ(Eval("showm(L:InverseMatrix())"),
            "1 0 0 0 | 0 0.5 0 0 | 0 0 0.333333 0 | -10 -10 -10 1");
  // Each of the first three rows is divided by the length of its x, y, z, and w goes along: 3, 0,
  // 4 has length 5, so 7 becomes 1.4. A row of length 0 gets x = 1 and keeps its w of 8. The
  // translation row stays as it was.
  ASSERT_EQ(Run("m = M(3, 0, 4, 7,  0, 0, 0, 8,  0, 2, 0, 9,  1, 2, 3, 4) m:Normalize()"), "");
  EXPECT_EQ(Eval("showm(m)"), "0.6 0 0.8 1.4 | 1 0 0 8 | 0 1 0 4.5 | 1 2 3 4");
}

TEST_F(MatrixBoxBindings, DecomposeLocationMatrix) {
  // The 9s make an output cell that isn't written stand out. The scale's w starts at 7 and is
  // still 7 afterwards, so only its x, y and z are written, while t and r get a w of 1.
  ASSERT_EQ(Run("t = V4(9, 9, 9, 9) r = V4(9, 9, 9, 9) s = V4(9, 9, 9, 7)"
                " M():DecomposeLocationMatrix(t, r, s)"),
            "");
  EXPECT_EQ(Eval("show(t) .. ' / ' .. show(r) .. ' / ' .. show(s)"), "0 0 0 1 / 0 0 0 1 / 1 1 1 7");
  ASSERT_EQ(
      Run("M(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1):DecomposeLocationMatrix(t, r, s)"),
      "");
  // A mirrored matrix can't be a pure rotation, so the flip is reported as a negative z scale.
  EXPECT_EQ(Eval("s.z"), "-1");

  // Built from rotations, as the engine builds a placement.
  for (const auto& c : {std::make_pair(Vector(30, 0, 0, 1), "210 180 180 1"),
                        std::make_pair(Vector(30, 270, 0, 1), "30 270 0 1")}) {
    Matrix built;
    built.BuildLocationMatrix(Vector(0, 0, 0, 1), c.first, Vector(1, 1, 1, 1));
    // built lives for one pass of the loop, so each pass hands over its own; the global must not
    // be used after the pass ends.
    Hand("built", &built, "Matrix");
    // Rounding and the remainder bring each angle into 0 to 359, since Lua's % takes the sign of
    // the divisor: -90 becomes 270.
    ASSERT_EQ(Run("built:DecomposeLocationMatrix(t, r, s)"
                  " for _, k in ipairs({'x', 'y', 'z'}) do"
                  "  r[k] = math.floor(r[k] + 0.5) % 360"
                  " end"),
              "");
    EXPECT_EQ(Eval("show(r)"), c.second) << c.first.x << " " << c.first.y;
  }
}

TEST_F(MatrixBoxBindings, BoundingBoxCornersAreViews) {
  // v is taken before the write and still sees the 5, as both it and b.min point into the box.
  ASSERT_EQ(Run("b = Box(0, 0, 0, 1, 2, 3) v = b.min b.min.x = 5"), "");
  EXPECT_EQ(Eval("show(b.min)"), "5 0 0 1");
  EXPECT_EQ(Eval("v.x"), "5");
  // Assigning a corner copies the values into the box, but a constant Vector is refused, as the
  // row below shows.
  ASSERT_EQ(Run("b.max = V4(7, 8, 9, 1)"), "");
  EXPECT_EQ(Eval("show(b.max)"), "7 8 9 1");
  ExpectRaises("b.max = L[0]", "invalid type in variable assignment.");
  // The view keeps its box alive.
  ASSERT_EQ(Run("kept = Box(1, 2, 3, 4, 5, 6).max collectgarbage() collectgarbage()"
                " x = {} for i = 1, 100 do x[i] = Box(0, 0, 0, 0, 0, 0) end"),
            "");
  // The hundred zero boxes are there to take over freed memory, so a box collected too early would
  // likely show zeros here.
  EXPECT_EQ(Eval("show(kept)"), "4 5 6 1");

  ASSERT_EQ(Run("b = Box(1, 2, 3, 4, 5, 6) c = b * 2"), "");
  // Multiplying changes b itself, and the corners' w doubles along with the rest. The result c is
  // still a separate script value.
  EXPECT_EQ(Eval("show(b.min) .. ' / ' .. show(b.max)"), "2 4 6 2 / 8 10 12 2");
  EXPECT_EQ(Eval("rawequal(b, c)"), "false");
}

// A box a script deletes takes its corner views along: a later use of one raises a script error
// instead of reaching the freed box (the corner at its first byte shares its address, the other
// does not). A corner is the box's memory, never deleted by itself.
TEST_F(MatrixBoxBindings, DeletingABoxInvalidatesItsCorners) {
  // The fields differ on purpose: x is the first of a corner and z a later one, so offsets within
  // the corner are covered too.
  const struct {
    const char* make;
    const char* field;
    const char* maximum;  // the field of the box's maximum corner
  } boxes[] = {{"Box(0, 0, 0, 1, 2, 3)", "x", "1"}, {"OB(0, 0, 0, 1, 2, 3)", "z", "3"}};
  for (const auto& box : boxes) {
    // Both corners are taken before the delete, so they are views that outlive their box.
    ASSERT_EQ(Run(std::string("b = ") + box.make + " lo = b.min hi = b.max b:delete()"), "");
    for (const char* corner : {"lo", "hi"}) {
      // Reading and writing fail with different messages, because the two go through different
      // checks.
      ExpectRaises(std::string("return ") + corner + "." + box.field, "invalid 'self'");
      ExpectRaises(std::string(corner) + "." + box.field + " = 4", "dead object");
    }
    // A second delete raises an error and doesn't free the box twice.
    ExpectRaises("b:delete()", "invalid 'self'");
    ASSERT_EQ(Run(std::string("b = ") + box.make), "");
    ExpectRaises("b.max:delete()", "a view into another value cannot be deleted");
    // The refused delete leaves the corner usable, with its value unchanged.
    EXPECT_EQ(Eval(std::string("b.max.") + box.field), box.maximum);
  }
  // The collector still frees boxes and views together once neither is held.
  ASSERT_EQ(Run("b, lo, hi = nil collectgarbage() collectgarbage()"), "");
}

// A constant box shows constant corners, and a constant view (the engine's camera position is
// one) refuses the setters it inherits from its writable type.
TEST_F(MatrixBoxBindings, ConstantViewsRefuseWrites) {
  CBoundingBox box(CVector3(0, 0, 0), CVector3(1, 2, 3));
  CVector3 camera(4, 5, 6);
  COctElement cell(1, 2, 3);
  // The objects are plain C++ values owned by the test; only the type name given here makes them
  // constant to scripts.
  Hand("box", &box, "const CBoundingBox");
  Hand("camera", &camera, "const CVector3");
  Hand("cell", &cell, "const COctElement");
  // box.max.y goes through a view, so a corner must take over the constness of its box.
  const char* writes[] = {"camera.x = 9", "box.max.y = 9", "box.min = V4(9, 9, 9, 1)",
                          "cell.z = 9"};
  for (const char* write : writes) ExpectRaises(write, "of a constant value");
  // The C++ side is checked too, as an error raised after the write would still satisfy the loop
  // above.
  EXPECT_EQ(camera.x, 4.0f);
  EXPECT_EQ(box.max.y, 2.0f);
  EXPECT_EQ(box.min.x, 0.0f);
  EXPECT_EQ(cell.z, 3);
  // The reads still work: 5 + 3 + 1 is 9.
  EXPECT_EQ(Eval("camera.y + box.max.z + cell.x"), "9");
  // A field of the script's own still goes among the value's fields.
  ASSERT_EQ(Run("camera.label = 'eye'"), "");
  EXPECT_EQ(Eval("camera.label"), "eye");
}

TEST_F(MatrixBoxBindings, BoundingBoxMembers) {
  // ok0 is taken before Expand because a new box is invalid until it gets a point; the first point
  // becomes both corners.
  ASSERT_EQ(Run("e = CBoundingBox:instance() ok0 = e:IsValid() e:Expand(V3(1, 2, 3))"
                " A = Box(0, 0, 0, 1, 1, 1) B = Box(4, 0, 5, 6, 1, 6)"),
            "");
  // From A to B the gaps are 3, 0 and 4 along x, y, z: HalvorinDistance adds them to 7,
  // MaxDistance takes the largest, 4. Boxes that share only a face don't collide, nor does a point
  // on a face, but the column still hits at 1 and misses at 1.1. Both radii are half diagonals: 3
  // and 4 give 5 / 2, and 2, 3, 6 give 7 / 2.
  const sCase cases[] = {
      {"ok0", "nil"},
      {"e:IsValid()", "1"},
      {"show(e.min) .. ' / ' .. show(e.max)", "1 2 3 1 / 1 2 3 1"},
      {"A:HalvorinDistance(B)", "7"},
      {"A:MaxDistance(B)", "4"},
      {"A:HalvorinDistance(Box(0.5, 0.5, 0.5, 2, 2, 2))", "0"},
      {"A:HalvorinDistance(V3(2, 3, 0.5))", "3"},
      {"A:CollidesWithAABB(Box(1, 0, 0, 2, 1, 1))", "nil"},
      {"A:CollidesWithAABB(Box(0.5, 0, 0, 2, 1, 1))", "1"},
      {"A:CollidesWithInfiniteColumn(1, 2, 0, 1)", "1"},
      {"A:CollidesWithInfiniteColumn(1.1, 2, 0, 1)", "nil"},
      {"A:CollidesWithVector(V3(0.5, 0.5, 0.5))", "1"},
      {"A:CollidesWithVector(V3(1, 0.5, 0.5))", "nil"},
      {"A:CollidesWithLineSegment(V3(-1, 0.5, 0.5), V3(2, 0.5, 0.5))", "1"},
      {"A:CollidesWithLineSegment(V3(-1, 5, 0.5), V3(2, 5, 0.5))", "nil"},
      {"show(Box(0, 0, 0, 2, 4, 6):GetCenter())", "1 2 3"},
      {"Box(0, 0, 0, 2, 4, 6):SizeZ()", "6"},
      {"Box(0, 0, 0, 3, 0, 4):GetXZRadius()", "2.5"},
      {"Box(0, 0, 0, 2, 3, 6):GetBoundingSphereRadius()", "3.5"},
  };
  ExpectCases(cases, sizeof cases / sizeof *cases);

  // Expand with a matrix takes in the box as moved by it: corner 1, 1, 1 goes to 11, 22, 33.
  // GetEdge gets an index far beyond an int and only has to return without a script error.
  ASSERT_EQ(Run("g = CBoundingBox:instance() g:Expand(A, L)"
                " s = V3(0, 0, 0) d = V3(0, 0, 0) A:GetEdge(1e30, s, d)"),
            "");
  EXPECT_EQ(Eval("show(g.min) .. ' / ' .. show(g.max)"), "10 20 30 1 / 11 22 33 1");
  ASSERT_EQ(Run("A:Reset()"), "");
  EXPECT_EQ(Eval("A:IsValid()"), "nil");
  // The matrix type has no such method, so Lua itself raises the error before a binding is
  // reached.
  ExpectRaises("L:Expand(1, 2, 3)", "attempt to call method 'Expand'");
}

TEST_F(MatrixBoxBindings, OctElementsWrapIn16Bits) {
  // Fractions are cut towards zero, then the value wraps by 65536: 40000 becomes -25536, 70000.9
  // becomes 4464 and -1.9 becomes -1.
  ASSERT_EQ(Run("e = E(0, 0, 0) e.x = 40000 e.y = 70000.9 e.z = -1.9"), "");
  // Distances are cut to whole numbers: the root of 3 gives 1. They are worked out wider than 16
  // bits, so three times 32768 gives 98304 without wrapping, whereas sums and differences of
  // elements do wrap. A number far too large, such as 1e300, is stored as 0.
  const sCase cases[] = {
      {"e.x .. ' ' .. e.y .. ' ' .. e.z", "-25536 4464 -1"},
      {"E(3, 4, 0):distance()", "5"},
      {"E(1, 1, 1):distance()", "1"},
      {"E(3, 0, 4):distance_xz()", "5"},
      {"E(-3, 4, -5):manhattan_distance()", "12"},
      {"E(-3, 4, -5):manhattan_distance_xz()", "8"},
      {"E(-3, 4, -5):max_distance()", "5"},
      {"E(-3, 9, -5):max_distance_xz()", "5"},
      {"(E(32767, 0, 0) + E(1, 0, 0)).x", "-32768"},
      {"(E(-32768, 0, 0) - E(1, 0, 0)).x", "32767"},
      {"E(-32768, -32768, -32768):manhattan_distance()", "98304"},
      {"E(-32768, -32768, -32768):distance()", "56755"},
      {"E(1e300, 0 / 0, -70000).x .. ' ' .. E(1e300, 0 / 0, -70000).z", "0 -4464"},
  };
  ExpectCases(cases, sizeof cases / sizeof *cases);
  ExpectRaises("e.x = 'a'", "invalid type in variable assignment.");
  // Set wraps like the fields do: 65539 - 65536 is 3.
  ASSERT_EQ(Run("e:Set(1, 2, 65539)"), "");
  EXPECT_EQ(Eval("e.x .. ' ' .. e.y .. ' ' .. e.z"), "1 2 3");
}

TEST_F(MatrixBoxBindings, OctBoxes) {
  // Unlike a new CBoundingBox, a new COctBox already spans 0 to 2048 on each axis, and Expand only
  // widens it. A point inside that range, such as y = 5, changes nothing.
  ASSERT_EQ(Run("d = COctBox:instance() d:Expand(E(-1, 5, 3000))"
                " u = COctBox:instance() u:Expand(E(0, 5000, 0))"),
            "");
  // Corners are tiles that belong to the box, so 0 to 3 and 4 to 5 are neighbours: distance 0, yet
  // no intersection. MaxDistance counts the tiles between, 10 - 3 - 1 = 6. IsNear compares the
  // plain difference instead: 5 - 3 is within 2, 6 - 3 isn't. Size is also the plain difference,
  // without adding 1.
  const sCase cases[] = {
      {"show(d.min) .. ' / ' .. show(d.max)", "-1 0 0 / 2048 2048 3000"},
      {"u.max.y .. ' ' .. u.max.x", "5000 2048"},
      {"OB(0, 0, 0, 3, 3, 3):MaxDistance(OB(4, 0, 0, 5, 3, 3))", "0"},
      {"OB(0, 0, 0, 3, 3, 3):Intersects(OB(4, 0, 0, 5, 3, 3))", "nil"},
      {"OB(0, 0, 0, 3, 3, 3):Intersects(OB(3, 0, 0, 5, 3, 3))", "1"},
      {"OB(0, 0, 0, 3, 3, 3):MaxDistance(OB(10, 0, 0, 12, 3, 3))", "6"},
      {"show(OB(1, 2, 3, 4, 6, 8):Size())", "3 4 5"},
      {"OB(0, 0, 0, 3, 3, 3):IsNear(E(5, 1, 1), 2, 0, 0)", "1"},
      {"OB(0, 0, 0, 3, 3, 3):IsNear(E(6, 1, 1), 2, 0, 0)", "nil"},
      {"OB(0, 0, 0, 3, 3, 3):IsNear(OB(5, 0, 0, 6, 3, 3), 2, 0, 0)", "1"},
      {"OB(0, 0, 0, 3, 3, 3):IsNear(OB(6, 0, 0, 6, 3, 3), 2, 0, 0)", "nil"},
  };
  ExpectCases(cases, sizeof cases / sizeof *cases);
  // One tile becomes a box 5 units wide, since the maximum takes the tile's far side. Tile 1024 on
  // y lies at height 0, while x and z start from tile 0.
  ASSERT_EQ(Run("t = OB(0, 1024, 0, 0, 1024, 0):ConvertToTileForm()"), "");
  EXPECT_EQ(Eval("show(t.min) .. ' / ' .. show(t.max)"), "0 0 0 1 / 5 5 5 1");
  ASSERT_EQ(Run("b = OB(0, 0, 0, 1, 1, 1) b.min.x = -4"), "");
  EXPECT_EQ(Eval("b.min.x"), "-4");
  // The moving form gives its hit and the fraction: nine steps towards x 0, the eighth meets.
  ASSERT_EQ(Run("plane = V4(0, 0, 0, 0) hit, f = b:Intersects(OB(9, 0, 0, 10, 1, 1),"
                " OB(0, 0, 0, 1, 1, 1), 0.5, plane)"),
            "");
  EXPECT_EQ(Eval("tostring(hit) .. ' ' .. string.format('%.4f', f) .. ' ' .. plane.x"),
            "1 0.8889 -1");
}

}  // namespace
