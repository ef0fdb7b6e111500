// The character template: perception, movement and combat settings of characters, the grid of
// animation types (one row per weapon type, one column per standard animation), animation slots
// that may combine two others as split-body entries, and the dialog mesh with the keys of the
// bones that move the jaw, the eyes and the eyelids while a character speaks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mesh/animation/AnimPose.h"
#include "properties/GridLists.h"
#include "world/templates/MeshTemplate.h"

class CBaseCharacterTemplate : public CMeshTemplate {
  ITEM_CLASS(CBaseCharacterTemplate)

  static constexpr int kAttackTypesLength = 10;
  // The category rows that size the grid and label "Visibility_quarters".
  static constexpr int kWeaponTypesRow = 0;
  static constexpr int kStandardAnimationsRow = 4;
  static constexpr int kDirectionsRow = 7;

  // The grid takes the size of the category rows as they stand when the template is made.
  CBaseCharacterTemplate(int slotIndex, const char* internalName, const char* filePath);
  CBaseCharacterTemplate() : CBaseCharacterTemplate(0, "", nullptr) {}

  // The dialog bones, each with its keys at frames 0 and 1 in dialogBoneKeys[2 * bone + frame].
  static constexpr int kDialogBones = 8;
  static constexpr int kDialogBoneKeys = 2 * kDialogBones;
  static const char* const kDialogBoneNames[kDialogBones];
  // The animation slot whose set holds the dialog bones' keys.
  static constexpr const char* kDialogBonesSlot = "dialog-bones";

  // The mesh template's defaults, then the character kind bit, the grid emptied and the mesh
  // flags that characters never have.
  void SetDefaults() override;
  const char* GetObjectClassName() const override { return "CBaseCharacterObject"; }
  // The mesh template's file, then the dialog mesh and the dialog bones' keys
  // (BaseCharacterTemplateFile.cpp).
  void LoadText() override;
  // A character; a template nothing built stops the program.
  CBaseObject* CreateObject() override;
  // The templates of the carried items, of both sections.
  void LoadCompanionTemplates() override;
  // Speech heard from where the character stands unless "Speech_3D_positioning" is off.
  void ConfigureSoundStub(CSoundStub& stub) const override;
  // The mesh template's texture steps, and the same on the dialog mesh while it is in use.
  void LoadTextures() override;
  void ReleaseTextures() override;
  void UploadTextures() override;
  void UnloadTextures() override;
  // The animations block in the characters' form: "slot" or "vslot" (split-body) entries, sound
  // keys only where a slot has blocks, and "bb" boxes (BaseCharacterTemplateFile.cpp).
  void ReadAnimations(CTextReader& file) override;
  void WriteAnimations(std::string& file) override;
  // Loads a model file as the new dialog mesh and copies it beside the template as
  // "<template>.dlg.xsi"; -1, the template unchanged, when it cannot be read.
  virtual int ImportDialogMesh(const char* fileName);
  bool HasImportedDialogMesh() const override { return Dialog_mesh_imported != 0; }
  CMeshModel* GetDialogMesh() const override {
    return Dialog_mesh_imported ? dialogMesh.get() : nullptr;
  }

  // A new split-body entry of the name in the first free slot; the slot, or -1 when all are taken.
  int AddAnimationSlot(const char* name);

  // The animation types of a weapon type (a weapon's "Category") and a standard animation; null
  // when the cell is empty or outside the grid. Categories come from saves and scripts unchecked.
  const Dynarray<int>* GetAnimationTypes(uint32_t weaponType, uint32_t animation) const;
  // Gives the grid one row per weapon type and one column per standard animation, every cell
  // empty.
  void ResizeAnimationTypes();

  // The property block, in schema order.
  float Natural_armor = 0.0f;
  char Sensitive_to_attack_types[kAttackTypesLength + 1] = "A";
  int32_t Special_attack_type = 0;
  float Special_attack_damage_modifier = 0.0f;
  float Damage_modifier = 0.0f;
  int32_t Speech_3D_positioning = 1;
  int32_t Player_character = 0;
  std::string Carried_items;
  int32_t Player_priority = 0;
  int32_t Killed_when_health_reaches_0 = 1;
  int32_t Flying = 0;
  float XZ_tiles = 1.0f;
  float Y_tiles = 4.0f;
  float Crouch_Y_tiles = 3.0f;
  float Eyes_height = 0.75f;
  float Target_height = 0.75f;
  float Use_global_eyes_rotate_angle = 1.0f;
  float Eyes_horizontal_rotate_angle = 50.0f;
  float Eyes_vertical_rotate_angle = 40.0f;
  std::string Damage_effects;
  int32_t Dialog_mesh_imported = 0;
  int32_t Auto_hide_weapon_after_attack = 1;
  int32_t Movement_activity_breaks_hit_action = 0;
  float Visibility_range = 0.0f;
  uint32_t Visibility_quarters = 0;
  float Front_quarter_angle = 120.0f;
  float Front_quarter_angle_at_zero = 160.0f;
  float Visibility_angle_exponent = 0.0f;
  float Action_range_0 = 0.0f;
  float Action_range_1 = 0.0f;
  float Attention_time = 10.0f;
  float Notification_time = 2.0f;
  float Zone_radius = 0.0f;
  int32_t Allow_senses_outside_zone_for_CC = 0;
  int32_t Allow_senses_outside_zone_for_Ranged = 1;
  float Walk_noise_range = 0.0f;
  float Run_noise_range = 0.0f;
  float Crouch_noise_range = 0.0f;
  float Jump_noise_range = 0.0f;
  float Death_noise_range = 0.0f;
  float Sneak_F_speed = 20.0f;
  float Sneak_LR_speed = 10.0f;
  float Sneak_B_speed = 10.0f;
  float Walk_speed = 50.0f;
  float Run_F_speed = 75.0f;
  float Run_LR_speed = 35.0f;
  float Run_B_speed = 35.0f;
  float Turn_speed = 360.0f;
  float Run_turn_speed = 360.0f;
  float Legs_speed = 180.0f;
  float Legs_threshold_angle = 45.0f;
  float Croach_F_speed = 20.0f;
  float Croach_LR_speed = 20.0f;
  float Croach_B_speed = 20.0f;
  float Croach_turn_speed = 70.0f;
  float UltraCroach_F_speed = 20.0f;
  float UltraCroach_LR_speed = 20.0f;
  float UltraCroach_B_speed = 20.0f;
  float UltraCroach_turn_speed = 70.0f;
  float Jump_Y_multiplier = 1.0f;
  float Jump_F_speed = 100.0f;
  float Jump_B_speed = 100.0f;
  float Jump_LR_speed = 100.0f;
  float Jump_run_F_speed = 100.0f;
  float Jump_run_B_speed = 100.0f;
  float Jump_run_LR_speed = 100.0f;
  int32_t Idle_activity_cycles = 5;
  float Idle_activity_probability = 0.5f;
  int32_t Send_movement_events = 0;
  int32_t Allow_jump = 1;
  int32_t Allow_crouch = 1;
  int32_t Allow_pickup = 1;
  CGridLists AnimationTypes;
  // The model drawn in dialogs while Dialog_mesh_imported is set; none until the dialog mesh
  // is loaded.
  std::unique_ptr<CMeshModel> dialogMesh;
  // Neutral (unit scale, no rotation, no translation) until a "dialog-bones" set fills them.
  sAnimPoseEntry dialogBoneKeys[kDialogBoneKeys];
  // What the drawing of a character of the template hands on: the damage look (0 none, 1 frozen,
  // 2 burning, 3 poisoned) and, for looks 1 to 3, its start and end and the time of the drawing,
  // in seconds of game time.
  struct sRenderParameters {
    int32_t DamageLook = 0;
    double LookStart = 0;
    double LookEnd = 0;
    double Now = 0;
  };
  sRenderParameters RenderParameters;

 protected:
  // The creation both character kinds share; `uninitialisedText` is the fatal stop's text.
  CBaseObject* CreateCharacter(const char* uninitialisedText, CBaseObject* (*make)());

 private:
  void LoadDialogMesh();
  void LoadDialogBones();
  // Drops the definition of a slot that is read again, and every split-body reference to it.
  void ClearSlot(int slot);
};

void DescribeBaseCharacterTemplate(CSchemaBuilder<CBaseCharacterTemplate>& fields);
