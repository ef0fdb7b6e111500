// The input work of one frame in play: the player controls over the Game section's keys with
// the walk and action keys held, and the key bindings of every letter and digit scanned against
// the keyboard state, as the frame step runs them once the poll has filled the tables.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/Game.h"
#include "app/KeyBindings.h"
#include "properties/FeelManager.h"
#include "properties/PropertySchema.h"
#include "render/control/GameControl.h"

namespace {

void BM_PlayerControlsAndBindings(benchmark::State& state) {
  BuildAllPropertySchemas();
  CreateFeelSections();
  CKeyBindings bindings;
  const char* const keys = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (const char* key = keys; *key; key++) {
    char line[40];
    std::snprintf(line, sizeof line, "bind %c x = 1", *key);
    bindings.Bind(line);
  }
  gGame.ControlMode = 0;
  for (uint8_t& seen : gGame.KeyReleaseSeen) seen = 1;
  gGame.Keys[0x11] = gGame.PrevKeys[0x11] = 0x80;  // W held
  gGame.MouseButtons[0] = gGame.PrevMouseButtons[0] = 1;
  gGame.CurrentFrameElapsedTime = 0.02f;
  for (auto _ : state) {
    gGame.ApplyPlayerControls();
    bindings.ProcessKeys(gGame.Keys, gGame.PrevKeys);
    gGame.Control->ClearDeltas();
  }
  DeleteFeelSections();
}
BENCHMARK(BM_PlayerControlsAndBindings);

}  // namespace
