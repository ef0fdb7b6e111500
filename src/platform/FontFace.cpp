// Outline fonts through FreeType, behind the narrow face interface of Platform.h.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <cstddef>
#include <cstring>

#include "platform/Platform.h"

// One open font with its own FreeType library, so fonts share no library state. Sys_FontOpen
// builds it, and the other calls need the non-null handle it returns. Rendering reuses the one
// pixel buffer, so a glyph's pixels last only until the next render that fills it or until
// Sys_FontClose.
struct SysFontFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::vector<uint8_t> expanded;  // a one-bit bitmap turned into bytes
};

namespace {

// Font tables store numbers most significant byte first.
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

}  // namespace

HFONTFACE Sys_FontOpen(const uint8_t* bytes, size_t size, int pixelHeight) {
  if (!bytes || size == 0 || size > size_t(0x7FFFFFFF) || pixelHeight <= 0) return nullptr;
  SysFontFace* font = new SysFontFace;
  // The steps run in order and stop at the first failure; Sys_FontClose copes with the members
  // still null. FreeType reads the font from the caller's bytes without copying them, so they must
  // outlive the face. Apple Roman is tried only when there is no Unicode character map.
  bool ok = FT_Init_FreeType(&font->library) == 0 &&
            FT_New_Memory_Face(font->library, bytes, FT_Long(size), 0, &font->face) == 0 &&
            FT_Set_Pixel_Sizes(font->face, 0, FT_UInt(pixelHeight)) == 0 &&
            (FT_Select_Charmap(font->face, FT_ENCODING_UNICODE) == 0 ||
             FT_Select_Charmap(font->face, FT_ENCODING_APPLE_ROMAN) == 0);
  if (!ok) {
    Sys_FontClose(font);
    return nullptr;
  }
  return font;
}

void Sys_FontClose(HFONTFACE font) {
  if (!font) return;
  // The face goes first: closing the library also destroys its faces, and the handle would then
  // dangle.
  if (font->face) FT_Done_Face(font->face);
  if (font->library) FT_Done_FreeType(font->library);
  delete font;
}

bool Sys_FontFirstChar(HFONTFACE font, unsigned long* code, unsigned* glyphIndex) {
  FT_UInt index = 0;
  *code = FT_Get_First_Char(font->face, &index);
  *glyphIndex = index;
  // Glyph index 0 marks the end of the character map.
  return index != 0;
}

bool Sys_FontNextChar(HFONTFACE font, unsigned long* code, unsigned* glyphIndex) {
  // The code passed in is the previous character, and the next one replaces it.
  FT_UInt index = 0;
  *code = FT_Get_Next_Char(font->face, *code, &index);
  *glyphIndex = index;
  return index != 0;
}

bool Sys_FontRenderGlyph(HFONTFACE font, unsigned glyphIndex, sSysGlyphBitmap* glyph) {
  if (FT_Load_Glyph(font->face, glyphIndex, FT_LOAD_DEFAULT) != 0) return false;
  const FT_GlyphSlot slot = font->face->glyph;
  // A glyph stored in the font as a bitmap needs no rendering.
  if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
    return false;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO &&
      !(bitmap.rows == 0 || bitmap.width == 0))
    return false;
  glyph->width = int(bitmap.width);
  glyph->rows = int(bitmap.rows);
  glyph->left = slot->bitmap_left;
  glyph->top = slot->bitmap_top;
  // In FreeType's 1/64 pixel units, unlike the whole-pixel sizes above.
  glyph->advance = slot->advance.x;
  glyph->pixels = nullptr;
  // A blank glyph such as a space succeeds with null pixels; its advance still counts.
  if (bitmap.rows == 0 || bitmap.width == 0) return true;
  // Rows into one tight block whatever the pitch's size or sign; mono pixels most significant
  // bit first.
  const size_t width = bitmap.width;
  font->expanded.resize(width * bitmap.rows);
  const int pitch = bitmap.pitch;
  // Finds the top row. With a pitch of -4 and 3 rows it starts at byte 8, and the loop then steps
  // to 4 and 0.
  const uint8_t* first = pitch >= 0 ? bitmap.buffer
                                    : bitmap.buffer + size_t(-pitch) * (bitmap.rows - 1);
  for (unsigned r = 0; r < bitmap.rows; ++r) {
    const uint8_t* row = first + std::ptrdiff_t(pitch) * std::ptrdiff_t(r);
    uint8_t* out = font->expanded.data() + width * r;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      std::memcpy(out, row, width);
    } else {
      // Pixel 10 is read from byte 1 with the mask 0x80 >> 2 = 0x20.
      for (size_t x = 0; x < width; ++x) out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    }
  }
  glyph->pixels = font->expanded.data();
  return true;
}

bool Sys_FontHasKerning(HFONTFACE font) { return FT_HAS_KERNING(font->face); }

// Returns FreeType's error code, so 0 means success; the value is in 1/64 pixels.
int Sys_FontKerning(HFONTFACE font, unsigned left, unsigned right, long* value) {
  FT_Vector kerning = {0, 0};
  const FT_Error error = FT_Get_Kerning(font->face, left, right, FT_KERNING_DEFAULT, &kerning);
  *value = kerning.x;
  return error;
}

// Fills a flat list, left glyph then right glyph, without the kerning values. False means the font
// is not in the SFNT format; a missing or unusable table gives true and an empty list.
bool Sys_FontKerningPairs(HFONTFACE font, std::vector<uint32_t>* pairs) {
  pairs->clear();
  if (!FT_IS_SFNT(font->face)) return false;
  FT_ULong length = 0;
  // With no buffer and a length of 0, FreeType only reports the table's size.
  if (FT_Load_Sfnt_Table(font->face, TTAG_kern, 0, nullptr, &length) != 0 || length < 4)
    return true;
  std::vector<uint8_t> table(length);
  if (FT_Load_Sfnt_Table(font->face, TTAG_kern, 0, table.data(), &length) != 0) return true;
  // The table as the library reads it: version 0, then subtables of pairs in format 0. Lengths
  // are not trusted: a subtable's pairs end at the table's end at the latest.
  const uint8_t* p = table.data();
  const uint8_t* const end = p + table.size();
  if (ReadU16(p) != 0) return true;
  unsigned subtables = ReadU16(p + 2);
  p += 4;
  // 14 bytes cover a subtable's 6-byte header and the 8 bytes that precede its pairs.
  for (; subtables > 0 && end - p >= 14; --subtables) {
    const unsigned subtableLength = ReadU16(p + 2);
    const unsigned coverage = ReadU16(p + 4);
    // A length that is too short or reaches the table's end makes this the last subtable.
    const uint8_t* next = subtableLength >= 6 && size_t(end - p) > subtableLength
                              ? p + subtableLength
                              : end;
    // The high byte of the coverage is the format; others are stepped over.
    if ((coverage >> 8) == 0) {
      const size_t count = ReadU16(p + 6);
      const uint8_t* pair = p + 14;
      // Each pair takes 6 bytes: left, right and value. With 20 bytes left, 3 are read even if the
      // count says 100.
      const size_t fitting = size_t(end - pair) / 6;
      for (size_t i = 0; i < count && i < fitting; ++i, pair += 6) {
        pairs->push_back(ReadU16(pair));
        pairs->push_back(ReadU16(pair + 2));
      }
    }
    if (next == end) break;
    p = next;
  }
  return true;
}
