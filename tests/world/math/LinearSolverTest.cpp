// The linear solvers: the determinant tolerance, pivoting, the inverse left behind, and the
// banded and symmetric solvers checked against the dense one.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "world/math/LinearSolver.h"

namespace {

// Checks the solvers in three ways: small systems with answers known by hand, a right side built
// from a chosen solution, and seeded random systems where the Gauss-Jordan result serves as the
// reference for the specialised solvers. The solvers take raw row pointers and may overwrite the
// matrix and the right side, so a test that needs the original values later keeps or rebuilds a
// copy. The last test covers systems that must be refused.
typedef CLinearSolver::CSquareMatrix SquareMatrix;

// The row count also serves as the column count, so each row needs at least that many elements.
SquareMatrix MakeMatrix(const std::vector<std::vector<float>>& rows) {
  SquareMatrix m(static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = 0; j < rows.size(); ++j) m[i][j] = rows[i][j];
  }
  return m;
}

// A x in double precision.
std::vector<double> Product(const SquareMatrix& A, const std::vector<float>& x) {
  // Summing in double leaves the rounding to the caller, which narrows the finished right side to
  // float once.
  std::vector<double> result(A.Size(), 0.0);
  for (int i = 0; i < A.Size(); ++i) {
    for (int j = 0; j < A.Size(); ++j) result[i] += double(A[i][j]) * x[j];
  }
  return result;
}

TEST(LinearSolverSmall, DeterminantToleranceDecides) {
  struct Case {
    float a00;
    bool solved;
  };
  // The determinant is a00 itself: nonzero in both cases, so only the tolerance refuses.
  for (const Case& c : {Case{5e-7f, false}, Case{2e-6f, true}}) {
    const float A[4] = {c.a00, 0, 0, 1};
    // The accepted case gives x[0] = 1e-6 / 2e-6 = 0.5; together the two cases place the tolerance
    // between 5e-7 and 2e-6.
    const float b[2] = {1e-6f, 3};
    float x[2] = {-1, -1};
    EXPECT_EQ(CLinearSolver::Solve2x2(A, b, x), c.solved) << c.a00;
    if (c.solved) {
      EXPECT_FLOAT_EQ(x[0], 0.5f);
      EXPECT_FLOAT_EQ(x[1], 3);
    }
  }
  const float general[4] = {2, 1, 1, 3};
  const float b[2] = {3, 5};
  float x[2];
  // The determinant is 2 * 3 - 1 * 1 = 5, so x = ((3 * 3 - 1 * 5) / 5, (2 * 5 - 1 * 3) / 5) =
  // (0.8, 1.4).
  ASSERT_TRUE(CLinearSolver::Solve2x2(general, b, x));
  EXPECT_FLOAT_EQ(x[0], 0.8f);
  EXPECT_FLOAT_EQ(x[1], 1.4f);
}

TEST(LinearSolverSmall, ThreeByThreeKnownSystemAndSingular) {
  // The elements are listed row by row: with x = (2, 3, -1) the first row gives 4 + 3 + 1 = 8.
  const float A[9] = {2, 1, -1, -3, -1, 2, -2, 1, 2};
  const float b[3] = {8, -11, -3};
  float x[3];
  ASSERT_TRUE(CLinearSolver::Solve3x3(A, b, x));
  EXPECT_NEAR(x[0], 2, 1e-5f);
  EXPECT_NEAR(x[1], 3, 1e-5f);
  EXPECT_NEAR(x[2], -1, 1e-5f);

  // The third row is the sum of the first two.
  const float singular[9] = {1, 2, 3, 4, 5, 6, 5, 7, 9};
  EXPECT_FALSE(CLinearSolver::Solve3x3(singular, b, x));
}

TEST(LinearSolverGaussJordan, ZeroRowFails) {
  // The zero row can never supply a pivot, so elimination runs out after two, whatever order it
  // picks them in.
  SquareMatrix A = MakeMatrix({{1, 2, 3}, {0, 0, 0}, {4, 5, 7}});
  std::vector<float> b = {1, 2, 3};
  EXPECT_FALSE(CLinearSolver::SolveGaussJordan(3, A.Rows(), b.data()));
}

TEST(LinearSolverGaussJordan, SolvesAndLeavesTheInverse) {
  // Zeros on the diagonal and a largest element off it: the pivots need both row and column
  // exchanges, which the inverse must have undone.
  const std::vector<std::vector<float>> rows = {
      {0, 2, 1, 4}, {3, 0, 1, 0}, {1, 1, 0, 2}, {2, 0, 5, 1}};
  const SquareMatrix original = MakeMatrix(rows);
  SquareMatrix A = MakeMatrix(rows);
  const std::vector<float> expected = {1, -2, 0.5f, 3};
  // The right side comes out as (8.5, 3.5, 5, 7.5), which float holds exactly, so the error
  // measured below is the solver's own.
  const std::vector<double> rhs = Product(original, expected);
  std::vector<float> b(rhs.begin(), rhs.end());

  ASSERT_TRUE(CLinearSolver::SolveGaussJordan(4, A.Rows(), b.data()));
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(b[i], expected[i], 1e-5f) << i;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      // A now holds the inverse, so the product with the untouched original must be the identity.
      for (int k = 0; k < 4; ++k) sum += double(original[i][k]) * A[k][j];
      EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-5) << i << ", " << j;
    }
  }

  SquareMatrix B = MakeMatrix(rows);
  ASSERT_TRUE(CLinearSolver::InvertGaussJordan(4, B.Rows()));
  for (int i = 0; i < 4; ++i) {
    // Exact equality: the inverse must not depend on whether a right side was carried through the
    // elimination.
    for (int j = 0; j < 4; ++j) EXPECT_EQ(B[i][j], A[i][j]);
  }
}

// Random diagonally dominant systems: the banded and symmetric solvers must agree with the
// dense one.
class LinearSolverRandom : public ::testing::Test {
 protected:
  float Value() { return std::uniform_real_distribution<float>(-1, 1)(random); }
  std::vector<float> RandomVector(int n) {
    std::vector<float> v(n);
    for (float& x : v) x = Value();
    return v;
  }
  // Both arguments are copies because the solver replaces them, which lets callers go on using
  // their matrix and right side.
  std::vector<float> Dense(SquareMatrix A, std::vector<float> b) {
    EXPECT_TRUE(CLinearSolver::SolveGaussJordan(A.Size(), A.Rows(), b.data()));
    return b;
  }

  std::mt19937 random{7};
};

TEST_F(LinearSolverRandom, TridiagonalAgreesWithDense) {
  for (int n : {1, 2, 5, 12}) {
    std::vector<float> a = RandomVector(n), b = RandomVector(n), c = RandomVector(n),
                       r = RandomVector(n), u(n);
    // Moving each diagonal element away from zero puts its size between 2.5 and 3.5, above the at
    // most 2 of its two neighbours together, so elimination without pivoting meets no zero pivot.
    for (float& x : b) x += x < 0 ? -2.5f : 2.5f;
    SquareMatrix A(n);
    for (int i = 0; i < n; ++i) {
      A[i][i] = b[i];
      // Row i takes a[i - 1] but c[i], so the last elements of a and c stay out of the matrix.
      if (i > 0) A[i][i - 1] = a[i - 1];
      if (i + 1 < n) A[i][i + 1] = c[i];
    }
    ASSERT_TRUE(
        CLinearSolver::SolveTridiagonal(n, a.data(), b.data(), c.data(), r.data(), u.data()));
    const std::vector<float> expected = Dense(A, r);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(u[i], expected[i], 1e-5f) << n << ": " << i;

    // cb is at least 2, while ca and cc together reach at most 2 in size.
    const float ca = Value(), cb = 3 + Value(), cc = Value();
    SquareMatrix C(n);
    for (int i = 0; i < n; ++i) {
      C[i][i] = cb;
      if (i > 0) C[i][i - 1] = ca;
      if (i + 1 < n) C[i][i + 1] = cc;
    }
    ASSERT_TRUE(CLinearSolver::SolveConstantTridiagonal(n, ca, cb, cc, r.data(), u.data()));
    const std::vector<float> constant = Dense(C, r);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(u[i], constant[i], 1e-5f) << n << ": " << i;
  }
}

TEST_F(LinearSolverRandom, SymmetricAgreesWithDense) {
  for (int n : {1, 3, 8}) {
    SquareMatrix A(n);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j <= i; ++j) A[i][j] = A[j][i] = Value();
      // The other elements of a row add up to at most n - 1, so a diagonal of size n or more
      // dominates. For n = 3, 0.4 becomes 3.4 and -0.4 becomes -3.4; negative diagonals mean the
      // matrix need not be positive definite.
      A[i][i] += A[i][i] < 0 ? -n : n;
    }
    const std::vector<float> r = RandomVector(n);
    const std::vector<float> expected = Dense(A, r);

    SquareMatrix factored = A;
    // x goes in as the right side and comes back as the solution.
    std::vector<float> x = r;
    ASSERT_TRUE(CLinearSolver::SolveSymmetric(n, factored.Rows(), x.data()));
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], expected[i], 1e-5f) << n << ": " << i;

    SquareMatrix inverse = A, other = A, symmetricInverse(n);
    ASSERT_TRUE(CLinearSolver::InvertGaussJordan(n, inverse.Rows()));
    ASSERT_TRUE(CLinearSolver::InvertSymmetric(n, other.Rows(), symmetricInverse.Rows()));
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) EXPECT_NEAR(symmetricInverse[i][j], inverse[i][j], 1e-5f);
    }
  }
}

TEST(LinearSolverFailures, ZeroPivotsOfTheSolversWithoutPivoting) {
  // Each system is regular: only the solver's own zero test refuses it.
  const float sub[1] = {1}, super[1] = {1}, r[2] = {1, 2};
  float u[2];
  const float zeroFirst[2] = {0, 1};
  EXPECT_FALSE(CLinearSolver::SolveTridiagonal(2, sub, zeroFirst, super, r, u));
  // This is [[0, 1], [1, 0]], solvable only by exchanging rows.
  EXPECT_FALSE(CLinearSolver::SolveConstantTridiagonal(2, 1, 0, 1, r, u));
  // [[1, 1], [1, 1]] has a zero second pivot (and is singular).
  const float ones[2] = {1, 1};
  EXPECT_FALSE(CLinearSolver::SolveTridiagonal(2, sub, ones, super, r, u));

  SquareMatrix swap = MakeMatrix({{0, 1}, {1, 0}});
  std::vector<float> b = {1, 2};
  EXPECT_FALSE(CLinearSolver::SolveSymmetric(2, swap.Rows(), b.data()));
  // The second pivot is small but not zero, so the refusal here comes from a tolerance, not from a
  // comparison with exact zero.
  SquareMatrix tiny = MakeMatrix({{1, 0}, {0, 1e-6f}}), inverse(2);
  EXPECT_FALSE(CLinearSolver::InvertSymmetric(2, tiny.Rows(), inverse.Rows()));
}

}  // namespace
