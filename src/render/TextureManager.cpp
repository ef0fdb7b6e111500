#include "render/TextureManager.h"

#include <algorithm>
#include <cstring>

#include "core/DistReport.h"

#include "core/Console.h"
#include "platform/Ascii.h"
#include "properties/MainFeel.h"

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

std::string GetCompressedTexturePath(const char* path) {
  std::string out = path;
  if (gMainFeel) {
    // The getters share buffers: each folder is copied at once.
    const std::string pairs[2][2] = {
        {gMainFeel->GetTexturesDirectory(), gMainFeel->GetCompressedTexturesDirectory()},
        {gMainFeel->GetTerrainTexturesDirectory(),
         gMainFeel->GetCompressedTerrainTexturesDirectory()}};
    for (const auto& pair : pairs) {
      const std::string& folder = pair[0];
      if (folder.empty()) continue;
      const size_t length = std::min(folder.size(), std::strlen(path));
      if (std::strncmp(path, folder.c_str(), length) != 0) continue;
      const char* rest = path + length;
      if (*rest == '\\' || *rest == '/') ++rest;
      out = pair[1];
      if (!out.empty() && out.back() != '/' && out.back() != '\\') out += '\\';
      out += rest;
      break;
    }
  }
  out.erase(out.size() >= 4 ? out.size() - 4 : 0);
  return out + ".texture";
}
