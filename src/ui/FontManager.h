// The named fonts of the user interface. The first is always "system", which the console and the
// overlay print with; scripts add more by name. Each entry owns its font and loads it from the
// "ui" folder of the textures, again whenever the window's size changes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "render/Font.h"

class CFontManager {
 public:
  enum : long { kMaxFontFileBytes = 64L << 20 };

  CFontManager();  // adds the font "system" from "_system.ttf" at size 12
  ~CFontManager();
  CFontManager(const CFontManager&) = delete;
  CFontManager& operator=(const CFontManager&) = delete;

  struct sFontEntry {
    std::string Name;
    std::string File;
    float Size = 0;
    bool Relative = false;  // the size is in 640ths of the window's width
    // Loaded again in place, so every holder of the font sees the new glyphs at once.
    CFont Font;
  };
  // Entries live apart, so their fonts never move while the list grows.
  std::vector<std::unique_ptr<sFontEntry>> Fonts;

  // The entry of that name (ignoring case), or null.
  sFontEntry* FindEntry(const char* name);
  // The font of the entry of that name, or null.
  CFont* FindFont(const char* name);
  // Adds and loads the named font, or gives the entry of that name the new file, size and flag
  // and loads it again (keeping its attributes). A null name adds nothing.
  void AddFont(const char* name, const char* file, float size, bool relative = true);
  // Copies the record into the named font; an unknown name changes nothing.
  void SetAttributes(const char* name, const FontAttributes& attributes);
  // Loads every font but the system font again, for a new window size.
  void ReloadAllFonts();
  // The glyph pages of all fonts: their number and bytes.
  void GetStatistics(int* textures, float* bytes) const;

  // Loads the entry's font: "<textures>\ui\<file>" at the entry's pixel size, from the data
  // folder (with a "Loading font" line) or, in the game's start mode, from the textures
  // archive. A file name that leaves the ui folder, a file above 64 MB or a missing file leaves
  // the font empty.
  static void LoadEntry(sFontEntry& entry);
  // The entry's size in pixels for a window of that width.
  static int PixelSize(float size, bool relative, int windowWidth);
};

extern CFontManager* gFontManager;  // null before start-up stage 4 and after the release
