/*
 * Solves and inverts dense, tridiagonal and symmetric linear systems, using determinants for sizes
 * 2 and 3 and elimination for the rest. The Gauss-Jordan and symmetric routines take the matrix as
 * row pointers and work in the caller's storage, so the input matrix is overwritten, and may be
 * left half changed when they return false. FactorSymmetric has to succeed before
 * SolveFactoredSymmetric can use its result. The square matrix class keeps its cells in one block
 * and a table of row pointers into it.
 */
#include "world/math/LinearSolver.h"

#include <cmath>
#include <utility>

const float CLinearSolver::Tolerance = 1e-6f;

namespace {
// A pivot of the symmetric factorisation at or below this counts as zero.
const float kSymmetricPivotTolerance = 1e-6f;
}  // namespace

CLinearSolver::CSquareMatrix::CSquareMatrix(int n)
    : size(n < 0 ? 0 : n), cells(static_cast<size_t>(size) * size, 0.0f) {
  PointRows();
}

// The row pointers are rebuilt rather than copied, since copied ones would still point into the
// other matrix's cells.
CLinearSolver::CSquareMatrix::CSquareMatrix(const CSquareMatrix& other)
    : size(other.size), cells(other.cells) {
  PointRows();
}

CLinearSolver::CSquareMatrix& CLinearSolver::CSquareMatrix::operator=(const CSquareMatrix& other) {
  size = other.size;
  cells = other.cells;
  PointRows();
  return *this;
}

// Must run after every change of cells, whose storage may have moved.
void CLinearSolver::CSquareMatrix::PointRows() {
  rows.resize(size);
  for (int i = 0; i < size; ++i) rows[i] = cells.data() + static_cast<size_t>(i) * size;
}

// Cramer's rule on a matrix stored row by row. For A = {2, 1, 1, 3} and b = {3, 5}, det is 5 and x
// is {0.8, 1.4}. On false x is left untouched.
bool CLinearSolver::Solve2x2(const float* A, const float* b, float* x) {
  const float det = A[0] * A[3] - A[1] * A[2];
  if (std::fabs(det) < Tolerance) return false;
  x[0] = (A[3] * b[0] - A[1] * b[1]) / det;
  x[1] = (A[0] * b[1] - A[2] * b[0]) / det;
  return true;
}

bool CLinearSolver::Solve3x3(const float* A, const float* b, float* x) {
  float adjugate[9];
  adjugate[0] = A[4] * A[8] - A[5] * A[7];
  adjugate[1] = A[2] * A[7] - A[1] * A[8];
  adjugate[2] = A[1] * A[5] - A[2] * A[4];
  adjugate[3] = A[5] * A[6] - A[3] * A[8];
  adjugate[4] = A[0] * A[8] - A[2] * A[6];
  adjugate[5] = A[2] * A[3] - A[0] * A[5];
  adjugate[6] = A[3] * A[7] - A[4] * A[6];
  adjugate[7] = A[1] * A[6] - A[0] * A[7];
  adjugate[8] = A[0] * A[4] - A[1] * A[3];
  // The adjugate is stored already transposed, so the first row of A pairs with its first column,
  // entries 0, 3 and 6.
  const float det = A[0] * adjugate[0] + A[1] * adjugate[3] + A[2] * adjugate[6];
  if (std::fabs(det) < Tolerance) return false;
  for (int row = 0; row < 3; ++row) {
    const float* adj = adjugate + 3 * row;
    x[row] = (adj[0] * b[0] + adj[1] * b[1] + adj[2] * b[2]) / det;
  }
  return true;
}

bool CLinearSolver::InvertGaussJordan(int n, float* const* A) { return GaussJordan(n, A, nullptr); }

bool CLinearSolver::SolveGaussJordan(int n, float* const* A, float* b) {
  return GaussJordan(n, A, b);
}

// Replaces A by its inverse and, when b is given, b by the solution. Each step takes the largest
// remaining entry as pivot, from rows and columns not used before.
bool CLinearSolver::GaussJordan(int n, float* const* A, float* b) {
  if (n <= 0) return true;
  std::vector<char> used(n, 0);
  std::vector<int> pivotRows(n), pivotColumns(n);
  for (int step = 0; step < n; ++step) {
    float largest = 0;
    int row = -1, column = -1;
    for (int j = 0; j < n; ++j) {
      if (used[j]) continue;
      for (int k = 0; k < n; ++k) {
        if (!used[k] && std::fabs(A[j][k]) > largest) {
          largest = std::fabs(A[j][k]);
          row = j;
          column = k;
        }
      }
    }
    // Only an exact zero counts as singular here; there is no tolerance.
    if (largest == 0) return false;

    // The pivot moves onto the diagonal by a row exchange; the column exchange this implies is
    // recorded and undone on the inverse at the end.
    used[column] = 1;
    if (row != column) {
      for (int k = 0; k < n; ++k) std::swap(A[row][k], A[column][k]);
      if (b) std::swap(b[row], b[column]);
    }
    pivotRows[step] = row;
    pivotColumns[step] = column;

    float* pivotRow = A[column];
    const float inverse = 1.0f / pivotRow[column];
    // The pivot column would become a column of the identity, so its place is used to build the
    // inverse instead. Writing 1 before the scaling leaves 1 / pivot here: a lone 4 becomes 1,
    // then 0.25. The zero written in the other rows serves the same purpose, which is why factor
    // is saved first.
    pivotRow[column] = 1;
    for (int k = 0; k < n; ++k) pivotRow[k] *= inverse;
    if (b) b[column] *= inverse;

    for (int other = 0; other < n; ++other) {
      if (other == column) continue;
      const float factor = A[other][column];
      A[other][column] = 0;
      for (int k = 0; k < n; ++k) A[other][k] -= pivotRow[k] * factor;
      if (b) b[other] -= b[column] * factor;
    }
  }
  // The exchanges are undone in reverse order, as later ones were made on top of earlier ones. The
  // solution in b needs no such step.
  for (int step = n - 1; step >= 0; --step) {
    if (pivotRows[step] == pivotColumns[step]) continue;
    for (int k = 0; k < n; ++k) std::swap(A[k][pivotRows[step]], A[k][pivotColumns[step]]);
  }
  return true;
}

// a[i - 1] lies left of the diagonal in row i and c[i - 1] right of it in row i - 1, so both hold
// n - 1 entries.
bool CLinearSolver::SolveTridiagonal(int n, const float* a, const float* b, const float* c,
                                     const float* r, float* u) {
  if (n <= 0 || b[0] == 0) return false;
  std::vector<float> gamma(n);
  float beta = b[0];
  u[0] = r[0] / beta;
  for (int i = 1; i < n; ++i) {
    gamma[i - 1] = c[i - 1] / beta;
    beta = b[i] - a[i - 1] * gamma[i - 1];
    // Rows are not exchanged, so a zero pivot ends the solve even where the matrix has an inverse.
    // With n = 3 and ones on all three diagonals, beta is 1 - 1 * 1 = 0 at row 1. By then part of
    // u has been written.
    if (beta == 0) return false;
    u[i] = (r[i] - a[i - 1] * u[i - 1]) / beta;
  }
  for (int i = n - 2; i >= 0; --i) u[i] -= gamma[i] * u[i + 1];
  return true;
}

bool CLinearSolver::SolveConstantTridiagonal(int n, float a, float b, float c, const float* r,
                                             float* u) {
  if (n <= 0 || b == 0) return false;
  std::vector<float> gamma(n);
  float beta = b;
  u[0] = r[0] / beta;
  for (int i = 1; i < n; ++i) {
    gamma[i - 1] = c / beta;
    // The same elimination as SolveTridiagonal, with one value for each diagonal; gamma is still
    // needed per row because beta changes from row to row.
    beta = b - a * gamma[i - 1];
    if (beta == 0) return false;
    u[i] = (r[i] - a * u[i - 1]) / beta;
  }
  for (int i = n - 2; i >= 0; --i) u[i] -= gamma[i] * u[i + 1];
  return true;
}

// Factors A into L D L^T, reading and writing only the lower triangle: D goes on the diagonal and
// L, whose unit diagonal is implied, below it. The rows {4, 2} and {2, 3} give D = 4, 2 and
// L[1][0] = 0.5. Negative pivots are accepted, so A need not be positive definite.
bool CLinearSolver::FactorSymmetric(int n, float* const* A) {
  std::vector<float> w(n > 0 ? n : 0);
  for (int i = 0; i < n; ++i) {
    float diagonal = A[i][i];
    for (int j = 0; j < i; ++j) {
      // w keeps D times row i of L, used for this diagonal and again for every row below it.
      w[j] = A[j][j] * A[i][j];
      diagonal -= w[j] * A[i][j];
    }
    if (std::fabs(diagonal) <= kSymmetricPivotTolerance) return false;
    A[i][i] = diagonal;
    for (int k = i + 1; k < n; ++k) {
      float sum = A[k][i];
      for (int j = 0; j < i; ++j) sum -= w[j] * A[k][j];
      A[k][i] = sum / diagonal;
    }
  }
  return true;
}

// Solves with L, then D, then L^T, whose entries are read from the lower triangle with the indices
// swapped. With the factors 4, 2 and 0.5, b = {8, 7} becomes {8, 3}, {2, 1.5} and finally {1.25,
// 1.5}.
bool CLinearSolver::SolveFactoredSymmetric(int n, const float* const* LD, float* b) {
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j) b[i] -= LD[i][j] * b[j];
  }
  for (int i = 0; i < n; ++i) {
    if (std::fabs(LD[i][i]) <= kSymmetricPivotTolerance) return false;
    b[i] /= LD[i][i];
  }
  for (int i = n - 1; i >= 0; --i) {
    for (int j = i + 1; j < n; ++j) b[i] -= LD[j][i] * b[j];
  }
  return true;
}

bool CLinearSolver::SolveSymmetric(int n, float* const* A, float* b) {
  return FactorSymmetric(n, A) && SolveFactoredSymmetric(n, A, b);
}

// Solves once per unit vector, each solution being a column of the inverse. A holds the factors
// throughout and afterwards, so Ainv needs storage of its own.
bool CLinearSolver::InvertSymmetric(int n, float* const* A, float* const* Ainv) {
  if (!FactorSymmetric(n, A)) return false;
  std::vector<float> column(n > 0 ? n : 0);
  for (int k = 0; k < n; ++k) {
    for (int i = 0; i < n; ++i) column[i] = i == k ? 1.0f : 0.0f;
    if (!SolveFactoredSymmetric(n, A, column.data())) return false;
    for (int i = 0; i < n; ++i) Ainv[i][k] = column[i];
  }
  return true;
}
