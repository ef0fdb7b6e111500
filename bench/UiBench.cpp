// The user interface's cost per frame: a screen's PureRender of 200 plain elements against the
// same quads drawn by a bare loop of the GL calls each element sends (its viewport, projection,
// pivot, blend preset and client-array quad), and the hover walk over 1,000 elements against a
// plain loop over their rectangles. The render counts the allocations of its steady-state
// frames: there are none.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "render/GLProjection.h"
#include "render/RenderState.h"
#include "support/GLBenchContext.h"
#include "ui/LEUserInterfaceElement.h"
#include "ui/LEUserInterfaceScreen.h"

namespace {

constexpr int kRenderedElements = 200;
constexpr int kHoverElements = 1000;
constexpr int kClientWidth = 1024;
constexpr int kClientHeight = 768;

// A screen of plain elements in a grid, without script classes: no events, as a frame of
// elements whose scripts define no handlers for them.
struct sBenchScreen {
  CLEUserInterfaceScreen Screen;
  std::vector<std::unique_ptr<CLEUserInterfaceElement>> Elements;
  sUIHostHooks SavedHost;

  explicit sBenchScreen(int count) {
    SavedHost = CLEUserInterfaceScreen::Host;
    CLEUserInterfaceScreen::Host.GetClientSize = [](int* width, int* height) {
      *width = kClientWidth;
      *height = kClientHeight;
    };
    Screen.SetTag(nullptr);
    for (int i = 0; i < count; ++i) {
      auto element = std::make_unique<CLEUserInterfaceElement>(float(i % 40) * 25.0f,
                                                               float(i / 40 % 30) * 25.0f, 20, 20);
      element->SetTag(nullptr);
      element->SetColor(0.2f, 0.6f, 1.0f, 0.5f);
      Screen.Add(element.get());
      Elements.push_back(std::move(element));
    }
  }
  ~sBenchScreen() {
    Elements.clear();
    CLEUserInterfaceScreen::Host = SavedHost;
  }
};

void PureRender(benchmark::State& state) {
  if (!test_support::EnsureBenchGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  sBenchScreen bench(kRenderedElements);
  GLSet2DMode(true, kClientWidth, kClientHeight);
  bench.Screen.PureRender();  // the first frame may compile the driver's state
  long allocations = 0;
  for (auto _ : state) {
    const long before = BenchAllocations();
    bench.Screen.PureRender();
    allocations += BenchAllocations() - before;
    glFinish();
  }
  GLSet2DMode(false, 0, 0);
  state.counters["allocations"] = double(allocations);
  if (allocations != 0) state.SkipWithError("a steady-state frame allocated");
  state.SetItemsProcessed(state.iterations() * kRenderedElements);
}

// The GL calls PureRender sends for each element, made directly with the same values.
void BareQuadLoop(benchmark::State& state) {
  if (!test_support::EnsureBenchGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  sBenchScreen bench(kRenderedElements);
  GLSet2DMode(true, kClientWidth, kClientHeight);
  for (auto _ : state) {
    for (const auto& element : bench.Elements) {
      GLint saved[4];
      glGetIntegerv(GL_VIEWPORT, saved);
      glViewport(0, 0, kClientWidth, kClientHeight);
      glMatrixMode(GL_PROJECTION);
      glPushMatrix();
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      glOrtho(0, kClientWidth, kClientHeight, 0, -1, 1);
      glMatrixMode(GL_MODELVIEW);
      glTranslatef(element->Position.x, element->Position.y, 0);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      sColorVertex quad[4];
      quad[0].Set(0, 0, 0, 51, 153, 255, 127);
      quad[1].Set(20, 0, 0, 51, 153, 255, 127);
      quad[2].Set(20, 20, 0, 51, 153, 255, 127);
      quad[3].Set(0, 20, 0, 51, 153, 255, 127);
      glEnableClientState(GL_VERTEX_ARRAY);
      glVertexPointer(3, GL_FLOAT, 16, quad);
      glEnableClientState(GL_COLOR_ARRAY);
      glColorPointer(4, GL_UNSIGNED_BYTE, 16, reinterpret_cast<const char*>(quad) + 12);
      glDrawArrays(GL_QUADS, 0, 4);
      glDisableClientState(GL_COLOR_ARRAY);
      glDisableClientState(GL_VERTEX_ARRAY);
      glDisable(GL_BLEND);
      glPopMatrix();
      glMatrixMode(GL_PROJECTION);
      glPopMatrix();
      glMatrixMode(GL_MODELVIEW);
      glViewport(saved[0], saved[1], saved[2], saved[3]);
    }
    glFinish();
  }
  GLSet2DMode(false, 0, 0);
  state.SetItemsProcessed(state.iterations() * kRenderedElements);
}

// The cursor moves over the grid; every element is focusable, so the walk stops at the first hit
// from the top, as the plain loop does.
void UpdateHover(benchmark::State& state) {
  sBenchScreen bench(kHoverElements);
  bench.Screen.MouseEnabled = 1;
  int step = 0;
  for (auto _ : state) {
    bench.Screen.Cursor.Set(float(step % 1024), float(step * 7 % 768));
    bench.Screen.UpdateHover();
    benchmark::DoNotOptimize(bench.Screen.HoveredElement);
    ++step;
  }
  state.SetItemsProcessed(state.iterations() * kHoverElements);
}

void PlainRectangleLoop(benchmark::State& state) {
  sBenchScreen bench(kHoverElements);
  int step = 0;
  for (auto _ : state) {
    const float x = float(step % 1024);
    const float y = float(step * 7 % 768);
    const CLEUserInterfaceElement* found = nullptr;
    for (int i = int(bench.Elements.size()) - 1; i >= 0 && !found; --i) {
      const CLEUserInterfaceElement& e = *bench.Elements[size_t(i)];
      if (x >= e.Position.x && y >= e.Position.y && x <= e.Position.x + e.Size.x &&
          y <= e.Position.y + e.Size.y) {
        found = &e;
      }
    }
    benchmark::DoNotOptimize(found);
    ++step;
  }
  state.SetItemsProcessed(state.iterations() * kHoverElements);
}

BENCHMARK(PureRender)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareQuadLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(UpdateHover)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainRectangleLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
