// The mesh template's data and its plain operations: defaults, the fatal path of an unbuilt
// template, object creation, the model transform, levels of detail, textures and the
// environment map, and the associated cameras.
#include "world/templates/MeshTemplate.h"

#include <algorithm>

#include "core/CriticalError.h"
#include "mesh/animation/AnimationManager.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "properties/DescribedClassRow.h"
#include "render/TextureManager.h"
#include "render/VertexData.h"
#include "sound/SoundKeyBlock.h"
#include "world/objects/MeshObject.h"
#include "world/templates/TemplateClassRow.h"

namespace {

// Indexed by the DC_ values: DC_STOPS = 0 takes the first name, DC_KILLS_CHARACTER = 1 the second,
// DC_IGNORES = 2 the third. A new value needs its name at the same position, ahead of the closing
// null.
const char* const kDCBehaviourNames[] = {"Stops during collision", "Kills character",
                                         "Ignores collision", nullptr};
// Same rule for the OPTIMIZE_ values: 0 is "Disable", 1 "Enable", 2 "Force".
const char* const kOptimizableNames[] = {"Disable", "Enable", "Force", nullptr};

}  // namespace

namespace {

constexpr const char* kUninitialisedText = "Not initialised mesh template used";

// The same operation on the main model, then on each present level-of-detail model.
void EachModel(CMeshTemplate& t, void (CMeshModel::*operation)()) {
  (t.mainModel.*operation)();
  for (std::unique_ptr<CMeshModel>& model : t.lodModels)
    if (model) (model.get()->*operation)();
}

}  // namespace

// Leaves initialised false, so CreateObject ends in FailUninitialised until something sets the
// flag. The transform call gives the main model its owner and builds the matrix from the default
// Scale and PivotPosition.
CMeshTemplate::CMeshTemplate() { ApplyModelTransform(); }

// Counts as initialised at once, although no model has been read here: CreateObject calls LoadText
// when the first object is wanted.
CMeshTemplate::CMeshTemplate(int slotIndex, const char* internalName, const char* filePath)
    : CBaseTemplate(slotIndex, internalName, filePath), initialised(true) {
  ApplyModelTransform();
}

// DeleteAnimation hands each slot's set back to gAnimationManager, so that manager must outlive
// the templates. The texture manager may already be gone; DropEnvironmentTexture checks for it.
CMeshTemplate::~CMeshTemplate() {
  DropEnvironmentTexture();
  DeleteAssociatedCameras();
  for (int slot = 0; slot < kAnimationSlots; ++slot) {
    DeleteAnimation(slot);
    soundBlocks[slot].reset();
  }
  for (std::unique_ptr<CMeshModel>& model : lodModels) model.reset();
}

// Doubles as a reset of a template in use: the sets, sound keys, level-of-detail models, cameras
// and texture it holds are given up, not just overwritten. This body leaves initialised and the
// main model's own data as they were.
void CMeshTemplate::SetDefaults() {
  CBaseTemplate::SetDefaults();
  // Added to the bits that the base's defaults leave in Type, so it has to follow the base call.
  Type |= OBJ_MESH;
  Rendered = 1;  // "Above terrain"
  Is_tile = 1;
  Has_dynamic_collisions = 0;
  Has_static_collisions = 1;
  FSM_uses_BB = 0;
  Surface_friction = 1.0f;
  Dynamic_object_mass = 5.0f;
  Is_platform = 0;
  DC_behaviour = DC_STOPS;
  DC_affects_player_only = 0;
  DC_affects_characters_of_class.clear();
  In_Havok_destroyable = 0;
  Has_geometry = 1;
  Cast_dynamic_shadow = 1;
  Cast_lightmap_shadow = 1;
  Receive_lightmap_shadow = 1;
  Ignore_uv_mapping = 0;
  Optimizable_hierarchy = OPTIMIZE_ENABLE;
  ImportedFromFile.clear();
  Scale = 1.0f;
  PivotPosition = Vector(0, 0, 0, 1);
  Bone_randomizer_modifier = Vector(0, 0, 0, 1);
  Has_shape_animation = 0;
  Disable_lightmaps = 0;
  Lightmap_aligned_to_texture = 1;
  Environment_map_texture_file.clear();
  Use_Z_fill_for_blending = 1;
  Push_strength = 300.0f;
  Elasticity = 30.0f;
  Dumping = 1.0f;
  for (int slot = 0; slot < kAnimationSlots; ++slot) {
    DeleteAnimation(slot);
    soundBlocks[slot].reset();
  }
  for (int level = 0; level < kLodLevels; ++level) lodModels[level].reset();
  // Distances for levels 1 to 4, the same numbers as the initialiser of lodDistances in the class;
  // change both together.
  const float distances[kLodLevels] = {50, 150, 250, 350};
  std::copy(distances, distances + kLodLevels, lodDistances);
  DeleteAssociatedCameras();
  meshFile.clear();
  DropEnvironmentTexture();
  // Has to come after Scale and PivotPosition are reset, or modelMatrix would still hold the
  // previous transform.
  ApplyModelTransform();
}

// Ties each property's text name to its member, section by section. The order follows the property
// block in the class, so a new property belongs at the same place in both.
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

// Does not return: the message box is shown first, then the exception carries the same text to
// whoever catches it. A null text selects the mesh template's own message.
void CMeshTemplate::FailUninitialised(const char* text) const {
  if (!text) text = kUninitialisedText;
  Sys_MessageBox(nullptr, text, "Exception", MB_OK | MB_SYSTEMMODAL);
  throw CriticalErrorException(text);
}

// The template's text is read on demand, so the first object pays for the load and later ones find
// Loaded set. Callers must be ready for null when that load brings no model.
CBaseObject* CMeshTemplate::CreateObject() {
  if (!initialised) FailUninitialised();
  if (!Loaded) LoadText();
  // A file without a model block leaves the template unloaded: nothing to show.
  if (!Loaded) return nullptr;
  return Adopt(new CMeshObject);
}

// The pivot is scaled along with the model, so a point p ends up at (p + pivot) * Scale. With
// Scale 2 and pivot (1, 0, 3) the last four values are 2, 0, 6, 1, and the point (1, 1, 1) lands
// on (4, 2, 8). Call this after each change to Scale or PivotPosition; nothing else here refreshes
// the matrix.
void CMeshTemplate::ApplyModelTransform() {
  mainModel.SetOwner(this);
  modelMatrix = Matrix(Scale, 0, 0, 0, 0, Scale, 0, 0, 0, 0, Scale, 0, PivotPosition.x * Scale,
                       PivotPosition.y * Scale, PivotPosition.z * Scale, 1);
  if (mainModel.kind != MESH_NOT_LOADED) mainModel.Animate(nullptr, nullptr, nullptr);
}

bool CMeshTemplate::LaysOutLightmaps() const {
  return !(GetFlags() & OBJ_CHARACTER) && !Disable_lightmaps;
}

// Both arguments are added to the current values, not set: Scale 1 with a delta of 0.5 becomes
// 1.5. The whole pivot is then multiplied by the new Scale.
void CMeshTemplate::AdjustScaleAndPivot(float scaleDelta, const Vector& pivotDelta) {
  Scale += scaleDelta;
  PivotPosition = PivotPosition + pivotDelta;
  ApplyModelTransform();
}

void CMeshTemplate::UpdateModelShaderMasks() {
  EachModel(*this, &CMeshModel::UpdateShaderKindMask);
}

// Levels count from 1 and the array from 0: level 4 is lodModels[3]. Level 0, the main model, and
// level 5 both give false. The range test must stay ahead of the array access.
bool CMeshTemplate::HasLod(int level) const {
  return level >= 1 && level <= kLodLevels && lodModels[level - 1];
}

// A level without a model keeps its stored distance and the call reports false.
bool CMeshTemplate::SetLodDistance(int level, float distance) {
  if (!HasLod(level)) return false;
  lodDistances[level - 1] = distance;
  return true;
}

// An absent level gives 0, even though lodDistances still holds a number for it, such as 50 for
// level 1.
float CMeshTemplate::GetLodDistance(int level) const {
  return HasLod(level) ? lodDistances[level - 1] : 0;
}

void CMeshTemplate::LoadTextures() { EachModel(*this, &CMeshModel::LoadTextures); }
void CMeshTemplate::ReleaseTextures() { EachModel(*this, &CMeshModel::ReleaseTextures); }
void CMeshTemplate::UploadTextures() { EachModel(*this, &CMeshModel::UploadTextures); }
void CMeshTemplate::UnloadTextures() { EachModel(*this, &CMeshModel::UnloadTextures); }

// Walks the sound lists rather than the animations, because a slot can have sound keys before its
// animation is loaded.
void CMeshTemplate::UnmarkSounds() {
  for (const auto& list : soundBlocks)
    if (list) list->UnmarkWaves();
}

// Works on the main model alone; the level-of-detail models keep their reference data and counts.
void CMeshTemplate::UpdateTemplate() {
  CMeshModel* model = GetMainModel();
  model->referenceVertexData.reset();
  model->userCount = 0;
}

bool CMeshTemplate::IsTemporary() const {
  return mainModel.kind == MESH_XSI_IMPORT || mainModel.kind == MESH_XS_OBJECT ||
         mainModel.kind == MESH_OPTIMISED_LIST;
}

// Gives back the bind and the load reference taken by UpdateEnvironmentMap. Slot 0 stands for no
// texture, so a second call releases nothing. Both fields are cleared even when the texture
// manager is gone.
void CMeshTemplate::DropEnvironmentTexture() {
  if (environmentSlot > 0 && gTextureManager &&
      environmentSlot < int(gTextureManager->Slots.size())) {
    CTextureSlot& slot = gTextureManager->Slots[size_t(environmentSlot)];
    slot.Release();
    slot.FreeImage();
  }
  environmentSlot = 0;
  environmentTexture = 0;
}

// The old texture is dropped before anything else, so an emptied file name or a failed load leaves
// the template with no environment map instead of the previous one.
void CMeshTemplate::UpdateEnvironmentMap() {
  DropEnvironmentTexture();
  if (Environment_map_texture_file.empty() || !gTextureManager) return;
  const int registered = gTextureManager->Register(Environment_map_texture_file.c_str(), 0);
  const int loaded = gTextureManager->Load(registered, 0);
  // A texture that fails to load falls back to the dummy, which holds no reference of ours.
  if (loaded <= 0 || loaded >= int(gTextureManager->Slots.size())) return;
  // Recorded only after the range check, so DropEnvironmentTexture later gives back only
  // references that were really taken.
  environmentSlot = loaded;
  environmentTexture = gTextureManager->Slots[size_t(loaded)].Bind();
}

// Stores a copy. The returned pointer stays valid while other cameras come and go, until this
// record is unlinked or the list is cleared.
CMeshTemplate::sAssociatedCamera* CMeshTemplate::AppendAssociatedCamera(
    const sAssociatedCamera& camera) {
  associatedCameras.push_back(camera);
  return &associatedCameras.back();
}

// A camera at the head is met first by both searches, so it hides later ones with the same name or
// tag.
CMeshTemplate::sAssociatedCamera* CMeshTemplate::InsertAssociatedCamera(
    const sAssociatedCamera& camera) {
  associatedCameras.push_front(camera);
  return &associatedCameras.front();
}

// Matches by address, not by content: a copy with equal fields is not found. The caller's pointer
// is dangling once this returns true.
bool CMeshTemplate::UnlinkAssociatedCamera(const sAssociatedCamera* camera) {
  for (auto it = associatedCameras.begin(); it != associatedCameras.end(); ++it) {
    if (&*it != camera) continue;
    associatedCameras.erase(it);
    return true;
  }
  return false;
}

const CMeshTemplate::sAssociatedCamera* CMeshTemplate::FindAssociatedCamera(
    const char* name) const {
  if (!name) return nullptr;
  for (const sAssociatedCamera& camera : associatedCameras)
    if (EqualsNoCase(camera.name, name)) return &camera;
  return nullptr;
}

// An untagged camera has tag -1, so a search for -1 gives the first of those rather than null.
const CMeshTemplate::sAssociatedCamera* CMeshTemplate::FindAssociatedCameraByTag(
    int32_t tag) const {
  for (const sAssociatedCamera& camera : associatedCameras)
    if (camera.tag == tag) return &camera;
  return nullptr;
}

namespace {

// The rows of this file's classes in the table of described classes and in the template factory.
const CDescribedClassRow<CMeshTemplate, CBaseTemplate, DescribeMeshTemplate> kMeshTemplateRow(
    "CMeshTemplate", 10);
// Uses the same kind bit that SetDefaults puts into Type.
const CTemplateClassRow<CMeshTemplate> kMeshTemplateKind(OBJ_MESH);

}  // namespace
