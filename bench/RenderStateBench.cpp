// The cost of the GL state wrappers and their table of entry points against the same GL calls
// made directly: 10,000 calls per iteration (a blend preset, a fog setting and a layout-3 quad
// in turn) on the offscreen driver, both in one run so that they compare.
#include <benchmark/benchmark.h>

#include "render/RenderState.h"
#include "support/GLBenchContext.h"

namespace {

const int kCalls = 10000;

bool EnsureContext() { return test_support::EnsureBenchGLContext(); }

struct sQuad {
  sTexturedColorVertex v[4];
  sQuad() {
    v[0].Set(-0.5f, -0.5f, 0, 0, 255, 0, 128, 0, 0);
    v[1].Set(0.5f, -0.5f, 0, 0, 255, 0, 128, 1, 0);
    v[2].Set(0.5f, 0.5f, 0, 0, 255, 0, 128, 1, 1);
    v[3].Set(-0.5f, 0.5f, 0, 0, 255, 0, 128, 0, 1);
  }
};

const float kFogColor[4] = {0.25f, 0.5f, 0.75f, 1.0f};

void ThroughTheWrappers(benchmark::State& state) {
  if (!EnsureContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  const sQuad quad;
  for (auto _ : state) {
    for (int i = 0; i < kCalls; ++i) {
      switch (i % 3) {
        case 0:
          GLSetBlendMode(i % 2 ? 2 : 4);
          break;
        case 1:
          GLSetFog(1, kFogColor, 10.0f, 100.0f, 0.0f);
          break;
        default:
          GLDrawVertexArray(GL_QUADS, 4, quad.v, 3);
          break;
      }
    }
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}

// The same GL calls as the wrappers send, made directly.
void DirectGLCalls(benchmark::State& state) {
  if (!EnsureContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  const sQuad quad;
  const char* bytes = reinterpret_cast<const char*>(quad.v);
  const float black[4] = {0, 0, 0, 1};
  float fog[4] = {};
  for (auto _ : state) {
    for (int i = 0; i < kCalls; ++i) {
      switch (i % 3) {
        case 0:
          glFogfv(GL_FOG_COLOR, fog);
          glEnable(GL_BLEND);
          if (i % 2) {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glFogfv(GL_FOG_COLOR, black);
          } else {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
          }
          break;
        case 1:
          for (int k = 0; k < 4; ++k) fog[k] = kFogColor[k];
          glEnable(GL_FOG);
          glFogfv(GL_FOG_COLOR, fog);
          glFogi(GL_FOG_MODE, GL_LINEAR);
          glFogf(GL_FOG_START, 10.0f);
          glFogf(GL_FOG_END, 100.0f);
          break;
        default:
          glEnableClientState(GL_VERTEX_ARRAY);
          glVertexPointer(3, GL_FLOAT, 24, bytes);
          glEnableClientState(GL_COLOR_ARRAY);
          glColorPointer(4, GL_UNSIGNED_BYTE, 24, bytes + 12);
          glEnableClientState(GL_TEXTURE_COORD_ARRAY);
          glTexCoordPointer(2, GL_FLOAT, 24, bytes + 16);
          glDrawArrays(GL_QUADS, 0, 4);
          glDisableClientState(GL_TEXTURE_COORD_ARRAY);
          glDisableClientState(GL_COLOR_ARRAY);
          glDisableClientState(GL_VERTEX_ARRAY);
          break;
      }
    }
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}

BENCHMARK(ThroughTheWrappers)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectGLCalls)->Unit(benchmark::kMillisecond);

}  // namespace
