// The performance counter: monotonic nanoseconds, so stored tick counts mean the same on every
// machine. Sleeps and thread names beside it.
#include <pthread.h>

#include <cerrno>
#include <cstdio>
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

void Sys_SetCurrentThreadName(const char* name) {
  // The system keeps 15 characters and refuses a longer name whole: cut it first.
  char shortName[16];
  std::snprintf(shortName, sizeof shortName, "%s", name ? name : "");
  pthread_setname_np(pthread_self(), shortName);
}

std::string Sys_GetCurrentThreadName() {
  char name[16] = "";
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return std::string();
  return name;
}
