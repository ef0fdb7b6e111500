// The 4 by 4 matrix: products, inverses, building and decomposing location matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "world/math/MathTestSupport.h"
#include "world/math/MathTypes.h"

namespace {

Matrix Location(const Vector& position, const Vector& rotation, const Vector& scale) {
  Matrix m;
  m.BuildLocationMatrix(position, rotation, scale);
  return m;
}

Matrix RandomMatrix(std::mt19937& random, float range = 10) {
  std::uniform_real_distribution<float> value(-range, range);
  Matrix m;
  for (float& cell : m.m) cell = value(random);
  return m;
}

TEST(MatrixProduct, TransformsByTheRightOperandFirst) {
  const Matrix twice = Location(Vector(0, 0, 0), Vector(0, 0, 0), Vector(2, 2, 2));
  const Matrix shift = Location(Vector(10, 0, 0), Vector(0, 0, 0), Vector(1, 1, 1));
  const Vector p(1, 0, 0, 1);
  EXPECT_TRUE(Near((shift * twice) * p, Vector(12, 0, 0, 1), 0));
  EXPECT_TRUE(Near((twice * shift) * p, Vector(22, 0, 0, 1), 0));
  // Directions (w 0) do not move.
  EXPECT_TRUE(Near(shift * Vector(1, 0, 0, 0), Vector(1, 0, 0, 0), 0));

  // (A * B) * v is A * (B * v), and the vector on the left takes the rows' dot products.
  std::mt19937 random(11);
  for (int i = 0; i < 50; ++i) {
    const Matrix a = RandomMatrix(random), b = RandomMatrix(random);
    const Vector v(1.5f, -2, 0.25f, 1);
    EXPECT_TRUE(Near((a * b) * v, a * (b * v), 1e-2f));
    const Vector left = v * a;
    for (int row = 0; row < 4; ++row) EXPECT_FLOAT_EQ(left[row], a[row].dot4(v));
  }

  // The row of a location matrix: local x axis, scaled, and the position in row 3.
  const Matrix located = Location(Vector(5, 6, 7), Vector(0, 90, 0), Vector(3, 1, 1));
  EXPECT_TRUE(Near(located[0], Vector(0, 0, -3, 0), 1e-6f));
  EXPECT_TRUE(Near(located[3], Vector(5, 6, 7, 1), 0));
  EXPECT_TRUE(Near(located * Vector(1, 0, 0, 1), Vector(5, 6, 4, 1), 1e-6f));
}

TEST(MatrixProduct, ElementSumsAndTheSseVariantAgreeWhateverTheOperands) {
  std::mt19937 random(3);
  for (int i = 0; i < 500; ++i) {
    const Matrix a = RandomMatrix(random), b = RandomMatrix(random);
    Matrix expected;
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 4; ++col) {
        double sum = 0;
        for (int k = 0; k < 4; ++k) sum += double(b.m[4 * row + k]) * a.m[4 * k + col];
        expected.m[4 * row + col] = float(sum);
      }
    }
    Matrix product;
    product.Mult(a, b);
    EXPECT_TRUE(Near(product, expected, 0));
    Matrix sse;
    sse.Mult_SSE(a, b);
    EXPECT_TRUE(Near(sse, expected, 1e-4f));

    // The result may be either operand, or both.
    Matrix left = a, right = b, both = a;
    left.Mult_SSE(left, b);
    right.Mult_SSE(a, right);
    both.Mult_SSE(both, both);
    EXPECT_TRUE(Near(left, sse, 0));
    EXPECT_TRUE(Near(right, sse, 0));
    EXPECT_TRUE(Near(both, a * a, 1e-3f));
    left = a;
    left.Mult(left, b);
    EXPECT_TRUE(Near(left, expected, 0));
  }
}

TEST(MatrixInverse, InversesAdjugatesAndDeterminants) {
  std::mt19937 random(5);
  for (int i = 0; i < 200; ++i) {
    const Matrix a = RandomMatrix(random, 2);
    const float det = a.Det();
    // The adjugate satisfies A * adj(A) = det * I whether or not A is invertible.
    EXPECT_TRUE(Near(a * a.Adjoint(), IdentityMatrix() * det, 1e-3f));
    if (std::fabs(det) > 0.5f) {
      EXPECT_TRUE(Near(a * a.InverseMatrix(), IdentityMatrix(), 1e-4f));
    }
  }

  // A singular matrix gives its adjugate, undivided.
  const Matrix singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 0, 2, 1);
  EXPECT_FLOAT_EQ(singular.Det(), 0);
  EXPECT_TRUE(Near(singular.InverseMatrix(), singular.Adjoint(), 0));

  // The expansion runs along the w column and skips its zero elements: a matrix whose w column
  // is all zero has determinant 0 however its other elements look.
  const Matrix noW(1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 4, 5, 6, 0);
  EXPECT_EQ(noW.Det(), 0);
  // For a location matrix it is the 3 by 3 determinant of the axes.
  const Matrix located = Location(Vector(9, 8, 7), Vector(10, 20, 30), Vector(2, 3, -4));
  EXPECT_NEAR(located.Det(), -24, 1e-4f);
}

TEST(MatrixElements, IdentityTestExtremesAndRowNormalisation) {
  EXPECT_TRUE(IdentityMatrix().IsIdentity());
  struct Case {
    int element;
    float value;
    bool identity;
  };
  const Case cases[] = {{12, 2e-6f, false},    {12, 1e-6f, false},     {12, 5e-7f, true},
                        {0, 1.0000005f, true}, {15, 0.999998f, false}, {7, -2e-6f, false}};
  for (const Case& c : cases) {
    Matrix m = IdentityMatrix();
    m.m[c.element] = c.value;
    EXPECT_EQ(m.IsIdentity(), c.identity) << "element " << c.element << " = " << c.value;
  }

  // The w column takes no part in the extremes.
  Matrix negative = IdentityMatrix() * -3;
  negative.m[15] = 100;
  EXPECT_EQ(negative.Max(), 0);
  EXPECT_EQ(negative.Min(), -3);
  EXPECT_EQ(negative.AbsMax(), 3);
  Matrix positive = IdentityMatrix() * 2;
  positive.m[3] = -50;
  EXPECT_EQ(positive.Min(), 0);
  EXPECT_EQ(positive.Max(), 2);

  Matrix rows(0, 3, 4, 10, 0, 0, 0, 6, 2, 0, 0, 0, 7, 8, 9, 1);
  rows.Normalize();
  EXPECT_TRUE(Near(rows[0], Vector(0, 0.6f, 0.8f, 2), 1e-6f));
  EXPECT_TRUE(Near(rows[1], Vector(1, 0, 0, 6), 0));  // a zero row keeps its w
  EXPECT_TRUE(Near(rows[2], Vector(1, 0, 0, 0), 0));
  EXPECT_TRUE(Near(rows[3], Vector(7, 8, 9, 1), 0));

  const Matrix sum = IdentityMatrix() + IdentityMatrix() - IdentityMatrix() * 0.5f;
  EXPECT_TRUE(Near(sum, IdentityMatrix() * 1.5f, 0));
}

struct sDecomposition {
  Matrix matrix;
  Vector position, rotation, scale;
};

TEST(MatrixDecomposition, KnownMatrices) {
  const Vector unset(-7, -7, -7, 42);
  const sDecomposition cases[] = {
      {IdentityMatrix(), Vector(0, 0, 0, 1), Vector(0, 0, 0, 1), Vector(1, 1, 1, 42)},
      // A half turn about z reads as 180 about x and y.
      {Matrix(-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), Vector(0, 0, 0, 1),
       Vector(180, 180, 0, 1), Vector(1, 1, 1, 42)},
      // No turn about y with turns about x or z: 180 is added to all three.
      {Location(Vector(1, 2, 3), Vector(30, 0, 40), Vector(1, 1, 1)), Vector(1, 2, 3, 1),
       Vector(210, 180, 220, 1), Vector(1, 1, 1, 42)},
      // Mirrored: the negative determinant shows in the z scale.
      {Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 4, 5, 6, 1), Vector(4, 5, 6, 1),
       Vector(0, 0, 0, 1), Vector(1, 1, -1, 42)},
      {Location(Vector(0, 0, 0, 1), Vector(10, 20, 30), Vector(2, 3, 4)), Vector(0, 0, 0, 1),
       Vector(10, 20, 30, 1), Vector(2, 3, 4, 42)},
      // A quarter turn down about y: only x + z is fixed, and z is taken as 0.
      {Location(Vector(0, 0, 0), Vector(30, 270, 0), Vector(1, 1, 1)), Vector(0, 0, 0, 1),
       Vector(30, 270, 0, 1), Vector(1, 1, 1, 42)},
  };
  for (const sDecomposition& c : cases) {
    Vector position = unset, rotation = unset, scale = unset;
    c.matrix.DecomposeLocationMatrix(position, rotation, scale);
    EXPECT_TRUE(Near(position, c.position, 0)) << Text(c.matrix);
    EXPECT_TRUE(Near(rotation, c.rotation, 2e-3f)) << Text(c.matrix);
    EXPECT_TRUE(Near(scale, c.scale, 1e-5f)) << Text(c.matrix);
  }

  // A collapsed axis gives finite numbers, not NaN.
  Vector position, rotation, scale;
  Matrix(0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)
      .DecomposeLocationMatrix(position, rotation, scale);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(rotation[i])) << Text(rotation);
}

TEST(MatrixDecomposition, RebuildingFromTheDecompositionGivesTheMatrixBack) {
  const float angles[] = {0, 30, 45, 90, 135, 180, 225, 270, 300, 330, -60, 400};
  const Vector scales[] = {Vector(1, 1, 1), Vector(2, 0.5f, 3), Vector(1, 1, -1)};
  for (const Vector& scale : scales) {
    for (float x : angles) {
      for (float y : angles) {
        for (float z : angles) {
          const Vector position(100, -5, 2500);
          const Matrix built = Location(position, Vector(x, y, z), scale);
          Vector p, r, s;
          built.DecomposeLocationMatrix(p, r, s);
          for (int i = 0; i < 3; ++i) {
            EXPECT_GE(r[i], 0.0f);
            EXPECT_LT(r[i], 360.0f);
          }
          const Matrix rebuilt = Location(p, r, s);
          const float tolerance = 1e-5f * std::fmax(1.0f, built.AbsMax());
          ASSERT_TRUE(Near(rebuilt, built, tolerance))
              << "rotation (" << x << ", " << y << ", " << z << ") scale " << Text(scale)
              << " decomposed to " << Text(r) << " " << Text(s);
        }
      }
    }
  }
}

TEST(MatrixBuild, InverseLocationUndoesTheLocation) {
  std::mt19937 random(9);
  std::uniform_real_distribution<float> angle(0, 360), coordinate(0, 10240), size(0.2f, 5);
  for (int i = 0; i < 100; ++i) {
    const Vector position(coordinate(random), coordinate(random) - 5000, coordinate(random));
    const Vector rotation(angle(random), angle(random), angle(random));
    const Vector scale(size(random), size(random), size(random));
    const Matrix forward = Location(position, rotation, scale);
    Matrix inverse;
    inverse.BuildInverseLocationMatrix(position, rotation, scale);
    // Translations reach tens of thousands here: row 3 is held to float precision of its size.
    const Matrix product = inverse * forward, general = forward.InverseMatrix();
    const float translation = 1e-6f * 10240 * 4 / std::fmin(scale.x, std::fmin(scale.y, scale.z));
    for (int row = 0; row < 4; ++row) {
      const float tolerance = row < 3 ? 1e-5f : translation;
      EXPECT_TRUE(Near(product[row], IdentityMatrix()[row], tolerance)) << "row " << row;
      EXPECT_TRUE(Near(inverse[row], general[row], tolerance)) << "row " << row;
    }
  }
  // A zero scale inverts to zero, not infinity.
  Matrix flat;
  flat.BuildInverseLocationMatrix(Vector(1, 2, 3), Vector(0, 0, 0), Vector(0, 1, 1));
  for (float cell : flat.m) EXPECT_TRUE(std::isfinite(cell));
}

}  // namespace

TEST(Determinant3, SarrusAgreesWithTheMatrixDeterminantAndTheRowForm) {
  // A mirroring rotation-and-scale block: its determinant is -(2 * 3 * 4) = -24.
  const float rows[3][3] = {{0, 2, 0}, {-3, 0, 0}, {0, 0, -4}};
  EXPECT_FLOAT_EQ(Determinant3(rows), -24.f);
  EXPECT_FLOAT_EQ(Determinant3Values(0, 2, 0, -3, 0, 0, 0, 0, -4), -24.f);
  // Every one of the six terms counts with its sign.
  EXPECT_FLOAT_EQ(Determinant3Values(1, 2, 3, 4, 5, 6, 7, 8, 10), -3.f);
  Matrix m = IdentityMatrix();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.m[4 * r + c] = rows[r][c];
  EXPECT_FLOAT_EQ(m.Det(), Determinant3(rows));
}
