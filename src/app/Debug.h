// The debug commands of scripts and the in-game console (whose command lines are script text):
// settings read and changed by section and key while the game runs, statistics rows switched on
// and off, script timing, screenshots and the end of the game. The class has no state; its one
// instance is the script global gDebug. Reports go to the in-game console.
#pragma once

#include <cstdint>

class CDebug {
 public:
  void ListFeelAttributes(const char* section);
  void SetFeelAttribute(const char* section, const char* key, const char* value);
  float GetFloatFeelAttribute(const char* section, const char* key);
  // The text of a text key in place; null for keys of other types or when nothing matches.
  const char* GetStringFeelAttribute(const char* section, const char* key);
  void SaveUserSettings();

  // Rows whose lower-cased name equals the lower-cased pattern, or begins with it when the
  // pattern ends with "*"; an empty or absent pattern takes every row.
  void EnableStats(const char* pattern, bool on);
  void PerfBegin(int n);  // the stopwatch of row "Script<n>", n from 1 to 9
  void PerfEnd(int n);
  void ReportPathfinderStats();

  void SetNRAFlag(int32_t bits, bool on);
  void SetDrawFilter(int32_t bits, bool on);
  void MakeScreenshot();
  void EnableTgaSeries(bool on);
  void SetMusicVolume(int volume);
  void Quit();
  void ReportMemoryLeaks() {}
};

extern CDebug gDebug;
