/*
 * Supplies the weapon kind of item template: its default values, the object it creates and the
 * description of its fields for the property schema. DescribeWeaponTemplate binds each schema name
 * to a member of CWeaponTemplate through a member pointer, so the schema code reaches the values
 * without knowing the class. The two constants at the end pass that function and the class to
 * their tables when static objects are constructed, so nothing here calls them.
 */
#include "characters/WeaponTemplate.h"

#include "characters/WeaponObject.h"
#include "properties/DescribedClassRow.h"
#include "properties/ValueNames.h"
#include "world/objects/BaseObject.h"
#include "world/templates/TemplateClassRow.h"

namespace {

// Entries stand in value order, so the default 0 of Movement_during_attack reads "Does nothing"
// and 2 reads "Moves towards target". The closing nullptr ends the list, so new names go before
// it.
const char* const kMovementDuringAttackNames[] = {"Does nothing", "Rotates towards target",
                                                  "Moves towards target", nullptr};

}  // namespace

void CWeaponTemplate::SetDefaults() {
  // The base runs first because the lines below build on its result; run last, it could overwrite
  // both of them.
  CItemTemplate::SetDefaults();
  // OR keeps the kind bits the base has already put in Type, where a plain assignment would drop
  // them.
  Type |= OBJ_WEAPON;
  Item_usable_on = USABLE_HAND;
}

CBaseObject* CWeaponTemplate::CreateObject() {
  // The result is null while ReadyForObjects is false, so a caller has to check it. Otherwise the
  // new weapon object passes through Adopt before it is handed out.
  return ReadyForObjects() ? Adopt(new CWeaponObject) : nullptr;
}

// The calls follow the member order of the header, and a Section call heads the fields after it
// until the next one. The schema name is a separate string, so renaming a member does not rename
// its field.
void DescribeWeaponTemplate(CSchemaBuilder<CWeaponTemplate>& fields) {
  using W = CWeaponTemplate;
  fields.CheckChoiceRanges();
  fields.Section("Weapon_statistics");
  // The label rows cross over: Weapon_type takes its names from kWeaponClassesRow (1), and
  // Category from kWeaponTypesRow (0).
  fields.UInt<&W::Weapon_type>("Weapon_type", W::kWeaponClassesRow);
  fields.UInt<&W::Category>("Category", W::kWeaponTypesRow);
  // The member has kAttackTypesLength + 1 = 11 bytes, which is ten characters and the terminating
  // NUL. Attack_type below has the same size.
  fields.Chars<&W::Ammo_types>("Ammo_types");
  fields.Float<&W::Accuracy>("Accuracy");
  fields.Float<&W::Minimal_accuracy>("Minimal_accuracy");
  fields.Float<&W::Time_to_use>("Time_to_use");
  fields.Float<&W::Time_to_aim>("Time_to_aim");
  fields.Float<&W::Time_to_aim_increase_per_distance_unit>("Time_to_aim_increase_per_distance_unit");
  fields.Float<&W::Max_time_to_aim>("Max_time_to_aim");
  fields.Float<&W::Manual_time_to_aim>("Manual_time_to_aim");
  fields.Float<&W::Manual_time_to_aim_increase_per_distance_unit>("Manual_time_to_aim_increase_per_distance_unit");
  fields.Float<&W::Manual_max_time_to_aim>("Manual_max_time_to_aim");
  fields.Float<&W::Manual_aim_decrease_time>("Manual_aim_decrease_time");
  fields.Float<&W::Block_ability>("Block_ability");
  fields.Float<&W::Range>("Range");
  fields.Float<&W::Critical_hit_range>("Critical_hit_range");
  fields.Float<&W::Special_attack_damage_modifier>("Special_attack_damage_modifier");
  fields.Int<&W::Series>("Series");
  fields.Int<&W::Number_of_attacks>("Number_of_attacks");
  // The members bound as Bool are declared int32_t in the class, not bool.
  fields.Bool<&W::Uses_left_hand>("Uses_left_hand");
  fields.Bool<&W::Destroy_after_use>("Destroy_after_use");
  fields.Bool<&W::Allow_shooting_without_target>("Allow_shooting_without_target");
  fields.Bool<&W::Damages_attacker>("Damages_attacker");
  fields.Bool<&W::Damage_decreases_with_distance>("Damage_decreases_with_distance");
  fields.Float<&W::Min_damage_perc>("Min_damage_perc");
  fields.Float<&W::Distance_perc_for_max_damage>("Distance_perc_for_max_damage");
  fields.Float<&W::Distance_perc_for_min_damage>("Distance_perc_for_min_damage");
  fields.Float<&W::Weapon_damage_multiplier>("Weapon_damage_multiplier");
  fields.Bool<&W::Allows_sniper_mode>("Allows_sniper_mode");
  fields.Bool<&W::Allows_manual_reloading>("Allows_manual_reloading");
  fields.Float<&W::Character_velocity_multiplier>("Character_velocity_multiplier");
  fields.Bool<&W::Autorepeat>("Autorepeat");
  fields.Bool<&W::Uses_idle_targetting>("Uses_idle_targetting");
  fields.Section("Weapon_ammo");
  fields.Chars<&W::Attack_type>("Attack_type");
  fields.Float<&W::Damage>("Damage");
  fields.Float<&W::Splash_radius>("Splash_radius");
  fields.Enum<&W::Detonation_trigger>("Detonation_trigger", kDetonationTriggerNames);
  fields.Float<&W::Detonation_trigger_parameter>("Detonation_trigger_parameter");
  fields.Enum<&W::Additional_effect_type>("Additional_effect_type", kAdditionalEffectNames);
  fields.Float<&W::Additional_effect_parameter>("Additional_effect_parameter");
  fields.Float<&W::Time_of_effect>("Time_of_effect");
  fields.Enum<&W::Splash_damage>("Splash_damage", kSplashDamageNames);
  // kDirectionsRow and the member's default are both 7 but independent: one picks the row of
  // labels, the other is a value of the field.
  fields.UInt<&W::Splash_damage_quarters>("Splash_damage_quarters", W::kDirectionsRow);
  fields.Float<&W::Splash_damage_front_quarter_angle>("Splash_damage_front_quarter_angle");
  fields.Float<&W::Attack_noise_range>("Attack_noise_range");
  fields.Float<&W::Explosion_noise_range>("Explosion_noise_range");
  fields.Section("NPC_attack_behaviour");
  fields.Bool<&W::Performs_hit_action_during_attack>("Performs_hit_action_during_attack");
  fields.Bool<&W::Attack_breaks_hit_action>("Attack_breaks_hit_action");
  // The one choice list defined in this file; the other Enum fields take their names from the
  // included headers.
  fields.Enum<&W::Movement_during_attack>("Movement_during_attack", kMovementDuringAttackNames);
  fields.UInt<&W::Attack_behaviour>("Attack_behaviour", W::kAttackBehaviourRow);
  fields.UInt<&W::Tease_type>("Tease_type", W::kTeaseTypeRow);
  fields.Float<&W::Minimal_attack_altitude>("Minimal_attack_altitude");
  fields.Float<&W::Attack_delay>("Attack_delay");
  fields.Float<&W::LOS_start_x_mod>("LOS_start_x_mod");
  fields.Section("Weapon_combat_effects");
  fields.Enum<&W::Ammo_trajectory>("Ammo_trajectory", kAmmoTrajectoryNames);
  fields.Float<&W::Bullet_parameter_A>("Bullet_parameter_A");
  fields.Float<&W::Bullet_movement_speed>("Bullet_movement_speed");
  fields.String<&W::Effect_params>("Effect_params", FIELD_PLAIN, 1);
}

namespace {

// The rows of this file's classes in the table of described classes and in the template factory.
const CDescribedClassRow<CWeaponTemplate, CItemTemplate, DescribeWeaponTemplate> kWeaponTemplateRow(
    "CWeaponTemplate", 60);
// SetDefaults adds only OBJ_WEAPON to the bits of the base, so a change of the bits here has to be
// checked against it.
const CTemplateClassRow<CWeaponTemplate> kWeaponTemplateKind(OBJ_MESH | OBJ_ITEM | OBJ_WEAPON);

}  // namespace
