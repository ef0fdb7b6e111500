// The game clock.
//
// Every time of the system is a count of performance-counter ticks. The global timer turns the
// counter into the game time: it starts at 0, runs at an adjustable rate, can stand still, and
// never moves more than a tenth of a second from one frame to the next, so a stall (loading, a
// breakpoint, a dragged window) costs the game one short step instead of a jump.
#pragma once

#include <cstdint>

// A count of counter ticks; seconds are ticks divided by the counter frequency.
class CGameTime {
 public:
  // constexpr: ZERO and MAX_TIME are set before any constructor runs, so the timer's
  // constructor, which sets MAX_TIME, is not undone by a later initialisation of it.
  constexpr CGameTime(int64_t ticks = 0) : Value(ticks) {}

  void Set(const CGameTime& other) { Value = other.Value; }
  void Set(double seconds);  // truncated toward zero
  double TimeDifference(const CGameTime& other) const;  // (this - other) in seconds

  // Sixteen lowercase hex digits, the value's bytes least significant first. The text lives in
  // one buffer shared by all calls and stays valid until the next call.
  const char* _GetValue() const;
  // Reads the text form back; anything but sixteen hex digits leaves the value as it was.
  void _SetValue(const char* text);

  CGameTime& operator+=(const CGameTime& other) {
    Value += other.Value;
    return *this;
  }
  CGameTime& operator-=(const CGameTime& other) {
    Value -= other.Value;
    return *this;
  }
  friend CGameTime operator+(CGameTime a, const CGameTime& b) { return a += b; }
  friend CGameTime operator-(CGameTime a, const CGameTime& b) { return a -= b; }
  friend bool operator==(const CGameTime& a, const CGameTime& b) { return a.Value == b.Value; }
  friend bool operator!=(const CGameTime& a, const CGameTime& b) { return a.Value != b.Value; }
  friend bool operator<(const CGameTime& a, const CGameTime& b) { return a.Value < b.Value; }
  friend bool operator>(const CGameTime& a, const CGameTime& b) { return a.Value > b.Value; }
  friend bool operator<=(const CGameTime& a, const CGameTime& b) { return a.Value <= b.Value; }
  friend bool operator>=(const CGameTime& a, const CGameTime& b) { return a.Value >= b.Value; }

  static const CGameTime ZERO;
  static CGameTime MAX_TIME;  // 2^31 seconds: "never"; set when a timer is constructed

  int64_t Value;
};

// The time in seconds, at the counter frequency of the clock that runs (CGlobalTimer::GetFrequency).
double Seconds(const CGameTime& time);

// Where every reading of the counter comes from: the platform's performance counter, or a clock
// of a test's own. A null read function restores the platform counter; a frequency of 0 the
// platform's frequency. Timers constructed afterwards take their step limit from it.
void SetPerformanceCounter(int64_t (*read)(), int64_t frequency);
// The counter now, without touching any timer: profiling reads it from any thread.
int64_t ReadPerformanceCounter();
// A reading for timing short intervals, at the counter's frequency: the test's clock when one is
// set, else the platform's interval counter, cheaper to read but on a timeline of its own (it may
// drift from the performance counter by parts per million). Only subtract its readings from one
// another.
int64_t ReadIntervalCounter();
// Whether readings come from the platform's counter, which moves while a thread sleeps; a test's
// clock moves only when the test moves it.
bool IsPlatformCounter();

enum { TIMER_RUNNING = 0, TIMER_PAUSED = 1 };

class CGlobalTimer {
 public:
  CGlobalTimer();
  virtual ~CGlobalTimer() = default;

  CGameTime GetUniversalTime();        // the raw counter, kept as the last reading
  CGameTime GetScaledUniversalTime();  // the counter scaled by the multiplier, ignoring pause
  CGameTime GetTime();                 // the game time
  // A time beyond 2^31 seconds either way (from a damaged file) is held at that bound, with a
  // line, so the clock's arithmetic never overflows.
  void SetTime(const CGameTime& t);
  void SetTimeMultiplier(const CGameTime& t, float multiplier);
  void ResetTimeMultiplier(const CGameTime& t);
  void SetMode(int mode);
  void SetLastFrameTime(const CGameTime& t) { LastFrameTime = t; }
  // The application's pause: while the game is paused its time stands at the pause time. The
  // application hands both down whenever either changes (paused from the start, at time 0).
  void SetGamePause(bool paused, const CGameTime& pauseTime) {
    GamePaused = paused;
    GamePauseTime = pauseTime;
  }
  // The step from the last frame to t, which GetTime has just returned: never negative, at most
  // the maximum step.
  CGameTime GetFrameStep(const CGameTime& t);

  static double GetFrequency();         // ticks per second
  static int64_t GetFrequencyTicks();   // the same as an integer
  CGameTime GetMaximumStep() const { return MaximumStep; }

 private:
  int64_t ReadCounter();
  void Rebase(const CGameTime& t, float multiplier);
  static CGameTime ClampToClockRange(const CGameTime& t);

  float Multiplier;
  int32_t Mode;
  CGameTime FrozenTime;
  CGameTime BaseTime;
  int64_t Origin;
  int64_t LastReading;
  CGameTime MaximumStep;
  CGameTime LastFrameTime;
  bool Clamp;
  bool GamePaused = true;
  CGameTime GamePauseTime = 0;
};

extern CGlobalTimer gGlobalTimer;
