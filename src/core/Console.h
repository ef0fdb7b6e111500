// The engine's log.
//
// Every subsystem reports through CConsole::print with a kind: 0 plain, 1 error, 2 warning,
// 3 to 7 coloured notes. Until the console thread and its HTML log exist, lines go straight to
// stderr, coloured by kind when stderr is a terminal.
#pragma once

class CConsole {
 public:
  static void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static void print(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
};

extern CConsole* gConsole;
