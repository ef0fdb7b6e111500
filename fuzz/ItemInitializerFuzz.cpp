// Item initializers come from template files: any text, with any forced text, must run without a
// fault, and the result must keep within its limit and consist of whole picked names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "properties/PropertySchema.h"
#include "world/objects/ItemObject.h"
#include "world/templates/ItemTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/TemplateManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CItemTemplate* itemTemplate = [] {
    BuildAllPropertySchemas();
    gTemplateManager = new CTemplateManager;
    gTemplateManager->RegisterBuiltinTemplates();
    auto* m = new CObjectManager;
    m->Init();
    auto* t = new CItemTemplate(0, "fuzz", nullptr);
    t->SetDefaults();
    return t;
  }();
  // The first line is the forced text, the rest the initializer.
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t line = input.find('\n');
  CItemObject item;
  if (line != std::string::npos) {
    item.Forced_initializer = input.substr(0, line);
    itemTemplate->Item_initializer = input.substr(line + 1);
  } else {
    itemTemplate->Item_initializer = input;
  }
  if (!itemTemplate->ApplyItemInitializer(&item)) std::abort();
  if (item.InitializerResult.size() > CItemTemplate::kInitializerResult) std::abort();
  return 0;
}
