// The character template's data and plain operations: defaults, creation, the dialog mesh's
// import and textures, and new split-body slots. Its file sections are in
// BaseCharacterTemplateFile.cpp.
#include "characters/BaseCharacterTemplate.h"

#include "characters/BaseCharacterObject.h"
#include "core/Console.h"
#include "core/FileUtilities.h"
#include "core/Random.h"
#include "platform/Platform.h"
#include "properties/CategoryTable.h"
#include "properties/DescribedClassRow.h"
#include "sound/SoundStub.h"
#include "world/objects/BaseObject.h"
#include "world/templates/TemplateClassRow.h"

namespace {

// Gives character templates their default settings, makes the game objects that use them, and
// keeps the separate mesh drawn in dialogs. A template is built with an empty animation grid. The
// first request for an object loads its file if needed, and only then makes the character and
// adopts it. Texture steps run on the base mesh first and then on the dialog mesh, which takes
// part only while both its flag and its model are set. The schema function and the two static rows
// at the end describe the class and its properties to the rest of the program.
const char* const kSpecialAttackNames[] = {"None", "During jump", nullptr};
// The text for the fatal stop when a character is asked of a template whose initialised flag is
// not set.
constexpr const char* kUninitialisedText = "Not initialised base-character template used";

// A plain function, because CreateCharacter takes a function pointer: the shared checks stay in
// one place and this decides the class that is made.
CBaseObject* MakeCharacter() { return new CBaseCharacterObject; }

}  // namespace

// LoadDialogBones looks up an animation track by each name, so the spelling must match the tracks.
// The order counts too: entry i fills dialogBoneKeys[2 * i] and [2 * i + 1], so "eye_l", entry 2,
// owns keys 4 and 5. A name without a track leaves its two keys as they were.
const char* const CBaseCharacterTemplate::kDialogBoneNames[kDialogBones] = {
    "Szczeka_up",    "Szczeka_down", "eye_l",         "eye_r",
    "Lpowieka_up",   "Lpowieka_down", "Rpowieka_up",  "Rpowieka_down"};

CBaseCharacterTemplate::CBaseCharacterTemplate(int slotIndex, const char* internalName,
                                               const char* filePath)
    : CMeshTemplate(slotIndex, internalName, filePath) {
  // The category table must be filled before a template is made, since the grid takes its size
  // from the table here.
  ResizeAnimationTypes();
}

CBaseObject* CBaseCharacterTemplate::CreateObject() {
  return CreateCharacter(kUninitialisedText, MakeCharacter);
}

void CBaseCharacterTemplate::LoadCompanionTemplates() {
  Dynarray<int> slots;
  // Passing a list switches CreateCarriedItems to looking templates up: it makes no objects and
  // weighs no chances, so each entry of the section is looked up until a bad one ends that
  // section's pass. With a null character a bad entry goes unreported, and the two sections are
  // handled independently. The gathered slots themselves are not used afterwards.
  for (char section : {'s', 'd'})
    CBaseCharacterObject::CreateCarriedItems(nullptr, Carried_items.c_str(), section, &slots);
}

void CBaseCharacterTemplate::ConfigureSoundStub(CSoundStub& stub) const {
  stub.SetSpeech3D(Speech_3D_positioning != 0);
}

// The order of the checks matters: the uninitialised stop comes before any file is read, and the
// object is made only from a loaded template.
CBaseObject* CBaseCharacterTemplate::CreateCharacter(const char* uninitialisedText,
                                                     CBaseObject* (*make)()) {
  if (!initialised) FailUninitialised(uninitialisedText);
  // LoadText is virtual and sets no return value, so success is judged by testing Loaded again. A
  // failed load gives the caller null, and make is not called.
  if (!Loaded) LoadText();
  if (!Loaded) return nullptr;
  return Adopt(make());
}

void CBaseCharacterTemplate::LoadTextures() {
  CMeshTemplate::LoadTextures();
  // Both tests are needed. The flag can be set with no model, as when the template has no model
  // file to find the dialog mesh beside, and a model can stay in memory after the flag is cleared.
  // The three methods below test the same pair.
  if (Dialog_mesh_imported && dialogMesh) dialogMesh->LoadTextures();
}

void CBaseCharacterTemplate::ReleaseTextures() {
  CMeshTemplate::ReleaseTextures();
  if (Dialog_mesh_imported && dialogMesh) dialogMesh->ReleaseTextures();
}

void CBaseCharacterTemplate::UploadTextures() {
  CMeshTemplate::UploadTextures();
  if (Dialog_mesh_imported && dialogMesh) dialogMesh->UploadTextures();
}

void CBaseCharacterTemplate::UnloadTextures() {
  CMeshTemplate::UnloadTextures();
  if (Dialog_mesh_imported && dialogMesh) dialogMesh->UnloadTextures();
}

// Returns -1 for a null or empty name or an unreadable model, and 0 once the new mesh is in place,
// even if the copy on disk then fails.
int CBaseCharacterTemplate::ImportDialogMesh(const char* fileName) {
  if (!fileName || !*fileName) return -1;
  // The file is read into a fresh model, so a failed import leaves the present dialog mesh and its
  // flag untouched.
  auto model = std::make_unique<CMeshModel>();
  model->SetOwner(this);
  if (LoadImportedModel(*model, fileName) == -1) return -1;
  // The previous dialog mesh is destroyed here; pointers obtained earlier from GetDialogMesh no
  // longer hold.
  dialogMesh = std::move(model);
  dialogMesh->UpdateShaderKindMask();
  // Without the flag GetDialogMesh would return null and the texture steps would skip the new
  // mesh.
  Dialog_mesh_imported = 1;
  const std::string copy = PathFolder(FilePath) + PathBaseName(FilePath) + ".dlg.xsi";
  // The file may already be the copy under another spelling: copying it onto itself would empty
  // it.
  if (Sys_ResolvePath(fileName) == Sys_ResolvePath(copy)) return 0;
  // The target folder has to exist before the copy is opened for writing.
  MakePathFolders(copy.c_str());
  // A failed copy is only reported: the model is already loaded and usable for this run.
  if (CopyFile(fileName, copy.c_str()) != 0)
    CConsole::print(1, "Template %s: the dialog mesh %s could not be copied to %s", Name, fileName,
                    copy.c_str());
  return 0;
}

int CBaseCharacterTemplate::AddAnimationSlot(const char* name) {
  // The scan starts at 0 each time, so gaps are filled first: with slots 0, 1 and 3 taken, the new
  // entry gets slot 2.
  for (int slot = 0; slot < kAnimationSlots; ++slot) {
    if (animationSlots[slot]) continue;
    auto definition = std::make_unique<CLegsAnimationDefinition>(slot);
    // A null name becomes an empty one, as a std::string cannot be built from null; a longer name
    // is cut at kNameLimit.
    definition->name = std::string(name ? name : "").substr(0, CAnimationDefinition::kNameLimit);
    animationSlots[slot] = std::move(definition);
    return slot;
  }
  return -1;
}

// The two constants pick rows of the category table, whose name counts become the grid's height
// and width. Calling this drops the lists already in the grid, so it belongs before they are
// filled.
void CBaseCharacterTemplate::ResizeAnimationTypes() {
  AnimationTypes.Resize(gCategoryTable.GetNameCount(kWeaponTypesRow),
                        gCategoryTable.GetNameCount(kStandardAnimationsRow));
}

void CBaseCharacterTemplate::SetDefaults() {
  // The base defaults go first, so that the character values below are the ones that remain.
  CMeshTemplate::SetDefaults();
  // The bit is added to the type and does not replace it, which keeps the bits the mesh template
  // has set.
  Type |= OBJ_CHARACTER;
  Never_blend_automatically = 1;
  Is_tile = 0;
  Has_dynamic_collisions = 0;
  Has_static_collisions = 0;
  // A random starting value takes the place of the member's initial 0, so templates that don't set
  // their own priority need not all share one.
  Player_priority = RandomInt(RANDOM_VISUAL, 257);
  ResizeAnimationTypes();
}

const Dynarray<int>* CBaseCharacterTemplate::GetAnimationTypes(uint32_t weaponType,
                                                               uint32_t animation) const {
  // One unsigned comparison per index also rejects negative numbers: -1 passed by a caller arrives
  // as 4294967295, which is past any row. The limits come from the grid itself, not the category
  // table, so a table that changed size later cannot lead outside it.
  if (weaponType >= uint32_t(AnimationTypes.GetRows()) ||
      animation >= uint32_t(AnimationTypes.GetColumns()))
    return nullptr;
  return AnimationTypes.GetCell(int(weaponType), int(animation));
}

void DescribeBaseCharacterTemplate(CSchemaBuilder<CBaseCharacterTemplate>& fields) {
  using T = CBaseCharacterTemplate;
  fields.CheckChoiceRanges();
  fields.Section("Character_template_attributes");
  fields.Float<&T::Natural_armor>("Natural_armor");
  fields.Chars<&T::Sensitive_to_attack_types>("Sensitive_to_attack_types");
  // The stored number is an index into the names: 0 is "None", 1 is "During jump". Reordering the
  // array would change the meaning of stored values.
  fields.Enum<&T::Special_attack_type>("Special_attack_type", kSpecialAttackNames);
  fields.Float<&T::Special_attack_damage_modifier>("Special_attack_damage_modifier");
  fields.Float<&T::Damage_modifier>("Damage_modifier");
  fields.Bool<&T::Speech_3D_positioning>("Speech_3D_positioning");
  fields.Section("Character_template_properties");
  fields.Bool<&T::Player_character>("Player_character");
  // The text that CreateCarriedItems parses: sections opened by a "#" line, with one entry per
  // line.
  fields.String<&T::Carried_items>("Carried_items", FIELD_PLAIN, 1);
  fields.Int<&T::Player_priority>("Player_priority");
  fields.Bool<&T::Killed_when_health_reaches_0>("Killed_when_health_reaches_0");
  fields.Bool<&T::Flying>("Flying");
  fields.Float<&T::XZ_tiles>("XZ_tiles");
  fields.Float<&T::Y_tiles>("Y_tiles");
  fields.Float<&T::Crouch_Y_tiles>("Crouch_Y_tiles");
  fields.Float<&T::Eyes_height>("Eyes_height");
  fields.Float<&T::Target_height>("Target_height");
  fields.Float<&T::Use_global_eyes_rotate_angle>("Use_global_eyes_rotate_angle");
  fields.Float<&T::Eyes_horizontal_rotate_angle>("Eyes_horizontal_rotate_angle");
  fields.Float<&T::Eyes_vertical_rotate_angle>("Eyes_vertical_rotate_angle");
  fields.String<&T::Damage_effects>("Damage_effects", FIELD_PLAIN, 1);
  // ImportDialogMesh sets this, and LoadText reads it to decide whether to look for the dialog
  // mesh.
  fields.Bool<&T::Dialog_mesh_imported>("Dialog_mesh_imported", FIELD_EDITOR);
  fields.Bool<&T::Auto_hide_weapon_after_attack>("Auto_hide_weapon_after_attack");
  fields.Bool<&T::Movement_activity_breaks_hit_action>("Movement_activity_breaks_hit_action");
  fields.Section("Character_template_ranges");
  fields.Float<&T::Visibility_range>("Visibility_range");
  // The extra argument is the category row that supplies the labels of this value.
  fields.UInt<&T::Visibility_quarters>("Visibility_quarters", T::kDirectionsRow);
  fields.Float<&T::Front_quarter_angle>("Front_quarter_angle");
  fields.Float<&T::Front_quarter_angle_at_zero>("Front_quarter_angle_at_zero");
  fields.Float<&T::Visibility_angle_exponent>("Visibility_angle_exponent");
  fields.Float<&T::Action_range_0>("Action_range_0");
  fields.Float<&T::Action_range_1>("Action_range_1");
  fields.Float<&T::Attention_time>("Attention_time");
  fields.Float<&T::Notification_time>("Notification_time");
  fields.Float<&T::Zone_radius>("Zone_radius");
  fields.Bool<&T::Allow_senses_outside_zone_for_CC>("Allow_senses_outside_zone_for_CC");
  fields.Bool<&T::Allow_senses_outside_zone_for_Ranged>("Allow_senses_outside_zone_for_Ranged");
  fields.Section("Sound_ranges");
  fields.Float<&T::Walk_noise_range>("Walk_noise_range");
  fields.Float<&T::Run_noise_range>("Run_noise_range");
  fields.Float<&T::Crouch_noise_range>("Crouch_noise_range");
  fields.Float<&T::Jump_noise_range>("Jump_noise_range");
  fields.Float<&T::Death_noise_range>("Death_noise_range");
  fields.Section("Character_template_movement");
  fields.Float<&T::Sneak_F_speed>("Sneak_F_speed");
  fields.Float<&T::Sneak_LR_speed>("Sneak_LR_speed");
  fields.Float<&T::Sneak_B_speed>("Sneak_B_speed");
  fields.Float<&T::Walk_speed>("Walk_speed");
  fields.Float<&T::Run_F_speed>("Run_F_speed");
  fields.Float<&T::Run_LR_speed>("Run_LR_speed");
  fields.Float<&T::Run_B_speed>("Run_B_speed");
  fields.Float<&T::Turn_speed>("Turn_speed");
  fields.Float<&T::Run_turn_speed>("Run_turn_speed");
  fields.Float<&T::Legs_speed>("Legs_speed");
  fields.Float<&T::Legs_threshold_angle>("Legs_threshold_angle");
  fields.Float<&T::Croach_F_speed>("Croach_F_speed");
  fields.Float<&T::Croach_LR_speed>("Croach_LR_speed");
  fields.Float<&T::Croach_B_speed>("Croach_B_speed");
  fields.Float<&T::Croach_turn_speed>("Croach_turn_speed");
  fields.Float<&T::UltraCroach_F_speed>("UltraCroach_F_speed");
  fields.Float<&T::UltraCroach_LR_speed>("UltraCroach_LR_speed");
  fields.Float<&T::UltraCroach_B_speed>("UltraCroach_B_speed");
  fields.Float<&T::UltraCroach_turn_speed>("UltraCroach_turn_speed");
  fields.Float<&T::Jump_Y_multiplier>("Jump_Y_multiplier");
  fields.Float<&T::Jump_F_speed>("Jump_F_speed");
  fields.Float<&T::Jump_B_speed>("Jump_B_speed");
  fields.Float<&T::Jump_LR_speed>("Jump_LR_speed");
  fields.Float<&T::Jump_run_F_speed>("Jump_run_F_speed");
  fields.Float<&T::Jump_run_B_speed>("Jump_run_B_speed");
  fields.Float<&T::Jump_run_LR_speed>("Jump_run_LR_speed");
  fields.Int<&T::Idle_activity_cycles>("Idle_activity_cycles");
  fields.Float<&T::Idle_activity_probability>("Idle_activity_probability");
  fields.Bool<&T::Send_movement_events>("Send_movement_events");
  fields.Bool<&T::Allow_jump>("Allow_jump");
  fields.Bool<&T::Allow_crouch>("Allow_crouch");
  fields.Bool<&T::Allow_pickup>("Allow_pickup");
  // The lists sit in cells by weapon type and standard animation, in the grid that
  // ResizeAnimationTypes has sized.
  fields.GridLists<&T::AnimationTypes>("AnimationTypes", FIELD_EDITOR);
}

namespace {

// The rows of this file's classes in the table of described classes and in the template factory.
const CDescribedClassRow<CBaseCharacterTemplate, CMeshTemplate, DescribeBaseCharacterTemplate>
    kBaseCharacterTemplateRow("CBaseCharacterTemplate", 26);
// Both bits are given because a character template is a mesh template as well; SetDefaults adds
// the OBJ_CHARACTER one to an instance.
const CTemplateClassRow<CBaseCharacterTemplate> kBaseCharacterTemplateKind(OBJ_MESH |
                                                                           OBJ_CHARACTER);

}  // namespace
