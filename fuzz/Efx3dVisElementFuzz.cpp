// The visualisation effect kind's parameter text: any bytes must initialise an element (names,
// life, the common keywords) and precache what they name, without a fault; the element goes
// with its effect.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFileSupport.h"
#include "visuals/Efx3dVisElement.h"
#include "visuals/Efx3dVisLibrary.h"
#include "world/manager/CombatEffect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    CCombatEffect effect;
    auto* element = new CEfx3dVisElement;
    element->SetTiming(4, 1.0, double(size % 7));
    element->Init(&effect, text.c_str(), nullptr);
  }
  PreloadEfx3dVisualizations(text.c_str());
  gEfx3dVisLibrary.Clear();
  return 0;
}
