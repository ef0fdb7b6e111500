// The in-game console panel. So far whether it is open, which the frame step asks before it
// turns input into control.
#pragma once

class CInGameConsole {
 public:
  static bool IsOpen() { return Open; }
  static void Toggle() { Open = !Open; }

 private:
  static inline bool Open = false;
};
