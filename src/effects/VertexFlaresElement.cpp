/*
 * Turns the parameter text into a texture, size, colour and time window and copies them into the
 * flare fields of the effect's source character. The element draws nothing here; it keeps only the
 * texture's number and its own end time. Precache resolves the texture name the same way as Init,
 * so both ask for the same texture.
 */
#include "effects/VertexFlaresElement.h"

#include "characters/BaseCharacterObject.h"
#include "render/TextureManager.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/EffectParameters.h"

namespace {

constexpr const char* kDefaultTexture = "vertexFlare.tga";

CGameTime Ticks(double seconds) {
  // The fraction of a tick is cut off: at 1000 ticks a second, 0.0015 s gives 1.
  return CGameTime(int64_t(seconds * CGlobalTimer::GetFrequency()));
}

}  // namespace

void CVertexFlaresElement::Init(CCombatEffect* effect, const char* parameters,
                                CEffectCarrier* carrierElement) {
  float life = 0.5f;
  float size = 0.7f;
  char textureName[CEffectParameterText::kTokenSize] = "vertexFlare.tga";
  // What the colour reader makes of 210 110 37: alpha is scaled with the rest.
  Vector color(210.0f / 256.0f, 110.0f / 256.0f, 37.0f / 256.0f, 1.0f / 256.0f);
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) {
    if (ParseBaseParameter(text)) continue;
    if (ParseEffectFloat(text, "life", life) || ParseEffectFloat(text, "size", size) ||
        ParseEffectString(text, "tex", textureName, sizeof textureName))
      continue;
    ParseEffectColor(text, "color", color, true, false);
  }
  // Worked out after the loop, so that a "life" anywhere in the text counts.
  endTime = startTime + Ticks(life);
  Attach(effect, carrierElement);
  texture = KeepEffectTexture(textureName[0] ? textureName : kDefaultTexture, kTextureCategory);
  auto* character = effect ? dynamic_cast<CBaseCharacterObject*>(effect->GetSource()) : nullptr;
  // A character has one set of flare fields, so a later element overwrites an earlier one's.
  // Without a source character only the texture is kept.
  if (character) {
    character->flareActive = 1;
    character->flareSize = size;
    character->flareTexture = texture;
    character->flareColor[0] = color.x;
    character->flareColor[1] = color.y;
    character->flareColor[2] = color.z;
    character->flareColor[3] = color.w;
    character->flareStart = startTime;
    character->flareEnd = endTime;
  }
  CBoundingBox bounds;
  GetWorldBounds(bounds);
}

void CVertexFlaresElement::Precache(const char* parameters) {
  char textureName[CEffectParameterText::kTokenSize] = "vertexFlare.tga";
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) ParseEffectString(text, "tex", textureName, sizeof textureName);
  KeepEffectTexture(textureName[0] ? textureName : kDefaultTexture, kTextureCategory);
}
