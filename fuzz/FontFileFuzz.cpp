// Font files come from the data folders and from scripts' names: any bytes must load whole (every
// glyph record inside a page, every kerning pair naming a glyph) or leave an empty font.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzFileSupport.h"
#include "render/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (QuietConsole(), true);
  (void)quiet;
  if (size < 1) return 0;
  // The first byte picks the pixel size, the rest is the file.
  const int pixels = 4 + data[0] % 60;
  CFont font;
  if (!font.LoadFromMemory(data + 1, size - 1, pixels)) {
    if (!font.Glyphs.empty() || font.LineHeight != 0) std::abort();
    return 0;
  }
  if (font.PageCount > CFont::kMaxPages || font.Glyphs.size() > size_t(CFont::kMaxGlyphs))
    std::abort();
  for (const CFont::sGlyph& glyph : font.Glyphs) {
    if (glyph.Page < 0 || glyph.Page >= font.PageCount) std::abort();
    if (glyph.Width < 0 || glyph.Width > CFont::kMaxGlyphWidth) std::abort();
    if (glyph.U0 < 0 || glyph.U1 > 1 || glyph.V0 < 0 || glyph.V1 > 1) std::abort();
    if (glyph.KerningFirst < 0 ||
        size_t(glyph.KerningFirst) + size_t(glyph.KerningCount) > font.KerningPairs.size())
      std::abort();
  }
  for (const CFont::sKerningPair& pair : font.KerningPairs)
    if (pair.Right < 0 || size_t(pair.Right) >= font.Glyphs.size() || pair.Value == 0) std::abort();
  float x = 0, y = 0;
  font.Print(u"AV Hello\n\x00e9\xffff", x, y, false, nullptr, false);
  return 0;
}
