// The texture manager. So far only its slots' file names exist, which the settings point the
// fixed effect slots at; loading, categories and GL names come with the textures.
#pragma once

#include <string>
#include <vector>

struct CTextureSlot {
  std::string FileName;
  int Material = -1;  // the environment material's position in the material list; -1 none
};

class CTextureManager {
 public:
  // Points the slot at another file; nothing happens when the slot already has that name
  // (ignoring case). An index outside the slots is refused with an error line.
  void ReplaceTexture(const char* fileName, int slot);
  // Start-up stage 1: the compressed-texture settings and the system textures' slots.
  void Init();
  // Start-up stage 4, once a GL context is current: uploads the system textures.
  void BindSystemTextures();

  std::vector<CTextureSlot> Slots;
  bool MaterialsChanged = false;  // the texture-material table must be written again
};

extern CTextureManager* gTextureManager;  // null until the texture manager has started
