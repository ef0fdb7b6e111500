// The console package and gcprint through scripts: texts printed as they stand at their kinds,
// the overloads of print and ShowProgress, the window switch, the refused replacement of
// gConsole, and gcprint into the in-game console.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <lua.hpp>
#include <string>

#include "ScriptFixture.h"
#include "render/InGameConsole.h"
#include "script/packages/ConsoleBindings.h"

namespace {

using test_support::ConsoleLines;

// Points gInGameConsole at a console owned by the fixture, so gcprint output can be read back.
// TearDown puts the old pointer back before the fixture's console is destroyed, which would
// otherwise leave the global dangling.
class ConsolePackageTest : public test_support::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    savedInGameConsole = gInGameConsole;
    gInGameConsole = &inGame;
  }
  void TearDown() override {
    gInGameConsole = savedInGameConsole;
    // The start mode is static and one test sets it to 0, so it is set to 2 here to keep that
    // change from reaching later tests.
    CConsole::SetStartMode(2);
    ScriptFixture::TearDown();
  }
  std::string Log() {
    Console->SendCode(27);
    // Opened as binary so that the text is compared as written, without line ending translation.
    std::ifstream file(Console->GetLogPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  CInGameConsole inGame;
  CInGameConsole* savedInGameConsole = nullptr;
};

TEST_F(ConsolePackageTest, ConstantsAreTheConsoleKinds) {
  // Joining the nine constants checks them at once: EOLN and COLOR_WHITE are both 0, and the
  // others run from 1 to 7 in this order.
  EXPECT_EQ(Eval("EOLN .. COLOR_WHITE .. COLOR_RED .. COLOR_YELLOW .. COLOR_GREEN .. COLOR_PURPLE"
                 " .. COLOR_BLUE .. COLOR_ORANGE .. COLOR_LBLUE"),
            "001234567");
  EXPECT_EQ(Eval("tolua.type(gConsole)"), "CConsole");
}

TEST_F(ConsolePackageTest, PrintTakesTheTextAsItStandsAtItsKind) {
  // Drops lines printed before this point, so the comparison below sees only this test's output.
  TakeLines();
  // With two arguments the first is the kind, and 2.9 is cut to 2. A single number is text, so 42
  // prints as "42" at kind 0. The percent signs must come out unchanged, which would fail if the
  // text were used as a format.
  ASSERT_EQ(Run("gConsole:print('100%') gConsole:print(COLOR_RED, 'e') gConsole:print(2.9, 'w')"
                " gConsole:print(42) gConsole:print('%s%n')"),
            "");
  EXPECT_EQ(TakeLines(), (ConsoleLines{{0, "100%"}, {1, "e"}, {2, "w"}, {0, "42"}, {0, "%s%n"}}));
  const std::string log = Log();
  EXPECT_NE(log.find("100%"), std::string::npos);
  EXPECT_NE(log.find("#FF4040\">e"), std::string::npos) << log;

  ExpectRaises("gConsole:print({})", "error in function 'print'.");
  ExpectRaises("gConsole.print(nil, 'x')", "invalid 'self' in function 'print'");
  ExpectRaises("gConsole.print(5, 'x')", "error in function 'print'.");

  // A text past the console's buffer is cut, not written past it.
  ASSERT_EQ(Run("gConsole:print(string.rep('x', 70000))"), "");
  const ConsoleLines lines = TakeLines();
  ASSERT_FALSE(lines.empty());
  // Of the 70000 characters, the first line holds 297.
  EXPECT_EQ(lines[0].second, std::string(297, 'x'));
}

TEST_F(ConsolePackageTest, ProgressAndStateStrings) {
  // With two arguments the result is a share: 1 of 4 gives 25. Values past the end, such as 150 or
  // 5 of 3, stop at 100, even for 1e300, which no integer type could hold. Fractions are dropped,
  // so 42.7 gives 42.
  const struct {
    const char* call;
    int percentage;
  } cases[] = {{"gConsole:ShowProgress(150)", 100},
               {"gConsole:ShowProgress(5, 3)", 100},
               {"gConsole:ShowProgress(1, 4)", 25},
               {"gConsole:ShowProgress(1e300, 2)", 100},
               {"gConsole:ShowProgress(42.7)", 42}};
  ASSERT_EQ(Run("gConsole:BeginProgress('loading')"), "");
  for (const auto& c : cases) {
    ASSERT_EQ(Run(c.call), "") << c.call;
    Console->SendCode(27);
    EXPECT_EQ(Console->GetProgressPercentage(), c.percentage) << c.call;
  }
  EXPECT_STREQ(Console->GetProgressTitle(), "loading");
  ExpectRaises("gConsole:ShowProgress('x')", "error in function 'ShowProgress'.");
  ASSERT_EQ(Run("gConsole:EndProgress() gConsole:PushStateString('s') gConsole:PopStateString()"),
            "");
  Console->SendCode(27);
  EXPECT_FALSE(Console->IsProgressShown());
}

TEST_F(ConsolePackageTest, ShowDefaultsToShowingAndNilHides) {
  CConsole::SetStartMode(0);
  ASSERT_EQ(Run("gConsole:Show()"), "");
  Console->SendCode(27);
  EXPECT_TRUE(Console->IsWindowShown());
  // An explicit nil differs from no argument: Show() shows the window, while Show(nil) hides it.
  ASSERT_EQ(Run("gConsole:Show(nil)"), "");
  Console->SendCode(27);
  EXPECT_FALSE(Console->IsWindowShown());
  ExpectRaises("gConsole:Show('yes')", "error in function 'Show'.");
}

TEST_F(ConsolePackageTest, TheEngineConsoleCannotBeReplaced) {
  ExpectRaises("gConsole = nil", "invalid type in variable assignment.");
  ExpectRaises("gConsole = 5", "invalid type in variable assignment.");
  ExpectRaises("gConsole = Vector:instance()", "invalid type in variable assignment.");
  // After the three refused assignments the C++ pointer is still the fixture's console, not just
  // the script's view of it.
  EXPECT_EQ(gConsole, Console);
  ASSERT_EQ(Run("gConsole = gConsole"), "") << "its own console changes nothing";
  TakeLines();
  ASSERT_EQ(Run("gConsole:print('still here')"), "");
  EXPECT_EQ(TakeLines(), (ConsoleLines{{0, "still here"}}));
}

TEST_F(ConsolePackageTest, GcprintWritesIntoTheInGameConsole) {
  // A number is accepted as text, and 5% passes through unchanged, as with print.
  ASSERT_EQ(Run("gConsole:gcprint('5%') gConsole:gcprint(7)"), "");
  EXPECT_EQ(inGame.GetLines(), (std::deque<std::string>{"5%", "7"}));
  ExpectRaises("CConsole.gcprint(3, 'x')", "error in function 'gcprint'.");
  ExpectRaises("CConsole.gcprint(nil, 'x')", "invalid 'self' in function 'gcprint'");
  ExpectRaises("gConsole:gcprint()", "error in function 'gcprint'.");
  ASSERT_EQ(Run("gConsole:gcprint(string.rep('y', 70000))"), "");
  EXPECT_EQ(inGame.GetLines().back(), std::string(297, 'y'));
  // TearDown restores the saved pointer, so clearing the global here does not outlast the test.
  gInGameConsole = nullptr;
  EXPECT_EQ(Run("gConsole:gcprint('nowhere')"), "") << "no in-game console: nothing happens";
}

TEST_F(ConsolePackageTest, ClosingRemovesTheNames) {
  // The script state stays open after the bindings are closed, so the names can be looked up and
  // must read as nil.
  CloseConsoleBindings(gLua.State);
  for (const char* name : {"EOLN", "COLOR_RED", "COLOR_LBLUE", "CConsole", "gConsole"})
    EXPECT_EQ(Global(name), "nil") << name;
}

}  // namespace
