// Four kinds that draw nothing themselves and act on something else: "flash-screen" asks the
// active interface screen to flash, "run-animation" starts an animation on the attacker's mesh,
// "object-whitness" fades the attacker's mesh to white, and "set-shader" swaps the shader of some
// materials of the attacker's or the target's mesh for the element's life.
#pragma once

#include <cstdint>

#include "world/manager/EffectElement.h"
#include "world/manager/LiveObjectRef.h"

class CLuaElement;
class CMeshObject;

// The interface screens live floors above: the application tells the flash which screen is
// active. Unset, or answering none, nothing flashes.
struct sEffectScreenHost {
  CLuaElement* (*CurrentScreen)() = nullptr;
};
extern sEffectScreenHost gEffectScreenHost;

class CFlashScreenElement : public CEffectElement {
 public:
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
};

class CRunAnimationElement : public CEffectElement {
 public:
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
};

class CObjectWhitnessElement : public CEffectElement {
 public:
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  void UpdateState(CCombatEffect* effect, const CGameTime& now) override;
  void Remove(CCombatEffect* effect) override;
  void OnObjectRemoved(const CBaseObject* object) override;
  // The white amount at the time: 0 to 1, full at once for an attack of none.
  float AmountAt(const CGameTime& now) const;

  float attack = 0.4f;
  // The source the element whitens, read through the registry: a deleted one reads as none.
  CLiveObjectRef object;
};

class CSetShaderElement : public CEffectElement {
 public:
  void Init(CCombatEffect* effect, const char* parameters, CEffectCarrier* carrier);
  // Gives the materials back their own shader ("*") while the object lives.
  void Remove(CCombatEffect* effect) override;
  // The shader on the chosen materials of the mesh.
  void Apply(CMeshObject* mesh, const char* shader) const;

  char name[256] = {};
  char matName[256] = {};
  int32_t matNum = -1;
  int32_t matNumFirst = -1;
  int32_t matNumLast = -1;
  uint8_t useSourceMesh = 0;
  uint8_t useTargetMesh = 1;
  uint8_t applied = 0;
  CLiveObjectRef object;
};
