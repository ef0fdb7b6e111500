// A character template's animations block comes from its template file: any text must read into
// the slots without a fault, twice over the same template (slots read again let go of the old
// entries), leave every split-body entry pointing at entries the template still holds, and write
// back out.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzFileSupport.h"
#include "core/TextReader.h"
#include "properties/PropertySchema.h"
#include "characters/BaseCharacterTemplate.h"

namespace {

bool Holds(const CBaseCharacterTemplate& t, const CAnimationDefinition* definition) {
  if (!definition) return true;
  for (const auto& slot : t.animationSlots)
    if (slot.get() == definition) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A folder of its own, so the animation files the text names find nothing but what it holds.
  static const std::string folder = (BuildAllPropertySchemas(), ScratchDataRoot("character"));
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CBaseCharacterTemplate t(0, "Fuzz", (folder + "/fuzz.tmpdata").c_str());
  t.SetDefaults();
  for (int pass = 0; pass < 2; ++pass) {
    CTextReader reader(text);
    t.ReadAnimations(reader);
  }
  for (const auto& slot : t.animationSlots) {
    const auto* legs = dynamic_cast<const CLegsAnimationDefinition*>(slot.get());
    if (legs && (!Holds(t, legs->upperSlot) || !Holds(t, legs->legsSlot))) std::abort();
  }
  std::string written;
  t.WriteAnimations(written);
  return 0;
}
