#include "world/MeshTemplate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "mesh/AnimPose.h"
#include "mesh/AnimationManager.h"
#include "mesh/AnimationSet.h"
#include "mesh/XsiScene.h"
#include "platform/Ascii.h"
#include "sound/SoundKeyBlock.h"
#include "world/BaseObject.h"

namespace {

const char* const kDCBehaviourNames[] = {"Stops during collision", "Kills character",
                                         "Ignores collision", nullptr};
const char* const kOptimizableNames[] = {"Disable", "Enable", "Force", nullptr};

}  // namespace

void CMeshTemplate::SetDefaults() {
  CBaseTemplate::SetDefaults();
  Type |= OBJ_MESH;
  Rendered = 1;  // "Above terrain"
}

void DescribeMeshTemplate(CSchemaBuilder<CMeshTemplate>& fields) {
  using M = CMeshTemplate;
  fields.CheckChoiceRanges();
  fields.Section("Attributes");
  fields.Bool<&M::Is_tile>("Is_tile");
  fields.Bool<&M::Has_dynamic_collisions>("Has_dynamic_collisions");
  fields.Bool<&M::Has_static_collisions>("Has_static_collisions");
  fields.Bool<&M::FSM_uses_BB>("FSM_uses_BB");
  fields.Float<&M::Surface_friction>("Surface_friction");
  fields.Float<&M::Dynamic_object_mass>("Dynamic_object_mass");
  fields.Bool<&M::Is_platform>("Is_platform");
  fields.Enum<&M::DC_behaviour>("DC_behaviour", kDCBehaviourNames);
  fields.Bool<&M::DC_affects_player_only>("DC_affects_player_only");
  fields.String<&M::DC_affects_characters_of_class>("DC_affects_characters_of_class");
  fields.Bool<&M::In_Havok_destroyable>("In_Havok_destroyable");
  fields.Bool<&M::Has_geometry>("Has_geometry", FIELD_EDITOR);
  fields.Section("Game_properties");
  fields.Bool<&M::Cast_dynamic_shadow>("Cast_dynamic_shadow");
  fields.Bool<&M::Cast_lightmap_shadow>("Cast_lightmap_shadow");
  fields.Bool<&M::Receive_lightmap_shadow>("Receive_lightmap_shadow");
  fields.Section("Mesh_template_properties");
  fields.Bool<&M::Ignore_uv_mapping>("Ignore_uv_mapping");
  fields.Enum<&M::Optimizable_hierarchy>("Optimizable_hierarchy", kOptimizableNames);
  fields.String<&M::ImportedFromFile>("ImportedFromFile", FIELD_SYSTEM);
  fields.Float<&M::Scale>("Scale");
  fields.Vector4<&M::PivotPosition>("PivotPosition");
  fields.Vector4<&M::Bone_randomizer_modifier>("Bone_randomizer_modifier");
  fields.Bool<&M::Has_shape_animation>("Has_shape_animation");
  fields.Bool<&M::Disable_lightmaps>("Disable_lightmaps");
  fields.Bool<&M::Lightmap_aligned_to_texture>("Lightmap_aligned_to_texture");
  fields.String<&M::Environment_map_texture_file>("Environment_map_texture_file");
  fields.Bool<&M::Use_Z_fill_for_blending>("Use_Z_fill_for_blending");
  fields.Section("Plant");
  fields.Float<&M::Push_strength>("Push_strength");
  fields.Float<&M::Elasticity>("Elasticity");
  fields.Float<&M::Dumping>("Dumping");
}

int CMeshTemplate::FindAnimationSlot(const char* name) const {
  if (!name) return -1;
  for (int slot = 0; slot < kAnimationSlots; ++slot) {
    const CAnimationDefinition* definition = animationSlots[slot].get();
    if (definition && EqualsNoCase(definition->name, name)) return slot;
  }
  return -1;
}

// Filled in by the mesh template's operations.
CMeshTemplate::CMeshTemplate() = default;
CMeshTemplate::CMeshTemplate(int slotIndex, const char* internalName, const char* filePath)
    : CBaseTemplate(slotIndex, internalName, filePath), initialised(true) {}
CMeshTemplate::~CMeshTemplate() = default;
int CMeshTemplate::ImportFromFile(const char*, const char*) { return -1; }
int CMeshTemplate::ImportFromFile(const char*, int) { return -1; }
const char* CMeshTemplate::GetMeshName() const { return nullptr; }
CBaseObject* CMeshTemplate::CreateObject() { return nullptr; }
bool CMeshTemplate::RenameTemplateFile(const char* newPath) {
  return CBaseTemplate::RenameTemplateFile(newPath);
}
void CMeshTemplate::CopyNeededFiles(const char* newPath) { CBaseTemplate::CopyNeededFiles(newPath); }
void CMeshTemplate::LoadTextures() {}
void CMeshTemplate::ReleaseTextures() {}
void CMeshTemplate::UploadTextures() {}
void CMeshTemplate::UnloadTextures() {}
void CMeshTemplate::UnmarkSounds() {}
void CMeshTemplate::UpdateTemplate() {}
bool CMeshTemplate::IsTemporary() const { return false; }
bool CMeshTemplate::HasAnimation(int slot) const {
  return slot >= 0 && slot < kAnimationSlots && animationSlots[slot];
}
bool CMeshTemplate::HasLod(int level) const { return false; }
bool CMeshTemplate::SetLodDistance(int, float) { return false; }
float CMeshTemplate::GetLodDistance(int) const { return 0; }
int CMeshTemplate::BuildFromObjectList(const std::vector<CBaseObject*>&) { return -1; }
int CMeshTemplate::LoadXsSubObject(const CXsMesh&, const CXsScene&, const char*, const char*,
                                   const char*, const char*) {
  return -1;
}
int CMeshTemplate::LoadXsiSubObject(const CXsiMesh&, const CXsiScene&, const char*, const char*,
                                    const char*, const char*) {
  return -1;
}
int CMeshTemplate::AttachBuiltModel(const char*, const char*) { return -1; }
int CMeshTemplate::LoadLodMesh(int, const char*) { return -1; }
void CMeshTemplate::DeleteLodMesh(int) {}
void CMeshTemplate::OptimizeMesh() {}
void CMeshTemplate::UpdateEnvironmentMap() {}
void CMeshTemplate::FailUninitialised() const { std::abort(); }
void CMeshTemplate::ApplyModelTransform() { mainModel.SetOwner(this); }
void CMeshTemplate::ComputeAnimationBounds(bool) {}
bool CMeshTemplate::DeleteAnimation(int) { return false; }
bool CMeshTemplate::MakeAnimationPath(std::string&, const char*) const { return false; }
bool CMeshTemplate::MakeAnimationName(std::string&, const char*) const { return false; }
void CMeshTemplate::UpdateModelShaderMasks() { mainModel.UpdateShaderKindMask(); }
void CMeshTemplate::AdjustScaleAndPivot(float, const Vector&) {}
const CMeshTemplate::sAssociatedCamera* CMeshTemplate::FindAssociatedCameraByTag(int32_t) const {
  return nullptr;
}

const CMeshTemplate::sAssociatedCamera* CMeshTemplate::FindAssociatedCamera(
    const char* name) const {
  if (!name) return nullptr;
  for (const sAssociatedCamera& camera : associatedCameras)
    if (EqualsNoCase(camera.name, name)) return &camera;
  return nullptr;
}

const char* CMeshTemplate::GetAnimationName(int slot) const {
  if (slot < 0 || slot >= kAnimationSlots || !animationSlots[slot]) return nullptr;
  return animationSlots[slot]->name.c_str();
}

CAnimationSet* CMeshTemplate::GetAnimationSet(int slot) const {
  if (slot < 0 || slot >= kAnimationSlots || !animationSlots[slot]) return nullptr;
  return animationSlots[slot]->set;
}

bool CMeshTemplate::MakeCompanionFilePath(std::string& out, const char* name) const {
  if (!name || !IsNameKeptInsideFolder(name)) return false;
  const size_t folderEnd = FilePath.find_last_of("\\/");
  out = folderEnd == std::string::npos ? std::string() : FilePath.substr(0, folderEnd + 1);
  out += name;
  return true;
}

int CMeshTemplate::LoadAnimation(const char* path, int slot, int flags) {
  const bool reload = flags != 0;
  if (!path || slot < -1 || slot >= kAnimationSlots) return -1;
  if (slot == -1) {
    for (int free = 0; free < kAnimationSlots && slot == -1; ++free) {
      if (!animationSlots[free]) slot = free;
    }
    if (slot == -1) return -1;
  }
  CAnimationSet* set = nullptr;
  const bool animationOnly = GetAnimationLoadFlag();
  SetAnimationLoadFlag(true);
  const bool acquired = gAnimationManager.Acquire(path, &set, reload);
  SetAnimationLoadFlag(animationOnly);
  if (!acquired) return -1;
  std::unique_ptr<CAnimationDefinition>& definition = animationSlots[slot];
  if (!definition) {
    definition = std::make_unique<CAnimationDefinition>(slot);
    definition->name = set->name;
    definition->time = set->length;
    definition->velocity = 0;
    sAnimPose pose(GetMainModel()->NodeCount());
    set->ComputeBounds(*GetMainModel(), definition->bounds, pose);
  }
  // The set held before is let go, also when it is the one just acquired again.
  if (definition->set) gAnimationManager.Release(definition->set);
  definition->set = set;
  // The set keeps the file's name relative to the data folder.
  std::string relative = path;
  const std::string root = gFileSystem.GetDataRoot();
  if (relative.size() > root.size() + 1 && relative.compare(0, root.size(), root) == 0 &&
      (relative[root.size()] == '\\' || relative[root.size()] == '/'))
    relative.erase(0, root.size() + 1);
  std::memset(set->file, 0, sizeof set->file);
  std::memcpy(set->file, relative.data(), std::min(relative.size(), sizeof set->file - 1));
  return slot;
}
