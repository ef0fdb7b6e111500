// The weapon-module (ammunition) template: an item that loads a weapon, with its ammunition
// settings. It makes weapon-module objects; using the rounds comes with the characters and the
// combat effects.
#pragma once

#include <cstdint>
#include <string>

#include "world/templates/ItemTemplate.h"

class CWeaponModuleTemplate : public CItemTemplate {
  ITEM_CLASS(CWeaponModuleTemplate)

  static constexpr int kAttackTypesLength = 10;

  using CItemTemplate::CItemTemplate;

  // The item template's defaults, then the weapon-module kind bit.
  void SetDefaults() override;
  const char* GetObjectClassName() const override { return "CWeaponModuleObject"; }
  CBaseObject* CreateObject() override;

  // The property block, in schema order.
  char Ammo_type[kAttackTypesLength + 1] = "";
  int32_t Size = 0;
  int32_t Infinite_number = 0;
  char Attack_type[kAttackTypesLength + 1] = "A";
  float Accuracy_decrease_per_distance_unit = 0.0f;
  float Damage = 0.0f;
  float Splash_radius = 0.0f;
  int32_t Detonation_trigger = 0;
  float Detonation_trigger_parameter = 0.0f;
  int32_t Additional_effect_type = 0;
  float Additional_effect_parameter = 0.0f;
  float Time_of_effect = 0.0f;
  int32_t Splash_damage = 0;
  float Attack_noise_range = 0.0f;
  float Explosion_noise_range = 0.0f;
  int32_t Ammo_trajectory = 0;
  float Bullet_movement_speed = 50.0f;
  float Bullet_parameter_A = 1.0f;
  float Bullet_length = 10.0f;
  std::string Effect_params;
};

void DescribeWeaponModuleTemplate(CSchemaBuilder<CWeaponModuleTemplate>& fields);
