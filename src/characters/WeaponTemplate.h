// The weapon template: an item held in the hand, with its statistics, its ammunition and how an
// NPC attacks with it. It makes weapon objects; what weapons do comes with the characters and
// the combat effects.
#pragma once

#include <cstdint>
#include <string>

#include "world/templates/ItemTemplate.h"

class CWeaponTemplate : public CItemTemplate {
  ITEM_CLASS(CWeaponTemplate)

  static constexpr int kAttackTypesLength = 10;
  // The category rows whose names label the unsigned fields.
  static constexpr int kWeaponTypesRow = 0;
  static constexpr int kWeaponClassesRow = 1;
  static constexpr int kDirectionsRow = 7;
  static constexpr int kAttackBehaviourRow = 9;
  static constexpr int kTeaseTypeRow = 10;

  using CItemTemplate::CItemTemplate;

  // The item template's defaults, then the weapon kind bit and "Hand (weapon)".
  void SetDefaults() override;
  const char* GetObjectClassName() const override { return "CWeaponObject"; }
  CBaseObject* CreateObject() override;

  // The property block, in schema order.
  uint32_t Weapon_type = 0;
  uint32_t Category = 0;
  char Ammo_types[kAttackTypesLength + 1] = "";
  float Accuracy = 0.0f;
  float Minimal_accuracy = 0.0f;
  float Time_to_use = 0.0f;
  float Time_to_aim = 0.0f;
  float Time_to_aim_increase_per_distance_unit = 0.0f;
  float Max_time_to_aim = 0.0f;
  float Manual_time_to_aim = 0.0f;
  float Manual_time_to_aim_increase_per_distance_unit = 0.0f;
  float Manual_max_time_to_aim = 0.0f;
  float Manual_aim_decrease_time = 0.0f;
  float Block_ability = 0.0f;
  float Range = 0.0f;
  float Critical_hit_range = 0.0f;
  float Special_attack_damage_modifier = 0.0f;
  int32_t Series = 0;
  int32_t Number_of_attacks = 1;
  int32_t Uses_left_hand = 0;
  int32_t Destroy_after_use = 0;
  int32_t Allow_shooting_without_target = 1;
  int32_t Damages_attacker = 1;
  int32_t Damage_decreases_with_distance = 0;
  float Min_damage_perc = 0.0f;
  float Distance_perc_for_max_damage = 0.0f;
  float Distance_perc_for_min_damage = 100.0f;
  float Weapon_damage_multiplier = 1.0f;
  int32_t Allows_sniper_mode = 0;
  int32_t Allows_manual_reloading = 1;
  float Character_velocity_multiplier = 1.0f;
  int32_t Autorepeat = 0;
  int32_t Uses_idle_targetting = 1;
  char Attack_type[kAttackTypesLength + 1] = "A";
  float Damage = 0.0f;
  float Splash_radius = 0.0f;
  int32_t Detonation_trigger = 0;
  float Detonation_trigger_parameter = 0.0f;
  int32_t Additional_effect_type = 0;
  float Additional_effect_parameter = 0.0f;
  float Time_of_effect = 0.0f;
  int32_t Splash_damage = 0;
  uint32_t Splash_damage_quarters = 7;
  float Splash_damage_front_quarter_angle = 90.0f;
  float Attack_noise_range = 0.0f;
  float Explosion_noise_range = 0.0f;
  int32_t Performs_hit_action_during_attack = 1;
  int32_t Attack_breaks_hit_action = 0;
  int32_t Movement_during_attack = 0;
  uint32_t Attack_behaviour = 0;
  uint32_t Tease_type = 0;
  float Minimal_attack_altitude = -1000.0f;
  float Attack_delay = 0.0f;
  float LOS_start_x_mod = 0.0f;
  int32_t Ammo_trajectory = 0;
  float Bullet_parameter_A = 1.0f;
  float Bullet_movement_speed = 50.0f;
  std::string Effect_params;
};

void DescribeWeaponTemplate(CSchemaBuilder<CWeaponTemplate>& fields);
