// What the settings ask of the texture manager, which sits on a floor above them. The texture
// manager installs the hooks when one is made; each hook does nothing while no texture manager is
// current, as a setting changed before the renderer starts has no slot to change.
#pragma once

#include <cstdint>

struct sTextureSlotHooks {
  // Points the fixed slot at another file and reloads it.
  void (*ReplaceTexture)(const char* fileName, int slot) = nullptr;
  // Takes the material off every texture slot that carries it and marks the texture-material
  // table for writing.
  void (*UnassignMaterial)(int32_t material) = nullptr;
};

extern sTextureSlotHooks gTextureSlotHooks;
