#include "effects/FlashAnimationShaderElements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "effects/EffectKindTexture.h"
#include "mesh/animation/EventNames.h"
#include "script/LuaElement.h"
#include "script/LuaSystem.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectParameters.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"

sEffectScreenHost gEffectScreenHost;

namespace {

constexpr int kPlayOnce = 2;
constexpr int kPlayLooped = 3;
constexpr int kBothBodyParts = 3;
constexpr const char* kOwnShader = "*";

CMeshObject* AsMesh(CBaseObject* object) {
  return object && (object->kind & OBJ_MESH) ? dynamic_cast<CMeshObject*>(object) : nullptr;
}

}  // namespace

// ---- flash-screen ----

void CFlashScreenElement::Init(CCombatEffect* effect, const char* parameters,
                               CEffectCarrier* carrierElement) {
  Attach(effect, carrierElement);
  Vector colour(1, 1, 1, 1);
  float attackTime = 0.2f, sustainTime = 0.2f, releaseTime = 0.2f;
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseEffectColor(text, "color", colour, true, true) ||
        ParseEffectFloat(text, "attackTime", attackTime) ||
        ParseEffectFloat(text, "sustainTime", sustainTime))
      continue;
    ParseEffectFloat(text, "releaseTime", releaseTime);
  }
  endTime = startTime;
  CLuaElement* screen = gEffectScreenHost.CurrentScreen ? gEffectScreenHost.CurrentScreen() : nullptr;
  if (!screen || !gLua.State) return;
  // The colour goes over as a value the scripts own and collect.
  gLua.PushObject(new Vector(colour.x, colour.y, colour.z, colour.w), "Vector", true);
  gLua.PushNumber(attackTime);
  gLua.PushNumber(sustainTime);
  gLua.PushNumber(releaseTime);
  gLua.CallElementMethodWithArgs(screen, "FlashScreen", 4);
}

// ---- run-animation ----

void CRunAnimationElement::Init(CCombatEffect* effect, const char* parameters,
                                CEffectCarrier* carrierElement) {
  Attach(effect, carrierElement);
  endTime = startTime;
  CMeshObject* mesh = AsMesh(effect ? effect->GetSource() : nullptr);
  if (!mesh) return;
  char animation[CEffectParameterText::kTokenSize] = {};
  bool loop = false;
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseBaseParameter(text) || ParseEffectString(text, "name", animation, sizeof(animation)))
      continue;
    ParseEffectBool(text, "loop", loop);
  }
  CMeshTemplate* t = mesh->GetMeshTemplate();
  const int slot = t && animation[0] ? t->FindAnimationSlot(animation) : -1;
  if (slot < 0) return;
  mesh->PlayAnimation(slot, startTime, loop ? kPlayLooped : kPlayOnce,
                      gEventNames.GetCode("NONE"), kBothBodyParts, nullptr);
}

// ---- object-whitness ----

void CObjectWhitnessElement::Init(CCombatEffect* effect, const char* parameters,
                                  CEffectCarrier* carrierElement) {
  Attach(effect, carrierElement);
  float life = EffectSeconds(endTime, startTime);
  bool lifeGiven = false;
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseBaseParameter(text) || ParseEffectFloat(text, "attack", attack)) continue;
    if (ParseEffectFloat(text, "life", life)) lifeGiven = true;
  }
  if (lifeGiven) endTime = startTime + EffectTicks(std::isfinite(life) ? std::max(life, 0.0f) : 0);
  object.Set(effect ? effect->GetSource() : nullptr);
}

float CObjectWhitnessElement::AmountAt(const CGameTime& now) const {
  // An attack of none (or not a number) is white at once rather than a division by it.
  if (!(attack > 0)) return 1.0f;
  const float amount = EffectSeconds(now, startTime) / attack;
  return std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 1.0f;
}

void CObjectWhitnessElement::UpdateState(CCombatEffect* effect, const CGameTime& now) {
  CEffectElement::UpdateState(effect, now);
  if (state != STATE_RUNNING) return;
  if (CMeshObject* mesh = AsMesh(object.Get())) {
    mesh->highlight = 1;
    mesh->highlightAlpha = AmountAt(now);
  }
}

void CObjectWhitnessElement::Remove(CCombatEffect* effect) {
  if (CMeshObject* mesh = AsMesh(object.Get())) mesh->highlight = 0;
  CEffectElement::Remove(effect);
}

void CObjectWhitnessElement::OnObjectRemoved(const CBaseObject* gone) {
  if (!object.Is(gone)) return;
  if (CMeshObject* mesh = AsMesh(object.Get())) mesh->highlight = 0;
  object.Clear();
  endTime = startTime;
}

// ---- set-shader ----

void CSetShaderElement::Init(CCombatEffect* effect, const char* parameters,
                             CEffectCarrier* carrierElement) {
  Attach(effect, carrierElement);
  float life = EffectSeconds(endTime, startTime);
  bool lifeGiven = false, source = false, target = true;
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseBaseParameter(text) || ParseEffectString(text, "name", name, sizeof(name)) ||
        ParseEffectString(text, "matName", matName, sizeof(matName)) ||
        ParseEffectInt(text, "matNum", matNum) ||
        ParseEffectInt(text, "matNumFirst", matNumFirst) ||
        ParseEffectInt(text, "matNumLast", matNumLast) ||
        ParseEffectBool(text, "useSourceMesh", source) ||
        ParseEffectBool(text, "useTargetMesh", target))
      continue;
    if (ParseEffectFloat(text, "life", life)) lifeGiven = true;
  }
  useSourceMesh = source ? 1 : 0;
  useTargetMesh = target ? 1 : 0;
  if (lifeGiven) endTime = startTime + EffectTicks(std::isfinite(life) ? std::max(life, 0.0f) : 0);
  CBaseObject* chosen = effect ? (useSourceMesh ? effect->GetSource() : effect->GetTarget()) : nullptr;
  CMeshObject* mesh = AsMesh(chosen);
  if (!name[0] || !mesh) {
    endTime = startTime;
    return;
  }
  object.Set(mesh);
  Apply(mesh, name);
  applied = 1;
}

void CSetShaderElement::Apply(CMeshObject* mesh, const char* shader) const {
  if (matName[0]) {
    mesh->SetShaderByMaterialName(mesh->geometry, shader, matName, false);
  } else if (matNum >= 0) {
    CMeshObject::SetMaterialShader(mesh->geometry, shader, matNum, false);
  } else if (matNumFirst >= 0 && matNumLast >= matNumFirst) {
    for (int i = matNumFirst; i <= matNumLast; ++i)
      CMeshObject::SetMaterialShader(mesh->geometry, shader, i, false);
  }
}

void CSetShaderElement::Remove(CCombatEffect* effect) {
  // A dead object is given nothing back: its geometry went with it.
  if (applied)
    if (CMeshObject* mesh = AsMesh(object.Get())) Apply(mesh, kOwnShader);
  CEffectElement::Remove(effect);
}
