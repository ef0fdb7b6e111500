/*
 * Casts a line from the anchor at each update and tells the effect's source when the character it
 * meets changes. LineEnds supplies the segment to both the test and the optional drawing, so the
 * two agree. UpdateState passes the character hit, or null, to See, which compares it with the one
 * remembered in seen and sends the events.
 */
#include "effects/LineOfSightElement.h"

#include <cmath>

#include "characters/BaseCharacterObject.h"
#include "effects/EffectKindTexture.h"
#include "mesh/animation/EventNames.h"
#include "navigation/FreeSpaceMap.h"
#include "render/IndexList.h"
#include "render/NRAEffects.h"
#include "render/RenderShader.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectParameters.h"
#include "world/manager/ObjectManager.h"
#include "world/manager/TimedEventManager.h"
#include "world/objects/EValue.h"

namespace {

// The projectile's precise test: characters, walls and objects that stop shots.
constexpr int kSightMask = 0x80520;

void Send(int32_t code, CBaseObject* to, CBaseObject* about) {
  // Without a receiver or a subject the event is dropped; See relies on this when the remembered
  // object can no longer be fetched.
  if (!to || !about) return;
  eventtype event;
  event.code = code;
  const sEValue cell = sEValue::FromObject(about, about);
  NotifyObject(event, to, cell, cell);
}

}  // namespace

void CLineOfSightElement::Init(CCombatEffect* effect, const char* parameters,
                               CEffectCarrier* carrierElement) {
  Attach(effect, carrierElement);
  enterEvent = leaveEvent = gEventNames.GetCode("NONE");
  float life = EffectSeconds(endTime, startTime);
  bool lifeGiven = false, drawn = false;
  Vector color(1, 0, 0, 1);
  bool colourGiven = false;
  char name[CEffectParameterText::kTokenSize] = {};
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseBaseParameter(text) || ParseEffectBool(text, "draw", drawn) ||
        ParseEffectFloat(text, "length", length))
      continue;
    if (ParseEffectFloat(text, "life", life)) {
      lifeGiven = true;
    } else if (ParseEffectColor(text, "color", color, true, true)) {
      colourGiven = true;
    } else if (text.Is("enterEvent") || text.Is("leaveEvent")) {
      const bool enter = text.Is("enterEvent");
      name[0] = '\0';
      // An empty name leaves the event code as it was.
      if (text.ReadQuoted(name, sizeof(name)) && name[0])
        (enter ? enterEvent : leaveEvent) = gEventNames.GetCode(name);
    }
  }
  draw = drawn ? 1 : 0;
  // A length that isn't finite would spoil the end point, so the line shrinks to a single point
  // instead.
  if (!std::isfinite(length)) length = 0;
  if (colourGiven)
    for (int c = 0; c < 4; ++c) colour[c] = color[c];
  // Without a "life" the end set by the timing stands.
  if (lifeGiven) endTime = startTime + EffectTicks(std::isfinite(life) && life > 0 ? life : 0);
  seen.Clear();
}

void CLineOfSightElement::LineEnds(CVector3& from, CVector3& to) {
  Matrix anchor;
  GetAnchorMatrix(anchor);
  from = CVector3(anchor[3].x, anchor[3].y, anchor[3].z);
  CVector3 d(anchor[0].x, anchor[0].y, anchor[0].z);
  const float l = d.length();
  // Normalising keeps a scaled anchor from stretching the line. A zero axis stays zero, and both
  // ends then fall on the anchor.
  if (l > 0) d = d * (1.0f / l);
  to = from + d * length;
}

// Meeting A, A, B and then nobody sends enter A, enter B, leave B: a direct change from one
// character to another sends no leave for the first.
void CLineOfSightElement::See(CBaseObject* source, CBaseObject* met) {
  CBaseObject* before = seen.Get();
  if (met) {
    if (met == before) return;
    seen.Set(met);
    Send(enterEvent, source, met);
    return;
  }
  // The memory is cleared even when the leave event had to be dropped, so a leave is tried only
  // once per sighting.
  if (seen.Kept()) {
    Send(leaveEvent, source, before);
    seen.Clear();
  }
}

void CLineOfSightElement::UpdateState(CCombatEffect* effect, const CGameTime& now) {
  CEffectElement::UpdateState(effect, now);
  // Stops before the test once the element isn't running, so no leave is sent from here when it
  // ends with a character still in view.
  if (state != STATE_RUNNING || !effect) return;
  CObjectManager* manager = gObjectManager;
  const CFreeSpaceMap* map = manager ? manager->FreeSpaceMap : nullptr;
  CBaseObject* source = effect->GetSource();
  if (!map || !source) return;
  CVector3 from, to;
  LineEnds(from, to);
  float fraction = 1;
  Vector plane(0, 0, 0, 0);
  const auto* character = dynamic_cast<const CBaseCharacterObject*>(source);
  const int code = map->IntersectLine(Vector(from), Vector(to), &fraction, &plane, kSightMask,
                                      nullptr, character, source, nullptr);
  // Any other hit, such as a wall in front of a character, counts as seeing nobody.
  See(source, code == CI_CHARACTER ? map->GetIntersectingCharacter() : nullptr);
}

void CLineOfSightElement::Draw() {
  if (!draw || state != STATE_RUNNING || !gNRAEffects.IsAllocated()) return;
  CVector3 from, to;
  LineEnds(from, to);
  if (!gNRAEffects.BeginBatch()) return;
  *gNRAEffects.BatchMatrix() = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  CRenderShader* shader = gNRAEffects.Shader();
  shader->rgbgenType = RGBGEN_CONSTANT;
  shader->SetConstantColor(colour);
  shader->SetBlendKind(0);
  // The line takes its colour from the constant alone, so the texture stage is switched off.
  if (CRenderShaderStages* stage = gNRAEffects.Stager()) stage->enabled = 0;
  if (gNRAEffects.BeginElement(PRIMITIVE_LINES)) {
    gNRAEffects.AddPosition(from.x, from.y, from.z);
    // Drawn to its full length, even when the test met something on the way.
    gNRAEffects.AddPosition(to.x, to.y, to.z);
    gNRAEffects.AddSequentialIndices(2);
    gNRAEffects.EndElement();
  }
  gNRAEffects.EndBatch();
}
