// The performance counter: monotonic nanoseconds, so stored tick counts mean the same on every
// machine.
#include <cerrno>
#include <ctime>

#include "platform/Platform.h"

int64_t Sys_QueryPerformanceCounter() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t Sys_QueryPerformanceFrequency() { return 1000000000; }

void Sys_Sleep(uint32_t milliseconds) {
  timespec remaining;
  remaining.tv_sec = time_t(milliseconds / 1000);
  remaining.tv_nsec = long(milliseconds % 1000) * 1000000L;
  // A signal (SIGINT arrives as a window message) must not cut the sleep short.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}
