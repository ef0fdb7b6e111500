/*
 * Checks a console that takes text from callers, handles it on a thread of its own and turns it
 * into kept lines, an HTML log, progress values and window state. The fixture gives each test a
 * fresh console logging into an empty folder; a test sets its keys, calls Start, posts text and
 * then looks at the result. Posted text is handled later, so reads wait for the thread first,
 * through Sync, the helpers that call it, or Stop. Start mode, options and the global console
 * pointer are shared by the whole process, which is why they are saved and put back around each
 * test.
 */
#include "core/Console.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestFolder.h"

namespace {

namespace fs = std::filesystem;

// The log's fixed opening, up to the creation stamp. LogStartsWithTheHeader escapes it before
// using it in a regex, so the plus sign, dots, brackets and parentheses here match literally.
const char* const kLogHeader =
    "<html>\n<head>\n<title>Radovedazev console debug output</title>\n</head>\n"
    "<body text=\"#FFFFFF\" bgcolor=\"#000090\">\n<center><font size=+2>Console debug output<br>\n";
// The header's last piece, behind the creation stamp. LogBody cuts the log after its first
// occurrence, so it has to be the exact end of the header.
const char* const kLogHeaderEnd = "<font face=\"Arial,Helvetica\"><font size=-1>\n";

// A console of its own with its log in a folder of its own, and the Engine keys and start mode
// the test hands down; the globals are put back afterwards.
class ConsoleTest : public testing::Test {
 protected:
  // Saves the shared state before overwriting it. gConsole becomes null so that the static print
  // calls reach a console only in tests that assign one, and the folder is emptied first so that a
  // leftover log cannot satisfy a check.
  void SetUp() override {
    SavedMode = CConsole::GetStartMode();
    SavedOptions = CConsole::GetOptions();
    SavedConsole = gConsole;
    CConsole::SetStartMode(2);
    CConsole::SetOptions(Options);
    gConsole = nullptr;
    Folder = test_support::UniqueTestFolder("dunvarrow-console");
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    Console = std::make_unique<CConsole>();
    Console->LogFolder = Folder.string();
  }

  // Destroys the console first, while its options, start mode and log folder are still the ones it
  // ran with; only then is the shared state restored and the folder deleted.
  void TearDown() override {
    Console.reset();
    CConsole::SetStartMode(SavedMode);
    CConsole::SetOptions(SavedOptions);
    gConsole = SavedConsole;
    fs::remove_all(Folder);
  }

  // Kept apart from SetUp so that a test can change keys or assign gConsole before the thread
  // runs, or leave the thread out altogether.
  void Start() { Console->Start(nullptr); }
  // Returns once every message posted before has been handled.
  void Sync() { Console->SendCode(27); }

  // Hands PrintLines a writable, null-terminated copy, so the caller's string stays as it is. The
  // copy dies on return, though the lines may be handled only later.
  void Print(int kind, const std::string& text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    Console->PrintLines(kind, buffer.data());
  }

  // Copies each line into a string of its own, so the result stays valid when later prints drop
  // old lines.
  std::vector<std::string> Lines() {
    Sync();
    std::vector<std::string> lines;
    for (int i = 0; i < Console->GetLineCount(); i++) lines.emplace_back(Console->GetLine(i));
    return lines;
  }

  // Reads the file while the console still has it in use, so this also relies on handled lines
  // having reached the file by the time Sync returns.
  std::string ReadLog() {
    Sync();
    std::ifstream file(Console->GetLogPath());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // The log after its header.
  std::string LogBody() {
    std::string log = ReadLog();
    size_t end = log.find(kLogHeaderEnd);
    // Without the header's end the whole log is returned, so a failing comparison shows what was
    // really written.
    return end == std::string::npos ? log : log.substr(end + std::strlen(kLogHeaderEnd));
  }

  // Sets one Engine key, as the Engine section hands them down when it is read.
  void SetKey(bool sConsoleOptions::*key, bool value) {
    // The change is made in the fixture's own copy and the full set is handed over again, so
    // several calls add up instead of resetting each other.
    Options.*key = value;
    CConsole::SetOptions(Options);
  }

  sConsoleOptions Options;  // the keys' defaults
  fs::path Folder;
  std::unique_ptr<CConsole> Console;

 private:
  int SavedMode = 2;
  sConsoleOptions SavedOptions;
  CConsole* SavedConsole = nullptr;
};

// "a\n\nb\n" gives two lines, both of kind 3: the empty pieces between and after the breaks
// vanish. Text of breaks alone adds nothing, and a carriage return does not split a line.
TEST_F(ConsoleTest, SplitsTextIntoLinesAndDropsEmptyOnes) {
  Start();
  Print(3, "a\n\nb\n");
  Print(0, "\n\n");
  Print(0, "carriage\rreturn");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"a", "b", "carriage\rreturn"}));
  EXPECT_EQ(Console->GetLineKind(0), 3);
  EXPECT_EQ(Console->GetLineKind(1), 3);
}

// The two ways in have different limits: a printed text of 400 characters keeps 297, while the 500
// streamed ones keep 299, that is 250 s and 49 t.
TEST_F(ConsoleTest, CutsPrintedLinesAt297AndStreamLinesAt299) {
  Start();
  testing::internal::CaptureStderr();
  Print(0, std::string(400, 'p'));
  *Console << std::string(250, 's').c_str() << std::string(250, 't').c_str() << EOLN;
  std::vector<std::string> lines = Lines();
  // Ends the capture only after Lines has waited for the thread, so no late output escapes into
  // the test's own. The captured text itself is not checked.
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(297, 'p'));
  EXPECT_EQ(lines[1], std::string(250, 's') + std::string(49, 't'));
}

TEST_F(ConsoleTest, KeepsTheLast1000LinesDropping20AtATime) {
  Start();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 1001; i++) Print(0, "line " + std::to_string(i));
  std::vector<std::string> lines = Lines();
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(lines.size(), 981u);
  EXPECT_EQ(lines.front(), "line 20");
  EXPECT_EQ(lines.back(), "line 1000");
}

// Copies are asked for by serial number, which stays with its line however many old ones drop.
TEST_F(ConsoleTest, CopiesFromASerialNumberStayWithTheirLinesAcrossDrops) {
  Start();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 995; i++) Print(0, "line " + std::to_string(i));
  Sync();
  const uint64_t mark = Console->CountAddedLines();
  for (int i = 995; i < 1010; i++) Print(i == 1000 ? 1 : 0, "line " + std::to_string(i));
  Sync();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(mark, 995u);
  EXPECT_EQ(Console->CountAddedLines(), 1010u);

  // Receives the serial number to ask from next time. Passing it back with nothing added since
  // gives an empty copy, so a reader can poll without seeing a line twice.
  uint64_t next = 0;
  std::vector<sConsoleLine> since = Console->CopyLines(mark, &next);
  ASSERT_EQ(since.size(), 15u);
  EXPECT_EQ(since.front().text, "line 995");
  // Serial 995 + 5 = 1000, the one line printed with kind 1: the kind travels with its text.
  EXPECT_EQ(since[5].kind, 1);
  EXPECT_EQ(since.back().text, "line 1009");
  EXPECT_EQ(next, 1010u);
  EXPECT_TRUE(Console->CopyLines(next).empty());
  // A serial of a dropped line starts at the oldest kept one.
  std::vector<sConsoleLine> all = Console->CopyLines(3);
  // 1,010 lines were added and one drop took 20, which leaves 990 and makes serial 20 the oldest.
  ASSERT_EQ(all.size(), 990u);
  EXPECT_EQ(all.front().text, "line 20");
}

TEST_F(ConsoleTest, StateStringsPrefixTheLines) {
  Start();
  Console->PushStateString("A");
  Console->PushStateString("B");
  Print(0, "x");
  Console->PopStateString();
  Print(0, "x");
  Console->PopStateString();
  Console->PopStateString();  // nothing left to pop
  Print(0, "x");
  // Only ten states are kept: the eleventh push, "10", is ignored and does not push out the
  // oldest.
  for (int i = 0; i < 11; i++) Console->PushStateString(std::to_string(i).c_str());
  Print(0, "y");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"(A, B) x", "(A) x", "x",
                                               "(0, 1, 2, 3, 4, 5, 6, 7, 8, 9) y"}));
  EXPECT_NE(LogBody().find("(A, B) x<br>\n(A) x<br>\nx<br>\n"), std::string::npos);
}

// Each 300-character state is cut to 255, so a prefix takes 10 x 255 + 9 x 2 + 3 = 2,571
// characters. With up to 293 characters of text behind it, the shared text space runs out long
// before the line limit, and old lines must give way.
TEST_F(ConsoleTest, LongStatePrefixesNeverOverrunTheLineText) {
  Start();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 10; i++) Console->PushStateString(std::string(300, char('a' + i)).c_str());
  for (int i = 0; i < 1000; i++) Print(0, std::string(290, 'x') + std::to_string(i));
  std::vector<std::string> lines = Lines();
  testing::internal::GetCapturedStderr();
  // Each kept line holds ten 255-character states: far fewer than 1,000 lines fit.
  ASSERT_FALSE(lines.empty());
  EXPECT_LT(lines.size(), 200u);
  size_t total = 0;
  // The extra one counts each line's terminator, which takes up room in the text space too.
  for (const std::string& line : lines) total += line.size() + 1;
  EXPECT_LE(total, size_t(CConsole::kLineTextSize));
  // At 293 characters the text stays under the print limit of 297, so its number survives and
  // proves that the newest line was kept whole.
  std::string expectedTail = std::string(290, 'x') + "999";
  EXPECT_EQ(lines.back().substr(lines.back().size() - expectedTail.size()), expectedTail);
  EXPECT_EQ(lines.back().substr(0, 4), "(" + std::string(3, 'a'));
}

TEST_F(ConsoleTest, ProgressPercentagesAreBoundedAndDefinedForAnEmptyTotal) {
  Start();
  Sync();
  int x, y, width, height;
  Console->GetWindowPlacement(&x, &y, &width, &height);
  Console->BeginProgress("Loading");
  Sync();
  EXPECT_TRUE(Console->IsProgressShown());
  EXPECT_STREQ(Console->GetProgressTitle(), "Loading");
  int shownHeight;
  Console->GetWindowPlacement(&x, &y, &width, &shownHeight);
  EXPECT_EQ(shownHeight, height + 32);

  // A negative total selects the overload taking a percentage. Fractions are cut, not rounded
  // (42.9 gives 42, 2000000 of 3000000 gives 66), results stay within 0 to 100, not-a-number
  // counts as 0, and a total of 0 counts as finished.
  const struct {
    int current, total;
    float percent;  // used when total is negative
    int shown;
  } cases[] = {
      {0, -1, 150.0f, 100},  {0, -1, 42.9f, 42},     {0, -1, -5.0f, 0},     {0, -1, NAN, 0},
      {5, 3, 0, 100},        {1, 3, 0, 33},          {0, 0, 0, 100},        {7, 0, 0, 100},
      {2000000, 3000000, 0, 66},
  };
  for (const auto& c : cases) {
    if (c.total < 0)
      Console->ShowProgress(c.percent);
    else
      Console->ShowProgress(c.current, c.total);
    Sync();
    EXPECT_EQ(Console->GetProgressPercentage(), c.shown)
        << c.current << "/" << c.total << " or " << c.percent;
  }

  Console->BeginProgress(nullptr);  // while shown: new title, bar back to 0, no second growth
  Sync();
  EXPECT_EQ(Console->GetProgressPercentage(), 0);
  EXPECT_STREQ(Console->GetProgressTitle(), "");
  // The second call must change nothing: the window gives back its 32 extra pixels once, which the
  // height check below confirms.
  Console->EndProgress();
  Console->EndProgress();
  Sync();
  EXPECT_FALSE(Console->IsProgressShown());
  int endHeight;
  Console->GetWindowPlacement(&x, &y, &width, &endHeight);
  EXPECT_EQ(endHeight, height);
}

// The later of two colours wins, so the line is red, kind 1. Floats and doubles are written with
// three decimals, hence 5, 1.500 and 2.250 run together. EOLN also resets the kind, as the plain
// second line shows.
TEST_F(ConsoleTest, StreamInsertionBuildsALineInTheLastKindSet) {
  Start();
  *Console << COLOR_GREEN << COLOR_RED << "x=" << 5 << 1.5f << 2.25 << EOLN;
  *Console << "plain" << EOLN;
  std::vector<std::string> lines = Lines();
  EXPECT_EQ(lines, (std::vector<std::string>{"x=51.5002.250", "plain"}));
  EXPECT_EQ(Console->GetLineKind(0), 1);
  EXPECT_EQ(Console->GetLineKind(1), 0);
}

TEST_F(ConsoleTest, LogStartsWithTheHeader) {
  Start();
  std::string log = ReadLog();
  EXPECT_EQ(fs::path(Console->GetLogPath()), Folder / "console_output.html");
  // Puts a backslash before each character with a special meaning in a regex. The closing piece
  // contains none and is appended unchanged.
  std::regex header(std::regex_replace(kLogHeader, std::regex(R"([+\\.()\[\]])"), R"(\$&)") +
                    R"(created \d\d/\d\d/\d\d, \d\d:\d\d:\d\d\n</font></center>)" +
                    kLogHeaderEnd);
  EXPECT_TRUE(std::regex_match(log, header)) << log;
}

// Kind 0 gets no font tag at all, while numbers without a colour of their own, here 9 and -1, are
// written in white.
TEST_F(ConsoleTest, LogColoursEachKindAndPlainKindZero) {
  Start();
  for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 9, -1}) Print(kind, "k" + std::to_string(kind));
  EXPECT_EQ(LogBody(),
            "k0<br>\n"
            "<font color=\"#FF4040\">k1</font><br>\n"
            "<font color=\"#FFFF00\">k2</font><br>\n"
            "<font color=\"#00FF00\">k3</font><br>\n"
            "<font color=\"#FF80C0\">k4</font><br>\n"
            "<font color=\"#8080FF\">k5</font><br>\n"
            "<font color=\"#FF9000\">k6</font><br>\n"
            "<font color=\"#00FFFF\">k7</font><br>\n"
            "<font color=\"#FFFFFF\">k9</font><br>\n"
            "<font color=\"#FFFFFF\">k-1</font><br>\n");
}

// Inside a pre block a line ends in a bare newline. A line that closes one block and opens another
// stays inside; the final closing tag gets its line break again.
TEST_F(ConsoleTest, PreBlocksLoseTheirLineBreaks) {
  Start();
  for (const char* line : {"before", "<pre>", "inside", "</pre><pre>", "still", "</pre>", "after"})
    Print(0, line);
  EXPECT_EQ(LogBody(),
            "before<br>\n<pre>\ninside\n</pre><pre>\nstill\n</pre><br>\nafter<br>\n");
}

TEST_F(ConsoleTest, EachConsoleMayLogToADatedFile) {
  SetKey(&sConsoleOptions::separateFiles, true);
  Start();
  Print(0, "dated");
  EXPECT_NE(LogBody().find("dated<br>"), std::string::npos);
  std::string name = fs::path(Console->GetLogPath()).filename().string();
  std::regex dated(R"(console_output_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.html)");
  EXPECT_TRUE(std::regex_match(name, dated)) << name;
  EXPECT_TRUE(fs::exists(Console->GetLogPath()));
}

// Reads the file directly, without Sync, so that Stop alone is responsible for finishing the three
// posted lines.
TEST_F(ConsoleTest, StopHandlesEveryLinePostedBeforeIt) {
  Start();
  for (int i = 0; i < 3; i++) Print(0, "l" + std::to_string(i));
  Console->Stop();
  std::ifstream file((Folder / "console_output.html").string());
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("l0<br>\nl1<br>\nl2<br>\n"), std::string::npos);
}

TEST_F(ConsoleTest, GameModeIsSilentWithoutTheLogKey) {
  SetKey(&sConsoleOptions::saveToFile, false);
  gConsole = Console.get();
  Start();
  testing::internal::CaptureStderr();
  CConsole::print("silent %d", 1);
  CConsole::print(1, "silent %d", 2);
  Console->BeginProgress("silent");
  *Console << "silent" << EOLN;
  Sync();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Console->GetLineCount(), 0);
  EXPECT_FALSE(Console->IsProgressShown());
  EXPECT_TRUE(fs::is_empty(Folder));  // no log file either

  // The mode is changed while the thread runs and counts from the next print: the line is now
  // kept, yet the folder stays empty.
  CConsole::SetStartMode(0);  // outside the game's mode the key only decides about the log
  CConsole::print("heard");
  Sync();
  EXPECT_EQ(Console->GetLineCount(), 1);
  EXPECT_TRUE(fs::is_empty(Folder));
}

// Sets no key, so it depends on saveToFile being on by default.
TEST_F(ConsoleTest, GameModeWithTheLogKeyPrintsThroughTheConsoleThread) {
  gConsole = Console.get();
  Start();
  CConsole::print(2, "through %s", "the thread");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"through the thread"}));
  EXPECT_EQ(Console->GetLineKind(0), 2);
  EXPECT_NE(LogBody().find("<font color=\"#FFFF00\">through the thread</font><br>"),
            std::string::npos);
}

// No Sync here: without a running thread the text must be on stderr when print returns. Empty
// pieces are dropped and long lines cut at 297, just as on the thread.
TEST_F(ConsoleTest, WithoutAConsoleThreadPrintsReachStderrAtOnce) {
  testing::internal::CaptureStderr();
  CConsole::print(0, "first\n\nsecond %d", 2);  // no console at all
  gConsole = Console.get();                      // a console whose thread is not running
  CConsole::print(1, "%s", std::string(300, 'c').c_str());
  // Colours appear only on a terminal; the text is what counts.
  std::string log = std::regex_replace(testing::internal::GetCapturedStderr(),
                                       std::regex("\x1b\\[[0-9;]*m"), "");
  EXPECT_EQ(log, "first\nsecond 2\n" + std::string(297, 'c') + "\n");
}

TEST_F(ConsoleTest, ShowAndAutoShowOutsideTheGameMode) {
  Start();
  Console->Show(true);  // start mode 2: the window stays hidden
  Sync();
  EXPECT_FALSE(Console->IsWindowShown());

  // AutoShow(true) remembers that the window was hidden, and AutoShow(false) returns to that. With
  // showAutomatically off, the request further down leaves the window hidden.
  CConsole::SetStartMode(0);
  Console->AutoShow(true);
  Sync();
  EXPECT_TRUE(Console->IsWindowShown());
  Console->AutoShow(false);  // back to the visibility before
  Sync();
  EXPECT_FALSE(Console->IsWindowShown());

  SetKey(&sConsoleOptions::showAutomatically, false);
  Console->AutoShow(true);
  Sync();
  EXPECT_FALSE(Console->IsWindowShown());
}

TEST_F(ConsoleTest, PlacementIsKeptAsData) {
  Start();
  // Four different values, so that a swapped pair would be noticed.
  Console->SetWindowPlacement(10, 20, 300, 200);
  Sync();
  int x, y, width, height;
  Console->GetWindowPlacement(&x, &y, &width, &height);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(width, 300);
  EXPECT_EQ(height, 200);
}

}  // namespace
