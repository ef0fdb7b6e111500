// The render queue's flush against a loop that issues the same draws and sets every state for
// each of them, with no tracking: 1,000 and 10,000 items of mixed classes over a few shared
// states, in one run so that they compare. Beside them: the state calls one frame sends for
// identical and for alternating shaders, and the allocations of a steady-state frame (none
// expected: the queue's arrays stop growing at the frame's peak).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "support/GLBenchContext.h"
#include "support/GLCallRecorder.h"
#include "support/QuadGeometry.h"

namespace {

// Small quads, so that the driver's rasterising does not hide the state work.
struct Scene {
  explicit Scene(int count, bool alternate = true) : quad(-0.05f, -0.05f, 0.05f, 0.05f) {
    const int classes[] = {2, 5, 0, 4, 2, 2, 5, 3};
    const float colors[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 1}, {1, 1, 0, 0.5f}};
    for (int i = 0; i < count; ++i) {
      auto shader = std::make_unique<CRenderShader>(&quad.list);
      const int variant = alternate ? i % 4 : 0;
      shader->rgbgenType = RGBGEN_CONSTANT;
      shader->SetConstantColor(colors[variant]);
      shader->SetBlendKind(variant % 2 ? 4 : 0);
      shader->renderClass = alternate ? classes[i % 8] : 2;
      shader->ComputeLighting(Vector(float(i % 97), 0, float(i % 13), 1));
      shaders.push_back(std::move(shader));
    }
  }

  void Queue() {
    for (auto& shader : shaders) gRenderQueue.AddList(shader.get(), false);
  }

  test_support::QuadGeometry quad;
  std::vector<std::unique_ptr<CRenderShader>> shaders;
};

bool Ready(benchmark::State& state) {
  if (test_support::EnsureBenchGLContext()) return true;
  state.SkipWithError("no GL context");
  return false;
}

void QueueFlush(benchmark::State& state) {
  if (!Ready(state)) return;
  Scene scene(int(state.range(0)));
  for (auto _ : state) {
    scene.Queue();
    gRenderQueue.Flush(0);
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same draws with every state set for each, as a renderer without a state mirror would.
void UntrackedDraws(benchmark::State& state) {
  if (!Ready(state)) return;
  Scene scene(int(state.range(0)));
  const CVertexData& data = scene.quad.data;
  for (auto _ : state) {
    glEnableClientState(GL_VERTEX_ARRAY);
    for (const auto& shader : scene.shaders) {
      if (shader->destBlend != GL_ZERO) {
        glEnable(GL_BLEND);
      } else {
        glDisable(GL_BLEND);
      }
      glBlendFunc(shader->sourceBlend, shader->destBlend);
      glDepthMask(shader->depthWrite);
      glDepthFunc(shader->depthFunc);
      glEnable(GL_CULL_FACE);
      glDisable(GL_ALPHA_TEST);
      glDisable(GL_FOG);
      glColor4fv(shader->constantColor);
      glPushMatrix();
      glVertexPointer(3, GL_FLOAT, 16, data.positions);
      glDrawArrays(GL_QUADS, 0, 4);
      glPopMatrix();
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(QueueFlush)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(UntrackedDraws)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// State calls (everything but the draws, the array pointers, the item's matrix and the light
// slots) in one frame
// of 1,000 items: argument 0 identical shaders, 1 four states in turn.
void StateCallsPerFrame(benchmark::State& state) {
  if (!Ready(state)) return;
  Scene scene(1000, state.range(0) != 0);
  int stateCalls = 0;
  int lightCalls = 0;  // the light slots each item applies, kept apart
  {
    test_support::GLCallRecorder recorder;
    scene.Queue();
    gRenderQueue.Flush(0);
    for (const auto& call : recorder.calls) {
      const std::string& name = call.name;
      const bool light = name == "LightModelfv" || ((name == "Enable" || name == "Disable") &&
                                                    call.args[0] >= GL_LIGHT0 &&
                                                    call.args[0] <= GL_LIGHT7);
      lightCalls += light;
      stateCalls += !light && name != "DrawArrays" && name != "VertexPointer" &&
                    name != "PushMatrix" && name != "PopMatrix";
    }
  }
  for (auto _ : state) {
    scene.Queue();
    gRenderQueue.Flush(0);
  }
  state.counters["state_calls"] = stateCalls;
  state.counters["light_slot_calls"] = lightCalls;
}

BENCHMARK(StateCallsPerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Allocations of a frame once the queue has seen the frame's peak.
void SteadyFrameAllocations(benchmark::State& state) {
  if (!Ready(state)) return;
  Scene scene(int(state.range(0)));
  scene.Queue();
  gRenderQueue.Flush(0);  // warm-up: the arrays grow to the peak here
  long allocations = 0;
  for (auto _ : state) {
    const long before = BenchAllocations();
    scene.Queue();
    gRenderQueue.Flush(0);
    allocations += BenchAllocations() - before;
  }
  state.counters["allocations_per_frame"] =
      benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
  if (allocations != 0) state.SkipWithError("a steady-state frame allocated");
}

BENCHMARK(SteadyFrameAllocations)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
