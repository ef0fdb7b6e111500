#include "render/TextureManager.h"

#include "core/DistReport.h"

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

int CTextureManager::Register(const char* fileName, int category) {
  for (size_t i = 0; i < Slots.size(); i++) {
    if (Slots[i].Category == category && EqualsNoCase(Slots[i].FileName, fileName)) return int(i);
  }
  CTextureSlot slot;
  slot.FileName = fileName;
  slot.Category = category;
  Slots.push_back(slot);
  return int(Slots.size() - 1);
}

void CTextureManager::ReportSourceFile(int slot) const {
  if (slot >= 0 && slot < int(Slots.size())) DistReportAddFile(Slots[slot].FileName.c_str());
}

int CTextureManager::Load(int slot, int mode) {
  return slot >= 0 && slot < int(Slots.size()) ? slot : -1;
}
