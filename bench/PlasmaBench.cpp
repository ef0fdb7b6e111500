// The visualisation shapes' per-frame costs: one plasma pattern (128 by 128 pixels, eight waves
// each) against a bare loop of as many sines, in one run so that they compare; and one cylinder of
// 36 latitudes by 399 longitudes built into the effect pools, with the queue emptied each frame
// with its drawing switched off so that the driver's work is not counted.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "QuietConsole.h"
#include "core/DegreeTables.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "support/GLBenchContext.h"
#include "visuals/Efx3dPlasmaTexture.h"
#include "visuals/Efx3dShapePrimitives.h"

namespace {

constexpr int kSines = CEfx3dPlasmaTexture::kSize * CEfx3dPlasmaTexture::kSize * 8;
const Matrix kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

void BM_PlasmaUpdate(benchmark::State& state) {
  CEfx3dPlasmaTexture plasma;  // no texture manager: the pattern alone, no upload
  for (int k = 0; k < 8; ++k) plasma.speed[k] = 10.0f * float(k + 1);
  int64_t ticks = 0;
  const int64_t frame = int64_t(CGlobalTimer::GetFrequency() / 60);
  for (auto _ : state) {
    plasma.Update(CGameTime(ticks += frame));
    benchmark::DoNotOptimize(plasma.GetPixels().data());
  }
  state.SetItemsProcessed(state.iterations() * kSines);
}
BENCHMARK(BM_PlasmaUpdate);

// The yardstick: the pattern's count of sines of degrees, one after the other.
void BM_PlasmaBareSines(benchmark::State& state) {
  float phase = 0;
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < kSines; ++i) sum += std::sin((float(i & 127) + phase) * 0.017453292f);
    benchmark::DoNotOptimize(sum);
    phase += 0.5f;
  }
  state.SetItemsProcessed(state.iterations() * kSines);
}
BENCHMARK(BM_PlasmaBareSines);

void BM_CylinderIntoThePools(benchmark::State& state) {
  if (!test_support::EnsureBenchGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  FillDegreeTables();
  {
    CQuietConsole quiet;
    gNRAEffects.Allocate(CNRAEffects::kMaxVertices, 64);
  }
  std::unique_ptr<CEfx3dCylinder> cylinder(
      static_cast<CEfx3dCylinder*>(CreateEfx3dPrimitive(EFX3D_CYLINDER)));
  cylinder->Latitude.value = 36;
  cylinder->Longitude.value = 399;
  cylinder->TopColor.isEnabled = 1;
  for (auto _ : state) {
    gNRAEffects.ResetFrame();
    cylinder->Draw(kIdentity, true);
    const int32_t filter = gRenderDrawFilter;
    gRenderDrawFilter |= DRAW_FILTER_QUEUE;
    gRenderQueue.Flush(0);
    gRenderDrawFilter = filter;
  }
  state.SetItemsProcessed(state.iterations() * 36 * 2 * 400);  // vertices
  gNRAEffects.Free();
}
BENCHMARK(BM_CylinderIntoThePools);

}  // namespace
