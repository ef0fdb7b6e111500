// The performance counter: monotonic nanoseconds, so stored tick counts mean the same on every
// machine. Sleeps and thread names beside it.
#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#define DUNVARROW_TIME_STAMP 1
#endif

#include "platform/Platform.h"

int64_t Sys_QueryPerformanceCounter() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t Sys_QueryPerformanceFrequency() { return 1000000000; }

// The monotonic clock costs tens of nanoseconds a reading in a virtual machine (its page of the
// hypervisor's clock is read under a retry loop); the time-stamp counter is read by one
// instruction. The counter is only usable where its rate stays the same in every power state and
// on every core (the processor says so: "invariant").
namespace {

#ifdef DUNVARROW_TIME_STAMP

struct sTimeStampScale {
  bool Valid = false;
  uint64_t OriginTicks = 0;
  int64_t OriginNs = 0;
  uint64_t NsPerTick32 = 0;  // nanoseconds per tick, in units of 2^-32
};

struct sBothCounters {
  uint64_t Ticks;
  int64_t Ns;
};

// One reading of both counters: of a few tries the one whose time stamps before and after the
// monotonic read lie closest together, so an interrupt in between does not skew the pair.
sBothCounters ReadBoth() {
  sBothCounters best{0, 0};
  uint64_t width = UINT64_MAX;
  for (int i = 0; i < 7; ++i) {
    const uint64_t before = __rdtsc();
    const int64_t ns = Sys_QueryPerformanceCounter();
    const uint64_t after = __rdtsc();
    if (after >= before && after - before < width) {
      width = after - before;
      best = {before + (after - before) / 2, ns};
    }
  }
  return best;
}

bool HasInvariantTimeStamp() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(0x80000000u, &a, &b, &c, &d) || a < 0x80000007u) return false;
  if (!__get_cpuid(0x80000007u, &a, &b, &c, &d)) return false;
  return (d & (1u << 8)) != 0;
}

// Two pairs 5 ms apart: the readings' uncertainty of some tens of nanoseconds makes the rate
// right to about 10 parts per million, plenty for timing intervals.
sTimeStampScale Calibrate() {
  sTimeStampScale scale;
  if (!HasInvariantTimeStamp()) return scale;
  const sBothCounters first = ReadBoth();
  Sys_Sleep(5);
  const sBothCounters second = ReadBoth();
  if (second.Ticks <= first.Ticks || second.Ns <= first.Ns) return scale;
  const double nsPerTick = double(second.Ns - first.Ns) / double(second.Ticks - first.Ticks);
  // Outside 100 MHz .. 20 GHz the counter is not what it claims to be.
  if (!(nsPerTick > 0.05 && nsPerTick < 10.0)) return scale;
  scale.Valid = true;
  scale.OriginTicks = second.Ticks;
  scale.OriginNs = second.Ns;
  scale.NsPerTick32 = uint64_t(nsPerTick * 4294967296.0 + 0.5);
  return scale;
}

const sTimeStampScale& TimeStampScale() {
  static const sTimeStampScale scale = Calibrate();
  return scale;
}

#endif

}  // namespace

int64_t Sys_QueryIntervalCounter() {
#ifdef DUNVARROW_TIME_STAMP
  const sTimeStampScale& scale = TimeStampScale();
  if (scale.Valid) {
    const uint64_t ticks = __rdtsc();
    // A core may read a stamp a hair older than the origin taken on another one.
    const uint64_t elapsed = ticks > scale.OriginTicks ? ticks - scale.OriginTicks : 0;
    return scale.OriginNs +
           int64_t((static_cast<unsigned __int128>(elapsed) * scale.NsPerTick32) >> 32);
  }
#endif
  return Sys_QueryPerformanceCounter();
}

bool Sys_IntervalCounterIsTimeStamp() {
#ifdef DUNVARROW_TIME_STAMP
  return TimeStampScale().Valid;
#else
  return false;
#endif
}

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
