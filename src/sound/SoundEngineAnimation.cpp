// Animation sounds: every tick the sound thread plays the waves of the sound keys that the
// animations of the stubs near the listener passed since the last tick, from the key block of the
// ground the object stands on.
#include <cmath>

#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "properties/GameDebugFeel.h"
#include "sound/SoundEngine.h"
#include "sound/SoundKeyBlock.h"
#include "sound/SoundSource.h"
#include "sound/SoundStub.h"

namespace {

bool ReportKeySounds() {
  return gGameDebugFeel && gGameDebugFeel->Report_played_sounds_in_sound_blocks_from_animations;
}

// A looping animation that wrapped since the last tick passed the end of one round and the start
// of the next.
bool Passed(int64_t t, int64_t from, int64_t to, int64_t length) {
  if (from <= to) return t >= from && t < to;
  return (t >= from && t < length) || (t >= 0 && t < to);
}

}  // namespace

void CSoundEngine::UpdateAnimationSounds(int64_t now) {
  Device->TakeListener();
  const float* listener = Device->viewPosition;
  const double frequency = CGlobalTimer::GetFrequency();
  for (CSoundStub* stub = Device->GetStubs(); stub; stub = stub->next) {
    if (!stub->hasObject) continue;
    const sSoundStubState state = stub->GetState();
    const float dx = state.position[0] - listener[0];
    const float dy = state.position[1] - listener[1];
    const float dz = state.position[2] - listener[2];
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Only the objects the listener could hear look at their keys.
    if (!(distance < CSoundSource::OuterRange(state.range))) continue;
    for (int c = 0; c < 2; ++c) {
      const auto& channel = state.channels[c];
      if (c == 1 && channel.animation == state.channels[0].animation) continue;
      if (channel.animation < 0 || channel.length <= 0) continue;
      int64_t from = 0, to = 0;
      SoundKeySpan(animationTime, now, channel.start, channel.length, channel.loop != 0, from, to);
      if (!channel.loop && to < from) continue;
      const CSoundKeyBlockList* list = state.KeyList(channel.animation);
      const CSoundKeyBlock* block = list ? list->FindBlockForMaterial(state.material) : nullptr;
      if (!block) continue;
      for (const auto& key : block->keys) {
        if (!Passed(key->time, from, to, channel.length)) continue;
        const int wave = key->ChooseWave(keyRandom);
        if (wave < 0) continue;
        if (ReportKeySounds()) {
          sWaveRegistration entry;
          const char* name = GetWaveRegistration(wave, entry) ? entry.name : "";
          CConsole::print(2, "(%xh) Playing sound \"%s\" from animation <unknown>, time: %f, "
                          "prev: %f, distance: %f", unsigned(uintptr_t(stub)), name,
                          double(now) / frequency, double(animationTime) / frequency,
                          double(distance));
        }
        PlayRegisteredWave(stub, wave, false, false, 1.0f, -1);
      }
    }
  }
  animationTime = now;
}
