// One visible or audible piece of a combat effect. The effect owns its elements: it gives them
// their clock, phases, releases and object notices, culls and draws them, and removes those that
// have finished. This is the base every kind of element derives from: its life cycle (waiting,
// running, finished) with its delay and end time, the common parameters every kind reads, and
// its anchor, the placement in the world that the kinds draw, sound and bound themselves at.
//
// It lives with the effect record on the world floor because the world walks, culls and removes
// elements; what the anchor asks of a character comes through CListedCharacter. The kinds derive
// from it above, with the combat effects.
#pragma once

#include <cstdint>

#include "core/GlobalTimer.h"
#include "world/math/BoundingBox.h"
#include "world/math/MathTypes.h"

class CBaseObject;
class CCombatEffect;
class CEffectCarrier;
class CEffectParameterText;
class CSoundStub;

class CEffectElement {
 public:
  enum : int32_t { STATE_NEW = 0, STATE_WAITING = 1, STATE_RUNNING = 2, STATE_FINISHED = 3 };
  // Where an element sits: the source's mounts 0 to 13 and 19 (the mount numbers), the default
  // (the carrier, else the source), boxes, objects, the frozen placement, the target point and
  // the precise hit.
  enum : int32_t {
    ANCHOR_MOUTH = 19,
    ANCHOR_DEFAULT = 21,
    ANCHOR_BB_CENTER = 22,
    ANCHOR_TBB_CENTER = 23,
    ANCHOR_BB_YMIN = 24,
    ANCHOR_TBB_YMIN = 25,
    ANCHOR_OBJ_POS = 26,
    ANCHOR_TOBJ_POS = 27,
    ANCHOR_STAY_STILL = 28,
    ANCHOR_TARGET_POINT = 29,
    ANCHOR_HIT = 30,
    ANCHOR_HIT_M = 31,
    ANCHOR_HIT_N = 32,
    ANCHOR_HIT_T = 33,
    ANCHOR_HIT_U = 34
  };

  CEffectElement();
  CEffectElement(const CEffectElement&) = delete;
  CEffectElement& operator=(const CEffectElement&) = delete;

  // A kind's own keyword (the mesh and billboard families read theirs through it); the base
  // knows none.
  virtual bool ParseKindParameter(CEffectParameterText& text) { return false; }
  // Hands the sound stub back to the sound engine.
  virtual ~CEffectElement();
  // The life cycle on the effect's clock: waiting until the delay has passed, running until the
  // end time, then finished.
  virtual void UpdateState(CCombatEffect* effect, const CGameTime& now);
  virtual void Draw() {}
  // Takes the element out of the effect's list, the others forget it as their linked element,
  // its carrier carries one less; then it is deleted.
  virtual void Remove(CCombatEffect* effect);
  // The phase, the start and the life in seconds (2^31 seconds: endless); phase-bound elements
  // (phases above 3) end with an aborted attack.
  virtual void SetTiming(int32_t phase, double startSeconds, double lifeSeconds);
  // Joins the effect's list, waiting, carried by the carrier when one is given.
  virtual void Attach(CCombatEffect* effect, CEffectCarrier* carrierElement = nullptr);
  virtual void StopAt(const CGameTime& time) { endTime = time; }
  // Ends the element when the effect releases its elements, when it asked for that.
  virtual void ReleaseAt(const CGameTime& time) {
    if (destonAT != 0) endTime = time;
  }
  virtual void OnPhaseEvent(int index, const CGameTime& time) {}
  virtual void OnObjectRemoved(const CBaseObject* object) {}
  // Another element of the same effect is going: an element that keeps it forgets it.
  virtual void OnElementRemoved(const CEffectElement* element) {}
  virtual void OnObjectReplaced(CBaseObject* old, CBaseObject* replacement) {}
  // An absolute end time in seconds.
  virtual void SetEndSeconds(double seconds);
  // The event that ends the element ends it at the time.
  virtual void OnEvent(const CGameTime& time, int32_t code) {
    if (code == endEvent) endTime = time;
  }
  // The local box through the anchor's placement (unless the bounds are fixed); kept in
  // worldBounds for the effect's culling.
  virtual CBoundingBox& GetWorldBounds(CBoundingBox& out);
  // The kind's extent around its anchor: a cube of 100 units.
  virtual CBoundingBox& GetLocalBounds(CBoundingBox& out);
  virtual bool IsProjectile() const { return false; }
  virtual bool IsDrawnByEffect() const { return true; }
  // The kinds that draw with their own GL calls do it here, in the passes 0, 1 and 2 of the
  // effects' pass walk.
  virtual void DrawPass(int pass) {}

  // The keywords every kind understands (posvec, the anchors, endEvent, stayStill, delay ...);
  // true when the text's current token was one of them, its values read.
  bool ParseBaseParameter(CEffectParameterText& text);
  // The anchor's placement with the modifiers, reflected when asked; `placement` keeps it
  // unreflected.
  Matrix& GetAnchorMatrix(Matrix& out);
  // The element's own stub without an object, made and registered on first use.
  CSoundStub* GetSoundStub();

  int32_t state = STATE_NEW;
  // The projectile element's partner in the same effect; cleared when that one goes.
  CEffectElement* linkedElement = nullptr;
  CGameTime startTime;
  CGameTime endTime;
  float frameTime = 0;  // seconds between the last two running updates
  CGameTime lastUpdate;
  uint8_t active = 0;
  // The projectile that carries the element, which it follows.
  CEffectCarrier* carrier = nullptr;
  int32_t phase = 0;
  float destonAT = 0;
  CCombatEffect* owner = nullptr;
  int32_t anchorKind = ANCHOR_DEFAULT;
  float delay = 0;
  uint8_t fixedBounds = 0;
  CBoundingBox worldBounds;
  Matrix stillMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Matrix placement{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  int32_t endEvent;  // the code of "NONE" unless the element names its end event
  uint8_t reflect = 0;
  CVector3 posvec{0, 0, 0};
  uint8_t rotateTowardsCamera = 0;
  CSoundStub* soundStub = nullptr;
  uint8_t abortWithAttack = 0;

 private:
  // The anchor kind's placement before the modifiers; false when nothing gives one (the
  // previous placement then stays).
  bool GetBaseAnchor(Matrix& base);
  // The default: the carrier reversed, else the source's attack origin or matrix.
  bool GetDefaultAnchor(Matrix& base) const;
};

// The element that carries others (the attack's projectile): they follow where it is and which
// way it points, and it counts them.
class CEffectCarrier : public CEffectElement {
 public:
  CVector3 Position{0, 0, 0};
  Matrix matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // How many elements ride on it (one that carries none has no use).
  int32_t attachedElements = 0;
};
