#include "core/GlobalTimer.h"

#include "platform/Platform.h"

CGlobalTimer gGlobalTimer;

CGlobalTimer::CGlobalTimer()
    : Frequency(Sys_QueryPerformanceFrequency()),
      FrequencyDouble(double(Frequency)),
      LastReading(Sys_QueryPerformanceCounter()) {}

CGameTime CGlobalTimer::GetUniversalTime() {
  LastReading = Sys_QueryPerformanceCounter();
  return LastReading;
}

CGameTime CGlobalTimer::GetScaledUniversalTime() { return GetUniversalTime(); }
