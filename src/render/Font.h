// A font turned into textures once: every character of a TrueType face rendered at one pixel
// size and packed into 8-bit alpha pages 1,024 pixels wide, then drawn as one textured quad per
// character. Text is measured and drawn by walking UTF-16 units through a map from character to
// glyph record; the in-game console, the overlay's text panels and the user interface's text
// elements print with it. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How a font lays out its glyphs: kerning pairs, a backing that keeps negative kerning from moving
// the pen back, the per-glyph x offset (the left bearing) and rounding to whole pixels.
struct FontAttributes {
  bool useKerning;
  bool useBacking;
  bool useXPosMod;
  bool useRound;

  // Every flag on: what a font starts with.
  static FontAttributes instance() { return {true, true, true, true}; }
};

class CFont {
 public:
  enum : int {
    kPageWidth = 1024,
    kMaxPages = 32,
    kMaxGlyphWidth = 255,
    kMaxGlyphs = 32767,  // what the 16-bit glyph map can name
    kMaxCharacters = 1023,
  };

  struct sGlyph {
    int32_t Page;
    float U0, V0, U1, V1;
    int32_t Width;        // bitmap columns
    int32_t LeftBearing;  // pixels
    int32_t Advance;      // 1/64 pixel
    // The glyph's kerning pairs as the left glyph: KerningCount entries of KerningPairs from
    // KerningFirst, sorted by the right glyph. Pairs of value 0 are not kept.
    int32_t KerningFirst;
    int32_t KerningCount;
  };
  struct sKerningPair {
    int32_t Right;  // glyph record
    int32_t Value;  // 1/64 pixel
  };

  CFont();
  ~CFont();
  CFont(const CFont&) = delete;
  CFont& operator=(const CFont&) = delete;

  // Back to an empty font (no glyphs, line height 0), its pages' textures deleted; the
  // attributes stay.
  void Clear();
  // Replaces the font with the face of the font bytes rendered at the pixel height. False, with
  // the font left empty, when the face cannot be opened. Glyphs that do not fit (wider than 255
  // pixels, taller than a page, past the glyph map or past 32 pages) are left out with one
  // warning.
  bool LoadFromMemory(const uint8_t* bytes, size_t size, int pixelHeight);

  // Walks the text from (x, y): x moves past it and y one (scaled) line down; with draw the
  // glyphs are drawn in the colour (4 floats), blended additively or normally. Line feeds,
  // carriage returns and characters without a glyph are skipped. Nothing is allocated.
  void Print(const char16_t* text, float& x, float& y, bool draw, const float* colour,
             bool additive, float scale = 1.0f) const;
  // The first `length` units of the text (or up to a 0 unit before them).
  void Print(const char16_t* text, size_t length, float& x, float& y, bool draw,
             const float* colour, bool additive, float scale = 1.0f) const;
  // A narrow (UTF-8) text: at most 1,023 characters of it.
  void PrintNarrow(const char* text, float& x, float& y, bool draw, const float* colour,
                   bool additive, float scale = 1.0f) const;
  // The pen advance of the text in pixels, as Print without drawing moves x from 0.
  float Measure(const char16_t* text, size_t length) const;

  int GlyphOf(char16_t c) const { return GlyphMap.empty() ? -1 : GlyphMap[c]; }
  // The pair's kerning in 1/64 pixel; 0 when the font keeps none.
  int32_t Kerning(int left, int right) const;

  // The packing rules, apart so they can be checked alone. Whether a glyph of the width at x
  // starts a new row.
  static bool StartsNewRow(int x, int width) { return x + width + 1 > kPageWidth - 2; }
  // The rows the glyphs of these widths take, one line height + 1 per row; at least 8.
  static int EstimateHeight(const std::vector<int>& widths, int lineHeight);
  // The next page's height out of what remains of the estimate, which it takes; the last page of
  // the estimate gets twice its height, and pages past the estimate 1,024 rows.
  static int NextPageHeight(int& remaining);

  std::string Path;
  int32_t LineHeight = 0;
  std::vector<int16_t> GlyphMap;  // 65,536 entries once loaded, -1 for none
  std::vector<sGlyph> Glyphs;
  std::vector<sKerningPair> KerningPairs;
  uint32_t PageTextures[kMaxPages];
  int32_t PageHeights[kMaxPages];
  int32_t PageCount = 0;
  int32_t TextureBytes = 0;
  FontAttributes Attributes = FontAttributes::instance();

 private:
  struct sPendingGlyph;
  void PlaceGlyphs(std::vector<sPendingGlyph>& pending, const std::vector<uint8_t>& pixels,
                   int minTop, int& leftOut);
  void FinishPage(const std::vector<uint8_t>& page, int height);
};
