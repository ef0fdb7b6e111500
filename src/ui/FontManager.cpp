#include "ui/FontManager.h"

#include "platform/Ascii.h"

CFontManager* gFontManager = nullptr;

CFontManager::CFontManager() { Fonts.push_back({"system", "_system.ttf", 12, CFont()}); }

CFontManager::sFontEntry* CFontManager::FindFont(const char* name) {
  for (sFontEntry& font : Fonts)
    if (name && EqualsNoCase(font.Name, name)) return &font;
  return nullptr;
}

void CFontManager::AddFont(const char* name, const char* file, float size, bool flag) {
  if (!name || !file) return;
  sFontEntry* entry = FindFont(name);
  if (!entry) {
    Fonts.push_back({name, file, 0, CFont()});
    entry = &Fonts.back();
  }
  entry->File = file;
  // A size no font has (negative, NaN, huge) is kept as 0 rather than converted out of range.
  entry->Size = size > 0 && size < 65536 ? int(size) : 0;
  entry->Flag = flag;
}

void CFontManager::SetAttributes(const char* name, const FontAttributes& attributes) {
  if (sFontEntry* entry = FindFont(name)) entry->Attributes = attributes;
}
