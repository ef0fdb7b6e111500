// One visible or audible piece of a combat effect. The effect owns its elements: it gives them
// their clock, phases, releases and object notices, and removes those that have finished. This is
// the base every kind of element derives from: its life cycle (waiting, running, finished) with
// its delay and end time; the kinds add what they draw and sound.
#pragma once

#include <cstdint>

#include "core/GlobalTimer.h"

class CBaseObject;
class CCombatEffect;

class CEffectElement {
 public:
  enum : int32_t { STATE_NEW = 0, STATE_WAITING = 1, STATE_RUNNING = 2, STATE_FINISHED = 3 };

  CEffectElement();
  virtual ~CEffectElement() = default;
  CEffectElement(const CEffectElement&) = delete;
  CEffectElement& operator=(const CEffectElement&) = delete;

  // The life cycle on the effect's clock: waiting until the delay has passed, running until the
  // end time, then finished.
  virtual void UpdateState(CCombatEffect* effect, const CGameTime& now);
  // Takes the element out of the effect's list and deletes it.
  virtual void Remove(CCombatEffect* effect);
  // The phase, the start and the life in seconds (2^31 seconds: endless); phase-bound elements
  // (phases above 3) end with an aborted attack.
  virtual void SetTiming(int32_t phase, double startSeconds, double lifeSeconds);
  // Joins the effect's list, waiting, carried by the carrier when one is given.
  virtual void Attach(CCombatEffect* effect, CEffectElement* carrierElement = nullptr);
  virtual void StopAt(const CGameTime& time) { endTime = time; }
  // Ends the element when the effect releases its elements, when it asked for that.
  virtual void ReleaseAt(const CGameTime& time) {
    if (destonAT != 0) endTime = time;
  }
  virtual void OnPhaseEvent(int index, const CGameTime& time) {}
  virtual void OnObjectRemoved(const CBaseObject* object) {}
  virtual void OnObjectReplaced(CBaseObject* old, CBaseObject* replacement) {}
  // The event that ends the element ends it at the time.
  virtual void OnEvent(const CGameTime& time, int32_t code) {
    if (code == endEvent) endTime = time;
  }

  int32_t state = STATE_NEW;
  CEffectElement* linkedElement = nullptr;
  CGameTime startTime;
  CGameTime endTime;
  float frameTime = 0;
  CGameTime lastUpdate;
  uint8_t active = 0;
  // The projectile that carries the element, which it follows.
  CEffectElement* carrier = nullptr;
  // On a projectile: how many elements it carries (an anchor that carries none has no use).
  int32_t attachedElements = 0;
  int32_t phase = 0;
  float destonAT = 0;
  CCombatEffect* owner = nullptr;
  float delay = 0;
  int32_t endEvent;  // the code of "NONE" unless the element names its end event
  uint8_t abortWithAttack = 0;
};
