// The in-game console panel. So far whether it is open, which the frame step asks before it
// turns input into control, and the notices it takes as an item of the user-interface layer;
// editing, history and drawing come with the console's code.
#pragma once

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

 private:
  static inline bool Open = false;
};
