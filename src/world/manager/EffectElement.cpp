#include "world/manager/EffectElement.h"

#include <algorithm>

#include "mesh/animation/EventNames.h"
#include "world/manager/CombatEffect.h"
#include "world/objects/BaseObject.h"

namespace {

// 2^31 seconds: the life of an element that only something else ends.
constexpr double kEndlessSeconds = 2147483648.0;

CGameTime Ticks(double seconds) {
  return CGameTime(int64_t(seconds * CGlobalTimer::GetFrequency()));
}

}  // namespace

CEffectElement::CEffectElement()
    : startTime(Ticks(kEndlessSeconds)),
      endTime(Ticks(kEndlessSeconds)),
      lastUpdate(CBaseObject::GetGameTicks()),
      endEvent(gEventNone) {}

void CEffectElement::UpdateState(CCombatEffect* effect, const CGameTime& now) {
  if (state == STATE_WAITING) {
    const CGameTime wait = Ticks(delay);
    if (now - startTime >= wait) {
      state = STATE_RUNNING;
      lastUpdate = now;
      frameTime = 0;
      startTime += wait;
      endTime += wait;
    }
  } else if (state == STATE_RUNNING) {
    if (now >= endTime) {
      state = STATE_FINISHED;
    } else {
      frameTime = float((now - lastUpdate).Value / CGlobalTimer::GetFrequency());
      lastUpdate = now;
    }
  }
}

void CEffectElement::Remove(CCombatEffect* effect) {
  // What the element carries goes with it: the carried ones would follow a freed carrier.
  if (effect && attachedElements > 0) {
    for (size_t i = 0; i < effect->Elements.size();) {
      CEffectElement* other = effect->Elements[i];
      if (other != this && other->carrier == this)
        other->Remove(effect);  // the list shrank: the next one moved into place i
      else
        ++i;
    }
  }
  if (effect) {
    std::vector<CEffectElement*>& elements = effect->Elements;
    elements.erase(std::remove(elements.begin(), elements.end(), this), elements.end());
    for (CEffectElement* other : elements)
      if (other->linkedElement == this) other->linkedElement = nullptr;
  }
  if (carrier) --carrier->attachedElements;
  delete this;
}

void CEffectElement::SetTiming(int32_t phaseNumber, double startSeconds, double lifeSeconds) {
  phase = phaseNumber;
  startTime = Ticks(startSeconds);
  endTime = lifeSeconds == kEndlessSeconds ? Ticks(kEndlessSeconds)
                                           : startTime + Ticks(lifeSeconds);
  abortWithAttack = phaseNumber > 3;
}

void CEffectElement::Attach(CCombatEffect* effect, CEffectElement* carrierElement) {
  owner = effect;
  state = STATE_WAITING;
  active = 1;
  carrier = carrierElement;
  if (carrier) ++carrier->attachedElements;
  if (effect) effect->Elements.push_back(this);
}
