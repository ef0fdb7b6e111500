/*
 * Makes ammunition modules from their template and describes the ammunition settings to the
 * property schema. The values are not used here: the weapon reads them through its loaded module
 * when it reloads, fires and works out damage, splash and accuracy.
 */
#include "characters/WeaponModuleTemplate.h"

#include "properties/DescribedClassRow.h"
#include "world/templates/TemplateClassRow.h"
#include "characters/WeaponModuleObject.h"
#include "properties/ValueNames.h"
#include "world/objects/BaseObject.h"

void CWeaponModuleTemplate::SetDefaults() {
  CItemTemplate::SetDefaults();
  Type |= OBJ_WEAPON_MODULE;
}

CBaseObject* CWeaponModuleTemplate::CreateObject() {
  // The object is created only when the template is ready; otherwise the caller gets null and has
  // to allow for it.
  return ReadyForObjects() ? Adopt(new CWeaponModuleObject) : nullptr;
}

void DescribeWeaponModuleTemplate(CSchemaBuilder<CWeaponModuleTemplate>& fields) {
  using M = CWeaponModuleTemplate;
  fields.CheckChoiceRanges();
  fields.Section("Weapon_module_template_properties");
  // Type letters, not a name: CWeaponObject::ReloadAmmo accepts a module when one of these letters
  // is also among the weapon's Ammo_types.
  fields.Chars<&M::Ammo_type>("Ammo_type");
  // The rounds of a new module, and the count an endless one is refilled to.
  fields.Int<&M::Size>("Size");
  // Non-zero makes CWeaponObject::ConsumeAmmo refill the emptied module instead of deleting it.
  fields.Bool<&M::Infinite_number>("Infinite_number");
  fields.Section("Ammo_properties");
  fields.Chars<&M::Attack_type>("Attack_type");
  fields.Float<&M::Accuracy_decrease_per_distance_unit>("Accuracy_decrease_per_distance_unit");
  // For a weapon that uses ammunition this replaces the weapon's own Damage, and the weapon's
  // multiplier still applies.
  fields.Float<&M::Damage>("Damage");
  fields.Float<&M::Splash_radius>("Splash_radius");
  fields.Enum<&M::Detonation_trigger>("Detonation_trigger", kDetonationTriggerNames);
  fields.Float<&M::Detonation_trigger_parameter>("Detonation_trigger_parameter");
  fields.Enum<&M::Additional_effect_type>("Additional_effect_type", kAdditionalEffectNames);
  fields.Float<&M::Additional_effect_parameter>("Additional_effect_parameter");
  fields.Float<&M::Time_of_effect>("Time_of_effect");
  fields.Enum<&M::Splash_damage>("Splash_damage", kSplashDamageNames);
  fields.Float<&M::Attack_noise_range>("Attack_noise_range");
  fields.Float<&M::Explosion_noise_range>("Explosion_noise_range");
  fields.Section("Ammo_combat_effects");
  fields.Enum<&M::Ammo_trajectory>("Ammo_trajectory", kAmmoTrajectoryNames);
  fields.Float<&M::Bullet_movement_speed>("Bullet_movement_speed");
  fields.Float<&M::Bullet_parameter_A>("Bullet_parameter_A");
  fields.Float<&M::Bullet_length>("Bullet_length");
  fields.String<&M::Effect_params>("Effect_params", FIELD_PLAIN, 1);
}

namespace {

// The rows of this file's classes in the table of described classes and in the template factory.
const CDescribedClassRow<CWeaponModuleTemplate, CItemTemplate, DescribeWeaponModuleTemplate>
    kWeaponModuleTemplateRow("CWeaponModuleTemplate", 64);
const CTemplateClassRow<CWeaponModuleTemplate> kWeaponModuleTemplateKind(OBJ_MESH | OBJ_ITEM |
                                                                         OBJ_WEAPON_MODULE);

}  // namespace
