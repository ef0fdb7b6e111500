// Starting the items of an effect string on a combat effect: the string is cut into items at
// "#", each item "tag[qualifier](kind)parameters"; the phase selects the items by tag and every
// selected item becomes an element of its kind attached to the effect.
#pragma once

#include <cstddef>

class CBaseTemplate;
class CCombatEffect;
class CEffectCarrier;
class CEffectElement;

// The limits of one string: its length, its items, an item's parameters, and a tag, kind or
// qualifier (a longer tag or kind counts as none; a longer qualifier never matches).
constexpr size_t kEffectTextLimit = 99999;
constexpr int kEffectItemLimit = 128;
constexpr size_t kEffectParameterLimit = 31999;
constexpr size_t kEffectNameLimit = 1023;

// Which items a phase starts: the hit code in phase 2 (1 a body, 2 + m the scenery of the m-th
// environment material), the name in phases 9 and 10.
struct sEffectSelector {
  int hitCode = 0;
  const char* name = nullptr;
};

// Starts the phase's items of the text on the effect: trajectory, speed and parameter A are the
// template's projectile values (zeros for none: with a trajectory a projectile carries the items);
// the carrier, when given, carries the new elements. Answers whether the common string may follow
// (no "no-commons" item started).
bool StartEffects(CCombatEffect* effect, int phase, const char* text, int trajectory, float speed,
                  float parameterA, CEffectCarrier* carrier, const sEffectSelector& selector);

// One element of the kind named (not a flag), timed in the phase from the start for the life in
// seconds and initialised with the parameters on the effect; none for a kind not known.
CEffectElement* StartEffectKind(CCombatEffect* effect, const char* kind, int phase,
                                double startSeconds, double lifeSeconds, const char* parameters);

// A stand-in for the kind table: while installed it makes the element of every kind that is not
// a flag (none for a kind it does not make), which StartEffects then times and attaches.
typedef CEffectElement* (*EffectKindMaker)(CCombatEffect* effect, const char* kind,
                                           const char* parameters);
void SetEffectKindMaker(EffectKindMaker maker);

// Loads in advance what the kinds of the string need (textures, meshes, sounds, visualisation
// files); nothing for no text.
void PrecacheEffectString(const char* text);
// The template's strings: a weapon's and a weapon module's "Effect_params", every template's
// "Special_effects".
void PrecacheTemplateEffects(const CBaseTemplate* t);
