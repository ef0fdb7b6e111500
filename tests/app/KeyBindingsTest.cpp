// Key bindings and console command lines: "bind" lines, "keybinds.bin" and the shipped defaults,
// command lines run as script statements, the "-" and "+" switches, a key held down (also across
// a reset), and damaged binding files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/KeyBindings.h"
#include "script/ScriptFixture.h"

namespace {

// Checks CKeyBindings from three sides: lines given to ExecuteCommand, files passed through Save
// and Load, and key states given to ProcessKeys. ProcessKeys takes the current keyboard state
// first and the previous one second, and a command runs when its key is down in the first and up
// in the second. Effects are observed through List, through Lua globals and through the console
// lines that TakeLines returns. The static helpers build the expected file bytes by hand, so the
// format is checked independently of Save.
class KeyBindings : public test_support::ScriptFixture {
 protected:
  std::filesystem::path File() const { return Root / "home" / "keybinds.bin"; }

  // The bindings as (scan code, command) pairs; "-" for no command.
  static std::vector<std::pair<int, std::string>> List(const CKeyBindings& bindings) {
    // Keeps the order of the bindings, which several tests compare. A null Command becomes "-"
    // because a std::string cannot be built from a null pointer.
    std::vector<std::pair<int, std::string>> list;
    for (const sKeyBinding& binding : bindings.Bindings)
      list.emplace_back(binding.ScanCode, binding.Command ? binding.Command : "-");
    return list;
  }

  // A keyboard state with the given scan codes down.
  static std::vector<uint8_t> KeysDown(std::initializer_list<int> codes) {
    // One byte per scan code, with 0x80 for a key that is down. Codes must stay below 256, as the
    // index is not checked.
    std::vector<uint8_t> keys(256, 0);
    for (int code : codes) keys[size_t(code)] = 0x80;
    return keys;
  }

  // A chunk is a four-character tag, the payload size as four little-endian bytes, and the
  // payload. The size leaves out the 8 bytes of tag and size, and a payload may itself be a row of
  // chunks.
  static std::string Chunk(const char* tag, const std::string& payload) {
    std::string bytes(tag, 4);
    const uint32_t size = uint32_t(payload.size());
    for (int i = 0; i < 4; i++) bytes += char((size >> (8 * i)) & 0xFF);
    return bytes + payload;
  }
  // The cast to unsigned gives negative numbers their two's complement bytes: -3 becomes FD FF FF
  // FF.
  static std::string Int(int32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; i++) bytes += char((uint32_t(value) >> (8 * i)) & 0xFF);
    return bytes;
  }
  // The terminating zero belongs to the payload, so "Quit" takes 5 bytes.
  static std::string Text(const std::string& text) { return text + std::string(1, '\0'); }

  CKeyBindings Bindings;
};

using Pairs = std::vector<std::pair<int, std::string>>;

TEST_F(KeyBindings, RebindingAKeyInEitherCaseMovesItToTheEndWithTheNewCommand) {
  Bindings.ExecuteCommand("bind q a()");
  Bindings.ExecuteCommand("bind w c()");
  Bindings.ExecuteCommand("BIND Q b()");
  // Scan code 16 is Q and 17 is W. The old Q entry is gone rather than changed in place, which is
  // why W now stands first.
  EXPECT_EQ(List(Bindings), (Pairs{{17, "c()"}, {16, "b()"}}));
}

TEST_F(KeyBindings, IncompleteAndUnknownBindLinesChangeNothing) {
  Bindings.ExecuteCommand("bind w c()");
  // "bind q" lacks the space after the key and is incomplete, whereas "bind q " is a valid line
  // that binds the key to nothing. The doubled space in the third line leaves no key name where
  // one is expected.
  for (const char* line : {"bind ", "bind q", "bind  q a()", "bind f13 a()", "bind qq a()"}) {
    Bindings.ExecuteCommand(line);
    EXPECT_EQ(List(Bindings), (Pairs{{17, "c()"}})) << line;
  }
}

TEST_F(KeyBindings, ABindLineNamesTheFunctionKeysInEitherCase) {
  // F1 to F10 run without a gap from 0x3B to 0x44, but F11 and F12 lie apart at 0x57 and 0x58, so
  // a code cannot be computed from the key's number alone.
  const struct {
    const char* Name;
    int ScanCode;
  } cases[] = {{"f1", 0x3B}, {"F5", 0x3F}, {"f9", 0x43}, {"F10", 0x44}, {"f11", 0x57},
               {"F12", 0x58}};
  for (const auto& c : cases) {
    CKeyBindings bindings;
    EXPECT_TRUE(bindings.Bind((std::string("bind ") + c.Name + " Run").c_str())) << c.Name;
    EXPECT_EQ(List(bindings), (Pairs{{c.ScanCode, "Run"}})) << c.Name;
  }
}

TEST_F(KeyBindings, AKeyBoundToNothingIsSavedWithAnEmptyCommandAndDoesNothing) {
  // The trailing space matters: it completes the line with an empty command, which is kept as a
  // null pointer.
  Bindings.ExecuteCommand("bind q ");
  EXPECT_EQ(List(Bindings), (Pairs{{16, "-"}}));
  const std::vector<uint8_t> up = KeysDown({}), down = KeysDown({16});
  Bindings.ProcessKeys(down.data(), up.data());
  EXPECT_TRUE(TakeLines().empty());
}

TEST_F(KeyBindings, TheFileHoldsOneKebdChunkAndReloads) {
  Bindings.ExecuteCommand("bind 1 Quit");
  Bindings.ExecuteCommand("bind q ");
  Bindings.Save();
  // The count comes first, then a keyN and keyS pair for each binding. A missing command is a keyS
  // of size 0, without even a terminating zero. The payload is 12 + 12 + 13 + 12 + 8 = 57 bytes,
  // which makes a file of 65.
  const std::string expected =
      Chunk("kebd", Chunk("numO", Int(2)) + Chunk("keyN", Int(2)) + Chunk("keyS", Text("Quit")) +
                        Chunk("keyN", Int(16)) + Chunk("keyS", ""));
  EXPECT_EQ(ReadFile(File()), expected);

  CKeyBindings loaded;
  loaded.Load();
  EXPECT_EQ(List(loaded), (Pairs{{2, "Quit"}, {16, "-"}}));
}

// Each case is a whole file; what loads and whether an error line comes with it.
TEST_F(KeyBindings, ADamagedFileLoadsWhatItHoldsAndSaysWhatItDropped) {
  const std::string pairQ = Chunk("keyN", Int(16)) + Chunk("keyS", Text("a()"));
  const std::string pairW = Chunk("keyN", Int(17)) + Chunk("keyS", Text("b()"));
  // The count is an upper limit: too small a count drops the later pairs silently, while too large
  // a count loads the pairs present and reports an error. A bad scan code costs only its own pair.
  // A keyN without a keyS stays as a key with no command, and the next keyN still starts a new
  // pair.
  const struct {
    const char* what;
    std::string file;
    Pairs loaded;
    bool error;
  } cases[] = {
      {"a count beyond the pairs", Chunk("kebd", Chunk("numO", Int(5)) + pairQ + pairW),
       {{16, "a()"}, {17, "b()"}}, true},
      {"a count below the pairs", Chunk("kebd", Chunk("numO", Int(1)) + pairQ + pairW),
       {{16, "a()"}}, false},
      {"a negative count", Chunk("kebd", Chunk("numO", Int(-3)) + pairQ), {}, false},
      {"a scan code outside the key state",
       Chunk("kebd", Chunk("numO", Int(2)) + Chunk("keyN", Int(300)) + Chunk("keyS", Text("x")) +
                         pairW),
       {{17, "b()"}}, true},
      {"a pair without its command",
       Chunk("kebd", Chunk("numO", Int(2)) + Chunk("keyN", Int(18)) + pairW),
       {{18, "-"}, {17, "b()"}}, false},
      {"no chunk", Chunk("kbd!", Chunk("numO", Int(1)) + pairQ), {}, false},
      {"not a chunk file", "bind q a()", {}, true},
  };
  for (const auto& c : cases) {
    WriteFile(File(), c.file);
    // Load has to replace the list: if it only added to it, this binding would show up in the
    // comparison.
    Bindings.ExecuteCommand("bind z stale()");
    Bindings.Load();
    EXPECT_EQ(List(Bindings), c.loaded) << c.what;
    bool error = false;
    // A first value of 1 marks an error line. Taking the lines also empties them, so one case's
    // error does not count for the next.
    for (const auto& line : TakeLines()) error |= line.first == 1;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST_F(KeyBindings, CommandLinesRunAsScriptStatements) {
  gLua.DoString("calls = 0 function Quit() calls = calls + 1 end");
  Bindings.ExecuteCommand("Quit");
  EXPECT_EQ(Global("calls"), "1") << "a bare name runs as a call";
  Bindings.ExecuteCommand("Quit()");
  // The two calls above make 2, and 2 * 10 = 20, so each line ran exactly once.
  Bindings.ExecuteCommand("calls = calls * 10");
  EXPECT_EQ(Global("calls"), "20");

  // No buffer cuts a long line short.
  const std::string value(5000, 'x');
  Bindings.ExecuteCommand(("bind l long = '" + value + "'").c_str());
  const std::vector<uint8_t> up = KeysDown({}), down = KeysDown({38});
  // Scan code 38 is L. Going through the key press also tests the stored copy of the command, not
  // just the line as it was typed.
  Bindings.ProcessKeys(down.data(), up.data());
  EXPECT_EQ(Global("long"), value);
}

TEST_F(KeyBindings, AHeldKeyRunsItsCommandOnceOnTheFrameItWentDown) {
  gLua.DoString("presses = 0");
  Bindings.ExecuteCommand("bind p presses = presses + 1");
  const std::vector<uint8_t> up = KeysDown({}), down = KeysDown({25});
  Bindings.ProcessKeys(down.data(), up.data());
  Bindings.ProcessKeys(down.data(), down.data());
  Bindings.ProcessKeys(down.data(), down.data());
  EXPECT_EQ(Global("presses"), "1");
  // The release alone runs nothing; it only lets the next call see the key go down again.
  Bindings.ProcessKeys(up.data(), down.data());
  Bindings.ProcessKeys(down.data(), up.data());
  EXPECT_EQ(Global("presses"), "2");
}

// A reset (a game loaded by the key itself) zeroes both keyboard states: the key still held is
// then down in the new state and up in the old one, and must not run its command again.
TEST_F(KeyBindings, AKeyHeldAcrossAResetRunsNothingUntilPressedAgain) {
  gLua.DoString("presses = 0");
  Bindings.ExecuteCommand("bind f9 presses = presses + 1");
  const std::vector<uint8_t> up = KeysDown({}), down = KeysDown({0x43});
  Bindings.ProcessKeys(down.data(), up.data());
  // Every pass shows the key as newly pressed, as a reset would. WaitForRelease must come before
  // ProcessKeys, or the command would run again.
  for (int frame = 0; frame < 20; frame++) {
    Bindings.WaitForRelease();
    Bindings.ProcessKeys(down.data(), up.data());
  }
  EXPECT_EQ(Global("presses"), "1");
  // Seeing the key up ends the wait, so the press that follows counts.
  Bindings.ProcessKeys(up.data(), down.data());
  Bindings.ProcessKeys(down.data(), up.data());
  EXPECT_EQ(Global("presses"), "2");
}

// A bound command that rebinds keys changes the list while the list is being walked.
TEST_F(KeyBindings, ABoundCommandMayRebindKeys) {
  gLua.DoString("runs = 0");
  // Everything after the key name is the command, so pressing A runs "bind a runs = runs + 1".
  // That moves A from the front to the end and shifts B to the front in the middle of the walk. B
  // must be neither skipped nor run twice, and the new A entry must wait for the next press.
  Bindings.ExecuteCommand("bind a bind a runs = runs + 1");
  Bindings.ExecuteCommand("bind b runs = runs + 10");
  const std::vector<uint8_t> up = KeysDown({}), down = KeysDown({30, 48});
  Bindings.ProcessKeys(down.data(), up.data());
  EXPECT_EQ(List(Bindings), (Pairs{{48, "runs = runs + 10"}, {30, "runs = runs + 1"}}));
  EXPECT_EQ(Global("runs"), "10") << "b ran once, the new binding of a not yet";
  Bindings.ProcessKeys(up.data(), down.data());
  Bindings.ProcessKeys(down.data(), up.data());
  // The second press runs both bindings: 10 + 10 + 1 = 21.
  EXPECT_EQ(Global("runs"), "21");
}

TEST_F(KeyBindings, WithoutAPlayersFileTheShippedDefaultsPutQuickSaveOnF5AndQuickLoadOnF9) {
  // The test reads the defaults from the source tree, so it fails at once when this environment
  // variable is not set.
  const char* source = std::getenv("DUNVARROW_SOURCE");
  ASSERT_NE(source, nullptr);
  std::filesystem::copy_file(std::filesystem::path(source) / "data/globals/keybinds.txt",
                             Data() / "globals/keybinds.txt");
  Bindings.Load();
  EXPECT_EQ(List(Bindings), (Pairs{{0x3F, "QuickSave"}, {0x43, "QuickLoad"}}));
  EXPECT_TRUE(TakeLines().empty());

  // A file of the player's own that binds something comes first.
  CKeyBindings players;
  players.Bind("bind q Quit");
  players.Save();
  Bindings.Load();
  // The defaults are still in place, yet F5 and F9 are absent: the player's file replaces them and
  // is not merged with them.
  EXPECT_EQ(List(Bindings), (Pairs{{16, "Quit"}}));
}

TEST_F(KeyBindings, DefaultLinesThatBindNoKeyAreReportedAndSkipped) {
  const std::string text =
      "// comment\r\n"
      "\n"
      "  bind F5 QuickSave\r\n"
      "QuickLoad\n"
      "bind f13 QuickLoad\n"
      "bind f9\n"
      "BIND F9 QuickLoad";
  Bindings.ReadDefaults(text, "globals\\keybinds.txt");
  EXPECT_EQ(List(Bindings), (Pairs{{0x3F, "QuickSave"}, {0x43, "QuickLoad"}}));
  const auto lines = TakeLines();
  ASSERT_EQ(lines.size(), 3u);
  for (size_t i = 0; i < lines.size(); i++) {
    EXPECT_EQ(lines[i].first, 1) << lines[i].second;
    EXPECT_NE(lines[i].second.find("globals\\keybinds.txt, line " + std::to_string(i + 4)),
              std::string::npos)
        << lines[i].second;
  }
}

TEST_F(KeyBindings, MinusStopsScriptCommandsUntilPlus) {
  gLua.DoString("n = 0");
  Bindings.ExecuteCommand("-");
  Bindings.ExecuteCommand("n = 1");
  Bindings.ExecuteCommand("+");
  // The statement given between the switches is dropped, not kept back to run after "+".
  EXPECT_EQ(Global("n"), "0");
  Bindings.ExecuteCommand("n = 2");
  EXPECT_EQ(Global("n"), "2");
}

TEST_F(KeyBindings, CompletionWalksTheMatchingNamesInOrder) {
  // Matching ignores case, so "sav" finds SaveGame and savescreen but not Say. Names come in the
  // order they were added: with an empty prefix SaveGame is first, although Quit precedes it in
  // the alphabet.
  for (const char* name : {"SaveGame", "Quit", "savescreen", "Say"}) {
    sCommandName entry = {};
    std::snprintf(entry.Name, sizeof entry.Name, "%s", name);
    Bindings.CommandNames.Add(entry);
  }
  Bindings.BeginCompletion("sav");
  EXPECT_STREQ(Bindings.NextCompletion(), "SaveGame");
  EXPECT_STREQ(Bindings.NextCompletion(), "savescreen");
  EXPECT_EQ(Bindings.NextCompletion(), nullptr);
  // A new BeginCompletion starts again from the first name, even after the previous walk has
  // reached its end.
  Bindings.BeginCompletion("");
  EXPECT_STREQ(Bindings.NextCompletion(), "SaveGame");
}

}  // namespace
