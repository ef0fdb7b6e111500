// The log sink: the platform reports through whatever the console installs, else to stderr.
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/Platform.h"

namespace {

void WriteToStderr(int kind, const char* text) {
  std::fprintf(stderr, "%s\n", text);
}

// Other threads (console, sound) may log while the main thread swaps the handler.
std::atomic<SysLogHandler> gLogHandler{&WriteToStderr};

}  // namespace

void Sys_SetLogHandler(SysLogHandler handler) {
  gLogHandler.store(handler ? handler : &WriteToStderr);
}

void Sys_Log(int kind, const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  const char* text = small;
  std::vector<char> large;
  if (length < 0) {
    text = format;  // a broken format still says something
  } else if (size_t(length) >= sizeof small) {
    large.resize(size_t(length) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    text = large.data();
  }
  va_end(again);
  gLogHandler.load()(kind, text);
}

bool Sys_StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }
