// The factory of template classes by kind, and the built-in templates it makes at start-up.
// Kinds whose classes are not here yet make nothing: their files register, and asking for such
// a template reports that it cannot be loaded.
#include <cstring>

#include "core/Console.h"
#include "visuals/ParticleSystemTemplate.h"
#include "world/BaseCharacterTemplate.h"
#include "world/BaseObject.h"
#include "world/BillboardSystemTemplate.h"
#include "world/BillboardTemplate.h"
#include "world/CameraTemplate.h"
#include "world/ClothTemplate.h"
#include "world/FlagTemplate.h"
#include "world/GroupTemplate.h"
#include "world/ItemTemplate.h"
#include "world/LensFlareTemplate.h"
#include "world/LightTemplate.h"
#include "world/MeshTemplate.h"
#include "world/PatchTemplate.h"
#include "world/PathTemplate.h"
#include "world/TemplateManager.h"
#include "world/TestBoxTemplate.h"
#include "world/VehicleTemplate.h"
#include "world/WeaponModuleTemplate.h"
#include "world/WeaponTemplate.h"

namespace {

using TemplateMaker = CBaseTemplate* (*)(int index, const char* internalName, const char* path);

// A constructor's address cannot be taken, so this wrapper gives each class a plain function of
// the one type the table can hold. The caller receives a bare new object.
template <typename T>
CBaseTemplate* Make(int index, const char* internalName, const char* path) {
  return new T(index, internalName, path);
}

struct sTemplateClass {
  uint32_t kind;
  TemplateMaker make;
};

// The kind asked for must be one of these exactly.
const sTemplateClass kTemplateClasses[] = {
    {OBJ_GROUP, Make<CGroupTemplate>},
    {OBJ_LIGHT | OBJ_POINT_LIGHT, Make<CPointLightTemplate>},
    {OBJ_LIGHT | OBJ_SPOT_LIGHT, Make<CSpotLightTemplate>},
    {OBJ_TEST_BOX, Make<CTestBoxTemplate>},
    {OBJ_TEST_BOX | OBJ_SPHERE, Make<CTestSphereTemplate>},
    {OBJ_GROUP | OBJ_FLAG, Make<CFlagTemplate>},
    {OBJ_GROUP | OBJ_PATH, Make<CPathTemplate>},
    {OBJ_GROUP | OBJ_CAMERA, Make<CCameraTemplate>},
    {OBJ_BILLBOARD, Make<CBillboardTemplate>},
    {OBJ_LIGHT | OBJ_DIRECTIONAL_LIGHT, Make<CDirectionalLightTemplate>},
    {OBJ_GROUP | OBJ_LENS_FLARE, Make<CLensFlareTemplate>},
    {OBJ_GROUP | OBJ_BILLBOARD_SYSTEM, Make<CBillboardSystemTemplate>},
    {OBJ_PATCH, Make<CPatchTemplate>},
    {OBJ_CLOTH, Make<CClothTemplate>},
    {OBJ_MESH | OBJ_ITEM, Make<CItemTemplate>},
    {OBJ_MESH | OBJ_ITEM | OBJ_WEAPON, Make<CWeaponTemplate>},
    {OBJ_MESH | OBJ_ITEM | OBJ_WEAPON_MODULE, Make<CWeaponModuleTemplate>},
    {OBJ_PARTICLE_SYSTEM, Make<CParticleSystemTemplate>},
    {OBJ_MESH, Make<CMeshTemplate>},
    {OBJ_MESH | OBJ_CHARACTER, Make<CBaseCharacterTemplate>},
    {OBJ_MESH | OBJ_CHARACTER | OBJ_VEHICLE, Make<CVehicleTemplate>},
};

struct sBuiltinTemplate {
  const char* name;
  uint32_t kind;
};

// The order here decides the slots: registration starts at index 0, so with each one made "Null"
// gets 0, "PointLight" 1 and "SectorBox" 12. Inserting a row shifts those after it.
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

// Writes the slot without looking at what it holds and leaves Count alone, so the caller must pick
// an unused index and do the counting, as AddTemplate does.
CBaseTemplate* CTemplateManager::CreateTemplateByKind(int index, uint32_t kind,
                                                      const char* internalName,
                                                      const char* filePath) {
  if (index < 0 || index >= kSlotCount) return nullptr;
  if (!internalName) internalName = "";
  // Measured after null has become an empty string. A name of exactly kNameLength characters still
  // passes.
  if (std::strlen(internalName) > size_t(CTemplatePlug::kNameLength)) {
    CConsole::print(1, "The template name %s is longer than %d characters; no template is made",
                    internalName, CTemplatePlug::kNameLength);
    return nullptr;
  }
  for (const sTemplateClass& c : kTemplateClasses) {
    // Compared as a whole, not bit by bit: OBJ_GROUP | OBJ_PATH must pass over the OBJ_GROUP row
    // at the top and go on to the path's own row.
    if (c.kind != kind) continue;
    CBaseTemplate* t = c.make(index, internalName, filePath);
    Slots[index] = t;
    // The defaults run on a fully constructed template that is already in its slot.
    t->SetDefaults();
    return t;
  }
  return nullptr;
}

// Makes a template outside the registry: this method neither files it in Slots nor counts it, so
// RegisterBuiltinTemplates will not delete it and the caller must look after it.
CBaseTemplate* CTemplateManager::CreateBlankTemplateByKind(uint32_t kind) {
  // These two kinds are refused although the table could make them, so callers must expect null
  // here as well as for an unknown kind.
  if (kind == OBJ_BILLBOARD || kind == OBJ_PATCH) return nullptr;
  for (const sTemplateClass& c : kTemplateClasses) {
    if (c.kind != kind) continue;
    CBaseTemplate* t = c.make(0, "", nullptr);
    t->SetDefaults();
    return t;
  }
  return nullptr;
}

// Count is both the number of slots in use and the index of the next one.
CBaseTemplate* CTemplateManager::AddTemplate(uint32_t kind, const char* internalName,
                                             const char* filePath) {
  if (Count >= kSlotCount) return nullptr;
  CBaseTemplate* t = CreateTemplateByKind(Count, kind, internalName, filePath);
  // Raised only on success. If making fails at Count 5, it stays 5 and the next template takes
  // slot 5, so no gap arises.
  if (t) ++Count;
  return t;
}

void CTemplateManager::RegisterBuiltinTemplates() {
  // This deletes every counted template, not just the built-in ones; pointers taken from the slots
  // earlier are dead afterwards.
  for (int i = 0; i < Count; ++i) delete Slots[i];
  Count = 0;
  for (const sBuiltinTemplate& builtin : kBuiltinTemplates) {
    CBaseTemplate* t = AddTemplate(builtin.kind, builtin.name, nullptr);
    if (!t) continue;
    // The three path templates share one kind and class, so the name alone tells which flag to
    // set. The cast holds because this name's row has the path kind.
    if (std::strcmp(builtin.name, "CameraPath") == 0)
      static_cast<CPathTemplate*>(t)->Camera_path = 1;
    if (std::strcmp(builtin.name, "WallPath") == 0) static_cast<CPathTemplate*>(t)->Wall_path = 1;
    // Has to follow AddTemplate: the SetDefaults call in there puts Sector_box back to 0.
    if (std::strcmp(builtin.name, "SectorBox") == 0)
      static_cast<CTestBoxTemplate*>(t)->Sector_box = 1;
  }
}
