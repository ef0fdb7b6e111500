// Starting the items of an effect string on a combat effect: the string is cut into items at
// "#", each item "tag[qualifier](kind)parameters"; the phase selects the items by tag and every
// selected item becomes an element of its kind attached to the effect.
#pragma once

class CCombatEffect;
class CEffectCarrier;
class CEffectElement;

// Which items a phase starts: the hit code in phase 2, the name in phases 9 and 10.
struct sEffectSelector {
  int hitCode = 0;
  const char* name = nullptr;
};

// Starts the phase's items of the text on the effect: trajectory, speed and parameter A are the
// template's projectile values (zeros for none); the carrier, when given, carries the new
// elements. Answers whether the common string may follow (no "no-commons" item started).
bool StartEffects(CCombatEffect* effect, int phase, const char* text, int trajectory, float speed,
                  float parameterA, CEffectCarrier* carrier, const sEffectSelector& selector);

// Makes the element of an item's kind, not yet timed nor attached; none for a kind it does not
// make. The element kinds come later: until then a maker installed by a test stands in.
typedef CEffectElement* (*EffectKindMaker)(CCombatEffect* effect, const char* kind,
                                           const char* parameters);
void SetEffectKindMaker(EffectKindMaker maker);
