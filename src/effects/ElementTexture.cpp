/*
 * Takes, names and releases a texture slot on behalf of an effect element. HoldElementTexture
 * loads and binds the slot, and DropElementTexture undoes both, so the calls have to be paired by
 * the returned slot.
 */
#include "effects/ElementTexture.h"

#include <cstdio>
#include <string_view>

#include "render/TextureManager.h"
#include "world/manager/EffectParameters.h"

int HoldElementTexture(const char* fileName, int category, bool clampFilteredMipmapped) {
  CTextureManager* manager = gTextureManager;
  if (!manager || !fileName) return -1;
  const int slot = manager->Register(fileName, category);
  if (slot < 0 || slot >= int(manager->Slots.size())) return -1;
  CTextureSlot& texture = manager->Slots[size_t(slot)];
  // Slot 0 keeps its own settings even when the caller asks for these; for other slots they are in
  // place before Load runs.
  if (clampFilteredMipmapped && slot != 0) {
    texture.Clamp = 1;
    texture.Filtering = 1;
    texture.Mipmaps = 1;
  }
  manager->Load(slot, 0);
  texture.Bind();
  return slot;
}

void DropElementTexture(int slot) {
  CTextureManager* manager = gTextureManager;
  if (!manager || slot < 0 || slot >= int(manager->Slots.size())) return;
  manager->Slots[size_t(slot)].FreeImage();
  manager->Slots[size_t(slot)].Release();
}

unsigned ElementTextureName(int slot) {
  return gTextureManager ? gTextureManager->GetGLName(slot) : 0;
}

void PrecacheElementTexture(const char* parameters, const char* defaultName, int category) {
  char name[CEffectParameterText::kTokenSize];
  std::snprintf(name, sizeof name, "%s", defaultName);
  CEffectParameterText tokens(std::string_view(parameters ? parameters : ""));
  while (tokens.Next()) ParseEffectString(tokens, "tex", name, sizeof name);
  // Kept after the loop, so the name left by the parsing counts, or the default when there was
  // none.
  KeepEffectTexture(name, category);
}
