// The factory of template classes by kind, whose rows each template class registers
// (TemplateClassRow.h), and the built-in templates it makes at start-up. Kinds that no class
// registered make nothing: their files register, and asking for such a template reports that it
// cannot be loaded.
#include <cstring>

#include "core/Console.h"
#include "world/objects/BaseObject.h"
#include "world/templates/PathTemplate.h"
#include "world/templates/TemplateClassRow.h"
#include "world/templates/TemplateManager.h"
#include "world/templates/TestBoxTemplate.h"

namespace {

struct sBuiltinTemplate {
  const char* name;
  uint32_t kind;
};

// The order here is the slot order at start-up. An entry whose kind has no row takes no slot, and
// those after it move up. Entries may share a kind, as the three paths do; their names then tell
// them apart.
const sBuiltinTemplate kBuiltinTemplates[] = {
    {"Null", OBJ_GROUP},
    {"PointLight", OBJ_LIGHT | OBJ_POINT_LIGHT},
    {"SpotLight", OBJ_LIGHT | OBJ_SPOT_LIGHT},
    {"DirectionalLight", OBJ_LIGHT | OBJ_DIRECTIONAL_LIGHT},
    {"TestBox", OBJ_TEST_BOX},
    {"TestSphere", OBJ_TEST_BOX | OBJ_SPHERE},
    {"Flag", OBJ_GROUP | OBJ_FLAG},
    {"Camera", OBJ_GROUP | OBJ_CAMERA},
    {"Path", OBJ_GROUP | OBJ_PATH},
    {"CameraPath", OBJ_GROUP | OBJ_PATH},
    {"WallPath", OBJ_GROUP | OBJ_PATH},
    {"Billboard", OBJ_BILLBOARD},
    {"SectorBox", OBJ_TEST_BOX},
};

}  // namespace

// Makes the template in the given slot but leaves Count to the caller. The slot's former pointer
// is overwritten, not deleted, so the slot must be free.
CBaseTemplate* CTemplateManager::CreateTemplateByKind(int index, uint32_t kind,
                                                      const char* internalName,
                                                      const char* filePath) {
  if (index < 0 || index >= kSlotCount) return nullptr;
  if (!internalName) internalName = "";
  // A name of exactly kNameLength characters still passes; the template's array has one more for
  // the terminator.
  if (std::strlen(internalName) > size_t(CTemplatePlug::kNameLength)) {
    CConsole::print(1, "The template name %s is longer than %d characters; no template is made",
                    internalName, CTemplatePlug::kNameLength);
    return nullptr;
  }
  const TemplateMaker make = CTemplateClassRegistration::Find(kind);
  if (!make) return nullptr;
  CBaseTemplate* t = make(index, internalName, filePath);
  Slots[index] = t;
  // Called after construction because it is virtual: from the base constructor the derived class's
  // version would not run.
  t->SetDefaults();
  return t;
}

// The template is put in no slot, so the caller must keep the pointer; index 0 is only a filler.
// Billboards and patches are refused here even if a class registered them.
CBaseTemplate* CTemplateManager::CreateBlankTemplateByKind(uint32_t kind) {
  if (kind == OBJ_BILLBOARD || kind == OBJ_PATCH) return nullptr;
  const TemplateMaker make = CTemplateClassRegistration::Find(kind);
  if (!make) return nullptr;
  CBaseTemplate* t = make(0, "", nullptr);
  t->SetDefaults();
  return t;
}

CBaseTemplate* CTemplateManager::AddTemplate(uint32_t kind, const char* internalName,
                                             const char* filePath) {
  if (Count >= kSlotCount) return nullptr;
  CBaseTemplate* t = CreateTemplateByKind(Count, kind, internalName, filePath);
  // Count is also the next free slot, so it grows only on success and a failure leaves no gap.
  if (t) ++Count;
  return t;
}

void CTemplateManager::RegisterBuiltinTemplates() {
  // The old templates are deleted before Count is reset, as Count is what bounds them.
  for (int i = 0; i < Count; ++i) delete Slots[i];
  Count = 0;
  for (const sBuiltinTemplate& builtin : kBuiltinTemplates) {
    CBaseTemplate* t = AddTemplate(builtin.kind, builtin.name, nullptr);
    if (!t) continue;
    // The flags are set after AddTemplate, whose SetDefaults clears Camera_path and Wall_path. The
    // casts are unchecked: these names must keep a kind that makes the class cast to.
    if (std::strcmp(builtin.name, "CameraPath") == 0)
      static_cast<CPathTemplate*>(t)->Camera_path = 1;
    if (std::strcmp(builtin.name, "WallPath") == 0) static_cast<CPathTemplate*>(t)->Wall_path = 1;
    if (std::strcmp(builtin.name, "SectorBox") == 0)
      static_cast<CTestBoxTemplate*>(t)->Sector_box = 1;
  }
}
