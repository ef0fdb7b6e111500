/*
 * Turns key presses into console command lines and keeps the list that links the two, in memory
 * and on disk. Loading fills Bindings from the player's file and, if that leaves it empty, from
 * the defaults text, whose lines go through the same Bind as a "bind" line run by ExecuteCommand.
 * ProcessKeys compares two keyboard states and hands the commands of freshly pressed keys to
 * ExecuteCommand, which may call Bind and so change the list. Bindings owns its command strings.
 * The completion methods stand apart from this and walk CommandNames.
 */
#include "app/KeyBindings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/PakFile.h"
#include "core/TextReader.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "script/LuaSystem.h"

const char* const CKeyBindings::kFileName = "keybinds.bin";
const char* const CKeyBindings::kDefaultsName = "keybinds.txt";

namespace {

// ScanCode counts in the same DirectInput codes as kVirtualKeyScanCodes: "a" is 30 here and 0x1E
// there.
struct sKeyName {
  const char* Name;
  int32_t ScanCode;
};

// The keys a "bind" line can name: letters, digits and the function keys.
const sKeyName kKeyNames[] = {
    {"a", 30},    {"b", 48},    {"c", 46},    {"d", 32},    {"e", 18},    {"f", 33},
    {"g", 34},    {"h", 35},    {"i", 23},    {"j", 36},    {"k", 37},    {"l", 38},
    {"m", 50},    {"n", 49},    {"o", 24},    {"p", 25},    {"q", 16},    {"r", 19},
    {"s", 31},    {"t", 20},    {"u", 22},    {"v", 47},    {"w", 17},    {"x", 45},
    {"y", 21},    {"z", 44},    {"0", 11},    {"1", 2},     {"2", 3},     {"3", 4},
    {"4", 5},     {"5", 6},     {"6", 7},     {"7", 8},     {"8", 9},     {"9", 10},
    {"f1", 0x3B}, {"f2", 0x3C}, {"f3", 0x3D}, {"f4", 0x3E}, {"f5", 0x3F}, {"f6", 0x40},
    {"f7", 0x41}, {"f8", 0x42}, {"f9", 0x43}, {"f10", 0x44}, {"f11", 0x57}, {"f12", 0x58},
};

// The case of the name does not matter, so "F1" and "f1" both give 0x3B. An unknown name gives -1,
// which no real scan code can be, and Bind refuses it.
int32_t ScanCodeOfKeyName(const std::string& name) {
  for (const sKeyName& key : kKeyNames)
    if (EqualsNoCase(name, key.Name)) return key.ScanCode;
  return -1;
}

// The caller owns the copy and must free it with delete[], as FreeBindings and RemoveBinding do.
// The extra byte carries the terminator.
char* CopyText(const char* text) {
  const size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

std::string FilePath() { return Sys_GetUserFolder() + CKeyBindings::kFileName; }

// Whether the next item of the open chunk carries the tag. The pairs of the file are read in
// their order: a lookup by tag alone would start again at the chunk's first pair once the pairs
// run out, and read it a second time.
bool NextItemIs(CChunkFile& file, const char* tag) {
  // Only a peek: the position is put back whatever was read. Fewer than 8 bytes left count as no
  // item, and only the first 4 of them are compared with the tag.
  const long at = file.Tell();
  char header[8];
  const bool whole = file.ReadRaw(header, 8) == 8;
  file.SeekTo(at);
  return whole && std::memcmp(header, tag, 4) == 0;
}

std::string DefaultsPath() {
  return std::string(gMainFeel ? gMainFeel->GetGlobalsDirectory() : "globals") + "\\" +
         CKeyBindings::kDefaultsName;
}

// The length check also guards Bind, which skips five characters unchecked. "BIND k jump" passes,
// a lone "bind" does not.
bool IsBindLine(std::string_view line) {
  return line.size() >= 5 && EqualsNoCase(line.substr(0, 5), "bind ");
}

}  // namespace

// All keys start as already released, so the first press works even if WaitForRelease was never
// called.
CKeyBindings::CKeyBindings() { std::memset(ReleaseSeen, 1, sizeof ReleaseSeen); }

CKeyBindings::~CKeyBindings() { FreeBindings(); }

void CKeyBindings::FreeBindings() {
  for (sKeyBinding& binding : Bindings) delete[] binding.Command;
  Bindings.Clear();
}

// The command is freed before the memmove overwrites its pointer. With 5 bindings and index 1, the
// 3 behind it move down one place and the count becomes 4. The index must be a valid one.
void CKeyBindings::RemoveBinding(int index) {
  delete[] Bindings[index].Command;
  std::memmove(&Bindings[index], &Bindings[index + 1],
               sizeof(sKeyBinding) * size_t(Bindings.count - index - 1));
  Bindings.count--;
}

void CKeyBindings::Load() {
  LoadPlayersFile();
  if (Bindings.count == 0) LoadDefaults();
}

void CKeyBindings::LoadPlayersFile() {
  // Emptying the list first means that a file that cannot be opened leaves no bindings, which is
  // what makes Load turn to the defaults.
  FreeBindings();
  CChunkFile file;
  if (!file.Open(CChunkFile::MODE_READ, FilePath().c_str())) return;
  file.BeginChunk("kebd");
  int32_t count = 0;
  file.ItemI32("numO", &count);
  for (int32_t i = 0; i < count; i++) {
    // The count comes from the file and may promise more pairs than it holds. A round that reads
    // neither item leaves the position at start, and the loop ends there instead of spinning
    // through the rest of the count.
    const long start = file.Tell();
    sKeyBinding binding = {0, nullptr};
    if (NextItemIs(file, "keyN")) file.ItemI32("keyN", &binding.ScanCode);
    if (NextItemIs(file, "keyS")) file.ItemOwnedString("keyS", &binding.Command);
    if (file.Tell() <= start) {
      CConsole::print(1, "%s holds %d of its %d key bindings", kFileName, i, count);
      break;
    }
    // The scan code indexes the 256 bytes of the keyboard state.
    if (binding.ScanCode < 0 || binding.ScanCode > 255) {
      CConsole::print(1, "%s: a binding of the scan code %d is dropped", kFileName,
                      binding.ScanCode);
      // This binding never reaches the list, so nothing else would free its string.
      delete[] binding.Command;
      continue;
    }
    Bindings.Add(binding, true);
  }
  file.EndChunk("kebd");
  file.Close();
}

void CKeyBindings::LoadDefaults() {
  const std::string path = DefaultsPath();
  std::string text;
  // At most 1 << 20 bytes (1,048,576) are asked for. If the read fails, the list simply stays
  // empty.
  if (!gFileSystem.ReadWhole(&gGlobalsPak, path.c_str(), 1 << 20, text)) return;
  ReadDefaults(text, path.c_str());
}

void CKeyBindings::ReadDefaults(const std::string& text, const char* path) {
  CTextReader reader(text);
  std::string line;
  int number = 0;
  while (reader.ReadRestOfLine(line, 4096)) {
    // Counted before blank and comment lines are skipped, so the number reported is the line's
    // place in the whole text.
    number++;
    const size_t start = line.find_first_not_of(" \t\v\f\r");
    if (start == std::string::npos || line.compare(start, 2, "//") == 0) continue;
    const std::string_view bind = std::string_view(line).substr(start);
    // Only bindings: any other command line would run as a script statement at every start.
    if (!IsBindLine(bind) || !Bind(std::string(bind).c_str()))
      CConsole::print(1, "%s, line %d: \"%.100s\" binds no key; it is skipped", path, number,
                      std::string(bind).c_str());
  }
}

void CKeyBindings::Save() {
  CChunkFile file;
  if (!file.Open(CChunkFile::MODE_WRITE, FilePath().c_str())) return;
  file.BeginChunk("kebd");
  // The count goes first and each keyN before its keyS, because LoadPlayersFile reads them back in
  // exactly this order.
  int32_t count = Bindings.count;
  file.ItemI32("numO", &count);
  for (sKeyBinding& binding : Bindings) {
    file.ItemI32("keyN", &binding.ScanCode);
    file.ItemOwnedString("keyS", &binding.Command);
  }
  file.EndChunk("kebd");
  file.Close();
}

// The line must already have passed IsBindLine. For "bind k jump" the rest is "k jump", the blank
// is at 1, the key is "k" and the command is "jump". A second space after "bind" puts the blank at
// 0 and fails. "bind k " with nothing behind the space succeeds and leaves the key with a null
// command. The key is looked up before the old binding is removed, so a refused line changes
// nothing.
bool CKeyBindings::Bind(const char* line) {
  const std::string rest = line + 5;  // after "bind "
  const size_t blank = rest.find(' ');
  if (blank == 0 || blank == std::string::npos) return false;
  const int32_t scanCode = ScanCodeOfKeyName(rest.substr(0, blank));
  if (scanCode < 0) return false;
  for (int i = 0; i < Bindings.count; i++) {
    if (Bindings[i].ScanCode == scanCode) {
      RemoveBinding(i);
      break;
    }
  }
  const char* command = rest.c_str() + blank + 1;
  Bindings.Add(sKeyBinding{scanCode, *command ? CopyText(command) : nullptr}, true);
  return true;
}

void CKeyBindings::WaitForRelease() { std::memset(ReleaseSeen, 0, sizeof ReleaseSeen); }

void CKeyBindings::ProcessKeys(const uint8_t keys[256], const uint8_t prevKeys[256]) {
  // Marks must be updated before the test below. Suppose scan code 30 is held when WaitForRelease
  // clears its mark: even if prevKeys[30] reads as up, the press is ignored. Once a call sees the
  // key up the mark is 1, and the next press runs its command.
  for (int i = 0; i < 256; i++)
    if (!(keys[i] & 0x80)) ReleaseSeen[i] = 1;
  auto wentDown = [&](const sKeyBinding& binding) {
    const int32_t code = binding.ScanCode;
    return binding.Command && (keys[code] & 0x80) && !(prevKeys[code] & 0x80) && ReleaseSeen[code];
  };
  if (std::none_of(Bindings.begin(), Bindings.end(), wentDown)) return;
  // A command may bind keys itself, which reorders the list and frees commands: the commands
  // of this frame are taken as they were bound when it began, and run from copies.
  std::vector<std::string> commands;
  for (const sKeyBinding& binding : Bindings)
    if (wentDown(binding)) commands.emplace_back(binding.Command);
  for (const std::string& command : commands) ExecuteCommand(command.c_str());
}

// The order of the tests matters: "-", "+" and "bind" lines contain no '(' and usually no '=', so
// they would otherwise be run as script calls.
void CKeyBindings::ExecuteCommand(const char* line) {
  if (!line) return;
  if (std::strcmp(line, "-") == 0) {
    gLua.Enabled = 0;
    return;
  }
  if (std::strcmp(line, "+") == 0) {
    gLua.Enabled = 1;
    return;
  }
  if (IsBindLine(line)) {
    Bind(line);
    return;
  }
  // A bare name runs as a call without arguments.
  if (!std::strchr(line, '=') && !std::strchr(line, '(')) {
    // "jump" becomes "jump()", while "jump(2)" and "speed=3" reach the script unchanged.
    const std::string call = std::string(line) + "()";
    gLua.DoString(call.c_str());
    return;
  }
  gLua.DoString(line);
}

void CKeyBindings::BeginCompletion(const char* prefix) {
  // A longer prefix is cut to 199 characters, and the length is measured after the cut. A null
  // prefix becomes the empty one, which matches every name.
  std::snprintf(CompletionPrefix, sizeof CompletionPrefix, "%s", prefix ? prefix : "");
  CompletionPrefixLength = int32_t(std::strlen(CompletionPrefix));
  CompletionIndex = 0;
}

const char* CKeyBindings::NextCompletion() {
  const std::string_view prefix(CompletionPrefix, size_t(CompletionPrefixLength));
  int32_t matches = 0;
  for (const sCommandName& name : CommandNames) {
    const std::string_view text(name.Name, strnlen(name.Name, sizeof name.Name));
    if (text.size() < prefix.size() || !EqualsNoCase(text.substr(0, prefix.size()), prefix))
      continue;
    // Each call scans from the start and skips the matches already given. With CompletionIndex at
    // 2, matches 0 and 1 are passed over, the third is returned and the index becomes 3. After the
    // last match the index stays put, so further calls also return null while the names are
    // unchanged. The pointer returned points into CommandNames.
    if (matches++ == CompletionIndex) {
      CompletionIndex++;
      return name.Name;
    }
  }
  return nullptr;
}
