// Keeps the console from printing and saving while it lives, for set-ups and loops that log a
// line per item nobody reads, and puts the console's settings back afterwards.
#pragma once

#include "core/Console.h"

class CQuietConsole {
 public:
  CQuietConsole() : Mode(CConsole::GetStartMode()), Options(CConsole::GetOptions()) {
    sConsoleOptions quiet = Options;
    quiet.saveToFile = false;
    CConsole::SetOptions(quiet);
    CConsole::SetStartMode(2);
  }
  ~CQuietConsole() {
    CConsole::SetStartMode(Mode);
    CConsole::SetOptions(Options);
  }
  CQuietConsole(const CQuietConsole&) = delete;
  CQuietConsole& operator=(const CQuietConsole&) = delete;

 private:
  int Mode;
  sConsoleOptions Options;
};
