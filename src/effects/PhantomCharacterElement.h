// "phantom-character": summons a temporary character of a template beside the attacker. The
// object manager creates it later (a deferred request); the element then places it on the first
// free spot of a fixed ring pattern around the attacker, facing the same way, lets it appear with
// the special effect "Appear", and when the element ends plays "Death" on it and deletes it.
#pragma once

#include <cstdint>

#include "core/ThreadMessage.h"
#include "world/manager/EffectElement.h"
#include "world/manager/LiveObjectRef.h"

class CBaseCharacterObject;

class CPhantomCharacterElement : public CEffectElement {
 public:
  static constexpr int kRings = 5;
  static constexpr int kOffsets = 24;
  // The spots around the attacker in its frame, tried in this order, ring by ring scaled.
  static const float kOffsetTable[kOffsets][3];
  // A spot whose ground lies this far or farther from the attacker's height is not taken.
  static constexpr float kHeightTolerance = 5.0f;

  CPhantomCharacterElement();
  // Forgets its handle: a creation still pending then finds no element.
  ~CPhantomCharacterElement() override;

  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  void UpdateState(CCombatEffect* effect, const CGameTime& now) override;
  void OnObjectRemoved(const CBaseObject* object) override;
  void OnObjectReplaced(CBaseObject* old, CBaseObject* replacement) override;

  // The object manager's callback of the creation: the block names the element by its handle.
  // Without a live element the new character is deleted again.
  static void PlaceCreated(CBaseObject* created, sThreadMessage& block);
  // Puts the phantom on the first accepted spot around the source character.
  void Place(CBaseCharacterObject* created);
  // The element of a handle, or none once it is gone.
  static CPhantomCharacterElement* FromHandle(uint32_t handle);

  // The phantom, read through the registry: one deleted by other means reads as none.
  CLiveObjectRef phantom;
  sThreadMessage request;
  uint8_t placed = 0;
  uint32_t handle = 0;
};
