#include "ui/LEUserInterfaceTimer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ui/LEUserInterfaceScreen.h"

CLEUserInterfaceTimer::CLEUserInterfaceTimer() { SetTag("CLEUserInterfaceTimer"); }

void CLEUserInterfaceTimer::SetGameStartTime(float seconds, bool countdown) {
  StartTime.Set(double(seconds));
  Countdown = countdown;
}

void CLEUserInterfaceTimer::FormatClock(double seconds, char* text) {
  // A clock shows no negative time, and no more hours than its fields can print.
  const double value = std::isfinite(seconds) ? std::fmin(std::fmax(seconds, 0.0), 3.6e9) : 0.0;
  const int hours = int(value / 3600);
  const int minutes = int((value - hours * 3600.0) / 60);
  const double rest = value - hours * 3600.0 - minutes * 60.0;
  const int whole = int(rest);
  const int hundredths = int((rest - whole) * 100);
  std::snprintf(text, 32, "%02d:%02d:%02d:%02d", hours, minutes, whole, hundredths);
}

void CLEUserInterfaceTimer::Draw() {
  const CGameTime* now = CLEUserInterfaceScreen::Host.GameTime;
  const CGameTime frame = now ? *now : CGameTime();
  const double value =
      Countdown ? StartTime.TimeDifference(frame) : frame.TimeDifference(StartTime);
  char text[32];
  FormatClock(value, text);
  // As SetText, into the text's own storage: a clock redrawn every frame allocates nothing.
  Text.assign(text, text + std::strlen(text));
  Layout();
  CLEUserInterfaceText::Draw();
}
