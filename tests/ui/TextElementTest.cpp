#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <filesystem>
#include <string>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "render/TextureManager.h"
#include "support/CapturedStderr.h"
#include "properties/MainFeel.h"
#include "support/TestFonts.h"
#include "ui/FontManager.h"
#include "ui/LEUIUnicodeHelper.h"
#include "ui/LEUserInterfaceText.h"
#include "ui/LEUserInterfaceTextWindow.h"
#include "ui/LEUserInterfaceTimer.h"
#include "ui/UIStringTable.h"
#include "ui/UserInterfaceFixture.h"

namespace {

namespace fs = std::filesystem;
using test_support::Captured;
using test_support::Has;

// A font manager whose textures folder's "ui" holds DejaVu Sans Mono as "dialog.ttf", read
// from the data folder, in a window of a chosen size.
class TextElementTest : public test_support::UserInterfaceFixture {
 protected:
  void SetUp() override {
    UserInterfaceFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(gMainFeel, nullptr);
    std::string textures = gMainFeel->GetTexturesDirectory();
    for (char& c : textures)
      if (c == '\\') c = '/';
    Fonts_ = fs::path(textures) / "ui";
    fs::create_directories(Fonts_);
    fs::copy_file(test_support::DejaVuPath("DejaVuSansMono.ttf"), Fonts_ / "dialog.ttf",
                  fs::copy_options::overwrite_existing);
    SavedGameMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
    SavedManager = gFontManager;
    Captured([this] {
      Fonts = new CFontManager;
      gFontManager = Fonts;
      Fonts->AddFont("dialog", "dialog.ttf", 13, false);
    });
    Dialog = Fonts->FindFont("dialog");
    ASSERT_NE(Dialog, nullptr);
    ASSERT_GT(Dialog->LineHeight, 0);
    gUIStringTable.Clear();
  }
  void TearDown() override {
    gUIStringTable.Clear();
    delete Fonts;
    gFontManager = SavedManager;
    gFileSystem.SetGameMode(SavedGameMode);
    if (!Fonts_.empty()) fs::remove_all(Fonts_);
    UserInterfaceFixture::TearDown();
  }
  // The console's lines an action printed, one "<kind> <text>" a line.
  static std::string Logged(const std::function<void()>& action) {
    gConsole->SendCode(27);  // every line posted so far is in
    const uint64_t from = gConsole->CountAddedLines();
    action();
    gConsole->SendCode(27);
    std::string text;
    for (const sConsoleLine& line : gConsole->CopyLines(from))
      text += std::to_string(line.kind) + " " + line.text + "\n";
    return text;
  }
  float Width(const char16_t* text) const {
    return Dialog->Measure(text, std::char_traits<char16_t>::length(text));
  }

  CFontManager* Fonts = nullptr;
  CFontManager* SavedManager = nullptr;
  CFont* Dialog = nullptr;
  fs::path Fonts_;  // the ui folder of the textures
  bool SavedGameMode = true;
};

TEST_F(TextElementTest, AMissingFileLeavesAnEmptyFontWithOnlyItsLoadingLine) {
  const std::string log = Logged([this] { Fonts->AddFont("title", "missing.ttf", 20, false); });
  EXPECT_TRUE(Has(log, "0 Loading font ")) << log;
  EXPECT_TRUE(Has(log, "\\ui\\missing.ttf...")) << log;
  EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
  CFont* title = Fonts->FindFont("TITLE");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->Measure(u"Title", 5), 0);
  EXPECT_EQ(title->LineHeight, 0);

  // Names that leave the fonts' folder are refused before any read.
  for (const char* name : {"..\\dialog.ttf", "/usr/share/fonts/x.ttf", "c:\\x.ttf"}) {
    const std::string refused = Logged([&] { Fonts->AddFont("title", name, 20, false); });
    EXPECT_TRUE(Has(refused, "1 Font title: the file name")) << name << refused;
    EXPECT_FALSE(Has(refused, "Loading font")) << name;
  }

  // The monospaced face keeps no kerning and says so.
  const std::string mono = Logged([this] { Fonts->AddFont("dialog", "dialog.ttf", 13, false); });
  EXPECT_TRUE(Has(mono, "2 Font loader: no kerning information!")) << mono;
}

TEST_F(TextElementTest, AFontFileAbove64MBIsRefused) {
  fs::resize_file(Fonts_ / "dialog.ttf", (64 << 20) + 1);
  const std::string log = Logged([this] { Fonts->AddFont("dialog", "dialog.ttf", 13, false); });
  EXPECT_TRUE(Has(log, "1 Font dialog:")) << log;
  EXPECT_TRUE(Has(log, "larger than 64 MB")) << log;
  EXPECT_TRUE(Dialog->Glyphs.empty());
}

TEST_F(TextElementTest, ReloadsFollowTheWindowAndKeepAttributes) {
  FontAttributes plain = FontAttributes::instance();
  plain.useKerning = false;
  Fonts->SetAttributes("DIALOG", plain);
  const int fixedHeight = Dialog->LineHeight;
  // Another case of the name is the same entry: loaded again, relative now, attributes kept.
  Captured([this] { Fonts->AddFont("Dialog", "dialog.ttf", 13, true); });
  EXPECT_EQ(Fonts->Fonts.size(), 2u);
  EXPECT_EQ(Fonts->FindFont("dialog"), Dialog) << "holders keep their font";
  EXPECT_FALSE(Dialog->Attributes.useKerning);
  const int at1024 = Dialog->LineHeight;  // 13 x 1024 / 640 = 20.8, 21 pixels
  EXPECT_GT(at1024, fixedHeight);
  ClientWidth = 640;
  Captured([this] { Fonts->ReloadAllFonts(); });
  EXPECT_EQ(Dialog->LineHeight, fixedHeight) << "13 pixels again at 640";
  EXPECT_EQ(CFontManager::PixelSize(13, true, 1024), 21);
  EXPECT_EQ(CFontManager::PixelSize(13, false, 1024), 13);

  // The system font is never reloaded: its glyphs, put there by hand, stay.
  CFont* system = Fonts->FindFont("system");
  ASSERT_EQ(system, &Fonts->Fonts[0]->Font);
  ASSERT_TRUE(test_support::LoadDejaVu(*system, "DejaVuSansMono.ttf", 10));
  Captured([this] { Fonts->ReloadAllFonts(); });
  EXPECT_FALSE(system->Glyphs.empty());

  // The texture statistics count the glyph pages of all fonts.
  int textures = 0;
  float bytes = 0;
  ASSERT_NE(CTextureManager::FontStatistics, nullptr);
  CTextureManager::FontStatistics(&textures, &bytes);
  EXPECT_EQ(textures, system->PageCount + Dialog->PageCount);
  EXPECT_EQ(bytes, float(system->TextureBytes + Dialog->TextureBytes));
  EXPECT_GE(textures, 2);
}

TEST_F(TextElementTest, ATextSizesItselfAndAlignsItsPivot) {
  CLEUserInterfaceText text("Hello");
  EXPECT_EQ(text.Font, Dialog);
  EXPECT_EQ(text.PixelSpace, 1);
  // At 1024 by 768 a pixel is a unit.
  EXPECT_EQ(text.Size.x, Width(u"Hello"));
  EXPECT_EQ(text.Size.y, float(Dialog->LineHeight));
  EXPECT_EQ(text.Center.x, 0);

  // 25 cells of 8 pixels in a window 2,048 wide: 100 units.
  ClientWidth = 2048;
  text.SetText("MMMMMMMMMMMMMMMMMMMMMMMMM");
  ASSERT_EQ(text.Size.x, 100);
  const struct {
    int horizontal, vertical;
    float x, y;  // the pivot as parts of the size
  } cases[] = {{0, 0, 0, 0}, {1, 2, 0.5f, 1}, {2, 1, 1, 0.5f}, {7, -1, 0, 0}};
  for (const auto& c : cases) {
    text.SetAlignment(c.horizontal, c.vertical);
    EXPECT_EQ(text.Center.x, 100 * c.x) << c.horizontal;
    EXPECT_EQ(text.Center.y, text.Size.y * c.y) << c.vertical;
  }
  text.SetAlignment(1, 2);
  EXPECT_EQ(text.Center.x, 50);

  // A line feed inside is skipped; without a font the size is none.
  text.SetText("MM\nMM");
  EXPECT_EQ(text.Size.x, 16);
  text.SetFont("none");
  EXPECT_EQ(text.Font, nullptr);
  EXPECT_EQ(text.Size.x, 0);
  EXPECT_EQ(text.Size.y, 0);
}

TEST_F(TextElementTest, AppendsAndGameTexts) {
  gUIStringTable.Add("GREETING", u"Hail, traveller");
  CLEUserInterfaceText text;
  EXPECT_EQ(text.Size.x, 0);
  text.SetGameText("greeting");
  EXPECT_EQ(text.Text, u"Hail, traveller");
  text.AppendText(" \xC3\xA9");
  text.AppendGameText("missing");
  text.AppendWideText(u"!");
  EXPECT_EQ(text.Text, u"Hail, traveller \u00E9!");
  EXPECT_EQ(text.Size.x, Width(u"Hail, traveller \u00E9!"));
  text.SetGameText("NOPE");
  EXPECT_EQ(text.Text, u"String: NOPE not found");
  text.SetText("");
  EXPECT_TRUE(text.Text.empty());
}

TEST_F(TextElementTest, TimersCountUpAndDownOnTheGameTime) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{3725.5, "01:02:05:50"}, {0, "00:00:00:00"}, {-3, "00:00:00:00"},
               {59.25, "00:00:59:25"}, {1e300, "1000000:00:00:00"}};
  char text[32];
  for (const auto& c : cases) {
    CLEUserInterfaceTimer::FormatClock(c.seconds, text);
    EXPECT_STREQ(text, c.text) << c.seconds;
  }
  CGameTime now;
  now.Set(100.0);
  sUIHostHooks& host = CLEUserInterfaceScreen::Host;
  host.GameTime = &now;
  CLEUserInterfaceTimer timer;
  timer.SetGameStartTime(90, true);  // a countdown whose end has passed
  timer.Draw();
  EXPECT_EQ(timer.Text, u"00:00:00:00");
  timer.SetGameStartTime(90, false);
  timer.Draw();
  EXPECT_EQ(timer.Text, u"00:00:10:00");
  EXPECT_EQ(timer.Size.x, Width(u"00:00:10:00"));
  host.GameTime = nullptr;
}

TEST_F(TextElementTest, TextWindowsBreakLinesWithinTheirWidth) {
  CLEUserInterfaceTextWindow window;
  const float word = Width(u"MMMMMMMMMM"), blank = Width(u" ");  // 80 and 8
  ASSERT_EQ(word, 80);
  const struct {
    float width;
    int wordsPerLine;
  } cases[] = {
      {200, 2},                      // 80 + 8 + 80 + 8 = 176
      {2 * word + 2 * blank, 2},     // exactly fits
      {2 * word + blank + 1, 1},     // the blank after the second word counts
      {10, 1},                       // a word wider than the window stands alone
  };
  const char* text = "MMMMMMMMMM  MMMMMMMMMM\tMMMMMMMMMM MMMMMMMMMM MMMMMMMMMM";
  for (const auto& c : cases) {
    window.Size.Set(c.width, 300);
    window.SetText(text);
    EXPECT_EQ(window.Text.size(), 55u) << "single blanks, one after the last word";
    const int lines = (5 + c.wordsPerLine - 1) / c.wordsPerLine;
    ASSERT_EQ(int(window.Lines.size()), lines) << c.width;
    for (int i = 0; i < lines; ++i) {
      EXPECT_EQ(window.Lines[size_t(i)].First, i * c.wordsPerLine * 11) << c.width;
      EXPECT_EQ(window.Lines[size_t(i)].Y, float(i * Dialog->LineHeight)) << c.width;
    }
  }

  // Height following three lines of 16 pixels at spacing 1.5, in a window 600 high.
  Dialog->LineHeight = 16;
  ClientHeight = 600;
  window.Size.Set(200, 10);
  window.SetLineSpacing(1.5f);
  window.SetText("MMMMMMMMMM MMMMMMMMMM MMMMMMMMMM MMMMMMMMMM MMMMMMMMMM");
  window.SetYScalability(true);
  ASSERT_EQ(window.Lines.size(), 3u);
  EXPECT_EQ(window.Size.y, std::floor(72.0f * 768 / 600));
  EXPECT_EQ(window.Lines[2].Y, 48);

  // Right alignment: each line's free room before it; bottom: the box's free room above.
  ClientHeight = 768;
  window.SetYScalability(false);
  window.Size.Set(200, 100);
  window.SetAlignment(2, 2);
  EXPECT_EQ(window.Lines[0].X, 200 - Width(u"MMMMMMMMMM MMMMMMMMMM "));
  EXPECT_EQ(window.Lines[2].X, 200 - Width(u"MMMMMMMMMM "));
  EXPECT_EQ(window.Lines[0].Y, 100 - 72);
}

// What is appended continues the text as it was given, not after the blank the layout put
// after its last word: a speaker's name and ": " read "name: ".
TEST_F(TextElementTest, TextWindowsAppendRightAfterTheLastWord) {
  CLEUserInterfaceTextWindow window;
  window.Size.Set(2000, 100);
  gUIStringTable.Add("SPEAKER", u"Old Tam, the Ferryman");
  window.SetText("");
  window.AppendGameText("speaker");
  window.AppendText(": ");
  window.AppendWideText(u"Two coins.");
  EXPECT_EQ(window.Text, u"Old Tam, the Ferryman: Two coins. ");
  window.AppendText(" More.");
  EXPECT_EQ(window.Text, u"Old Tam, the Ferryman: Two coins. More. ");
  ASSERT_EQ(window.Lines.size(), 1u);
  EXPECT_EQ(window.Lines[0].Count, int32_t(window.Text.size()));
}

TEST_F(TextElementTest, TheHelperSplitsATableTextAndPushesWholeTokens) {
  gUIStringTable.Add("PIECES", u"A\tB\n\nC");
  CLEUIUnicodeHelper helper;
  ASSERT_TRUE(helper.OpenGameString("pieces"));
  EXPECT_STREQ(helper.NextToken(), "A");
  EXPECT_STREQ(helper.NextToken(), "B");
  CLEUserInterfaceTextWindow window;
  window.Size.Set(300, 100);
  helper.PushCurrentTokenToUITextWindow(&window);
  EXPECT_EQ(window.Text, u"B ");
  EXPECT_STREQ(helper.NextToken(), "C");
  EXPECT_EQ(helper.NextToken(), nullptr);
}

}  // namespace
