/*
 * Holds texture slots for effect elements, one load and one bind for each acquire, and converts
 * between game ticks and seconds. A slot from AcquireEffectKindTexture goes back once through
 * ReleaseEffectKindTexture; 0 means no texture.
 */
#include "effects/EffectKindTexture.h"

#include <algorithm>
#include <cstdio>

#include "render/TextureManager.h"
#include "world/manager/EffectParameters.h"

int AcquireEffectKindTexture(const char* name, const sEffectUploadFlags* flags) {
  CTextureManager* manager = gTextureManager;
  if (!manager || !name) return 0;
  const int slot = manager->Register(name, kEffectTextureCategory);
  if (slot <= 0 || slot >= int(manager->Slots.size())) return 0;
  CTextureSlot& texture = manager->Slots[size_t(slot)];
  // The flags go in before Load, so that the load already finds them in the slot.
  if (flags) {
    texture.Clamp = flags->clamp;
    texture.Filtering = flags->filtered;
    texture.Mipmaps = flags->mipmaps;
  }
  manager->Load(slot, 0);
  texture.Bind();
  return slot;
}

void ReleaseEffectKindTexture(int& slot) {
  CTextureManager* manager = gTextureManager;
  if (!manager || slot <= 0 || slot >= int(manager->Slots.size())) return;
  CTextureSlot& texture = manager->Slots[size_t(slot)];
  texture.FreeImage();
  texture.Release();
  // Clearing the caller's slot makes a second release do nothing.
  slot = 0;
}

void PrecacheEffectKindTexture(const char* parameters, const char* defaultName) {
  char name[CEffectParameterText::kTokenSize] = {};
  // The default goes in first and stays when the text has no "tex".
  std::snprintf(name, sizeof(name), "%s", defaultName);
  CEffectParameterText text(parameters ? parameters : "");
  while (text.Next()) ParseEffectString(text, "tex", name, sizeof(name));
  KeepEffectTexture(name, kEffectTextureCategory);
}

unsigned EffectKindGLName(int slot) { return gTextureManager ? gTextureManager->GetGLName(slot) : 0; }

float EffectSeconds(const CGameTime& later, const CGameTime& earlier) {
  return float(later.TimeDifference(earlier));
}

CGameTime EffectTicks(double seconds) {
  // A span read from a parameter text may be anything: beyond 2^32 s it is "never", and one
  // that is not a number is none.
  constexpr double kLongest = 4294967296.0;
  // Only a NaN differs from itself; the clamp below would turn it into kLongest, as std::min keeps
  // its first argument when the comparison fails.
  if (!(seconds == seconds)) return CGameTime(0);
  seconds = std::max(-kLongest, std::min(kLongest, seconds));
  return CGameTime(int64_t(seconds * CGlobalTimer::GetFrequency()));
}
