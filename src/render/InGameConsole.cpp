#include "render/InGameConsole.h"

#include <cstdarg>
#include <cstdio>

void CInGameConsole::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string line(length > 0 ? size_t(length) : 0, '\0');
  if (length > 0) std::vsnprintf(line.data(), line.size() + 1, format, args);
  va_end(args);
  if (Lines.size() == kMaxLines) Lines.pop_front();
  Lines.push_back(std::move(line));
}
