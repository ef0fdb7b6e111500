// Grouping files come from the data folders and archives: any text must make members of known
// templates only, each a child of the group and marked as a member, without a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "properties/PropertySchema.h"
#include "world/templates/BaseTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"
#include "world/templates/TemplateManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CObjectManager* manager = [] {
    BuildAllPropertySchemas();
    gTemplateManager = new CTemplateManager;
    gTemplateManager->RegisterBuiltinTemplates();
    auto* m = new CObjectManager;
    m->Init();
    return m;
  }();
  CBaseObject* group = manager->SpawnObjectByTemplateIndex(0, nullptr);
  if (!group) std::abort();
  group->CreateGroupMembersFrom(std::string_view(reinterpret_cast<const char*>(data), size));
  int members = 0;
  for (CBaseObject* child = group->objfirst; child; child = child->next, ++members)
    if (!child->groupMember || !child->Template || child->belongsTo != group) std::abort();
  if (members != group->objCount) std::abort();
  manager->GetScene()->RemoveChild(group);
  delete group;
  return 0;
}
