// A text showing a clock, "hours:minutes:seconds:hundredths", running up from a start time or
// down to an end time on the frame's game time (which stands still while the game is paused).
#pragma once

#include "core/GlobalTimer.h"
#include "ui/LEUserInterfaceText.h"

class CLEUserInterfaceTimer : public CLEUserInterfaceText {
 public:
  CLEUserInterfaceTimer();

  // The start (or, counting down, the end) in seconds of game time.
  virtual void SetGameStartTime(float seconds, bool countdown);
  // Sets the text to the clock at the frame's game time, then draws it.
  void Draw() override;

  // The clock's text for a value in seconds (below 0 shows 0) into the buffer of 32 bytes.
  static void FormatClock(double seconds, char* text);

  CGameTime StartTime;
  uint8_t Countdown = 0;
};
