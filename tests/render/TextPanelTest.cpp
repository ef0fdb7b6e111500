// Screen rectangles and text panels: placement from the window edges, the point test, the
// overlay's colour bytes and drawings on the offscreen driver, the saved items, the tag rules
// and word wrap with the fixed-metric font, and slides on the scaled clock.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "render/Font.h"
#include "render/HotRect.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "render/TextPanel.h"
#include "support/FakeCounter.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "support/TestFolder.h"
#include "support/TestFonts.h"

namespace {

// Sets the static view size for one scope. The old values are saved in the initializer list,
// before the body overwrites them, and the destructor puts them back however the test ends.
class ViewSize {
 public:
  ViewSize(int width, int height)
      : SavedWidth(CHotRect::ViewWidth), SavedHeight(CHotRect::ViewHeight) {
    CHotRect::ViewWidth = width;
    CHotRect::ViewHeight = height;
  }
  ~ViewSize() {
    CHotRect::ViewWidth = SavedWidth;
    CHotRect::ViewHeight = SavedHeight;
  }

 private:
  int SavedWidth, SavedHeight;
};

TEST(HotRect, PixelsCountFromTheRightAndBottomEdgesWhenNegative) {
  ViewSize view(1024, 768);
  // In the first row -132 becomes 1024 - 132 = 892, and the right edge 892 + 132 = 1024. In the
  // second -50 becomes 768 - 50 = 718. Zero is not negative, so it means the left or top edge.
  const struct {
    int x, y, width, height;
    float left, top, right, bottom;
  } cases[] = {
      {-132, 0, 132, 64, 892, 0, 1024, 64},
      {10, -50, 100, 40, 10, 718, 110, 758},
      {0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    CHotRect rect;
    rect.SetFromPixels(c.x, c.y, c.width, c.height);
    EXPECT_EQ(rect.Rect.Left, c.left) << c.x;
    EXPECT_EQ(rect.Rect.Top, c.top) << c.y;
    EXPECT_EQ(rect.Rect.Right, c.right) << c.x;
    EXPECT_EQ(rect.Rect.Bottom, c.bottom) << c.y;
  }
}

TEST(HotRect, EdgesAreInside) {
  CHotRect rect;
  rect.Rect.Set(10, 20, 110, 60);
  // All four edges belong to the rectangle, so two rectangles that share an edge would both
  // contain a point on it.
  const struct {
    float x, y;
    bool inside;
  } cases[] = {{10, 20, true},       {110, 60, true},     {110, 20, true},    {60, 60, true},
               {110.01f, 40, false}, {60, 60.01f, false}, {9.99f, 40, false}, {60, 19.99f, false}};
  for (const auto& c : cases) EXPECT_EQ(rect.Contains(c.x, c.y), c.inside) << c.x << ", " << c.y;
}

TEST(ScreenRect, ColoursBecomeTruncatedBytes) {
  // The product with 255 is cut, not rounded: 0.5 gives 127.5 and so 127, 0.999 gives 254.7 and so
  // 254. Values outside 0 to 1 are held at the ends and do not wrap round.
  const struct {
    float c;
    int byte;
  } cases[] = {{1.0f, 255}, {0.5f, 127}, {0.0f, 0}, {0.999f, 254}, {2.0f, 255}, {-1.0f, 0}};
  for (const auto& c : cases) EXPECT_EQ(CScreenRect::ColorByte(c.c), c.byte) << c.c;
}

class ScreenRectDrawing : public test_support::GLWindowFixture {
 protected:
  void SetUp() override {
    GLWindowFixture::SetUp();
    // The counters are global and add up, so they start from zero to make the exact triangle
    // counts below hold.
    gRenderStatistics = CRenderStatistics{};
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GLSet2DMode(true, kWidth, kHeight);
    GLSetBlendMode(0);
  }
  void TearDown() override {
    GLSet2DMode(false, 0, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    gRenderStatistics = CRenderStatistics{};
    GLWindowFixture::TearDown();
  }
  // A window pixel counted from the top, as the overlay counts.
  static test_support::Pixel At(int x, int y) {
    // The GL counts rows from the bottom, so the overlay's row 0 is the window's row kHeight - 1.
    return test_support::ReadPixel(x, kHeight - 1 - y);
  }
};

TEST_F(ScreenRectDrawing, FilledAndOutlinedRectanglesLandOnTheirPixels) {
  CScreenRect rect;
  rect.Set(10, 10, 40, 30);
  rect.DrawFilled(1, 0.5f, 0, 1);
  EXPECT_TRUE(test_support::PixelNear(At(25, 20), {255, 127, 0}, 0));
  EXPECT_TRUE(test_support::PixelNear(At(45, 20), {0, 0, 0}, 0));
  EXPECT_EQ(gRenderStatistics.Counters[RENDER_COUNTER_TRIANGLES], 2);

  CScreenRect frame;
  frame.Set(4.5f, 40.5f, 60.5f, 60.5f);  // on pixel centres: each side lights one row or column
  frame.DrawOutline(0, 1, 0, 1);
  EXPECT_TRUE(test_support::PixelNear(At(30, 40), {0, 255, 0}, 0));
  EXPECT_TRUE(test_support::PixelNear(At(4, 50), {0, 255, 0}, 0));
  EXPECT_TRUE(test_support::PixelNear(At(30, 50), {0, 0, 0}, 0)) << "the inside stays empty";
  // The outline adds 4 triangles to the 2 of the filled rectangle.
  EXPECT_EQ(gRenderStatistics.Counters[RENDER_COUNTER_TRIANGLES], 6);
}

TEST_F(ScreenRectDrawing, TheTexturedQuadShowsTheTextureUprightTintedByTheColour) {
  // Two rows: red at the bottom row of the texture (v 0), blue at the top (v 1).
  const uint8_t texels[] = {255, 0, 0, 255, 0, 0, 255, 255};
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // Nearest filtering keeps the two rows from mixing, so each half shows a pure colour. The
  // minifying filter must be set in any case: its default needs mipmaps, and with only level 0 the
  // texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  CScreenRect rect;
  rect.Set(0, 0, 64, 64);
  // The colour is multiplied in: halving blue turns 255 into 127 in the top half and leaves the
  // red half as it is.
  rect.DrawTextured(1, 1, 0.5f, 1);
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(1, &name);
  EXPECT_TRUE(test_support::PixelNear(At(32, 8), {0, 0, 127})) << "the top shows v 1";
  EXPECT_TRUE(test_support::PixelNear(At(32, 56), {255, 0, 0})) << "the bottom shows v 0";
  EXPECT_EQ(gRenderStatistics.Counters[RENDER_COUNTER_TRIANGLES], 2);
}

// A panel that notes every run it is asked to draw, with the colour and the cursor it starts
// at, and measures it with the fixed-metric font.
class RecordingPanel : public CTextPanel {
 public:
  struct Run {
    std::string Text;
    std::string Colour;
    float X, Y;
  };
  // The run is noted before the base class is called, because that call moves the cursor. The base
  // call is still needed, so that the next run starts where this one ended.
  void DrawTextSegment(float lineStartX, const float* colour, const char* text, float& cursorX,
                       float& cursorY, float& maxX, float& maxY, bool draw) override {
    Runs.push_back({text, Name(colour), cursorX, cursorY});
    CTextPanel::DrawTextSegment(lineStartX, colour, text, cursorX, cursorY, maxX, maxY, draw);
  }
  static std::string Name(const float* c) {
    if (c[0] == 1 && c[1] == 1 && c[2] == 1) return "white";
    if (c[0] == 1 && c[1] == 0 && c[2] == 0) return "red";
    if (c[0] == 1 && c[1] == 1 && c[2] == 0) return "yellow";
    return "other";
  }
  std::vector<Run> Runs;
};

class TextPanel : public testing::Test {
 protected:
  // DejaVu Sans Mono at 13 pixels: every character advances 8 pixels.
  static void SetUpTestSuite() {
    // The font is loaded once and shared by all tests of the suite; each test only points the
    // panel's static font at it.
    font = new CFont;
    test_support::LoadDejaVu(*font, "DejaVuSansMono.ttf", 13);
  }
  static void TearDownTestSuite() {
    delete font;
    font = nullptr;
  }
  void SetUp() override {
    // The expected positions are multiples of this width, so a font with another advance stops the
    // test here and does not fail it in many places.
    ASSERT_EQ(font->Measure(u"A", 1), kCell);
    saved = CTextPanel::SystemFont;
    CTextPanel::SystemFont = font;
    panel.Reset();
  }
  void TearDown() override { CTextPanel::SystemFont = saved; }
  static constexpr float kCell = 8;
  static inline CFont* font = nullptr;
  CFont* saved = nullptr;
  RecordingPanel panel;
};

TEST_F(TextPanel, TagsChangeColourAndBreakLines) {
  const float h = float(font->LineHeight), w = kCell;
  using Runs = std::vector<RecordingPanel::Run>;
  // A colour lasts across a line break. Two breaks in a row move down by one line only, since no
  // text stands between them. An unknown tag is dropped but still splits the text into two runs,
  // and a tag that is never closed swallows the rest.
  const struct {
    const char* text;
    Runs runs;
  } cases[] = {
      {"A<red>B<br>C", {{"A", "white", 0, 0}, {"B", "red", w, 0}, {"C", "red", 0, h}}},
      {"A<br><br>B", {{"A", "white", 0, 0}, {"B", "white", 0, h}}},
      {"<RED>A", {{"A", "red", 0, 0}}},
      {"A<bold>B", {{"A", "white", 0, 0}, {"B", "white", w, 0}}},
      {"A<yellow", {{"A", "white", 0, 0}}},
      {"A<", {{"A", "white", 0, 0}}},
  };
  for (const auto& c : cases) {
    panel.Runs.clear();
    panel.SetText(c.text);
    // The variables go in as the start position and come back as the extent, so they are set again
    // for each text.
    float x = 0, y = 0;
    panel.DrawText(x, y, false);
    // ASSERT, not EXPECT: the loop below indexes both lists by the same number and must not run
    // past the shorter one.
    ASSERT_EQ(panel.Runs.size(), c.runs.size()) << c.text;
    for (size_t i = 0; i < c.runs.size(); i++) {
      EXPECT_EQ(panel.Runs[i].Text, c.runs[i].Text) << c.text << " run " << i;
      EXPECT_EQ(panel.Runs[i].Colour, c.runs[i].Colour) << c.text << " run " << i;
      EXPECT_EQ(panel.Runs[i].X, c.runs[i].X) << c.text << " run " << i;
      EXPECT_EQ(panel.Runs[i].Y, c.runs[i].Y) << c.text << " run " << i;
    }
  }
}

TEST_F(TextPanel, DrawTextGivesTheLargestCursorReached) {
  panel.SetText("ABCD<br>E");
  float x = 100, y = 50;
  panel.DrawText(x, y, false);
  // The first line is the wider one, four cells against one. The height counts both lines in full,
  // so y is the bottom of the last line and not its top.
  EXPECT_EQ(x, 100 + 4 * kCell);
  EXPECT_EQ(y, 50 + 2 * font->LineHeight);
}

TEST_F(TextPanel, AWordPastTheRightEdgeStartsTheNextLine) {
  panel.Rect.Set(0, 0, 100, 50);
  panel.SetText("AAAAAAAAAA BBBB");  // the second word would end at 80 + 5 cells = 120
  float x = 0, y = 0;
  panel.DrawText(x, y, false);
  EXPECT_EQ(x, 120) << "without wrap one line";
  EXPECT_EQ(y, font->LineHeight);

  panel.WordWrap = true;
  x = y = 0;
  panel.DrawText(x, y, false);
  EXPECT_EQ(x, 80) << "the first line is the widest";
  EXPECT_EQ(y, 2 * font->LineHeight) << "BBBB starts the second line at the line start";

  // The slide offset moves the edge along with the panel.
  panel.OffsetX = 30;
  x = y = 0;
  panel.DrawText(x, y, false);
  // The edge has moved from 100 to 130, so the end at 120 fits and the text is back on one line.
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, font->LineHeight);
}

TEST_F(TextPanel, AWrappedRunOfOnlyBlanksMovesTheCursorWithoutGrowingTheExtent) {
  panel.WordWrap = true;
  panel.Rect.Set(0, 0, 100, 50);
  float cursorX = 10, cursorY = 20, maxX = 0, maxY = 0;
  const float white[4] = {1, 1, 1, 1};
  // The qualified name calls the base class directly, past the recording override, with a cursor
  // and extents that the test can watch one by one.
  panel.CTextPanel::DrawTextSegment(0, white, " \t ", cursorX, cursorY, maxX, maxY, false);
  EXPECT_EQ(cursorX, 14);
  EXPECT_EQ(cursorY, 30);
  // The extents stay at zero although the cursor moved, so blanks alone cannot make a wrapped text
  // count as wider or higher.
  EXPECT_EQ(maxX, 0);
  EXPECT_EQ(maxY, 0);
}

TEST_F(TextPanel, TheTextIsBounded) {
  const std::string longText(3000, 'x');
  panel.SetText(longText.c_str());
  // One place of the buffer is kept for the closing zero, without which strlen() would run past
  // it.
  EXPECT_EQ(std::strlen(panel.Text), size_t(CTextPanel::kTextSize - 1));
}

// Global so that the hook's lambda can count without capturing anything.
int gSlideEnds = 0;

TEST_F(TextPanel, SlidesRunOnTheScaledClock) {
  // From here on time passes only through Advance(), which makes the positions along a slide exact
  // enough to check.
  test_support::FakeCounter counter;
  panel.StartSlide(0, -200, 0);
  EXPECT_EQ(panel.OffsetY, -200) << "a slide of no time jumps";
  EXPECT_FALSE(panel.IsSliding());

  gSlideEnds = 0;
  panel.Hooks[CTextPanel::kSlideEndHook] = [](CTextPanel*) { gSlideEnds++; };
  panel.StartSlide(0, 0, 0.1f);
  EXPECT_TRUE(panel.IsSliding());
  // Half of the 0.1 seconds, so the panel is half way from -200 to 0.
  counter.Advance(0.05);
  panel.UpdateSlide();
  EXPECT_NEAR(panel.OffsetY, -100, 1e-3);
  EXPECT_EQ(gSlideEnds, 0);
  counter.Advance(0.051);  // the first update after 0.1 s
  panel.UpdateSlide();
  // Compared exactly: 0.101 seconds have passed, and the finished slide must rest on its target,
  // not run past it.
  EXPECT_EQ(panel.OffsetY, 0);
  EXPECT_FALSE(panel.IsSliding());
  EXPECT_EQ(gSlideEnds, 1);
  panel.UpdateSlide();
  EXPECT_EQ(gSlideEnds, 1) << "the end is reported once";

  // The time multiplier speeds the slide; the pause does not stop it.
  gGlobalTimer.SetTimeMultiplier(gGlobalTimer.GetUniversalTime(), 2.0f);
  gGlobalTimer.SetGamePause(true, gGlobalTimer.GetTime());
  panel.StartSlide(0, -200, 0.1f);
  // At double speed 0.025 seconds count as 0.05, again half of the slide, which now runs from 0 to
  // -200.
  counter.Advance(0.025);
  panel.UpdateSlide();
  EXPECT_NEAR(panel.OffsetY, -100, 1e-3);
  gGlobalTimer.ResetTimeMultiplier(gGlobalTimer.GetUniversalTime());
}

TEST_F(TextPanel, SlidesReadFromABrokenSaveStayInBounds) {
  test_support::FakeCounter counter;
  panel.OffsetY = -200;
  panel.StartSlide(0, 0, 0.1f);
  // A plain subtraction of this start from a clock at zero or later would overflow 64 bits.
  panel.SlideStartTime = CGameTime(INT64_MIN);  // the counter's far past: the slide is over
  panel.UpdateSlide();
  EXPECT_EQ(panel.OffsetY, 0);
  EXPECT_FALSE(panel.IsSliding());

  panel.StartSlide(0, -200, 0.1f);
  panel.SlideStartTime = CGameTime(INT64_MAX);  // not started yet: it waits at its start
  panel.UpdateSlide();
  EXPECT_EQ(panel.OffsetY, 0);
  EXPECT_TRUE(panel.IsSliding());

  // The start time is still in the far future, so this also shows that the length is tested before
  // the start: the slide ends and does not go on waiting.
  panel.SlideTime = -1;  // no positive length: ends at once
  panel.UpdateSlide();
  EXPECT_EQ(panel.OffsetY, -200);
  EXPECT_FALSE(panel.IsSliding());
}

TEST_F(TextPanel, ItemsTravelThroughAChunkFileAndTheTextDoesNot) {
  const std::filesystem::path folder = test_support::UniqueTestFolder("panel-save");
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "panel.sav").string();
  panel.Rect.Set(1, 2, 3, 4);
  panel.StartSlide(5, 6, 0.5f);
  // The offsets are set after the slide is started and differ from its targets, so a mix-up
  // between the two pairs would show after reading.
  panel.OffsetX = 7;
  panel.OffsetY = 8;
  const float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  panel.SetColor(colour);
  panel.Shown = true;
  panel.Opaque = true;
  panel.SetText("not saved");
  {
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, path.c_str()));
    file.BeginChunk("PANL");
    panel.Transfer(file);
    file.EndChunk("PANL");
    ASSERT_TRUE(file.Close());
  }
  CTextPanel read;
  // Gives the reading panel an empty text to begin with; the check at the end shows that
  // Transfer() left it alone.
  read.Reset();
  CChunkFile file;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, path.c_str()));
  file.BeginChunk("PANL");
  // The same Transfer() both writes and reads, following the mode the file was opened in, so a
  // single item order serves both ways.
  read.Transfer(file);
  file.EndChunk("PANL");
  file.Close();
  EXPECT_EQ(read.Rect.Left, 1);
  EXPECT_EQ(read.Rect.Bottom, 4);
  EXPECT_EQ(read.SlideTargetX, 5);
  EXPECT_EQ(read.SlideTargetY, 6);
  EXPECT_EQ(read.SlideTime, 0.5f);
  EXPECT_EQ(read.SlideStartTime, panel.SlideStartTime);
  EXPECT_EQ(read.OffsetX, 7);
  EXPECT_EQ(read.OffsetY, 8);
  EXPECT_EQ(read.BackgroundColor[3], 0.4f);
  EXPECT_TRUE(read.Shown);
  EXPECT_TRUE(read.Opaque);
  EXPECT_STREQ(read.Text, "");
  std::filesystem::remove_all(folder);
}

}  // namespace
