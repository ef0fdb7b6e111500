#include "render/TextureManager.h"

#include "core/Console.h"
#include "platform/Ascii.h"

CTextureManager* gTextureManager = nullptr;

void CTextureManager::ReplaceTexture(const char* fileName, int slot) {
  if (slot < 0 || slot >= int(Slots.size())) {
    CConsole::print(1, "Cannot replace texture %d with %s: no such slot", slot, fileName);
    return;
  }
  CTextureSlot& target = Slots[size_t(slot)];
  if (EqualsNoCase(target.FileName, fileName)) return;
  target.FileName = fileName;
}

void CTextureManager::Init() {}
void CTextureManager::BindSystemTextures() {}
