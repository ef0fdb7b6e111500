// Effect elements that stand in for the element kinds: every item of an effect string whose kind
// is not "unknown" becomes a fake element that records what the effect asks of it. While a
// FakeEffectKinds lives, StartEffects makes them.
#pragma once

#include <string>
#include <vector>

#include "effects/EffectStrings.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectElement.h"

namespace test_support {

// What the fake elements heard, as "<kind> <call>".
inline std::vector<std::string> gElementCalls;
// The kinds made, in order, with their parameter text: "<kind>:<parameters>".
inline std::vector<std::string> gElementsMade;
inline int gElementsAlive = 0;

class CFakeElement : public CEffectElement {
 public:
  explicit CFakeElement(std::string kind) : Kind(std::move(kind)) { ++gElementsAlive; }
  ~CFakeElement() override { --gElementsAlive; }
  void StopAt(const CGameTime& time) override {
    gElementCalls.push_back(Kind + " StopAt");
    CEffectElement::StopAt(time);
  }
  void ReleaseAt(const CGameTime& time) override {
    gElementCalls.push_back(Kind + " ReleaseAt");
    CEffectElement::ReleaseAt(time);
  }
  void OnPhaseEvent(int index, const CGameTime& time) override {
    gElementCalls.push_back(Kind + " phase " + std::to_string(index));
  }
  void OnObjectRemoved(const CBaseObject* object) override {
    gElementCalls.push_back(Kind + " removed");
  }
  void OnObjectReplaced(CBaseObject* old, CBaseObject* replacement) override {
    gElementCalls.push_back(Kind + " replaced");
  }
  std::string Kind;
};

class FakeEffectKinds {
 public:
  FakeEffectKinds() {
    gElementCalls.clear();
    gElementsMade.clear();
    SetEffectKindMaker(&Make);
  }
  ~FakeEffectKinds() { SetEffectKindMaker(nullptr); }
  FakeEffectKinds(const FakeEffectKinds&) = delete;
  FakeEffectKinds& operator=(const FakeEffectKinds&) = delete;

 private:
  static CEffectElement* Make(CCombatEffect*, const char* kind, const char* parameters) {
    if (std::string(kind) == "unknown") return nullptr;
    gElementsMade.push_back(std::string(kind) + ":" + parameters);
    return new CFakeElement(kind);
  }
};

}  // namespace test_support
