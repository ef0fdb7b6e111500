// The script host: its libraries, its error reports, the choice between a script and its
// compiled twin, the game's reading from the globals archive, the switch and the close.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ScriptFixture.h"
#include "core/DistReport.h"
#include "core/PakFile.h"
#include "core/Stopwatch.h"
#include "support/PakArchiveBytes.h"

namespace {

namespace fs = std::filesystem;
using test_support::CompileChunk;
using test_support::ConsoleLines;

class LuaHostTest : public test_support::ScriptFixture {
 protected:
  // Parent folders are made as needed. The file is opened as binary so that compiled chunks keep
  // their bytes, and the temporary stream closes at the end of the statement, so the file is
  // complete before a script loads it.
  static void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Sets a file's modification time relative to a fixed moment.
  static void SetAge(const fs::path& path, int seconds) {
    fs::last_write_time(path, fs::file_time_type(std::chrono::hours(24 * 365 * 50)) +
                                  std::chrono::seconds(seconds));
  }
  // Texts of the lines, without kinds.
  static std::vector<std::string> Texts(const ConsoleLines& lines) {
    std::vector<std::string> texts;
    for (const auto& line : lines) texts.push_back(line.second);
    return texts;
  }
};

TEST_F(LuaHostTest, OpensTheOriginalLibrariesWithoutShellOrNativeCode) {
  gLua.DoString(
      "result = table.concat({type(os), type(package), type(require), type(io), type(debug),"
      " type(string.format), type(math.floor), type(table.insert), type(CObjectManager)}, ' ')");
  EXPECT_EQ(Global("result"), "nil nil nil nil nil function function function table");
}

// Every script runs in the sandbox: each case is stopped by one of its walls alone (the files
// named exist, hold text and lie where the process could read or write them).
TEST_F(LuaHostTest, ScriptsReachNoFileShellOrDebuggerOutsideTheData) {
  const fs::path outside = Root / "home/outside.lua";
  Write(outside, "escaped = 1");
  // The script counts its own runs, so the check at the end of the test can tell that both loaders
  // really ran it.
  Write(Data() / "globals/scripts/inside.lua", "inside = (inside or 0) + 1 return 'ran'");
  // The compiled bytes lie under a source's extension, so the refusal has to come from the content
  // and not from the name.
  Write(Data() / "globals/scripts/compiled.lua", CompileChunk("escaped = 1"));
  const fs::path written = Root / "home/written.txt";
  const std::string outsidePath = outside.string();
  const struct {
    std::string code;
    const char* error;
  } cases[] = {
      {"io.open('" + written.string() + "', 'w')", "global 'io'"},
      {"debug.getinfo(1)", "global 'debug'"},
      {"os.execute('true')", "global 'os'"},
      {"require('x')", "global 'require'"},
      {"package.loadlib('x', 'y')", "global 'package'"},
      {"assert(load(string.dump(function() escaped = 1 end)))()", "is a compiled chunk"},
      {"local bytes = string.dump(function() escaped = 1 end)"
       " assert(load(function() local b = bytes bytes = nil return b end))()",
       "is a compiled chunk"},
      {"assert(loadstring(string.dump(function() escaped = 1 end)))()", "is a compiled chunk"},
      {"dofile('" + outsidePath + "')", "is not a path below the data folder"},
      {"assert(loadfile('" + outsidePath + "'))()", "is not a path below the data folder"},
      {"dofile('../home/outside.lua')", "is not a path below the data folder"},
      {"dofile('globals\\\\..\\\\..\\\\home\\\\outside.lua')", "is not a path below the data folder"},
      {"dofile()", "is not a path below the data folder"},
      {"dofile('globals/scripts/compiled.lua')", "is a compiled chunk"},
  };
  for (const auto& c : cases) ExpectRaises(c.code, c.error);
  // Every piece of code that should have been stopped sets this one global, so a single check
  // covers them all.
  EXPECT_EQ(Global("escaped"), "nil");
  EXPECT_FALSE(fs::exists(written));
  // Each refusal of a file name leaves its line in the log.
  bool logged = false;
  for (const auto& line : TakeLines())
    logged = logged || line.second.find("LUA: dofile refused '" + outsidePath) == 0;
  EXPECT_TRUE(logged);

  // Inside the data the loaders work, through the engine's file system, with either separator.
  EXPECT_EQ(Eval("dofile('globals/scripts/inside.lua')"), "ran");
  EXPECT_EQ(Eval("loadfile('GLOBALS\\\\scripts\\\\inside.lua')()"), "ran");
  // On failure loadfile returns nil and a message instead of raising, so select picks the second
  // result.
  EXPECT_EQ(Eval("select(2, loadfile('globals/scripts/missing.lua'))"),
            "cannot open globals/scripts/missing.lua");
  // The reader hands over 'return ' and then '6 * 7'. Its third call ends the coroutine without a
  // value, which ends the chunk, and the joined text gives 42.
  EXPECT_EQ(Eval("load(coroutine.wrap(function() coroutine.yield('return ') "
                 "coroutine.yield('6 * 7') end))()"),
            "42");
  // A reader that ends at once makes an empty chunk. That compiles, so there is no message.
  EXPECT_EQ(Eval("select(2, load(function() return nil end, '=empty'))"), "nil");
  // One run came from dofile and one from calling what loadfile returned.
  EXPECT_EQ(Global("inside"), "2");
}

// A saved game's own script file runs in the same sandbox: code by design, but it changes the
// game and nothing outside it.
TEST_F(LuaHostTest, ASavedGamesScriptFileRunsInTheSandbox) {
  // This is a path without an extension, as place 2 expects; PlayFile finds the .lua file itself.
  const fs::path save = Root / "home/saves/slot1/-(MAIN)-";
  const fs::path written = Root / "home/written-by-a-save.txt";
  // The three lines show how far the script gets: the first takes effect, the second raises at the
  // missing library, and the third is never reached. Nothing undoes the first.
  Write(save.string() + ".lua", "restored = 1\nio.open(" + LuaStringLiteral(written.c_str()) +
                                    ", 'w'):write('x')\nafter = 1");
  testing::internal::CaptureStderr();
  gLua.PlayFile(save.c_str(), 2);
  // Lua's own message goes to stderr while the host's fixed lines go to the console, so the test
  // reads both.
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("global 'io'"), std::string::npos) << report;
  EXPECT_FALSE(fs::exists(written));
  EXPECT_EQ(Global("restored"), "1");
  EXPECT_EQ(Global("after"), "nil");
  EXPECT_EQ(Texts(TakeLines()).back(), "LUA: error while running the chunk.");
}

// The error reports still show the stack the error was raised on, though scripts have no
// debugger of their own.
TEST_F(LuaHostTest, ErrorReportsCarryTheStack) {
  testing::internal::CaptureStderr();
  // The function outer is global so that the traceback can name it, and it calls deepest as a
  // plain statement: with "return deepest()" the tail call would drop its frame from the stack.
  gLua.DoString("local function deepest() error('raised deep') end\nfunction outer() deepest() end\nouter()");
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("raised deep"), std::string::npos) << report;
  EXPECT_NE(report.find("stack traceback:"), std::string::npos) << report;
  EXPECT_NE(report.find("in function 'outer'"), std::string::npos) << report;
  EXPECT_EQ(Texts(TakeLines()).back(), "LUA: error while running the chunk.");
}

TEST_F(LuaHostTest, PrintGoesToTheLog) {
  gLua.DoString("print('river', 3)");
  // As in plain Lua the values are joined by a tab. The line arrives as kind 0 and carries no line
  // break.
  EXPECT_EQ(TakeLines(), (ConsoleLines{{0, "river\t3"}}));
}

TEST_F(LuaHostTest, ReportsEachFailureWithItsTwoLinesAndGoesOn) {
  Write(Data() / "globals/scripts/broken.lua", "x = = 1");
  const std::string path = test_support::ScriptFixture::Data().string() + "\\globals\\scripts";
  std::string shown;
  // The error report shows the path in lower case with forward slashes, so the expected text is
  // built in the same way from the real folder, which differs from run to run.
  for (char c : path) shown += c == '\\' ? '/' : static_cast<char>(std::tolower(c));
  shown += "/broken.lua";

  gLua.PlayFile("broken", 1);
  // Kind 5 marks the loading line and kind 1 the two error lines.
  EXPECT_EQ(TakeLines(), (ConsoleLines{{5, "Loading file: broken"},
                                       {1, "LUA: error in '" + shown + "'"},
                                       {1, "LUA: syntax error during pre-compilation."}}));
  gLua.DoString("error('raised')");
  // A chunk run from a string has no file, so its own text stands in the report as its name.
  EXPECT_EQ(TakeLines(), (ConsoleLines{{1, "LUA: error in 'error('raised')'"},
                                       {1, "LUA: error while running the chunk."}}));
  gLua.DoString("after = 'still running'");
  EXPECT_EQ(Global("after"), "still running");
  // Depth counts the runs in progress. It must come back to 0 after failed runs too, or later runs
  // would count as nested ones.
  EXPECT_EQ(gLua.Depth, 0);
}

TEST_F(LuaHostTest, ResultCodesFollowTheOriginalNumbering) {
  const struct {
    int luaCode;
    int code;
    const char* text;
  } cases[] = {
      {LUA_ERRRUN, 1, "LUA: error while running the chunk."},
      {LUA_ERRFILE, 2, "LUA: error opening the file."},
      {LUA_ERRSYNTAX, 3, "LUA: syntax error during pre-compilation."},
      {LUA_ERRMEM, 4, "LUA: memory allocation error."},
      {LUA_ERRERR, 5, "LUA: error while running _ERRORMESSAGE."},
  };
  // Lua's codes are not the host's: LUA_ERRRUN is 2 in Lua and becomes 1 here. A raw Lua code
  // passed to ReportLuaError could therefore pick the wrong text.
  for (const auto& c : cases) {
    EXPECT_EQ(MapLuaResult(c.luaCode), c.code);
    CLuaSystem::ReportLuaError("chunk", c.code);
    EXPECT_EQ(TakeLines(), (ConsoleLines{{1, "LUA: error in 'chunk'"}, {1, c.text}}));
  }
  // Code 0 is success and must stay silent. Code 9 lies outside the table and gets the general
  // text, so the two calls together leave just two lines.
  CLuaSystem::ReportLuaError("chunk", 0);
  CLuaSystem::ReportLuaError("chunk", 9);
  EXPECT_EQ(Texts(TakeLines()),
            (std::vector<std::string>{"LUA: error in 'chunk'", "LUA: unknown error."}));
}

TEST_F(LuaHostTest, ChoosesBetweenASourceAndItsCompiledTwinByTime) {
  // The twin is taken when it is newer or when there is no source. At equal times the source wins,
  // so a twin one second newer is loaded and one with the same time is not.
  const struct {
    bool source;
    bool twin;
    int twinNewerBy;  // seconds
    const char* loaded;
    const char* line;
  } cases[] = {
      {true, true, 0, "lua", "Loading file: pick"},
      {true, true, 1, "luc", "Loading compiled file: pick"},
      {true, true, -1, "lua", "Loading file: pick"},
      {false, true, 0, "luc", "Loading compiled file: pick"},
      {true, false, 0, "lua", "Loading file: pick"},
  };
  const fs::path source = Data() / "globals/scripts/pick.lua";
  const fs::path twin = Data() / "globals/scripts/pick.luc";
  for (const auto& c : cases) {
    // Removing a file that isn't there is no error, so the first round needs no special case.
    fs::remove(source);
    fs::remove(twin);
    if (c.source) Write(source, "loaded = 'lua'");
    if (c.twin) Write(twin, CompileChunk("loaded = 'luc'"));
    // The ages are set after both writes, since writing a file gives it a new time.
    if (c.source) SetAge(source, 0);
    if (c.twin) SetAge(twin, c.twinNewerBy);
    // Without this a round that loads nothing would pass on the value left by the round before.
    gLua.DoString("loaded = nil");
    gLua.PlayFile("pick", 1);
    EXPECT_EQ(Global("loaded"), c.loaded) << c.source << c.twin << c.twinNewerBy;
    EXPECT_EQ(Texts(TakeLines()), std::vector<std::string>{c.line});
  }
}

TEST_F(LuaHostTest, FindsEachPlaceAndReportsWhatIsMissing) {
  Write(Data() / "scenes/town/_local.lua", "place = 'scene'");
  Write(Data() / "globals/scripts/global.lua", "place = 'globals'");
  Write(Data() / "elsewhere/extra.lua", "place = 'path'");
  // This is just where a step up from the scripts folder leads, so a nil for those two names means
  // they were refused and not that there was nothing to find.
  Write(Data() / "globals/outside.lua", "place = 'escaped'");
  const struct {
    const char* name;
    int where;
    const char* place;
  } cases[] = {
      {"_local", 0, "scene"},
      {"global", 1, "globals"},
      {nullptr, 2, "path"},
      {"..\\outside", 1, "nil"},  // a name that leaves its folder is not looked for
      {"../outside", 1, "nil"},
      {"global", 7, "nil"},
  };
  const std::string extra = Data().string() + "\\elsewhere\\extra";
  for (const auto& c : cases) {
    gLua.DoString("place = nil");
    gLua.PlayFile(c.name ? c.name : extra.c_str(), c.where);
    EXPECT_EQ(Global("place"), c.place) << c.where << " " << (c.name ? c.name : extra);
  }
  TakeLines();
  gLua.PlayFile("absent", 1);
  const ConsoleLines lines = TakeLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, 5);
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the line. The rest holds a folder that changes from run to run.
  EXPECT_EQ(lines[0].second.rfind("lua playfile: cannot find file ", 0), 0u) << lines[0].second;
  EXPECT_NE(lines[0].second.find("scripts\\absent.lua"), std::string::npos) << lines[0].second;
}

// The host sits below the packages and the settings: what a new state opens and where scripts
// are found come only through the hooks handed down, which outlast a close.
TEST_F(LuaHostTest, OpensThePackagesAndFindsTheFoldersOnlyThroughItsHooks) {
  Write(Data() / "scenes/town/_local.lua", "place = 'scene'");
  Write(Data() / "globals/scripts/global.lua", "place = 'globals'");
  // The installed hooks are kept so that the second half of the test can hand them back and show
  // that the same host then works again.
  const sScriptHostHooks installed = gLua.GetHooks();
  // Packages are opened when a state starts, so the host is closed before the hooks change and
  // started again afterwards.
  gLua.Close();
  gLua.SetHooks(sScriptHostHooks());
  gLua.Start(0);
  // With empty hooks the new state has neither the engine's classes nor the bit functions.
  EXPECT_EQ(Eval("type(CObjectManager)"), "nil");
  EXPECT_EQ(Eval("type(band)"), "nil");
  TakeLines();
  gLua.PlayFile("_local", 0);
  gLua.PlayFile("global", 1);
  EXPECT_EQ(Global("place"), "nil");
  // Without a folder hook the scene place has no path to show at all, while the globals place is
  // left with a path relative to the current folder. Neither finds the files written above.
  EXPECT_EQ(TakeLines(), (ConsoleLines{{5, "lua playfile: cannot find file "},
                                       {5, "lua playfile: cannot find file .\\scripts\\global.lua"}}));
  gLua.Close();
  gLua.SetHooks(installed);
  gLua.Start(0);
  EXPECT_EQ(Eval("type(CObjectManager)"), "table");
  gLua.PlayFile("_local", 0);
  EXPECT_EQ(Global("place"), "scene");
  gLua.PlayFile("global", 1);
  EXPECT_EQ(Global("place"), "globals");
}

TEST_F(LuaHostTest, OnlyModeZeroNamesTheFilesItLoads) {
  gLua.Close();
  gLua.Start(1);
  Write(Data() / "globals/scripts/quiet.lua", "quiet = 1");
  Write(Data() / "globals/scripts/twin.luc", CompileChunk("twin = 1"));
  TakeLines();
  gLua.PlayFile("quiet", 1);
  gLua.PlayFile("twin", 1);
  EXPECT_EQ(Global("quiet"), "1");
  EXPECT_EQ(Global("twin"), "1");
  // Both scripts ran, as the two globals show, yet no loading line was written for the source or
  // for the twin.
  EXPECT_TRUE(TakeLines().empty());
  // Mode 1 drops only the loading lines. A missing script is still reported.
  gLua.PlayFile("absent", 1);
  const ConsoleLines lines = TakeLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].second.rfind("lua playfile: cannot find file ", 0), 0u);
}

TEST_F(LuaHostTest, CompiledScriptsOutsideTheDataTreeAreNotRun) {
  // Place 2 takes any path; its compiled twin must still be the program's own.
  const fs::path outside = Root / "home/mod";
  Write(outside.string() + ".lua", "origin = 'source'");
  Write(outside.string() + ".luc", CompileChunk("origin = 'compiled'"));
  SetAge(outside.string() + ".lua", 0);
  // By time alone the twin, five seconds newer, would be chosen, so the source can win only
  // because of where the twin lies.
  SetAge(outside.string() + ".luc", 5);
  gLua.PlayFile(outside.c_str(), 2);
  EXPECT_EQ(Global("origin"), "source");
}

class LuaHostGameModeTest : public LuaHostTest {
 protected:
  void TearDown() override {
    // The archive object is global and outlives the test; entries left in it would answer lookups
    // in later tests.
    gGlobalsPak.ClearEntries();
    LuaHostTest::TearDown();
  }
  // ASSERT needs a function that returns void, and when it fails it leaves only this helper. A
  // test goes on after a failed load and then fails at its own checks.
  void LoadGlobalsArchive(const std::vector<test_support::PakArchiveEntry>& entries) {
    const std::vector<uint8_t> bytes = test_support::PakArchiveBytes(entries);
    Write(Root / "globals.pak", std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(gGlobalsPak.Load((Root / "globals.pak").c_str()));
  }
};

TEST_F(LuaHostGameModeTest, PlacesZeroAndOneReadOnlyTheCompiledTwinFromTheArchive) {
  // An entry's name is its path below the data folder, with a leading backslash.
  LoadGlobalsArchive({{"\\globals\\scripts\\global.luc", CompileChunk("from = 'archive'")},
                      {"\\scenes\\town\\_local.luc", CompileChunk("scene = 'archive'")}});
  // Both forms lie on disk, so finding nothing shows that neither is used as a fallback.
  Write(Data() / "globals/scripts/sources.lua", "from = 'disk'");
  Write(Data() / "globals/scripts/sources.luc", CompileChunk("from = 'disk'"));
  gFileSystem.SetGameMode(true);
  TakeLines();

  gLua.PlayFile("global", 1);
  gLua.PlayFile("_local", 0);
  EXPECT_EQ(Global("from"), "archive");
  EXPECT_EQ(Global("scene"), "archive");
  // Files on disk are never read in the game, and a twin missing from the archive is silent.
  gLua.DoString("from = nil");
  gLua.PlayFile("sources", 1);
  EXPECT_EQ(Global("from"), "nil");
  // The loading line names the file before it is known to be there, so 'sources' is listed
  // although nothing ran.
  EXPECT_EQ(Texts(TakeLines()),
            (std::vector<std::string>{"Loading compiled file: global",
                                      "Loading compiled file: _local",
                                      "Loading compiled file: sources"}));
  // Place 2 names a path on disk in every mode.
  Write(Data() / "extra.lua", "from = 'path'");
  gLua.PlayFile((Data().string() + "\\extra").c_str(), 2);
  EXPECT_EQ(Global("from"), "path");
}

// In the game a script's dofile reads the archive, as every data file is read, never the disk.
TEST_F(LuaHostGameModeTest, ScriptsLoadFilesFromTheArchive) {
  LoadGlobalsArchive({{"\\globals\\scripts\\helpers.lua", "from = 'archive' return 'ran'"}});
  // The archive and the disk hold different scripts under one name, so the value of from tells
  // which was read.
  Write(Data() / "globals/scripts/helpers.lua", "from = 'disk'");
  Write(Data() / "globals/scripts/disk_only.lua", "from = 'disk'");
  gFileSystem.SetGameMode(true);
  EXPECT_EQ(Eval("dofile('globals/scripts/helpers.lua')"), "ran");
  EXPECT_EQ(Global("from"), "archive");
  EXPECT_EQ(Eval("select(2, loadfile('globals/scripts/disk_only.lua'))"),
            "cannot open globals/scripts/disk_only.lua");
}

TEST_F(LuaHostGameModeTest, TheBuiltGlobalsArchiveCarriesTheCompiledGlobalScript) {
  const char* game = std::getenv("DUNVARROW_GAME");
  // Without this variable the test fails and is not skipped. It names the built game, and the data
  // folder is looked for beside it.
  ASSERT_NE(game, nullptr);
  const fs::path built = fs::path(game).parent_path() / "data";
  ASSERT_TRUE(gGlobalsPak.Load((built / "globals.pak").c_str()));
  // The archive's entries are relative to the data folder: point the globals folder at ours,
  // where no script lies on disk.
  gFileSystem.SetGameMode(true);
  TakeLines();
  gLua.PlayFile("global", 1);
  // If the class is missing, the expression gives false instead of raising, so the check below
  // fails with a clear value.
  gLua.DoString("kind = type(GateTrigger) == 'table' and type(GateTrigger.OnInit)");
  EXPECT_EQ(Global("kind"), "function");
  // The script reads the clock through the timer and game time, builds a kind word with the bit
  // library from the objects package's constants, and computes the ferry's crossing with vectors.
  std::vector<std::string> texts;
  for (const auto& line : TakeLines()) texts.push_back(line.second);
  ASSERT_EQ(texts.size(), 5u);
  // The host's loading line comes first, so the script's own output starts at index 1. The clock
  // differs on every run, so only the start of that line is compared.
  EXPECT_EQ(texts[1].rfind("global.lua: universal clock at ", 0), 0u) << texts[1];
  EXPECT_EQ(texts[2], "global.lua: a weapon's kind word is 0x82008 (mesh bit set)");
  EXPECT_EQ(texts[3], "global.lua: the ferry crosses 32 m, midstream at (12, 0, 20)");
}

TEST_F(LuaHostTest, TheSwitchStopsRunsButNotCallsWithPushedArguments) {
  Write(Data() / "globals/scripts/switched.lua", "file = 1");
  // The function is defined while the switch is still on, because DoString does nothing once it is
  // off.
  gLua.DoString("function count(n) counted = (counted or 0) + n end");
  gLua.Enabled = 0;
  gLua.DoString("text = 1");
  gLua.PlayFile("switched", 1);
  // With the switch off no collection runs and the result is 0.
  EXPECT_EQ(gLua.CallGC(), 0);
  // The argument is already on the Lua stack when the call is made, and the call takes it from
  // there. count then adds 2 to nothing, so counted is 2.
  gLua.PushNumber(2);
  EXPECT_EQ(gLua.CallGlobal("count", 1), 0);
  EXPECT_EQ(Global("text"), "nil");
  EXPECT_EQ(Global("file"), "nil");
  EXPECT_EQ(Global("counted"), "2");
  EXPECT_TRUE(TakeLines().empty());
  gLua.Enabled = 1;
  // The same two runs now work, so it was the switch that stopped them and not the scripts.
  gLua.DoString("text = 1");
  gLua.PlayFile("switched", 1);
  EXPECT_EQ(Global("text"), "1");
  EXPECT_EQ(Global("file"), "1");
}

// A script calling back into the engine, which runs a script again.
int RunNested(lua_State* L) {
  gLua.DoString("nested = 1");
  // The sleep comes after the inner run has ended and while the outer one is still going, so the
  // 60 ms can be counted only if the watch is still running.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  // A C function called by Lua returns the number of its results, here none.
  return 0;
}

TEST_F(LuaHostTest, NestedEntriesRunTheStopwatchOnce) {
  CStopwatch watch;
  watch.SetEnabled(true);
  gLua.SetStopwatch(&watch);
  // This throws away the time so far, so the later reading covers only the run below.
  watch.GetSecondsAndReset();
  lua_register(gLua.State, "runNested", RunNested);
  gLua.DoString("runNested()");
  // The watch is a local, so the host must let go of it before the test returns.
  gLua.SetStopwatch(nullptr);
  EXPECT_EQ(Global("nested"), "1");
  // The inner run's end must not stop the watch while the outer one still runs.
  EXPECT_GE(watch.GetSecondsAndReset(), 0.055);
  EXPECT_EQ(gLua.Depth, 0);
}

TEST_F(LuaHostTest, StartAndCloseOutOfTurnOnlyComplain) {
  lua_State* open = gLua.State;
  gLua.DoString("kept = 1");
  // A second Start leaves everything as it was: the state, the mode, which stays 0 and does not
  // become 3, and the script's globals. It only writes one error line.
  gLua.Start(3);
  EXPECT_EQ(gLua.State, open);
  EXPECT_EQ(gLua.Mode, 0);
  EXPECT_EQ(Global("kept"), "1");
  ConsoleLines lines = TakeLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, 1);
  // The first close is in turn, so its lines are dropped. The second finds no state and complains
  // once.
  gLua.Close();
  TakeLines();
  gLua.Close();
  lines = TakeLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, 1);
  EXPECT_EQ(gLua.State, nullptr);
  gLua.DoString("x = 1");  // a closed host does nothing
  gLua.PlayFile("global", 1);
  gLua.ReportMemory();
  EXPECT_TRUE(TakeLines().empty());
}

TEST_F(LuaHostTest, CollectsOnDemandAndReportsMemory) {
  gLua.DoString("garbage = {} for i = 1, 20000 do garbage[i] = {i} end garbage = nil");
  // The 20000 small tables are unreachable by now. The bound is far below what they take, because
  // the exact amount depends on the platform.
  EXPECT_GT(gLua.CallGC(), 100);
  gLua.ReportMemory();
  const ConsoleLines lines = TakeLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, 4);
  int inUse = 0, threshold = 0;
  // sscanf returns how many numbers it read, so 2 means that the line has the expected form.
  EXPECT_EQ(std::sscanf(lines[0].second.c_str(), "%d / %d", &inUse, &threshold), 2);
  EXPECT_GT(inUse, 0);
  EXPECT_GE(threshold, inUse);
}

TEST_F(LuaHostTest, RegisterClassGivesScriptClassesABoundBase) {
  // A class named as its own base and a class without a base are both turned down, so Door stays
  // nil. This has to be checked before Gate is registered, since that creates Door too.
  gLua.RegisterClass("Door", "Door");
  gLua.RegisterClass("Door", nullptr);
  gLua.DoString("door = type(Door)");
  EXPECT_EQ(Global("door"), "nil");
  gLua.RegisterClass("Gate", "Door");
  gLua.DoString("gate = type(Gate) .. ' ' .. type(Door)");
  // The base was not known before, yet both names are tables now, so registering Gate made its
  // base as well.
  EXPECT_EQ(Global("gate"), "table table");
}

TEST_F(LuaHostTest, ListsTheCompiledScriptsOfBothFolders) {
  // The contents are no valid chunks, so the listing has to go by file names without loading
  // anything.
  Write(Data() / "scenes/town/_local.luc", "x");
  Write(Data() / "globals/scripts/global.luc", "x");
  Write(Data() / "globals/scripts/global.lua", "x");
  const bool saved = gDistReport;
  gDistReport = true;
  // A report from an earlier run could already hold the expected names, so it is removed first.
  fs::remove(Home() / "distreport.txt");
  gLua.ListCompiledScripts();
  // The flag is global and is put back before the checks, so the rest of the process sees its old
  // value.
  gDistReport = saved;
  const std::string report = ReadFile(Home() / "distreport.txt");
  EXPECT_NE(report.find("town\\_local.luc"), std::string::npos) << report;
  EXPECT_NE(report.find("globals\\scripts\\global.luc"), std::string::npos) << report;
  // The source lies beside its twin and must not be listed. The search is exact, since
  // "global.luc" doesn't contain "global.lua".
  EXPECT_EQ(report.find("global.lua"), std::string::npos) << report;
}

}  // namespace
