/*
 * Keeps the named fonts in a list and loads their glyphs from the ui folder at a pixel size worked
 * out from the window's width. AddFont and ReloadAllFonts both end in LoadEntry, which refills the
 * font inside its existing entry, so pointers from FindFont stay valid. The constructor adds the
 * system font first, because ReloadAllFonts skips index 0, and hooks the page count into the
 * texture manager's statistics, which read the global manager.
 */
#include "ui/FontManager.h"

#include <cmath>
#include <cstdio>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/PakFile.h"
#include "platform/Ascii.h"
#include "properties/MainFeel.h"
#include "render/TextureManager.h"
#include "script/LuaSystem.h"
#include "ui/LEUserInterfaceScreen.h"

CFontManager* gFontManager = nullptr;

namespace {

// Zeroes both results first, so a call made while no global manager exists reports no pages.
void CountFontPages(int* textures, float* bytes) {
  *textures = 0;
  *bytes = 0;
  if (gFontManager) gFontManager->GetStatistics(textures, bytes);
}

}  // namespace

CFontManager::CFontManager() {
  // This has to stay the first font added: ReloadAllFonts leaves index 0 alone. Not being
  // relative, it comes out at 12 pixels whatever the window's width.
  AddFont("system", "_system.ttf", 12.0f, false);
  CTextureManager::FontStatistics = CountFontPages;
}

CFontManager::~CFontManager() {
  // The statistics read the global manager: only its end (or the end of the last manager)
  // takes them away.
  if (CTextureManager::FontStatistics == CountFontPages && (!gFontManager || gFontManager == this))
    CTextureManager::FontStatistics = nullptr;
  Fonts.clear();
  gLua.RemoveMate(this, "CFontManager");
}

CFontManager::sFontEntry* CFontManager::FindEntry(const char* name) {
  if (!name) return nullptr;
  for (const std::unique_ptr<sFontEntry>& entry : Fonts)
    if (EqualsNoCase(entry->Name, name)) return entry.get();
  return nullptr;
}

CFont* CFontManager::FindFont(const char* name) {
  sFontEntry* entry = FindEntry(name);
  return entry ? &entry->Font : nullptr;
}

void CFontManager::AddFont(const char* name, const char* file, float size, bool relative) {
  if (!name) return;
  sFontEntry* entry = FindEntry(name);
  // A known name reuses its entry, so a second AddFont changes the font in place instead of adding
  // a duplicate.
  if (!entry) {
    Fonts.push_back(std::make_unique<sFontEntry>());
    entry = Fonts.back().get();
    entry->Name = name;
  }
  entry->File = file ? file : "";
  entry->Size = size;
  entry->Relative = relative;
  LoadEntry(*entry);
}

void CFontManager::SetAttributes(const char* name, const FontAttributes& attributes) {
  if (sFontEntry* entry = FindEntry(name)) entry->Font.Attributes = attributes;
}

void CFontManager::ReloadAllFonts() {
  for (size_t i = 1; i < Fonts.size(); ++i) LoadEntry(*Fonts[i]);
}

void CFontManager::GetStatistics(int* textures, float* bytes) const {
  int count = 0;
  float total = 0;
  for (const std::unique_ptr<sFontEntry>& entry : Fonts) {
    count += entry->Font.PageCount;
    total += float(entry->Font.TextureBytes);
  }
  *textures = count;
  *bytes = total;
}

// 0.0015625 is 1/640: a relative size of 12 gives 24 pixels in a window 1280 wide, and 18.75,
// rounded to 19, in one 1000 wide. A size under half a pixel rounds to 0, which LoadEntry refuses
// as well.
int CFontManager::PixelSize(float size, bool relative, int windowWidth) {
  const double pixels = relative ? double(size) * windowWidth * 0.0015625 : double(size);
  // Sizes no face has (negative, NaN, beyond any page) give no pixel size.
  if (!(pixels > 0) || pixels > 4096) return 0;
  return int(std::lround(pixels));
}

void CFontManager::LoadEntry(sFontEntry& entry) {
  // Clearing comes first so that the early returns below leave an empty font rather than the old
  // glyphs.
  entry.Font.Clear();
  char path[600];
  std::snprintf(path, sizeof path, "%s\\ui\\%s",
                gMainFeel ? gMainFeel->GetTexturesDirectory() : "textures", entry.File.c_str());
  entry.Font.Path = path;
  // A name from a script stays inside the ui folder.
  if (!IsNameKeptInsideFolder(entry.File.c_str())) {
    CConsole::print(1, "Font %s: the file name \"%s\" leaves the fonts' folder", entry.Name.c_str(),
                    entry.File.c_str());
    return;
  }
  int width = 0, height = 0;
  CLEUserInterfaceScreen::GetClientSize(&width, &height);
  const int pixels = PixelSize(entry.Size, entry.Relative, width);
  const bool fromArchive = gFileSystem.ReadsFromArchive(&gTexturesPak, path);
  if (!fromArchive) CConsole::print("Loading font %s...", path);
  std::string bytes;
  const eDataRead read =
      gFileSystem.Read(&gTexturesPak, path, kMaxFontFileBytes, bytes, DATA_QUIET);
  if (read == DATA_UNREADABLE) {
    CConsole::print(1, "Font %s: \"%s\" cannot be read (larger than 64 MB or damaged)",
                    entry.Name.c_str(), path);
    return;
  }
  if (read != DATA_READ || pixels <= 0) return;
  entry.Font.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), pixels);
}
