// Dense, tridiagonal and symmetric linear systems in single precision. Every solver answers
// false when the system is singular (to its own test) and never writes a message; matrices are
// n row pointers to n floats each, element [row][column].
#pragma once

#include <vector>

class CLinearSolver {
 public:
  // Below this absolute determinant the 2 by 2 and 3 by 3 systems count as singular.
  static const float Tolerance;

  // An n by n matrix that owns its cells; Rows() gives the row pointers the solvers take.
  class CSquareMatrix {
   public:
    explicit CSquareMatrix(int n);
    // A copy points its rows into its own cells.
    CSquareMatrix(const CSquareMatrix& other);
    CSquareMatrix& operator=(const CSquareMatrix& other);
    CSquareMatrix(CSquareMatrix&&) = default;
    CSquareMatrix& operator=(CSquareMatrix&&) = default;
    int Size() const { return size; }
    float* operator[](int row) { return rows[row]; }
    const float* operator[](int row) const { return rows[row]; }
    float* const* Rows() { return rows.data(); }

   private:
    void PointRows();

    int size;
    std::vector<float> cells;
    std::vector<float*> rows;
  };

  // Zeros; the storage is freed with the returned object.
  static CSquareMatrix AllocMatrix(int n) { return CSquareMatrix(n); }
  static std::vector<float> AllocVector(int n) { return std::vector<float>(n < 0 ? 0 : n, 0.0f); }

  // A as a00, a01, a10, a11.
  static bool Solve2x2(const float* A, const float* b, float* x);
  // A as nine floats, row by row.
  static bool Solve3x3(const float* A, const float* b, float* x);

  // Gauss-Jordan elimination with full pivoting; A becomes its inverse. On failure A (and b)
  // are left partly reduced.
  static bool InvertGaussJordan(int n, float* const* A);
  // b becomes the solution; A is consumed (it ends as the inverse).
  static bool SolveGaussJordan(int n, float* const* A, float* b);

  // Sub-diagonal a (n - 1 entries), diagonal b (n), super-diagonal c (n - 1), right side r;
  // the solution goes to u.
  static bool SolveTridiagonal(int n, const float* a, const float* b, const float* c,
                               const float* r, float* u);
  static bool SolveConstantTridiagonal(int n, float a, float b, float c, const float* r, float* u);

  // A is factored in place as L*D*L^T (D on the diagonal, L below it); b becomes the solution.
  static bool SolveSymmetric(int n, float* const* A, float* b);
  // A is factored in place as above; Ainv receives the inverse.
  static bool InvertSymmetric(int n, float* const* A, float* const* Ainv);

 private:
  static bool GaussJordan(int n, float* const* A, float* b);
  static bool FactorSymmetric(int n, float* const* A);
  static bool SolveFactoredSymmetric(int n, const float* const* LD, float* b);
};
