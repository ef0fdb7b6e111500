// The effect kind that plays one positioned wave, picked at random among the waves its parameters
// list for the surface that was hit, through the element's own sound stub, and keeps the stub
// where the followed object is. Other kinds make sound elements too.
#pragma once

#include <cstdint>

#include "world/manager/EffectElement.h"
#include "world/manager/LiveObjectRef.h"
#include "world/math/MathTypes.h"

class CSoundElement : public CEffectElement {
 public:
  // The longest names a wave may have: a candidate and the chosen wave. A longer one is refused
  // (a cut name could name another file).
  static constexpr size_t kCandidateLimit = 199;
  static constexpr size_t kWaveLimit = 259;
  static constexpr int kMaxCandidates = 16;
  // The hit material codes: a body, else the material list's index plus this.
  static constexpr int kMaterialBody = 1;
  static constexpr int kMaterialListFirst = 2;

  // Reads the waves of the block that fits the material code and picks one; the element lives
  // half a second from its start, silent when nothing fitted.
  void Init(CCombatEffect* effect, const char* parameters, CBaseObject* followedObject,
            CEffectCarrier* carrierElement, int materialCode);
  // Starts the picked wave once, when running, then keeps the stub at the followed object.
  void UpdateState(CCombatEffect* effect, const CGameTime& now) override;
  // A one-shot plays out; only a looping sound ends at the stop.
  void StopAt(const CGameTime& time) override {
    if (loop) endTime = time;
  }
  // Any event cancels a wave that has not started yet.
  void OnEvent(const CGameTime& time, int32_t code) override {
    CEffectElement::OnEvent(time, code);
    pending = 0;
  }
  void OnObjectRemoved(const CBaseObject* object) override {
    if (object && followed.Kept() == object) followed.Clear();
  }
  void OnObjectReplaced(CBaseObject* old, CBaseObject* replacement) override {
    if (old && followed.Kept() == old) followed.Set(replacement);
  }

  // Registers and loads every "wave" of the parameters as a 3D wave.
  static void Precache(const char* parameters);

  uint8_t loop = 0;
  CLiveObjectRef followed;
  uint8_t pending = 0;
  float smallRange = 5.0f;
  float range = 200.0f;
  char wave[kWaveLimit + 1] = {};
  Vector soundPosition{0, 0, 0, 1};
};
