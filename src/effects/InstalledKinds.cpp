/*
 * Starts effect elements through function records and looks up the templates and names they need.
 * A failed step gives null or an empty string, so callers must check the result.
 */
#include "effects/InstalledKinds.h"

#include "world/manager/EffectElement.h"
#include "world/manager/EffectParameters.h"
#include "world/templates/BaseTemplate.h"
#include "world/templates/TemplateManager.h"

sInstalledKind gParticleKind;
sInstalledKind gBillboardKind;
sInstalledKind gBulletLineKind;

CEffectElement* StartInstalledKind(const sInstalledKind& kind, CCombatEffect* effect,
                                   const char* parameters, CEffectCarrier* carrier, int phase,
                                   double startSeconds, double lifeSeconds) {
  // Make and Init are both required, and checked before anything is created, so no element is made
  // that couldn't be started.
  if (!kind.Make || !kind.Init) return nullptr;
  CEffectElement* element = kind.Make();
  if (!element) return nullptr;
  // Timing comes before Init, so that an Init can read the element's start and end.
  element->SetTiming(phase, startSeconds, lifeSeconds);
  kind.Init(element, effect, parameters ? parameters : "", carrier);
  return element;
}

CBaseTemplate* FindKindTemplate(const char* name, uint32_t kindBit) {
  if (!gTemplateManager || !name || !name[0]) return nullptr;
  const int index = gTemplateManager->FindTemplateByFileName(name);
  if (index < 0) return nullptr;
  CBaseTemplate* t = gTemplateManager->GetTemplate(index);
  // Sharing any bit with kindBit is enough; a template of another kind counts as not found.
  return t && (t->GetFlags() & kindBit) ? t : nullptr;
}

std::string LastKindName(const char* parameters) {
  std::string last;
  CEffectParameterText text(parameters ? parameters : "");
  char name[CEffectParameterText::kTokenSize] = {};
  // Later names overwrite earlier ones; other parameters are skipped.
  while (text.Next())
    if (ParseEffectString(text, "name", name, sizeof(name))) last = name;
  return last;
}
