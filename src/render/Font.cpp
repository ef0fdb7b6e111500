/*
 * Turns a TrueType face into alpha texture pages and draws or measures text from them. Loading
 * first renders the face's characters into one pending byte buffer, because the line height, which
 * fixes where each bitmap sits in its row, depends on all of them. The glyphs are then packed left
 * to right into rows and pages, and one record is stored per glyph. Kerning comes last, since its
 * pairs are stored by record number. Printing walks the text through the character map to those
 * records, batching quads until the texture page changes; measuring is the same walk without
 * drawing.
 */
#include "render/Font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Console.h"
#include "core/UnicodeText.h"
#include "platform/Platform.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "render/ScreenRect.h"
#include "render/TextureUpload.h"

namespace {

constexpr int kNoGlyph = -1;
// Above this, every row of a page would be one glyph's: no page holds it.
constexpr int kMaxPageHeight = 2 * CFont::kPageWidth;
// The rendered bitmaps kept until they are placed: more than all 32 pages could hold is never
// needed, and a face whose glyphs would take more is cut there.
constexpr size_t kMaxPendingBytes = size_t(CFont::kMaxPages) * CFont::kPageWidth * kMaxPageHeight;
// A face that keeps its kerning outside a pair table is asked about every pair, which is only
// affordable for small faces.
constexpr int kMaxAllPairsGlyphs = 2048;
constexpr int kQuadBatch = 64;

// The result is at least 8, so 5 gives 8 and 100 gives 128. The one caller passes 5 to 1,024, so
// the doubling cannot overflow.
int RoundUpToPowerOfTwo(int value) {
  int power = 8;
  while (power < value) power *= 2;
  return power;
}

}  // namespace

// A rendered glyph waiting for its place on a page. Its index in the pending list becomes its
// index in Glyphs, because placing keeps the order and stops at the first glyph it cannot place.
// Top counts rows upwards from the baseline. Pixels is an offset, not a pointer, because the byte
// buffer moves as it grows.
struct CFont::sPendingGlyph {
  uint32_t Code;
  uint32_t FaceIndex;
  int Width, Rows, Left, Top;
  long Advance;
  size_t Pixels;  // where its bitmap starts in the pending bytes
};

CFont::CFont() {
  std::fill(std::begin(PageTextures), std::end(PageTextures), uint32_t(INVALID_TEXTURE_NAME));
  std::fill(std::begin(PageHeights), std::end(PageHeights), 0);
}

CFont::~CFont() { Clear(); }

// Entries without a texture are skipped, as pages may have been counted without a GL. Emptying
// GlyphMap is what makes Print return at once on a font that is not loaded.
void CFont::Clear() {
  for (int i = 0; i < PageCount; ++i)
    if (PageTextures[i] != uint32_t(INVALID_TEXTURE_NAME)) GLDeleteTexture(PageTextures[i]);
  std::fill(std::begin(PageTextures), std::end(PageTextures), uint32_t(INVALID_TEXTURE_NAME));
  std::fill(std::begin(PageHeights), std::end(PageHeights), 0);
  PageCount = 0;
  TextureBytes = 0;
  LineHeight = 0;
  GlyphMap.clear();
  Glyphs.clear();
  KerningPairs.clear();
}

// Runs the row rule of PlaceGlyphs without placing anything, so both must change together. Three
// glyphs 500 wide at line height 20 put two on the first row (x goes 1, 502, 1003) and the third
// on a second: 2 * 21 = 42 rows.
int CFont::EstimateHeight(const std::vector<int>& widths, int lineHeight) {
  int x = 1;
  int64_t total = lineHeight + 1;
  for (int width : widths) {
    if (StartsNewRow(x, width)) {
      x = 1;
      total += lineHeight + 1;
    }
    x += width + 1;
  }
  return int(std::min<int64_t>(std::max<int64_t>(total, 8), 1 << 30));
}

// An estimate of 1,500 rows gives a page of 1,024 and leaves 476; that rounds up to 512, uses up
// the estimate and is doubled to 1,024. The tallest page is 2,048, when 513 to 1,024 rows remain.
int CFont::NextPageHeight(int& remaining) {
  if (remaining <= 0) return kPageWidth;
  int height = remaining;
  if (remaining > kPageWidth)
    height = kPageWidth;
  else if (remaining >= 5)
    height = RoundUpToPowerOfTwo(remaining);
  remaining -= height;
  // The last page of the estimate keeps room for the rows a page break wastes.
  if (remaining <= 0) height *= 2;
  return height;
}

bool CFont::LoadFromMemory(const uint8_t* bytes, size_t size, int pixelHeight) {
  Clear();
  HFONTFACE face = Sys_FontOpen(bytes, size, pixelHeight);
  if (!face) return false;

  // Every character the map names, rendered; bitmaps kept until the line height is known.
  std::vector<sPendingGlyph> pending;
  std::vector<uint8_t> pixels;
  int leftOut = 0;
  int minTop = 0, maxBottom = 0;
  unsigned long code = 0;
  unsigned index = 0;
  for (bool more = Sys_FontFirstChar(face, &code, &index); more;
       more = Sys_FontNextChar(face, &code, &index)) {
    // Codes above 0xFFFF would not fit the character map, which has one entry per UTF-16 unit.
    if (code > 0xFFFF) break;  // past one UTF-16 unit: the map is in code order
    sSysGlyphBitmap bitmap;
    if (!Sys_FontRenderGlyph(face, index, &bitmap)) continue;
    // A glyph with neither pixels nor advance gets no record. A space has an advance, so it stays.
    if (bitmap.rows == 0 && bitmap.width == 0 && bitmap.advance == 0) continue;
    // The 2 rows taken off the page height are the empty row above and below a line. The count
    // limit keeps record numbers within the map's signed 16 bits.
    if (bitmap.width > kMaxGlyphWidth || bitmap.rows > kMaxPageHeight - 2 ||
        int(pending.size()) >= kMaxGlyphs ||
        pixels.size() + size_t(bitmap.width) * bitmap.rows > kMaxPendingBytes) {
      ++leftOut;
      continue;
    }
    // Rows are counted downwards from the baseline here, so a glyph with top 10 and 12 rows spans
    // -10 to 2.
    const int top = -bitmap.top, bottom = bitmap.rows - bitmap.top;
    // The first glyph sets both extents. Starting from 0 would stretch the line to the baseline
    // even if no glyph reached it.
    if (pending.empty() || top < minTop) minTop = top;
    if (pending.empty() || bottom > maxBottom) maxBottom = bottom;
    pending.push_back({uint32_t(code), index, bitmap.width, bitmap.rows, bitmap.left, bitmap.top,
                       bitmap.advance, pixels.size()});
    if (bitmap.pixels)
      pixels.insert(pixels.end(), bitmap.pixels,
                    bitmap.pixels + size_t(bitmap.width) * bitmap.rows);
  }
  LineHeight = pending.empty() ? 0 : maxBottom - minTop;
  // Filled before PlaceGlyphs, which writes the records' numbers into it. A char16_t can then
  // index it without a range check.
  GlyphMap.assign(0x10000, int16_t(kNoGlyph));
  PlaceGlyphs(pending, pixels, minTop, leftOut);
  if (leftOut > 0)
    CConsole::print(2, "Font loader: %d glyphs do not fit the font's pages and are left out",
                    leftOut);

  if (!Sys_FontHasKerning(face)) {
    CConsole::print(2, "Font loader: no kerning information!");
  } else {
    // The records of each face glyph (a glyph may serve several characters).
    std::vector<std::pair<uint32_t, int>> byFaceIndex;
    byFaceIndex.reserve(Glyphs.size());
    // Glyphs that were left out still map to -1 and drop out here, so kerning refers to existing
    // records only.
    for (size_t i = 0; i < pending.size(); ++i)
      if (GlyphMap[pending[i].Code] == int16_t(i))
        byFaceIndex.push_back({pending[i].FaceIndex, int(i)});
    std::sort(byFaceIndex.begin(), byFaceIndex.end());
    std::vector<uint32_t> pairs;
    if (!Sys_FontKerningPairs(face, &pairs)) {
      // The pair count is the square of the glyph count: 2,048 glyphs already make 4,194,304
      // pairs, or 32 MB of indices.
      if (int(byFaceIndex.size()) > kMaxAllPairsGlyphs) {
        CConsole::print(2, "Font loader: kerning of %d glyphs left out", int(byFaceIndex.size()));
      } else {
        for (const auto& left : byFaceIndex)
          for (const auto& right : byFaceIndex) {
            pairs.push_back(left.first);
            pairs.push_back(right.first);
          }
      }
    }
    // Only the pairs a table lists can kern; the values are the library's.
    std::vector<std::pair<uint64_t, int32_t>> kept;  // (left record << 32 | right record, value)
    std::vector<uint64_t> asked;
    asked.reserve(pairs.size() / 2);
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
      asked.push_back(uint64_t(pairs[i]) << 32 | pairs[i + 1]);
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    // Compares the face index alone, so the -1 plays no part. The binary search relies on
    // byFaceIndex being sorted.
    auto recordsOf = [&byFaceIndex](uint32_t faceIndex) {
      return std::equal_range(byFaceIndex.begin(), byFaceIndex.end(),
                              std::pair<uint32_t, int>(faceIndex, -1),
                              [](const std::pair<uint32_t, int>& a,
                                 const std::pair<uint32_t, int>& b) { return a.first < b.first; });
    };
    for (uint64_t pair : asked) {
      const auto lefts = recordsOf(uint32_t(pair >> 32));
      const auto rights = recordsOf(uint32_t(pair));
      if (lefts.first == lefts.second || rights.first == rights.second) continue;
      long value = 0;
      const int error = Sys_FontKerning(face, uint32_t(pair >> 32), uint32_t(pair), &value);
      if (error != 0) CConsole::print(1, "Error: FT_Get_Kerning = %d", error);
      if (value == 0) continue;
      // One face glyph may serve several characters: two records on the left and three on the
      // right give six pairs.
      for (auto a = lefts.first; a != lefts.second; ++a)
        for (auto b = rights.first; b != rights.second; ++b)
          kept.push_back({uint64_t(a->second) << 32 | uint32_t(b->second), int32_t(value)});
    }
    // Sorting by left record, then right, makes each glyph's pairs one contiguous run in rising
    // order of Right, which the binary search in Kerning needs.
    std::sort(kept.begin(), kept.end());
    KerningPairs.reserve(kept.size());
    for (const auto& pair : kept) {
      sGlyph& left = Glyphs[size_t(pair.first >> 32)];
      if (left.KerningCount == 0) left.KerningFirst = int32_t(KerningPairs.size());
      ++left.KerningCount;
      KerningPairs.push_back({int32_t(uint32_t(pair.first)), pair.second});
    }
  }
  Sys_FontClose(face);
  return true;
}

// Packs the glyphs in pending order and fills Glyphs and GlyphMap. LineHeight must be set already.
// When pages run out, the current glyph and all after it are added to leftOut.
void CFont::PlaceGlyphs(std::vector<sPendingGlyph>& pending, const std::vector<uint8_t>& pixels,
                        int minTop, int& leftOut) {
  std::vector<int> widths;
  widths.reserve(pending.size());
  for (const sPendingGlyph& glyph : pending) widths.push_back(glyph.Width);
  int remaining = EstimateHeight(widths, LineHeight);

  std::vector<uint8_t> page;
  int pageHeight = 0;
  int x = 1, y = 1;
  bool pageUsed = false;
  Glyphs.reserve(pending.size());
  for (size_t i = 0; i < pending.size(); ++i) {
    const sPendingGlyph& glyph = pending[i];
    if (pageHeight > 0 && StartsNewRow(x, glyph.Width)) {
      x = 1;
      y += LineHeight + 1;
    }
    // A page must hold the whole line and one empty row below it. The finished page is stored
    // before the page count is tested, since FinishPage raises PageCount.
    if (pageHeight == 0 || y > pageHeight - LineHeight - 1) {
      if (pageUsed) FinishPage(page, pageHeight);
      pageUsed = false;
      if (PageCount >= kMaxPages) {
        leftOut += int(pending.size() - i);
        break;
      }
      pageHeight = NextPageHeight(remaining);
      page.assign(size_t(pageHeight) * kPageWidth, 0);
      x = 1;
      y = 1;
      if (y > pageHeight - LineHeight - 1) {  // even an empty page is too low for one line
        leftOut += int(pending.size() - i);
        pageHeight = 0;
        break;
      }
    }
    // Aligns baselines within the row: with minTop -14, a glyph of top 10 starts 4 rows below y.
    const int firstRow = y - minTop - glyph.Top;
    for (int r = 0; r < glyph.Rows; ++r) {
      const int row = firstRow + r;
      if (row < 0 || row >= pageHeight) continue;  // cannot happen with a sound line height
      std::memcpy(&page[size_t(row) * kPageWidth + size_t(x)],
                  &pixels[glyph.Pixels + size_t(r) * size_t(glyph.Width)], size_t(glyph.Width));
    }
    sGlyph record;
    // PageCount is still the index of the page being filled, as FinishPage raises it only
    // afterwards.
    record.Page = PageCount;
    record.U0 = float(x) / kPageWidth;
    record.U1 = float(x + glyph.Width) / kPageWidth;
    // The quad covers the full line height, not just the bitmap's rows, so the vertical offset is
    // part of the texture and Print needs no top bearing.
    record.V0 = float(y) / float(pageHeight);
    record.V1 = float(y + LineHeight) / float(pageHeight);
    record.Width = glyph.Width;
    record.LeftBearing = glyph.Left;
    // Keeps the value within 32 bits where long is wider.
    record.Advance = int32_t(std::max(-(1L << 30), std::min(glyph.Advance, 1L << 30)));
    record.KerningFirst = 0;
    record.KerningCount = 0;
    GlyphMap[glyph.Code] = int16_t(Glyphs.size());
    Glyphs.push_back(record);
    pageUsed = true;
    // One empty column keeps a neighbour's pixels away from the glyph's edge.
    x += glyph.Width + 1;
  }
  if (pageUsed) FinishPage(page, pageHeight);
}

// PageCount must be below kMaxPages on entry; PlaceGlyphs tests this before it starts a page.
// TextureBytes counts one byte per pixel, without mipmaps.
void CFont::FinishPage(const std::vector<uint8_t>& page, int height) {
  // Without a GL (tools, tests of the layout) the page is counted but not uploaded.
  const GLuint name = GLGenTexture();
  if (name != INVALID_TEXTURE_NAME)
    GLUploadTexture(GL_ALPHA, GL_ALPHA8, kPageWidth, height, page.data(),
                    UPLOAD_CLAMP | UPLOAD_MIPMAPS);
  PageTextures[PageCount] = name;
  PageHeights[PageCount] = height;
  ++PageCount;
  TextureBytes += height * kPageWidth;
}

// Takes glyph record numbers, not characters. An unknown right glyph is simply not found and gives
// 0.
int32_t CFont::Kerning(int left, int right) const {
  if (left < 0 || size_t(left) >= Glyphs.size()) return 0;
  const sGlyph& glyph = Glyphs[size_t(left)];
  const sKerningPair* first = KerningPairs.data() + glyph.KerningFirst;
  const sKerningPair* last = first + glyph.KerningCount;
  const sKerningPair* found = std::lower_bound(
      first, last, right, [](const sKerningPair& pair, int value) { return pair.Right < value; });
  return found != last && found->Right == right ? found->Value : 0;
}

void CFont::Print(const char16_t* text, float& x, float& y, bool draw, const float* colour,
                  bool additive, float scale) const {
  // The largest length leaves the 0 unit as the only end of the text.
  Print(text, size_t(-1), x, y, draw, colour, additive, scale);
}

void CFont::Print(const char16_t* text, size_t length, float& x, float& y, bool draw,
                  const float* colour, bool additive, float scale) const {
  if (!text || GlyphMap.empty()) return;
  const float lineHeight = float(LineHeight) * scale;
  uint8_t r = 255, g = 255, b = 255, a = 255;
  sTexturedColorVertex quads[kQuadBatch * 4];
  int queued = 0;
  int boundPage = -1;
  // Sends the queued quads under the texture bound at that moment, so it must run before another
  // page is bound.
  auto flush = [&quads, &queued]() {
    if (queued == 0) return;
    GLDrawVertexArray(GL_QUADS, queued * 4, quads, 3);
    gRenderStatistics.AddTriangles(queued * 2);
    queued = 0;
  };
  if (draw) {
    if (colour) {
      r = CScreenRect::ColorByte(colour[0]), g = CScreenRect::ColorByte(colour[1]);
      b = CScreenRect::ColorByte(colour[2]), a = CScreenRect::ColorByte(colour[3]);
    }
    GLSetBlendMode(additive ? 2 : 4);
    if (PageCount > 0) GLBindTexture(PageTextures[0]);
    boundPage = 0;
    GLEnable(GL_TEXTURE_2D);
  }
  int previous = kNoGlyph;
  for (size_t i = 0; i < length && text[i] != 0; ++i) {
    const char16_t c = text[i];
    const int glyphIndex = GlyphMap[c];
    if (c == u'\n' || c == u'\r' || glyphIndex < 0) {
      // Forgetting the previous glyph keeps kerning from reaching across a skipped character.
      previous = kNoGlyph;
      continue;
    }
    const sGlyph& glyph = Glyphs[size_t(glyphIndex)];
    const float start = x;
    if (Attributes.useKerning && previous > 0) x += float(Kerning(previous, glyphIndex)) / 64.0f;
    if (draw && glyph.Width > 0) {
      if (glyph.Page != boundPage) {
        flush();
        GLBindTexture(PageTextures[glyph.Page]);
        boundPage = glyph.Page;
      }
      // Only the quad is snapped to whole pixels; the pen keeps its fraction, so rounding errors
      // do not add up along the text. At 10.6, rounding draws at 11 and flooring at 10.
      float x0 = Attributes.useXPosMod ? x + float(glyph.LeftBearing) : x;
      float y0 = y;
      if (Attributes.useRound) {
        x0 = std::floor(x0 + 0.5f);
        y0 = std::floor(y0 + 0.5f);
      } else {
        x0 = std::floor(x0);
        y0 = std::floor(y0);
      }
      const float x1 = x0 + float(glyph.Width) * scale, y1 = y0 + lineHeight;
      sTexturedColorVertex* quad = &quads[queued * 4];
      quad[0].Set(x0, y0, 0, r, g, b, a, glyph.U0, glyph.V0);
      quad[1].Set(x1, y0, 0, r, g, b, a, glyph.U1, glyph.V0);
      quad[2].Set(x1, y1, 0, r, g, b, a, glyph.U1, glyph.V1);
      quad[3].Set(x0, y1, 0, r, g, b, a, glyph.U0, glyph.V1);
      if (++queued == kQuadBatch) flush();
    }
    x += float(glyph.Advance) / 64.0f;
    // The pen never ends a glyph left of where it stood before that glyph's kerning.
    if (Attributes.useBacking && x < start) x = start;
    previous = glyphIndex;
  }
  y += lineHeight;
  if (draw) {
    // The last partial batch must go out while texturing and blending are still set.
    flush();
    GLDisable(GL_TEXTURE_2D);
    GLSetBlendMode(0);
  }
}

void CFont::PrintNarrow(const char* text, float& x, float& y, bool draw, const float* colour,
                        bool additive, float scale) const {
  if (!text) return;
  // Room for 1,023 units and the closing 0. UTF-8 needs at most 4 bytes per character, hence the
  // factor in the length limit.
  char16_t wide[kMaxCharacters + 1];
  // Only what the buffer can take is read: a longer text is cut, never scanned to its end.
  Utf8ToUtf16(text, strnlen(text, size_t(kMaxCharacters) * 4), wide, kMaxCharacters + 1);
  Print(wide, x, y, draw, colour, additive, scale);
}

float CFont::Measure(const char16_t* text, size_t length) const {
  float x = 0, y = 0;
  Print(text, length, x, y, false, nullptr, false);
  return x;
}
