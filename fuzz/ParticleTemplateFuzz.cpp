// Particle-system templates come from the data folders and archives: any text must read into a
// template whose table and frame grid a particle system can use, and a system running on it for a
// few steps of any length must neither fault nor leave its ring.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "properties/PropertySchema.h"
#include "visuals/ParticleSystem.h"
#include "visuals/ParticleSystemTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool built = [] {
    BuildAllPropertySchemas();
    return true;
  }();
  (void)built;
  CParticleSystemTemplate t(0, "Fuzz", "fuzz\\fuzz.tmpdata");
  t.SetDefaults();
  t.LoadTemplateText(std::string_view(reinterpret_cast<const char*>(data), size));
  t.UpdateProperties();
  if (!t.Loaded || t.UV_repeats < 1 || t.KeyframeCount < 2 ||
      t.KeyframeCount > CParticleSystemTemplate::kMaxKeyframes)
    std::abort();
  static CParticleSystem system;
  system.Reset();
  system.Start(1, &t, nullptr);
  system.StartSpawning();
  const Matrix emitter(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1);
  for (float seconds : {1.0f, 1.25f, 1.5f, 4.0f, 100.0f}) {
    system.SetTime(seconds);
    system.Update(emitter);
    if (system.Oldest < 0 || system.Oldest >= CParticleSystem::kRingSize || system.Next < 0 ||
        system.Next >= CParticleSystem::kRingSize)
      std::abort();
  }
  return 0;
}
