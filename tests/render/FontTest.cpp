/*
 * Exercises the font in three stages that need more and more of the system. The packing arithmetic
 * and the estimates run on plain numbers. Measuring and pen movement run on one font that a whole
 * suite shares, so its attributes are put back around each test. Drawing needs a GL window, which
 * has to exist before the font is loaded. Widths serve as the common yardstick: a printed text
 * must move the pen exactly as far as measuring predicts.
 */
#include "render/Font.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "render/RenderState.h"
#include "support/CapturedStderr.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "support/TestFonts.h"

namespace {

using test_support::Captured;
using test_support::Has;
using test_support::LoadDejaVu;

TEST(FontPacking, RowsAndPagesFollowTheEstimate) {
  EXPECT_TRUE(CFont::StartsNewRow(995, 30)) << "995 + 30 + 1 > 1022";
  // 991 + 30 + 1 is exactly 1022, so a row may be filled up to that limit and only a larger sum
  // breaks it.
  EXPECT_FALSE(CFont::StartsNewRow(991, 30));

  const struct {
    int estimate;
    std::vector<int> pages;
  } cases[] = {
      {600, {2048}},         // rounded up to 1,024, nothing remains: doubled
      {512, {1024}},         // a power of two stays, then doubled
      {1500, {1024, 1024}},  // 476 rounds up to 512, doubled
      {8, {16}},
      {1027, {1024, 6}},     // a remainder of 1 to 4 rows is used as it is
  };
  // Each call takes its page off the remaining rows, which is what ends the inner loop. For 1500
  // the first page covers 1024 and leaves 476; for 1027 it leaves 3, and that small rest is
  // doubled to 6.
  for (const auto& c : cases) {
    int remaining = c.estimate;
    std::vector<int> pages;
    while (remaining > 0) pages.push_back(CFont::NextPageHeight(remaining));
    EXPECT_EQ(pages, c.pages) << c.estimate;
    // By now the estimate is used up. Glyphs that still need room get a full page of 1024 rows
    // instead of one of no height.
    EXPECT_EQ(CFont::NextPageHeight(remaining), 1024) << "a page past the estimate";
  }

  // Three glyphs 400 wide: two fit the first row (1 + 401 + 401), the third opens a second row.
  EXPECT_EQ(CFont::EstimateHeight({400, 400, 400}, 10), 22);
  // A row costs the glyph height plus one: 10 + 1 = 11 here, and twice that for the two rows
  // above.
  EXPECT_EQ(CFont::EstimateHeight({400, 400}, 10), 11);
  EXPECT_EQ(CFont::EstimateHeight({}, 2), 8) << "at least 8 rows";
}

// At 32 pixels: below 25 the library scales fitted kerning down, so that "AV" at 13 pixels
// kerns by less than half a pixel and rounds to none.
class DejaVuSans : public testing::Test {
 protected:
  // Loaded once for the suite. The log is kept because the loader's messages appear only during
  // this call, while a later test looks for one of them.
  static void SetUpTestSuite() {
    font = new CFont;
    loadLog = Captured([] { loaded = LoadDejaVu(*font, "DejaVuSans.ttf", 32); });
  }
  static void TearDownTestSuite() {
    delete font;
    font = nullptr;
  }
  // A failed load stops each test here, before it can index glyphs that do not exist. The
  // attributes are reset because the tests switch kerning and backing on a font they all share.
  void SetUp() override {
    ASSERT_TRUE(loaded);
    font->Attributes = FontAttributes::instance();
  }
  void TearDown() override { font->Attributes = FontAttributes::instance(); }
  // The text must end in a zero, since its length is counted in 16-bit units up to there.
  static float Width(const char16_t* text) {
    return font->Measure(text, std::char_traits<char16_t>::length(text));
  }
  static inline CFont* font = nullptr;
  static inline bool loaded = false;
  static inline std::string loadLog;
};

TEST_F(DejaVuSans, KerningTightensAVAndKeepsOnlyPairsThatKern) {
  EXPECT_FALSE(Has(loadLog, "no kerning information")) << loadLog;
  const float kerned = Width(u"AV");
  font->Attributes.useKerning = false;
  const float plain = Width(u"AV");
  EXPECT_LT(kerned, plain);
  // Without kerning a width is nothing but the sum of the advances, so the comparison can be
  // exact.
  EXPECT_EQ(plain, Width(u"A") + Width(u"V"));
  ASSERT_FALSE(font->KerningPairs.empty());
  // A pair whose kerning rounds to zero has no effect on a width and must not take up room in the
  // table.
  for (const CFont::sKerningPair& pair : font->KerningPairs) ASSERT_NE(pair.Value, 0);
  // Far fewer pairs than the square of the glyphs: nothing but the pairs that kern is kept.
  EXPECT_LT(font->KerningPairs.size(), font->Glyphs.size() * 8);
  EXPECT_GT(font->Glyphs.size(), 3000u);
}

TEST_F(DejaVuSans, BackingKeepsNegativeKerningFromMovingThePenBack) {
  const int a = font->GlyphOf(u'A'), v = font->GlyphOf(u'V');
  ASSERT_GE(a, 0);
  ASSERT_GE(v, 0);
  const int32_t kerning = font->Kerning(a, v);
  ASSERT_LT(kerning, 0);
  // A right glyph without advance leaves the kerning alone to move the pen.
  const int32_t advance = font->Glyphs[size_t(v)].Advance;
  // This changes the shared font, so the advance is put back at the end. The checks in between are
  // EXPECTs, which do not leave the test, so the restoring line is reached even when one fails.
  font->Glyphs[size_t(v)].Advance = 0;
  const float start = Width(u"A");
  font->Attributes.useBacking = false;
  // Kerning is kept in 64ths of a pixel: a value of -128 would move the pen back by 2 pixels. With
  // backing off the whole negative step is applied.
  EXPECT_FLOAT_EQ(Width(u"AV"), start + float(kerning) / 64);
  font->Attributes.useBacking = true;
  // With backing on the step of V, zero advance plus negative kerning, stops at zero and the pen
  // stays where A left it.
  EXPECT_FLOAT_EQ(Width(u"AV"), start);
  font->Glyphs[size_t(v)].Advance = advance;
}

TEST_F(DejaVuSans, LineEndsAndUnknownCharactersAreSkipped) {
  float x = 0, y = 0;
  // Neither line end breaks the line: x runs on over both letters. The one line height is added to
  // y by the call itself, not by the line feed.
  font->Print(u"H\nH\r", x, y, false, nullptr, false);
  EXPECT_EQ(x, Width(u"HH"));
  EXPECT_EQ(y, float(font->LineHeight)) << "one line down, once";
  EXPECT_EQ(Width(u"H\xE000H"), Width(u"HH")) << "a private-use code without a glyph";
  // A narrow text goes through the one converter: "é" is two bytes, one character.
  float narrowX = 0, narrowY = 0;
  font->PrintNarrow("H\xC3\xA9", narrowX, narrowY, false, nullptr, false);
  EXPECT_EQ(narrowX, Width(u"H\u00E9"));
}

TEST_F(DejaVuSans, PrintNarrowTakesAtMost1023Characters) {
  const std::string text(1100, 'H');
  float x = 0, y = 0;
  font->PrintNarrow(text.c_str(), x, y, false, nullptr, false);
  // The expected width comes from exactly 1023 letters, so the last 77 of the 1100 must add
  // nothing.
  const std::u16string wide(1023, u'H');
  EXPECT_EQ(x, Width(wide.c_str()));
}

TEST(FontLoading, AMonospacedFaceHasNoKerningAndGarbageLoadsNothing) {
  CFont mono;
  // A failing ASSERT leaves only the lambda, so the checks after it still run.
  std::string log = Captured([&] { ASSERT_TRUE(LoadDejaVu(mono, "DejaVuSansMono.ttf", 12)); });
  EXPECT_TRUE(Has(log, "Font loader: no kerning information!")) << log;
  EXPECT_TRUE(mono.KerningPairs.empty());
  EXPECT_GT(mono.LineHeight, 12);
  EXPECT_EQ(mono.Measure(u"MMMM", 4), 4 * mono.Measure(u"M", 1));

  const uint8_t garbage[64] = {1, 2, 3};
  // The font still holds the glyphs of the first load. A failed load must drop them as well,
  // otherwise the old face would go on being measured.
  EXPECT_FALSE(mono.LoadFromMemory(garbage, sizeof garbage, 12));
  EXPECT_TRUE(mono.Glyphs.empty());
  EXPECT_EQ(mono.LineHeight, 0);
  EXPECT_EQ(mono.Measure(u"MMMM", 4), 0);
}

TEST(FontLoading, GlyphsPast32PagesAreLeftOutWithOneWarning) {
  // At 100 pixels DejaVu Sans needs more than 32 pages.
  CFont font;
  const std::string log =
      Captured([&] { ASSERT_TRUE(LoadDejaVu(font, "DejaVuSans.ttf", 100)); });
  EXPECT_EQ(font.PageCount, CFont::kMaxPages);
  EXPECT_TRUE(Has(log, "glyphs do not fit the font's pages and are left out")) << log;
  ASSERT_FALSE(font.Glyphs.empty());
  for (const CFont::sGlyph& glyph : font.Glyphs) {
    // The page number selects a texture and the coordinates a place on it, so a glyph that was
    // left out must not remain in the list with values beyond either.
    ASSERT_LT(glyph.Page, CFont::kMaxPages);
    ASSERT_LE(glyph.V1, 1.0f);
    ASSERT_LE(glyph.U1, 1.0f);
  }
  EXPECT_GE(font.GlyphOf(u'A'), 0) << "the first characters are kept";
}

class FontDrawing : public test_support::GLWindowFixture {
 protected:
  void SetUp() override {
    GLWindowFixture::SetUp();
    // A fatal failure in the base SetUp returns only from that function. Without this test the
    // font would be loaded with no window behind it.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(LoadDejaVu(font, "DejaVuSans.ttf", 13));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    // The font member outlives TearDown, so it is cleared while the GL context its textures belong
    // to still exists.
    font.Clear();
    GLWindowFixture::TearDown();
  }
  // Takes y from the top, as the 2D mode does, while GL counts rows from the bottom: row 0 is read
  // at kHeight - 1.
  static test_support::Pixel At(int x, int y) {
    return test_support::ReadPixel(x, kHeight - 1 - y);
  }
  CFont font;
};

TEST_F(FontDrawing, HelloLightsPixelsInsideItsMeasuredBoxOnly) {
  ASSERT_GE(font.PageCount, 1);
  EXPECT_NE(font.PageTextures[0], 0u);
  const float white[4] = {1, 1, 1, 1};
  const float left = 10, top = 20;
  float x = left, y = top;
  GLSet2DMode(true, kWidth, kHeight);
  // Print moves x to the end of the text and y one line down, so start and end positions together
  // give the box tested below.
  font.Print(u"Hello", x, y, true, white, false);
  GLSet2DMode(false, 0, 0);
  int inside = 0, outside = 0;
  for (int py = 0; py < kHeight; ++py)
    for (int px = 0; px < kWidth; ++px) {
      // Pixels darker than a quarter of full brightness count as unlit.
      if (At(px, py)[0] < 64) continue;
      const bool in = px >= left && px < x && py >= top && py < y;
      (in ? inside : outside)++;
    }
  EXPECT_GT(inside, 30);
  EXPECT_EQ(outside, 0);
}

TEST_F(FontDrawing, GlyphsShareOneBaseline) {
  ASSERT_EQ(font.PageCount, 1);
  const int height = font.PageHeights[0];
  std::vector<uint8_t> page(size_t(height) * CFont::kPageWidth);
  glBindTexture(GL_TEXTURE_2D, font.PageTextures[0]);
  // Rows are read without padding, which the index row * kPageWidth below depends on.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, page.data());
  // The lowest covered row of each flat-bottomed letter, from the top of its cell.
  auto bottom = [&](char16_t c) {
    const CFont::sGlyph& glyph = font.Glyphs[size_t(font.GlyphOf(c))];
    // Adding a half before the cut to int brings the coordinate back to its whole texel, even if
    // the product falls just under it, such as 11.9999 for 12.
    const int x0 = int(glyph.U0 * CFont::kPageWidth + 0.5f);
    const int y0 = int(glyph.V0 * float(height) + 0.5f);
    // Stays -1 for a cell without a covered texel, which the check on the baseline then catches.
    int lowest = -1;
    for (int row = 0; row < font.LineHeight; ++row)
      for (int column = 0; column < glyph.Width; ++column)
        if (page[size_t(y0 + row) * CFont::kPageWidth + size_t(x0 + column)] > 128) lowest = row;
    return lowest;
  };
  const int baseline = bottom(u'H');
  ASSERT_GT(baseline, 0);
  for (char16_t c : {u'x', u'z', u'E', u'T', u'L', u'1'}) EXPECT_EQ(bottom(c), baseline) << char(c);
  EXPECT_GT(bottom(u'p'), baseline) << "a descender reaches below";
}

}  // namespace
