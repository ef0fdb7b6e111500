// What the textured effect kinds share: their texture taken from the parameter text's "tex",
// held for the element's life (one load and one bind reference), the precache of that texture,
// and the element's clock in seconds.
#pragma once

#include "core/GlobalTimer.h"

// The effect textures' category.
constexpr int kEffectTextureCategory = 3;

// How a kind wants its texture uploaded; the slot's own flags when null.
struct sEffectUploadFlags {
  bool clamp;
  bool filtered;
  bool mipmaps;
};

// The texture named (registered in the effects' category with the flags, loaded, bound once);
// 0 without a texture manager.
int AcquireEffectKindTexture(const char* name, const sEffectUploadFlags* flags);
// Drops what AcquireEffectKindTexture took; nothing for slot 0 or one outside the table.
void ReleaseEffectKindTexture(int& slot);
// The precache of a kind: the "tex" of the parameters (else the default) kept resident.
void PrecacheEffectKindTexture(const char* parameters, const char* defaultName);
// The texture's GL name (0 for none).
unsigned EffectKindGLName(int slot);
// Seconds between two game times.
float EffectSeconds(const CGameTime& later, const CGameTime& earlier);
// Game ticks of a span in seconds.
CGameTime EffectTicks(double seconds);
