// The font manager. So far its creation at start-up with the name of the "system" font; glyphs
// and font files come with the user-interface code.
#pragma once

#include <string>
#include <vector>

#include "ui/Font.h"

class CFontManager {
 public:
  CFontManager();  // adds the font "system" from "_system.ttf" at size 12

  struct sFontEntry {
    std::string Name;
    std::string File;
    int Size;
    CFont Font;
  };
  std::vector<sFontEntry> Fonts;

  // The font of that name (ignoring case), or null.
  sFontEntry* FindFont(const char* name);
  // Reloads every font but the system font, for a new display size.
  void ReloadAllFonts() {}
};

extern CFontManager* gFontManager;  // null before start-up stage 4 and after the release
