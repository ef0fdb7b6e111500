// Cost of reading a camera-track spline: a position (segment search and one cubic) against a
// bare Horner evaluation of one cubic, an arc length between two parameters, and the two
// quadratures on the same segment.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "world/math/Integrator.h"
#include "world/math/NaturalSpline.h"

namespace {

const int kKeys = 16;
const int kInputs = 256;

CNaturalSpline MakeTrack() {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> value(0, 100);
  std::vector<float> times(kKeys);
  std::vector<CNumVector3> points(kKeys);
  for (int i = 0; i < kKeys; ++i) {
    times[i] = static_cast<float>(i) / (kKeys - 1);
    points[i] = CNumVector3(value(random), value(random), value(random));
  }
  return CNaturalSpline(CNaturalSpline::BOUNDARY_CLAMPED, times, points);
}

std::vector<float> Parameters() {
  std::mt19937 random(6);
  std::uniform_real_distribution<float> value(0, 1);
  std::vector<float> parameters(kInputs);
  for (float& t : parameters) t = value(random);
  return parameters;
}

void BM_SplinePositionAt(benchmark::State& state) {
  const CNaturalSpline track = MakeTrack();
  const std::vector<float> parameters = Parameters();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(track.PositionAt(parameters[i]));
    i = (i + 1) % kInputs;
  }
}
BENCHMARK(BM_SplinePositionAt);

// The floor under PositionAt: one cubic, its coefficients at hand.
void BM_HornerCubic(benchmark::State& state) {
  const CNaturalSpline track = MakeTrack();
  CNumVector3 a, b, c, d;
  track.GetSegmentCoefficients(7, a, b, c, d);
  const std::vector<float> parameters = Parameters();
  const float duration = 1.0f / (kKeys - 1);
  int i = 0;
  for (auto _ : state) {
    const float u = parameters[i] * duration;
    benchmark::DoNotOptimize(a + (b + (c + d * u) * u) * u);
    i = (i + 1) % kInputs;
  }
}
BENCHMARK(BM_HornerCubic);

// After the first call, which builds the length tables: the two partial end segments are
// integrated and the ones between read from the table.
void BM_SplineLengthBetween(benchmark::State& state) {
  const CNaturalSpline track = MakeTrack();
  const std::vector<float> parameters = Parameters();
  track.LengthBetween(0, 1);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(track.LengthBetween(parameters[i], parameters[(i + 1) % kInputs]));
    i = (i + 1) % kInputs;
  }
}
BENCHMARK(BM_SplineLengthBetween);

struct sSegment {
  const CNaturalSpline* spline;
  int index;
};

float Speed(float u, void* data) {
  const sSegment* segment = static_cast<const sSegment*>(data);
  return segment->spline->SegmentSpeed(segment->index, u);
}

// Argument 0: Romberg at the default order (17 speeds); 1: five-point Gauss-Legendre.
void BM_SegmentLength(benchmark::State& state) {
  const CNaturalSpline track = MakeTrack();
  sSegment segment = {&track, 7};
  const float duration = track.GetTimes()[8] - track.GetTimes()[7];
  const bool gauss = state.range(0) != 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gauss
                                 ? CIntegrator::GaussLegendreIntegral(0, duration, Speed, &segment)
                                 : CIntegrator::RombergIntegral(0, duration, Speed, &segment));
  }
}
BENCHMARK(BM_SegmentLength)->Arg(0)->Arg(1);

}  // namespace
