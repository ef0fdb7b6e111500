// Effect strings: any bytes must cut, select and start in every phase, and precache, without a
// fault or an overrun of the item buffers; every element made goes with its effect.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFileSupport.h"
#include "effects/EffectStrings.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectElement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* const names[] = {"Defroze", "appear", nullptr};
  for (int phase = 0; phase <= 10; ++phase) {
    CCombatEffect effect;
    sEffectSelector selector;
    selector.hitCode = int(size % 5);
    selector.name = names[size % 3];
    StartEffects(&effect, phase, text.c_str(), 0, 0, 0, nullptr, selector);
  }
  PrecacheEffectString(text.c_str());
  return 0;
}
