// The in-game console panel. So far whether it is open, which the frame step asks before it
// turns input into control, the lines printed to it, which the panel will show, and the notices
// it takes as an item of the user-interface layer; editing, history and drawing come with the
// console's code.
#pragma once

#include <deque>
#include <string>

#include "render/HotRect.h"

class CInGameConsole : public CHotRect {
 public:
  static bool IsOpen() { return Open; }
  static void Toggle() { Open = !Open; }
  bool IsShown() const override { return Open; }

  void OnKeyDown(int virtualKey) override {}
  // With Ctrl held the clipboard keys, else a typed character.
  void OnClipboardKey(int character) {}
  void SetBackgroundTexture(const char* name) { BackgroundTexture = name ? name : ""; }

  std::string BackgroundTexture;

  static void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // The lines printed so far, oldest first; the panel keeps the last kMaxLines.
  static const std::deque<std::string>& GetLines() { return Lines; }
  static void ClearLines() { Lines.clear(); }

  static constexpr size_t kMaxLines = 200;

 private:
  static inline bool Open = false;
  static inline std::deque<std::string> Lines;
};
