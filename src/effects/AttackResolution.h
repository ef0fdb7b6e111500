// Making, firing and resolving an attack: the attack record of a weapon's shot or blow, its
// release, the detonations that happen at once, the roll against the target and the hit.
#pragma once

class CBaseCharacterObject;
class CBaseObject;
class CCombatEffect;
class CVector3;
class CWeaponObject;

// An attack of the attacker at the target (or none) with the weapon, on the Attacks list;
// startedByScript is 1 for an attack a script started through the weapon, 0 for the action mode.
// None when no attack can be made.
CCombatEffect* CreateAttack(CBaseObject* attacker, CBaseObject* target, CWeaponObject* weapon,
                            int startedByScript);
// The attack fires when released (its state 2).
void Fire(CCombatEffect& attack);
// The detonations at the source or the target that a released attack runs at once.
void DetonateImmediately(CCombatEffect& attack);
// Resolves the attack at the point: reached is true when the attack arrived there; the character
// hit, or none. Rolls, scales with the distance and spreads the splash.
void ResolveAttack(CCombatEffect& attack, bool reached, const CVector3& point,
                   CBaseCharacterObject* hitCharacter);
// Applies one hit to the character with the roll (or none) and the damage factor.
void ApplyHit(CCombatEffect& attack, CBaseCharacterObject* character, bool roll, float factor);

class CWeaponTemplate;

// The share of the damage a hit keeps at the distance from where the shot left, for the weapon
// and the attack's range: full up to the weapon's distance for the most damage, its least share
// beyond the distance for the least, falling linearly between the two.
float RangeFactor(const CWeaponTemplate& weapon, float range, float distance);
// The share of a splash's damage at the distance from its point, by the falloff kind (0 square,
// 1 linear, 2 constant); 0 for a splash without a radius.
float SplashFalloff(int kind, float distance, float radius);
