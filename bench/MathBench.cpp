// Cost of the matrix products and inverse and of the box tests the collision code runs per
// triangle, over fixed pseudo-random inputs so that runs compare.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "world/math/BoundingBox.h"
#include "world/math/MathTypes.h"

namespace {

const int kInputs = 256;

std::vector<Matrix> RandomMatrices() {
  std::mt19937 random(1);
  std::uniform_real_distribution<float> value(-10, 10);
  std::vector<Matrix> matrices(kInputs);
  for (Matrix& m : matrices) {
    for (float& cell : m.m) cell = value(random);
  }
  return matrices;
}

// Triangles around the unit box: a mix of misses, vertex hits, edge hits and large cuts.
std::vector<Vector> RandomTriangles() {
  std::mt19937 random(2);
  std::uniform_real_distribution<float> value(-3, 4);
  std::vector<Vector> corners(3 * kInputs);
  for (Vector& v : corners) v.Set(value(random), value(random), value(random));
  return corners;
}

const CBoundingBox kBox(CVector3(0, 0, 0), CVector3(1, 1, 1));

// The product summed element by element in double precision; argument 1 runs the four-lane
// single-precision variant.
void BM_MatrixMult(benchmark::State& state) {
  const std::vector<Matrix> inputs = RandomMatrices();
  const bool sse = state.range(0) != 0;
  Matrix result;
  int i = 0;
  for (auto _ : state) {
    const Matrix& a = inputs[i];
    const Matrix& b = inputs[(i + 1) % kInputs];
    sse ? result.Mult_SSE(a, b) : result.Mult(a, b);
    benchmark::DoNotOptimize(result);
    i = (i + 1) % kInputs;
  }
}
BENCHMARK(BM_MatrixMult)->Arg(0)->Arg(1);

void BM_InverseMatrix(benchmark::State& state) {
  const std::vector<Matrix> inputs = RandomMatrices();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(inputs[i].InverseMatrix());
    i = (i + 1) % kInputs;
  }
}
BENCHMARK(BM_InverseMatrix);

void BM_BoxOverlapsTriangle(benchmark::State& state) {
  const std::vector<Vector> corners = RandomTriangles();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        kBox.OverlapsTriangle(corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]));
    i = (i + 1) % kInputs;
  }
}
BENCHMARK(BM_BoxOverlapsTriangle);

void BM_BoxIntersectTriangle(benchmark::State& state) {
  const std::vector<Vector> corners = RandomTriangles();
  const Vector plane(0, 1, 0, 0), from(0, 0, 0), to(0.5f, -2, 0.25f);
  Vector contactPlane(0, 1, 0, 0), point;
  float fraction;
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kBox.IntersectTriangle(corners[3 * i], corners[3 * i + 1],
                                                    corners[3 * i + 2], plane, from, to,
                                                    contactPlane, fraction, point));
    i = (i + 1) % kInputs;
  }
}
BENCHMARK(BM_BoxIntersectTriangle);

// Growing a box by another under a matrix; argument 1 runs the vector variant.
void BM_BoxExpandByMatrix(benchmark::State& state) {
  const std::vector<Matrix> inputs = RandomMatrices();
  const bool sse = state.range(0) != 0;
  CBoundingBox box;
  int i = 0;
  for (auto _ : state) {
    sse ? box.ExpandSSE(kBox, inputs[i]) : box.ExpandFPU(kBox, inputs[i]);
    benchmark::DoNotOptimize(box);
    i = (i + 1) % kInputs;
  }
}
BENCHMARK(BM_BoxExpandByMatrix)->Arg(0)->Arg(1);

}  // namespace
