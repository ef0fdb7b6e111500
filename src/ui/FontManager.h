// The font manager. So far its creation at start-up with the name of the "system" font; glyphs
// and font files come with the user-interface code.
#pragma once

#include <string>
#include <vector>

#include "render/Font.h"

// How a font lays out its glyphs: kerning pairs, a backing behind the text, the per-glyph x
// offset and rounding to whole pixels.
struct FontAttributes {
  bool useKerning;
  bool useBacking;
  bool useXPosMod;
  bool useRound;

  // Every flag on: what a script's new record starts as.
  static FontAttributes instance() { return {true, true, true, true}; }
};

class CFontManager {
 public:
  CFontManager();  // adds the font "system" from "_system.ttf" at size 12

  struct sFontEntry {
    std::string Name;
    std::string File;
    int Size;
    CFont Font;
    FontAttributes Attributes = FontAttributes::instance();
    bool Flag = true;  // the flag the font was added with
  };
  std::vector<sFontEntry> Fonts;

  // The font of that name (ignoring case), or null.
  sFontEntry* FindFont(const char* name);
  // Adds the named font, or replaces the entry of that name. Font files are not read yet: the
  // entry records the file, size and flag for the glyph loader. A null name or file adds nothing.
  void AddFont(const char* name, const char* file, float size, bool flag = true);
  // Copies the record into the named font; an unknown name changes nothing.
  void SetAttributes(const char* name, const FontAttributes& attributes);
  // Reloads every font but the system font, for a new display size.
  void ReloadAllFonts() {}
};

extern CFontManager* gFontManager;  // null before start-up stage 4 and after the release
