// An effect element's parameter text: any bytes must read through the common parameters and
// every value helper without a fault, an overrun of a value's buffer or a runaway loop.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzFileSupport.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectElement.h"
#include "world/manager/EffectParameters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CCombatEffect effect;
  auto* element = new CEffectElement;
  element->Attach(&effect);
  CEffectParameterText parameters(text);
  float f = 0, x = 0, y = 0, z = 0, w = 0;
  int i = 0;
  bool b = false;
  Vector colour, point;
  CVector3 vector;
  char small[8] = "", large[512] = "";
  while (parameters.Next()) {
    if (element->ParseBaseParameter(parameters)) continue;
    if (ParseEffectFloat(parameters, "life", f) || ParseEffectInt(parameters, "count", i) ||
        ParseEffectBool(parameters, "on", b) || ParseEffectVector(parameters, "v", x, y, z) ||
        ParseEffectFloat4(parameters, "f4", x, y, z, w) ||
        ParseEffectColor(parameters, "color", colour, true, false) ||
        ParseEffectColor(parameters, "rgba", colour, false, true) ||
        ParseEffectVector3(parameters, "v3", vector) ||
        ParseEffectPoint(parameters, "p", point) ||
        ParseEffectString(parameters, "name", small, sizeof small) ||
        ParseEffectString(parameters, "text", large, sizeof large))
      continue;
  }
  Matrix anchor;
  element->GetAnchorMatrix(anchor);
  element->Remove(&effect);
  return 0;
}
