// The texture manager. So far only its slots' file names exist, which the settings point the
// fixed effect slots at; loading, categories and GL names come with the textures.
#pragma once

#include <string>
#include <vector>

struct CTextureSlot {
  std::string FileName;
  int Material = -1;  // the environment material's position in the material list; -1 none
  int Category = 0;
  // The slot's references: binds hold its GL texture, loads its image.
  void Bind() { Binds++; }
  void Release() {
    if (Binds > 0) Binds--;
  }
  void FreeImage() {}
  int Binds = 0;
  unsigned GLName = 0;  // the uploaded texture's GL name; 0 while none
  int Width = 0;  // the loaded image's size; 0 while no image is loaded
  int Height = 0;
};

class CTextureManager {
 public:
  // Points the slot at another file; nothing happens when the slot already has that name
  // (ignoring case). An index outside the slots is refused with an error line.
  void ReplaceTexture(const char* fileName, int slot);
  // The slot of the texture of that name in that category, registered when new.
  int Register(const char* fileName, int category);
  // Loads the slot's image when it is not loaded: the slot's index, or -1 for no such slot.
  int Load(int slot, int mode);
  // Appends the slot's source file to the distribution report while it is on; nothing for no
  // such slot.
  void ReportSourceFile(int slot) const;
  // Compresses the texture of the category when its compressed file is older, and reports its
  // files; compression comes with the textures.
  void PrecompressTexture(const char* fileName, int category) {}
  // The folder of a texture category; categories come with the textures.
  std::string GetCategoryFolder(int category) const { return std::string(); }
  // Start-up stage 1: the compressed-texture settings and the system textures' slots.
  void Init();
  // Start-up stage 4, once a GL context is current: uploads the system textures.
  void BindSystemTextures();
  // Reloads every loaded texture (the texture settings changed); nothing is loaded yet.
  void ReloadAllTextures() {}

  // The slot's GL name (0 for no such slot or none uploaded yet).
  unsigned GetGLName(int slot) const {
    return slot >= 0 && slot < int(Slots.size()) ? Slots[size_t(slot)].GLName : 0;
  }

  std::vector<CTextureSlot> Slots;
  bool MaterialsChanged = false;  // the texture-material table must be written again
};

extern CTextureManager* gTextureManager;

// The ".texture" cache file of a source picture: a path below the textures folder (or the terrain
// textures folder) moves below its compressed counterpart, and the last four characters become
// ".texture".
std::string GetCompressedTexturePath(const char* path);  // null until the texture manager has started
