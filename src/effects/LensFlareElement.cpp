/*
 * Finds a flare template by name once, loads its textures and submits the flare at the anchor on
 * every pass 0. Without a matching template the pointer stays null and nothing is drawn.
 */
#include "effects/LensFlareElement.h"

#include "world/manager/EffectParameters.h"
#include "world/templates/BaseTemplate.h"
#include "world/templates/LensFlareTemplate.h"
#include "world/templates/TemplateManager.h"

void CLensFlareElement::Init(CCombatEffect* effect, const char* parameters,
                             CEffectCarrier* carrierElement) {
  Attach(effect, carrierElement);
  char name[CEffectParameterText::kTokenSize] = {};
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    // Common parameters are taken first; of the rest only "name" matters, and the last one wins.
    if (ParseBaseParameter(text)) continue;
    ParseEffectString(text, "name", name, sizeof name);
  }
  if (name[0] && gTemplateManager) {
    CBaseTemplate* found =
        gTemplateManager->GetTemplate(gTemplateManager->FindTemplateByFileName(name));
    // The kind bit is tested before the cast, and the cast can still give null, which the later
    // checks cover.
    if (found && (found->GetFlags() & kLensFlareKind))
      flareTemplate = dynamic_cast<const CLensFlareTemplate*>(found);
  }
  if (flareTemplate) LoadFlareTextures(flareTextures, *flareTemplate);
  CBoundingBox bounds;
  GetWorldBounds(bounds);
}

void CLensFlareElement::Remove(CCombatEffect* effect) {
  ReleaseFlareTextures(flareTextures);
  CEffectElement::Remove(effect);
}

void CLensFlareElement::DrawPass(int pass) {
  if (pass != 0 || !flareTemplate) return;
  Matrix anchor;
  // The anchor is fetched afresh at each draw, so the flare follows it; only its translation row
  // is used.
  GetAnchorMatrix(anchor);
  DrawLensFlare(flareTextures, anchor[3], *flareTemplate);
}
