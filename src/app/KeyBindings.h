// Keyboard keys bound to console command lines, and the command lines themselves: "-" and "+"
// switch the scripts off and on, "bind <key> <command>" binds a key, anything else runs as a
// script statement. The bindings live in "keybinds.bin" in the user folder between games; a player
// without bindings of their own gets the game's defaults, "bind" lines in the globals folder's
// "keybinds.txt".
#pragma once

#include <cstdint>
#include <string>

#include "core/Dynarray.h"

struct sKeyBinding {
  int32_t ScanCode;  // DirectInput keyboard scan code, an index into the 256-byte key state
  char* Command;     // owned; null for a key bound to nothing
};

struct sCommandName {
  char Name[200];
};

class CKeyBindings {
 public:
  CKeyBindings();
  ~CKeyBindings();
  CKeyBindings(const CKeyBindings&) = delete;
  CKeyBindings& operator=(const CKeyBindings&) = delete;

  // Replaces the bindings with those of "keybinds.bin"; without a readable file, or with one that
  // binds nothing, with the game's defaults.
  void Load();
  // Adds the bindings of a defaults text: one "bind" line each, blank lines and lines starting
  // with "//" skipped. Any other line, or one naming no known key, gets an error line naming the
  // path and is skipped.
  void ReadDefaults(const std::string& text, const char* path);
  // Writes "keybinds.bin"; a file that cannot be written is skipped.
  void Save();
  // False (nothing changes) for a line without a key name known to "bind" and a command part.
  bool Bind(const char* line);
  // Runs the command of every binding whose key went down between the two keyboard states, once
  // per press: a key held since the last WaitForRelease runs nothing until it is let go.
  void ProcessKeys(const uint8_t keys[256], const uint8_t prevKeys[256]);
  // The keyboard states start again from nothing (a reset, a loaded game): the keys held now are
  // old presses, not new ones.
  void WaitForRelease();
  void ExecuteCommand(const char* line);
  void BeginCompletion(const char* prefix);
  const char* NextCompletion();  // the next known command name with the prefix, or null
  void OnBeginGame() {}

  // The file, in the user folder.
  static const char* const kFileName;
  // The defaults' file, in the globals folder.
  static const char* const kDefaultsName;

  int32_t CompletionIndex = 0;
  char CompletionPrefix[200] = {};
  int32_t CompletionPrefixLength = 0;
  Dynarray<sCommandName> CommandNames;
  Dynarray<sKeyBinding> Bindings;
  // Per scan code: seen up since the last WaitForRelease.
  uint8_t ReleaseSeen[256];

 private:
  void LoadPlayersFile();
  void LoadDefaults();
  void FreeBindings();
  void RemoveBinding(int index);
};
