// The in-game console panel. So far whether it is open, which the frame step asks before it
// turns input into control, and the lines printed to it, which the panel will show.
#pragma once

#include <deque>
#include <string>

class CInGameConsole {
 public:
  static bool IsOpen() { return Open; }
  static void Toggle() { Open = !Open; }

  static void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // The lines printed so far, oldest first; the panel keeps the last kMaxLines.
  static const std::deque<std::string>& GetLines() { return Lines; }
  static void ClearLines() { Lines.clear(); }

  static constexpr size_t kMaxLines = 200;

 private:
  static inline bool Open = false;
  static inline std::deque<std::string> Lines;
};
