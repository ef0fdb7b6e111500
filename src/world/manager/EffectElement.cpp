/*
 * Takes an effect element from joining an effect to its deletion, and supplies its default bounds
 * and its sound stub. SetTiming sets start and end in clock ticks, Attach puts the element on the
 * effect's list as waiting, and UpdateState moves it on to running and finished. Finishing only
 * changes the state; Remove does the deleting, after cutting the pointers that other elements of
 * the effect hold to it.
 */
#include "world/manager/EffectElement.h"

#include <algorithm>

#include "mesh/animation/EventNames.h"
#include "sound/SoundEngine.h"
#include "sound/SoundStub.h"
#include "world/manager/CombatEffect.h"
#include "world/objects/BaseObject.h"

namespace {

// 2^31 seconds: the life of an element that only something else ends.
constexpr double kEndlessSeconds = 2147483648.0;
// Half the edge of the cube an element takes up around its anchor.
constexpr float kLocalHalfEdge = 50.0f;

CGameTime Ticks(double seconds) {
  return CGameTime(int64_t(seconds * CGlobalTimer::GetFrequency()));
}

const CBoundingBox kLocalCube(CVector3(-kLocalHalfEdge, -kLocalHalfEdge, -kLocalHalfEdge),
                              CVector3(kLocalHalfEdge, kLocalHalfEdge, kLocalHalfEdge));

}  // namespace

CEffectElement::CEffectElement()
    : startTime(Ticks(kEndlessSeconds)),
      endTime(Ticks(kEndlessSeconds)),
      lastUpdate(CBaseObject::GetGameTicks()),
      endEvent(gEventNone) {}

CEffectElement::~CEffectElement() {
  if (soundStub) gSoundEngine.DeleteStub(soundStub);
}

void CEffectElement::UpdateState(CCombatEffect* effect, const CGameTime& now) {
  if (state == STATE_WAITING) {
    const CGameTime wait = Ticks(delay);
    if (now - startTime >= wait) {
      state = STATE_RUNNING;
      lastUpdate = now;
      frameTime = 0;
      // Both ends move by the delay, so the life keeps its length: start 5, delay 2 and life 3
      // give a run from 7 to 10.
      startTime += wait;
      endTime += wait;
    }
  } else if (state == STATE_RUNNING) {
    if (soundStub) {
      if (carrier)
        soundStub->SetPosition(Vector(carrier->Position));
      else if (effect && effect->GetSource())
        soundStub->SetPosition(Vector(effect->SourcePoint));
    }
    if (now >= endTime) {
      state = STATE_FINISHED;
    } else {
      frameTime = float((now - lastUpdate).Value / CGlobalTimer::GetFrequency());
      lastUpdate = now;
    }
  }
}

// Deletes the element, so the caller must not use the pointer afterwards; a loop over Elements
// must expect the list to shrink, by more than one when a carrier goes.
void CEffectElement::Remove(CCombatEffect* effect) {
  // What a carrier carries goes with it: the carried ones would follow a freed carrier.
  auto* self = dynamic_cast<CEffectCarrier*>(this);
  // Carried elements go first, while this carrier still exists, because the Remove of each one
  // decrements attachedElements through its carrier pointer.
  if (effect && self && self->attachedElements > 0) {
    for (size_t i = 0; i < effect->Elements.size();) {
      CEffectElement* other = effect->Elements[i];
      if (other != this && other->carrier == self)
        other->Remove(effect);  // the list shrank: the next one moved into place i
      else
        ++i;
    }
  }
  if (effect) {
    std::vector<CEffectElement*>& elements = effect->Elements;
    elements.erase(std::remove(elements.begin(), elements.end(), this), elements.end());
    for (CEffectElement* other : elements) {
      if (other->linkedElement == this) other->linkedElement = nullptr;
      other->OnElementRemoved(this);
    }
  }
  if (carrier) --carrier->attachedElements;
  delete this;
}

void CEffectElement::SetTiming(int32_t phaseNumber, double startSeconds, double lifeSeconds) {
  phase = phaseNumber;
  startTime = Ticks(startSeconds);
  // The endless value is an absolute end, not added to the start; a life of 3 from start 5 ends at
  // 8.
  endTime = lifeSeconds == kEndlessSeconds ? Ticks(kEndlessSeconds)
                                           : startTime + Ticks(lifeSeconds);
  abortWithAttack = phaseNumber > 3;
}

void CEffectElement::Attach(CCombatEffect* effect, CEffectCarrier* carrierElement) {
  owner = effect;
  state = STATE_WAITING;
  active = 1;
  carrier = carrierElement;
  if (carrier) {
    worldBounds.Reset();
    worldBounds.Expand(kLocalCube, carrier->matrix);
    ++carrier->attachedElements;
  }
  if (!effect) return;
  // The list doubles before it runs full, as the effect's own array did.
  std::vector<CEffectElement*>& elements = effect->Elements;
  // With room for 16, a size of 15 exceeds 14.4, so the capacity becomes 32 while one place is
  // still free.
  if (elements.size() >= elements.capacity() || elements.size() > elements.capacity() * 0.9)
    elements.reserve(elements.capacity() ? elements.capacity() * 2 : 2);
  elements.push_back(this);
}

void CEffectElement::SetEndSeconds(double seconds) { endTime = Ticks(seconds); }

CBoundingBox& CEffectElement::GetWorldBounds(CBoundingBox& out) {
  if (!fixedBounds) {
    Matrix anchor;
    GetAnchorMatrix(anchor);
    CBoundingBox local;
    GetLocalBounds(local);
    // The box goes through placement, which GetAnchorMatrix has just refreshed, not through the
    // returned matrix, whose Z axis may be reflected.
    worldBounds.Reset();
    worldBounds.Expand(local, placement);
  }
  out = worldBounds;
  return out;
}

CBoundingBox& CEffectElement::GetLocalBounds(CBoundingBox& out) {
  out = kLocalCube;
  return out;
}

CSoundStub* CEffectElement::GetSoundStub() {
  // Later calls return this same stub, which the destructor gives back.
  if (!soundStub) {
    soundStub = new CSoundStub;
    gSoundEngine.AddStub(soundStub);
  }
  return soundStub;
}
