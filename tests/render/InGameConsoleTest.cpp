// The in-game console: its message lines and history, the edit line's keys, selection and
// completion, the characters it takes, the clipboard on the offscreen driver, and what it draws.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/GlobalTimer.h"
#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "properties/RenderingFeel.h"
#include "render/Font.h"
#include "render/GLContext.h"
#include "render/InGameConsole.h"
#include "render/RenderState.h"
#include "render/TextureManager.h"
#include "support/FakeCounter.h"
#include "support/FeelSandbox.h"
#include "support/GLReadBack.h"
#include "support/GLTestWindow.h"
#include "support/SolidTga.h"
#include "support/TestFonts.h"
#include "support/TextureManagerFixture.h"

namespace {

// Drives one CInGameConsole by its key and character calls and checks the line, history, selection
// and pixels that result. The console asks for held keys and commands through static function
// pointers, so the fixture points these at free functions whose state lives in the globals here.
// Typed characters build the edit line, Return hands it to gExecuted, and Tab asks BeginNames and
// then NextName for completions. The drawing tests render the console into a 320 by 240 window and
// read pixels back, with a fake counter moving the slide and the caret's blink. What SetUp
// replaces, TearDown puts back, since the pointers outlive a test.
std::set<int> gHeldKeys;
bool HeldKeys(int key) { return gHeldKeys.count(key) != 0; }

// The order counts: Tab offers the names in this order, and Shift+Tab from the back.
std::vector<std::string> gCommandNames;
std::vector<std::string> gExecuted;
std::string gPrefix;
size_t gNext = 0;

// Starts a new walk. The prefix is copied, so a later change to the caller's buffer does not alter
// the names NextName picks.
void BeginNames(const char* prefix) {
  gPrefix = prefix;
  gNext = 0;
}
// Resumes where the last call stopped, because gNext moves on before the name is compared. For
// prefix "sp" and {"spawn", "Speed", "quit"} the calls give "spawn", then "Speed", then skip
// "quit" and give null. The pointer refers into gCommandNames, so it lasts only until that vector
// changes.
const char* NextName() {
  while (gNext < gCommandNames.size()) {
    const std::string& name = gCommandNames[gNext++];
    // Compares just the prefix's length and ignores case, so "sp" finds "Speed" and "QU" finds
    // "quit".
    if (strncasecmp(name.c_str(), gPrefix.c_str(), gPrefix.size()) == 0) return name.c_str();
  }
  return nullptr;
}

// A console with a stand-in key state and command interpreter.
class InGameConsoleTest : public testing::Test {
 protected:
  // The old pointers are read before they are overwritten; the other way round TearDown would put
  // back the test's own functions.
  void SetUp() override {
    savedKeyHeld = CInGameConsole::IsKeyHeld;
    savedCommands = CInGameConsole::Commands;
    CInGameConsole::IsKeyHeld = HeldKeys;
    // The lambda captures nothing, which is what lets it convert to a plain function pointer; it
    // therefore records into a global.
    CInGameConsole::Commands = {[](const char* line) { gExecuted.emplace_back(line); }, BeginNames,
                                NextName};
    gHeldKeys.clear();
    gExecuted.clear();
    gCommandNames = {"spawn", "Speed", "quit", "spawnAt"};
    console.Reset();
  }
  void TearDown() override {
    CInGameConsole::IsKeyHeld = savedKeyHeld;
    CInGameConsole::Commands = savedCommands;
    gHeldKeys.clear();
  }
  // The cast keeps a character above 127 from reaching OnChar as a negative number where char is
  // signed.
  void Type(const char* text) {
    for (const char* c = text; *c; c++) console.OnChar(static_cast<unsigned char>(*c));
  }
  void Key(int key, int times = 1) {
    for (int i = 0; i < times; i++) console.OnKeyDown(key);
  }
  // Holds Ctrl for this one character and lets go again, so that a following Type is plain typing.
  // Pass the control character the key combination produces: 3 for C, 22 for V, 24 for X, their
  // places in the alphabet.
  void Ctrl(int character) {
    gHeldKeys.insert(VK_CONTROL);
    console.OnChar(character);
    gHeldKeys.erase(VK_CONTROL);
  }
  std::string Line() const { return console.GetEditLine(); }
  // Both ends of a selection are inclusive, hence the + 1: "avo" in "alpha bravo" is 8 to 10,
  // three characters. A start of -1 means nothing is selected and must be caught before it becomes
  // a huge size_t.
  std::string Selected() const {
    if (console.GetSelectionStart() < 0) return "";
    return Line().substr(size_t(console.GetSelectionStart()),
                         size_t(console.GetSelectionEnd() - console.GetSelectionStart() + 1));
  }

  CInGameConsole console;
  bool (*savedKeyHeld)(int) = nullptr;
  sConsoleCommands savedCommands = {};
};

TEST_F(InGameConsoleTest, TheLastTwoHundredLinesStay) {
  for (int i = 0; i < 250; i++) console.Printf("line %d", i);
  ASSERT_EQ(console.GetLines().size(), 200u);
  EXPECT_EQ(console.GetLines().front(), "line 50");
  EXPECT_EQ(console.GetLines().back(), "line 249");
}

TEST_F(InGameConsoleTest, TextsSplitAtLineFeedsAndLinesAreCut) {
  const std::string long400(400, 'x');
  console.Printf("%s", long400.c_str());
  // The 103 characters past the cut are dropped, not carried over into a second line.
  ASSERT_EQ(console.GetLines().size(), 1u);
  EXPECT_EQ(console.GetLines()[0], std::string(297, 'x'));

  console.ClearLines();
  // Neither the empty stretch between the two line feeds nor the end after the last one makes a
  // line.
  console.AddText("one\n\ntwo\n");
  EXPECT_EQ(console.GetLines(), (std::deque<std::string>{"one", "two"}));

  // A text past the 64 KB buffer is cut, not written past it.
  console.ClearLines();
  std::string huge;
  // 7,000 lines of 10 characters are 70,000, more than the buffer takes.
  for (int i = 0; i < 7000; i++) huge += "123456789\n";
  console.Printf("%s", huge.c_str());
  EXPECT_EQ(console.GetLines().size(), 200u);
  EXPECT_EQ(console.GetLines().back(), "12345");  // 65,535 characters: 6,553 whole lines and 5
}

TEST_F(InGameConsoleTest, TogglingOpensAndClosesWithASlide) {
  // The slide is timed on this counter, so it moves by the amounts given to Advance and not by how
  // fast the test runs.
  test_support::FakeCounter counter;
  console.Reset();
  EXPECT_FALSE(console.IsOpen());
  EXPECT_EQ(console.OffsetY, -200);
  console.Toggle();
  EXPECT_TRUE(console.IsOpen()) << "open before the slide ends";
  EXPECT_TRUE(console.IsSliding());
  // The slide takes 0.1 s, as the halfway drawing test shows with 0.05 s, so 0.2 s is well past
  // its end. OffsetY is then exactly 0, not near it.
  counter.Advance(0.2);
  console.UpdateSlide();
  EXPECT_EQ(console.OffsetY, 0);
  console.Toggle();
  // IsOpen tells where the console is heading: it turns false at once, while the panel still has
  // its way up to go.
  EXPECT_FALSE(console.IsOpen());
  counter.Advance(0.2);
  console.UpdateSlide();
  EXPECT_EQ(console.OffsetY, -200);
}

TEST_F(InGameConsoleTest, EnterRunsTheLineAndTheHistoryKeepsTwenty) {
  for (int i = 0; i < 25; i++) {
    Type(("cmd" + std::to_string(i)).c_str());
    Key(VK_RETURN);
  }
  ASSERT_EQ(gExecuted.size(), 25u);
  EXPECT_EQ(gExecuted.back(), "cmd24");
  EXPECT_EQ(Line(), "");
  EXPECT_EQ(console.GetCaret(), 0);
  // 25 lines were run and the history holds 20, so cmd0 to cmd4 are gone.
  ASSERT_EQ(console.GetHistory().size(), 20u);
  EXPECT_EQ(console.GetHistory().front(), "cmd5");

  Key(VK_UP);
  EXPECT_EQ(Line(), "cmd24");
  EXPECT_EQ(console.GetCaret(), 5);
  Key(VK_UP);
  EXPECT_EQ(Line(), "cmd23");
  // From cmd23, 18 steps reach cmd5; the other 12 must change nothing and must not wrap round to
  // the newest.
  Key(VK_UP, 30);
  EXPECT_EQ(Line(), "cmd5") << "Up stops at the oldest";
  Key(VK_DOWN);
  EXPECT_EQ(Line(), "cmd6");
  // 6 + 18 = 24: the newest entry again, and no further.
  Key(VK_DOWN, 18);
  EXPECT_EQ(Line(), "cmd24");
  Key(VK_DOWN);
  EXPECT_EQ(Line(), "") << "Down on the newest empties the line";

  Key(VK_RETURN);
  EXPECT_EQ(gExecuted.size(), 25u) << "an empty line runs nothing";
}

// A selection has a fixed end, where Shift was first used, and a moving end, the caret. The steps
// below move the caret towards, away from and across the fixed end.
TEST_F(InGameConsoleTest, ShiftSelectsAndAPlainMoveClears) {
  Type("alpha bravo");
  gHeldKeys.insert(VK_SHIFT);
  // The caret goes from 11 to 8 and the selection covers 8 to 10.
  Key(VK_LEFT, 3);
  EXPECT_EQ(Selected(), "avo");
  EXPECT_EQ(console.GetCaret(), 8);
  // The caret stands at the left end, so a step right moves the start from 8 to 9 and leaves the
  // end at 10.
  Key(VK_RIGHT);
  EXPECT_EQ(Selected(), "vo") << "moving back shrinks it";
  Key(VK_HOME);
  EXPECT_EQ(Selected(), "alpha bravo") << "from its left end a move left extends it";
  gHeldKeys.erase(VK_SHIFT);
  Key(VK_RIGHT);
  EXPECT_EQ(console.GetSelectionStart(), -1);
  EXPECT_EQ(console.GetSelectionEnd(), -1);

  // From its right end, a move past its start flips it to the other side of the old start.
  Key(VK_HOME);
  // The caret is at 6, before the "b", and stays the fixed end for the next moves: two steps right
  // select 6 to 7, Home selects 0 to 5, and End selects 6 to 10.
  Key(VK_RIGHT, 6);
  gHeldKeys.insert(VK_SHIFT);
  Key(VK_RIGHT, 2);
  EXPECT_EQ(Selected(), "br");
  Key(VK_HOME);
  EXPECT_EQ(Selected(), "alpha ");
  Key(VK_END);
  EXPECT_EQ(Selected(), "bravo");
  gHeldKeys.erase(VK_SHIFT);
  Key(VK_LEFT);
  EXPECT_EQ(Selected(), "");

  Key(VK_END);
  gHeldKeys.insert(VK_SHIFT);
  Key(VK_LEFT, 5);
  gHeldKeys.erase(VK_SHIFT);
  EXPECT_EQ(Selected(), "bravo");
  // The selection goes first and the character lands where it began: five characters leave at 6,
  // "X" takes 6, and the caret follows at 7.
  Type("X");
  EXPECT_EQ(Line(), "alpha X") << "typing replaces the selection";
  EXPECT_EQ(console.GetCaret(), 7);
}

// In "ab cd.ef" the separators stand at 2 and 5 and the end is 8. The caret stops on a separator
// in both directions, and the search starts beyond the caret's own place, or a second press at 5
// would stay there.
TEST_F(InGameConsoleTest, CtrlArrowsJumpToTheNextNonWordCharacter) {
  Type("ab cd.ef");
  gHeldKeys.insert(VK_CONTROL);
  Key(VK_LEFT);
  EXPECT_EQ(console.GetCaret(), 5);
  Key(VK_LEFT);
  EXPECT_EQ(console.GetCaret(), 2);
  Key(VK_LEFT);
  EXPECT_EQ(console.GetCaret(), 0) << "no separator further left";
  Key(VK_RIGHT);
  EXPECT_EQ(console.GetCaret(), 2);
  Key(VK_RIGHT);
  EXPECT_EQ(console.GetCaret(), 5);
  Key(VK_RIGHT);
  EXPECT_EQ(console.GetCaret(), 8) << "no separator further right: the end";
}

TEST_F(InGameConsoleTest, BackspaceAndDeleteRemoveCharactersOrTheSelection) {
  Type("abcdef");
  Key(VK_BACK);
  EXPECT_EQ(Line(), "abcde");
  Key(VK_HOME);
  Key(VK_DELETE);
  EXPECT_EQ(Line(), "bcde");
  EXPECT_EQ(console.GetCaret(), 0);
  gHeldKeys.insert(VK_SHIFT);
  // Selects "bc"; Delete then takes both at once and not the character after the caret.
  Key(VK_RIGHT, 2);
  gHeldKeys.erase(VK_SHIFT);
  Key(VK_DELETE);
  EXPECT_EQ(Line(), "de");
  gHeldKeys.insert(VK_CONTROL);
  Key(VK_BACK);
  // The caret is at 0, before the "d", so a Delete that ignored Ctrl would leave "e".
  Key(VK_DELETE);
  gHeldKeys.erase(VK_CONTROL);
  EXPECT_EQ(Line(), "de") << "with Ctrl neither deletes";
  Key(VK_HOME);
  Key(VK_BACK);
  EXPECT_EQ(Line(), "de") << "nothing before the caret";
}

// A round goes through the matches, each followed by a blank, and then gives back the typed word
// and ends. The Tab after that starts a new round, which is why Shift can begin at the last match.
TEST_F(InGameConsoleTest, TabCyclesThroughMatchingCommandNames) {
  gCommandNames = {"spawn", "Speed", "quit"};
  Type("sp");
  Key(VK_TAB);
  EXPECT_EQ(Line(), "spawn ");
  EXPECT_TRUE(console.IsCompleting());
  Key(VK_TAB);
  EXPECT_EQ(Line(), "Speed ");
  Key(VK_TAB);
  EXPECT_EQ(Line(), "sp");
  EXPECT_FALSE(console.IsCompleting());

  gHeldKeys.insert(VK_SHIFT);
  Key(VK_TAB);
  EXPECT_EQ(Line(), "Speed ") << "Shift starts at the last";
  Key(VK_TAB);
  EXPECT_EQ(Line(), "spawn ");
  Key(VK_TAB);
  EXPECT_EQ(Line(), "sp");
  gHeldKeys.erase(VK_SHIFT);

  // The word ends at the "=", so "QU" is looked up, and the completion replaces the whole line,
  // "=1" included.
  console.SetEditLine("QU=1");
  Key(VK_TAB);
  EXPECT_EQ(Line(), "quit ") << "one match: the name and a blank, no round";
  EXPECT_FALSE(console.IsCompleting());
  console.SetEditLine("zz");
  Key(VK_TAB);
  EXPECT_EQ(Line(), "zz");
  console.SetEditLine(" sp");
  Key(VK_TAB);
  EXPECT_EQ(Line(), " sp") << "no word: left alone";
}

TEST_F(InGameConsoleTest, BackspaceInCompletionGivesBackTheTypedWord) {
  gCommandNames = {"spawn", "Speed"};
  Type("sp");
  Key(VK_TAB);
  ASSERT_TRUE(console.IsCompleting());
  Key(VK_LEFT);
  EXPECT_EQ(console.GetCaret(), 6) << "caret moves wait while completing";
  // While completing, Backspace cancels the round as a whole; as a plain delete it would leave
  // "spawn" without its blank.
  Key(VK_BACK);
  EXPECT_EQ(Line(), "sp");
  EXPECT_EQ(console.GetCaret(), 2);
  EXPECT_FALSE(console.IsCompleting());
}

TEST_F(InGameConsoleTest, OnlyTheAllowedCharactersAreTaken) {
  int allowed = 0;
  for (int c = 0; c < 256; c++) allowed += CInGameConsole::IsAllowedCharacter(c);
  // The 95 printable ASCII characters less "|" and "`": 52 letters, 10 digits, the blank and the
  // 30 signs typed below.
  EXPECT_EQ(allowed, 93);
  Type("a|b`c d");
  EXPECT_EQ(Line(), "abc d");
  Type("_?.-+=\"~;:,/\\!@#$^%&*()[]{}<>'");
  EXPECT_EQ(Line(), "abc d_?.-+=\"~;:,/\\!@#$^%&*()[]{}<>'");
}

TEST_F(InGameConsoleTest, TheEditLineHoldsAtMost199Characters) {
  // The last 51 of the 250 characters are refused.
  for (int i = 0; i < 250; i++) console.OnChar('a' + i % 26);
  EXPECT_EQ(Line().size(), 199u);
  gHeldKeys.insert(VK_SHIFT);
  Key(VK_LEFT);
  gHeldKeys.erase(VK_SHIFT);
  console.OnChar('Z');
  EXPECT_EQ(Line().size(), 199u) << "a full line takes nothing, not even over a selection";
}

class ConsoleClipboard : public InGameConsoleTest {
 protected:
  void SetUp() override {
    InGameConsoleTest::SetUp();
    // The base SetUp has already run, and GoogleTest still calls TearDown after a skip, so the
    // saved pointers are put back here too.
    if (!Sys_SetClipboardText("")) GTEST_SKIP() << "no video for a clipboard";
  }
};

TEST_F(ConsoleClipboard, CopyAndPasteRoundTripASelection) {
  Type("hello world");
  gHeldKeys.insert(VK_SHIFT);
  Key(VK_LEFT, 5);
  gHeldKeys.erase(VK_SHIFT);
  Ctrl(3);
  EXPECT_EQ(Line(), "hello world") << "copy leaves the line";
  std::string held;
  ASSERT_TRUE(Sys_GetClipboardText(&held));
  EXPECT_EQ(held, "world");
  Key(VK_HOME);
  // Pasting at 0 puts the text before the old line and leaves the caret behind it, at 5.
  Ctrl(22);
  EXPECT_EQ(Line(), "worldhello world");
  EXPECT_EQ(console.GetCaret(), 5);

  gHeldKeys.insert(VK_SHIFT);
  // Selects the pasted word, 0 to 4, by moving back over it from 5.
  Key(VK_LEFT, 5);
  gHeldKeys.erase(VK_SHIFT);
  Ctrl(24);
  EXPECT_EQ(Line(), "hello world") << "cut removes the selection";
  EXPECT_EQ(console.GetCaret(), 0);
  Key(VK_END);
  Ctrl(22);
  EXPECT_EQ(Line(), "hello worldworld");
  Ctrl('a');
  EXPECT_EQ(Line(), "hello worldworld") << "other characters with Ctrl do nothing";
}

TEST_F(ConsoleClipboard, APasteTakesTheAllowedCharactersThatFit) {
  ASSERT_TRUE(Sys_SetClipboardText((std::string(300, 'p')).c_str()));
  Type("ab");
  Key(VK_HOME);
  // The two characters already there leave 199 - 2 = 197 places, so 197 of the 300 are taken and
  // the caret ends behind them.
  Ctrl(22);
  EXPECT_EQ(Line().size(), 199u);
  EXPECT_EQ(Line().substr(197), "ab") << "what stood after the caret stays";
  EXPECT_EQ(console.GetCaret(), 197);

  console.SetEditLine("");
  // The "|", the line feed and the "`" are left out one by one; they do not end the paste.
  ASSERT_TRUE(Sys_SetClipboardText("a|b\nc`d"));
  Ctrl(22);
  EXPECT_EQ(Line(), "abcd");
}

// ---------------------------------------------------------------------------------------------
// Drawing

class ConsoleDrawing : public test_support::TextureManagerFixture {
 protected:
  ConsoleDrawing() : TextureManagerFixture(0xFF00FF, 64) {}
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

  void SetUp() override {
    SetUpWindow(kWidth, kHeight);
    // A failed ASSERT inside SetUpWindow returns from that function alone, so SetUp has to stop
    // itself before it works without a window.
    if (HasFatalFailure()) return;
    // The file has to exist before SetBackgroundTexture asks for it below.
    test_support::WriteSolidTga(Manager.GetCategoryFolder(8) + "console_background.tga", 64, 64,
                                0x3050A0);
    savedWidth = CHotRect::ViewWidth;
    savedHeight = CHotRect::ViewHeight;
    CHotRect::ViewWidth = kWidth;
    CHotRect::ViewHeight = kHeight;
    // DejaVu Sans Mono at 13 pixels: cells of 8 pixels.
    ASSERT_TRUE(test_support::LoadDejaVu(font, "DejaVuSansMono.ttf", 13));
    savedFont = CTextPanel::SystemFont;
    CTextPanel::SystemFont = &font;
    console.Reset();
    console.SetBackgroundTexture("console_background.tga");
  }
  // SystemFont points at a member of this fixture, so it has to be put back before the fixture
  // goes. The font and the console give up their resources before the base class tears down.
  void TearDown() override {
    font.Clear();
    console.ReleaseResources();
    CTextPanel::SystemFont = savedFont;
    CHotRect::ViewWidth = savedWidth;
    CHotRect::ViewHeight = savedHeight;
    CInGameConsole::IsScreenshotPending = nullptr;
    TextureManagerFixture::TearDown();
  }
  // Clears to black first, so a black pixel afterwards means that the console drew nothing there.
  void DrawFrame() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GLSet2DMode(true, kWidth, kHeight);
    console.Draw();
    GLSet2DMode(false, 0, 0);
  }
  static test_support::Pixel At(int x, int y) {
    // Console rows count from the top and OpenGL's from the bottom: row 0 is read at 239.
    return test_support::ReadPixel(x, kHeight - 1 - y);
  }
  // The pixels in columns x0 to x1 - 1 of the text row whose top is at y (less the border's rows
  // 199 to 202) that an antialiased glyph of the text colour (green over the background's 80) or of
  // the selection colour (red without green) covers in good part.
  enum Ink { kText, kSelection };
  // The border's rows are left out because its green of 204 would pass the text test of more than
  // 110.
  int Pixels(int x0, int x1, int y, Ink ink) const {
    int count = 0;
    for (int row = y; row < y + font.LineHeight && row < kHeight; row++)
      for (int x = x0; x < x1 && (row < 199 || row > 202); x++) {
        const test_support::Pixel p = At(x, row);
        count += (ink == kText ? p[1] > 110 : p[0] > 150 && p[1] < 40) ? 1 : 0;
      }
    return count;
  }
  // The rows of column x that hold the border's colour.
  static std::vector<int> BorderRows(int x) {
    std::vector<int> rows;
    // The tolerance of 0 asks for the exact colour, so blended edges do not count. The caret has
    // the same colour, so its rows are found as well.
    for (int y = 0; y < kHeight; y++)
      if (test_support::PixelNear(At(x, y), {204, 204, 153}, 0)) rows.push_back(y);
    return rows;
  }

  int savedWidth = 0, savedHeight = 0;
  CFont font;
  CFont* savedFont = nullptr;
  CInGameConsole console;
};

TEST_F(ConsoleDrawing, OpenItShowsTheBackgroundTheBorderAndTheText) {
  test_support::FakeCounter counter;
  ASSERT_GE(console.GetBackgroundSlot(), 0);
  console.Toggle();
  counter.Advance(0.1);
  console.Printf("M");
  DrawFrame();
  EXPECT_TRUE(test_support::PixelNear(At(kWidth - 4, 100), {0x30, 0x50, 0xA0}));
  // Column 160 lies right of both the prompt and the single "M", so no glyph gets among the rows.
  const std::vector<int> rows = BorderRows(kWidth / 2);
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.front(), 199);
  EXPECT_LE(rows.back(), 202);
  // The newest line's first cell at (8, 165) and the prompt's at (0, 181) hold glyphs in the
  // text colour: some of the cell's pixels, not all of them.
  const int m = Pixels(8, 16, 165, kText);
  EXPECT_GT(m, 10);
  EXPECT_LT(m, 8 * 12) << "a glyph, not a block";
  EXPECT_GT(Pixels(0, 8, 181, kText), 4);
  EXPECT_TRUE(test_support::PixelNear(At(12, 100), {0x30, 0x50, 0xA0})) << "no older line";
  EXPECT_TRUE(test_support::PixelNear(At(100, 220), {0, 0, 0})) << "nothing below the panel";
}

// Half of the 0.1 s slide leaves the panel at -100, so the border's rows 199 to 202 stand at 99 to
// 102. UpdateSlide is not called here: Draw brings the position up to date itself.
TEST_F(ConsoleDrawing, HalfwayTheBorderSitsHalfwayDown) {
  test_support::FakeCounter counter;
  console.Toggle();
  counter.Advance(0.05);
  DrawFrame();
  const std::vector<int> rows = BorderRows(kWidth / 2);
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.front(), 99);
  EXPECT_LE(rows.back(), 102);
}

TEST_F(ConsoleDrawing, ClosedOrBeforeAScreenshotItDrawsNothing) {
  test_support::FakeCounter counter;
  DrawFrame();
  EXPECT_TRUE(test_support::PixelNear(At(kWidth - 4, 100), {0, 0, 0})) << "closed";
  EXPECT_TRUE(BorderRows(kWidth / 2).empty());

  console.Toggle();
  counter.Advance(0.2);
  // The console is open and fully down, so this answer alone keeps it from drawing; with the
  // pointer null again the same state is drawn.
  CInGameConsole::IsScreenshotPending = [] { return true; };
  DrawFrame();
  EXPECT_TRUE(test_support::PixelNear(At(kWidth - 4, 100), {0, 0, 0})) << "screenshot pending";
  CInGameConsole::IsScreenshotPending = nullptr;
  DrawFrame();
  EXPECT_TRUE(test_support::PixelNear(At(kWidth - 4, 100), {0x30, 0x50, 0xA0}));
}

TEST_F(ConsoleDrawing, TheSelectionHasItsColourAndTheCaretBlinks) {
  test_support::FakeCounter counter;
  // The scaled clock keeps the origin of its last use: start it at 0 on the test's counter.
  gGlobalTimer.SetMode(TIMER_RUNNING);
  gGlobalTimer.ResetTimeMultiplier(CGameTime::ZERO);
  console.Toggle();
  counter.Advance(0.3);  // 0.3 s: the slide has ended and the caret's phase is odd: it shows
  console.OnChar('a');
  console.OnChar('b');
  bool (*const savedKeyHeld)(int) = CInGameConsole::IsKeyHeld;
  // This fixture does not replace IsKeyHeld, so Shift is faked for the one key press. Left then
  // selects "b" and puts the caret under it.
  CInGameConsole::IsKeyHeld = [](int key) { return key == VK_SHIFT; };
  console.OnKeyDown(VK_LEFT);
  CInGameConsole::IsKeyHeld = savedKeyHeld;
  DrawFrame();
  // Cells of 8 pixels from x 0: ">", "a", then the selected "b", under which the caret's "_"
  // stands while it shows.
  EXPECT_GT(Pixels(8, 16, 181, kText), 4);
  EXPECT_GT(Pixels(16, 24, 181, kSelection), 4) << "the selection";
  // The border's rows are skipped by the count, so any hit here would be a stray glyph or a caret
  // in the wrong cell.
  EXPECT_EQ(Pixels(24, kWidth, 181, kText), 0) << "nothing after b";
  // The caret's "_" under "b" is drawn clear of the border, and blinks.
  // It has the border's colour: under it, that colour stands in rows of its own, a blank row
  // above the border's.
  const std::vector<int> border = BorderRows(kWidth / 2);
  ASSERT_FALSE(border.empty());
  std::vector<int> caret;
  // Column 20 runs through the middle of the cell of "b", 16 to 23. Rows above the border's first
  // one belong to the caret.
  for (int row : BorderRows(20))
    if (row < border.front()) caret.push_back(row);
  ASSERT_FALSE(caret.empty()) << "the caret";
  EXPECT_LT(caret.back(), border.front() - 1);
  counter.Advance(0.2);  // 0.5 s: even, a blank
  DrawFrame();
  EXPECT_GT(Pixels(16, 24, 181, kSelection), 4) << "the selection";
  // The caret's green of 204 counts as text ink, so a count of 0 shows that it is gone, while the
  // selected "b" has too little green to count.
  EXPECT_EQ(Pixels(16, 24, 181, kText), 0) << "no caret";
}

}  // namespace
