/*
 * Keeps one record per cause that is on, so a cause prints when it starts and, if it came back,
 * once more when it stops. Stop removes the record, and the next Warn of that cause prints afresh.
 */
#include "core/RepeatedWarning.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "core/Console.h"

void CRepeatedWarning::Warn(int cause, int kind, const char* format, ...) {
  for (sCause& on : Causes) {
    if (on.cause != cause) continue;
    ++on.repeats;
    // A repeat is only counted: its own kind and arguments are dropped, and the count line reuses
    // the first text.
    return;
  }
  char text[CConsole::kMaxLineLength + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  CConsole::print(kind, "%s", text);
  Causes.push_back(sCause{cause, kind, 0, text});
}

void CRepeatedWarning::Stop(int cause) {
  for (size_t i = 0; i < Causes.size(); ++i) {
    if (Causes[i].cause != cause) continue;
    const sCause& on = Causes[i];
    if (on.repeats > 0)
      CConsole::print(on.kind, "%s (repeated %lld times)", on.text.c_str(),
                      static_cast<long long>(on.repeats));
    // Erased last, because the reference used for the count line points into this vector.
    Causes.erase(Causes.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

void CRepeatedWarning::StopAll() {
  while (!Causes.empty()) Stop(Causes.front().cause);
}

bool CRepeatedWarning::IsOn(int cause) const {
  for (const sCause& on : Causes)
    if (on.cause == cause) return true;
  return false;
}

int64_t CRepeatedWarning::GetRepeats(int cause) const {
  for (const sCause& on : Causes)
    if (on.cause == cause) return on.repeats;
  return 0;
}
