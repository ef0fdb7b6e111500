#include "ui/FontManager.h"

#include "platform/Ascii.h"

CFontManager* gFontManager = nullptr;

CFontManager::CFontManager() { Fonts.push_back({"system", "_system.ttf", 12, CFont()}); }

CFontManager::sFontEntry* CFontManager::FindFont(const char* name) {
  for (sFontEntry& font : Fonts)
    if (name && EqualsNoCase(font.Name, name)) return &font;
  return nullptr;
}
