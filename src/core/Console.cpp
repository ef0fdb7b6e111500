#include "core/Console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/Platform.h"

CConsole* gConsole = nullptr;

namespace {

// ANSI colours nearest to the console's kind colours (kind 0 and unknown kinds plain).
const char* KindColour(int kind) {
  switch (kind) {
    case 1: return "\x1b[91m";
    case 2: return "\x1b[93m";
    case 3: return "\x1b[92m";
    case 4: return "\x1b[95m";
    case 5: return "\x1b[94m";
    case 6: return "\x1b[33m";
    case 7: return "\x1b[96m";
    default: return nullptr;
  }
}

void Write(int kind, const char* format, va_list args) {
  static char text[65536];  // the console formats into 64 KB; main thread only
  std::vsnprintf(text, sizeof text, format, args);
  static const bool colour = Sys_StderrIsTerminal();
  const char* start = colour ? KindColour(kind) : nullptr;
  size_t length = std::strlen(text);
  bool newline = length > 0 && text[length - 1] == '\n';
  std::fprintf(stderr, "%s%s%s%s", start ? start : "", text, start ? "\x1b[0m" : "",
               newline ? "" : "\n");
}

}  // namespace

void CConsole::print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Write(0, format, args);
  va_end(args);
}

void CConsole::print(int kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Write(kind, format, args);
  va_end(args);
}
