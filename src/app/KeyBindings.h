// Keyboard keys bound to console command lines, and the command lines themselves: "-" and "+"
// switch the scripts off and on, "bind <key> <command>" binds a key, anything else runs as a
// script statement. The bindings live in "keybinds.bin" in the user folder between games.
#pragma once

#include <cstdint>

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
  CKeyBindings() = default;
  ~CKeyBindings();
  CKeyBindings(const CKeyBindings&) = delete;
  CKeyBindings& operator=(const CKeyBindings&) = delete;

  // Replaces the bindings with those of "keybinds.bin"; without a readable file there are none.
  void Load();
  // Writes "keybinds.bin"; a file that cannot be written is skipped.
  void Save();
  void Bind(const char* line);
  // Runs the command of every binding whose key went down between the two keyboard states.
  void ProcessKeys(const uint8_t keys[256], const uint8_t prevKeys[256]);
  void ExecuteCommand(const char* line);
  void BeginCompletion(const char* prefix);
  const char* NextCompletion();  // the next known command name with the prefix, or null
  void OnBeginGame() {}

  // The file, in the user folder.
  static const char* const kFileName;

  int32_t CompletionIndex = 0;
  char CompletionPrefix[200] = {};
  int32_t CompletionPrefixLength = 0;
  Dynarray<sCommandName> CommandNames;
  Dynarray<sKeyBinding> Bindings;

 private:
  void FreeBindings();
  void RemoveBinding(int index);
};
