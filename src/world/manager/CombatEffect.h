// An attack or an object-bound effect record: its id, source and target objects, its nodes of the
// object manager's Attacks and Effects lists and what the world asks of it. The world keeps and
// walks the records; the combat effects above it (attacks, special effects, named effect players)
// and the characters' damage modifiers are kinds of it.
#pragma once

#include <cstdint>

#include "core/GlobalTimer.h"
#include "world/manager/ObjectList.h"

class CBaseObject;

class CCombatEffect {
 public:
  // Leaves the Attacks and Effects lists: the world update walks them.
  virtual ~CCombatEffect();

  // The world update's four walks: attacks get Update, then effects their per-frame hook, then
  // attacks UpdateElements, then running effects their update. They come with the effects.
  virtual void Update(const CGameTime& time) {}
  virtual void UpdateElements(const CGameTime& time) {}
  virtual void FrameHook(const CGameTime& time) {}
  virtual void UpdateRunning(const CGameTime& time) {}
  // The object is being deleted: the record lets go of it as source or target.
  virtual void ForgetObject(const CBaseObject* object);
  // A character changed into another object: the record follows it as source or target.
  virtual void ReplaceObject(CBaseObject* old, CBaseObject* replacement) {
    if (Source == old) Source = replacement;
    if (Target == old) Target = replacement;
  }
  virtual void StopAllElements() { Running = 0; }
  // The record's drawing in the world pass, by stage; it comes with the effects.
  virtual void Draw(int stage) {}
  // An event code sent to the effects of an object; the elements that answer come with them.
  virtual void ReceiveEvent(int32_t code) {}
  uint8_t Running = 0;  // an object-bound effect that is running

  uint32_t id = 0;  // the record's own id
  CBaseObject* Source = nullptr;
  CBaseObject* Target = nullptr;
  sListNode<CCombatEffect> AttacksNode;
  sListNode<CCombatEffect> EffectsNode;
};

// Sends the code to every effect whose source is the object.
void SendEventToObjectEffects(const CBaseObject* object, int32_t code);
