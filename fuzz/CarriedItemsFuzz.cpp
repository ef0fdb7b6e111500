// Carried-items descriptions come from character template files: any text, collected for any
// section without a character (as a character template's loading does), must run without a
// fault and collect only slots of registered templates.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "characters/BaseCharacterObject.h"
#include "properties/PropertySchema.h"
#include "world/templates/ItemTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/TemplateManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    BuildAllPropertySchemas();
    gTemplateManager = new CTemplateManager;
    gTemplateManager->RegisterBuiltinTemplates();
    gObjectManager = new CObjectManager;
    gObjectManager->Init();
    for (const char* name : {"sword", "potion"}) {
      const std::string path = std::string("templates\\objects\\") + name + ".tmpdata";
      auto* t = new CItemTemplate(-1, name, path.c_str());
      t->SetDefaults();
      t->Loaded = 1;
      gTemplateManager->PutTemplate(t, -1);
    }
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  // The first byte chooses the section and the roll, the rest is the description.
  static const char kSections[] = {'s', 'd', 'p', 'S'};
  const char section = kSections[data[0] % 4];
  const int roll = data[0] % 100;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  Dynarray<int> slots;
  CBaseCharacterObject::CreateCarriedItems(nullptr, text.c_str(), section, &slots, roll);
  for (int slot : slots)
    if (slot < 0 || slot >= gTemplateManager->GetCount()) std::abort();
  return 0;
}
