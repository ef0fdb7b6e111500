// The game clock on a counter the test moves: the step limit, the pull-back after a stall,
// pause, rate changes and the text form of times.
#include "core/GlobalTimer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/FakeCounter.h"

namespace {

using test_support::FakeCounter;
using test_support::Seconds;

class GlobalTimerTest : public testing::Test {
 protected:
  // The game plays: the application has handed down that it is not paused.
  void SetUp() override { Timer.SetGamePause(false, 0); }

  // One frame as the frame step runs it: read the game time, take the step.
  CGameTime Frame(double seconds, CGameTime* step = nullptr) {
    Counter.Advance(seconds);
    const CGameTime t = Timer.GetTime();
    const CGameTime s = Timer.GetFrameStep(t);
    if (step) *step = s;
    return t;
  }

  FakeCounter Counter;
  CGlobalTimer Timer;  // after the counter: it reads the fake one
};

TEST_F(GlobalTimerTest, StartsAtZeroAndLimitsTheFirstStep) {
  EXPECT_EQ(CGameTime(0), Timer.GetTime());
  // 0.1 as a single-precision number times the frequency, truncated.
  EXPECT_EQ(CGameTime(100000001), Timer.GetMaximumStep());
  CGameTime step;
  EXPECT_EQ(Seconds(0.016), Frame(0.016, &step));
  EXPECT_EQ(Seconds(0.016), step);
  Frame(3.0, &step);
  EXPECT_EQ(Timer.GetMaximumStep(), step);
}

TEST_F(GlobalTimerTest, StallCostsOneMaximumStepAndTheNextFrameContinuesFromThere) {
  const CGameTime before = Frame(0.016);
  CGameTime step;
  const CGameTime afterStall = Frame(5.0, &step);
  EXPECT_EQ(Timer.GetMaximumStep(), step);
  EXPECT_EQ(before + Timer.GetMaximumStep(), afterStall);
  // The 4.9 s beyond the cap are dropped, not carried into the next frames.
  EXPECT_EQ(afterStall + Seconds(0.016), Frame(0.016, &step));
  EXPECT_EQ(Seconds(0.016), step);
  EXPECT_EQ(afterStall + Seconds(0.032), Frame(0.016));
}

TEST_F(GlobalTimerTest, TimeOlderThanTheLastFrameGivesNoStepAndBecomesTheLastFrame) {
  Frame(0.05);
  Timer.SetLastFrameTime(Seconds(1.0));
  EXPECT_EQ(CGameTime(0), Timer.GetFrameStep(Seconds(0.5)));
  EXPECT_EQ(Seconds(0.04), Timer.GetFrameStep(Seconds(0.54)));
}

TEST_F(GlobalTimerTest, PausedModeHoldsTheFrozenTimeAndSetTimeMovesIt) {
  const CGameTime t = Frame(0.05);
  Timer.SetMode(TIMER_PAUSED);
  Counter.Advance(30.0);
  EXPECT_EQ(t, Timer.GetTime());
  Timer.SetTime(Seconds(7.0));
  Counter.Advance(1.0);
  EXPECT_EQ(Seconds(7.0), Timer.GetTime());
  // Setting the mode it already has does not refreeze.
  Timer.SetMode(TIMER_PAUSED);
  EXPECT_EQ(Seconds(7.0), Timer.GetTime());
}

TEST_F(GlobalTimerTest, SetTimeWhileRunningContinuesFromTheGivenTime) {
  Frame(0.05);
  Timer.SetTime(Seconds(100.0));
  EXPECT_EQ(Seconds(100.0), Timer.GetTime());
  EXPECT_EQ(Seconds(100.02), Frame(0.02));
}

// Times from a damaged file: the clock holds them at 2^31 seconds either way and reads them back
// without an overflow on the way.
TEST_F(GlobalTimerTest, SetTimeHoldsTimesBeyondTheClocksRangeAtItsBound) {
  const CGameTime bound = Seconds(2147483648.0);
  for (int64_t given : {INT64_MIN, INT64_MAX, -bound.Value - 1, bound.Value + 1}) {
    SCOPED_TRACE(given);
    testing::internal::CaptureStderr();
    Timer.SetTime(given);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Timer.GetTime(), given < 0 ? CGameTime(-bound.Value) : bound);
    EXPECT_NE(log.find("beyond the clock's range"), std::string::npos) << log;
  }
  testing::internal::CaptureStderr();
  Timer.SetTime(bound);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Timer.GetTime(), bound);
}

TEST_F(GlobalTimerTest, TheApplicationPauseWinsInEitherMode) {
  Frame(0.05);
  Timer.SetGamePause(true, Seconds(42.0));
  Counter.Advance(1.0);
  EXPECT_EQ(Seconds(42.0), Timer.GetTime());
  Timer.SetMode(TIMER_PAUSED);
  EXPECT_EQ(Seconds(42.0), Timer.GetTime());
  Timer.SetGamePause(false, Seconds(42.0));
  EXPECT_EQ(Seconds(42.0), Timer.GetTime());  // frozen while the game was paused
  Timer.SetMode(7);
  EXPECT_EQ(CGameTime(0), Timer.GetTime());
}

TEST_F(GlobalTimerTest, ChangingTheRateKeepsTheTimeContinuous) {
  const CGameTime t = Frame(0.05);
  Timer.SetTimeMultiplier(Timer.GetTime(), 0.5f);
  EXPECT_EQ(t, Timer.GetTime());
  EXPECT_EQ(t + Seconds(0.02), Frame(0.04));
  EXPECT_EQ(t + Seconds(0.04), Frame(0.04));

  const CGameTime before = Timer.GetTime();
  Timer.ResetTimeMultiplier(Timer.GetTime());
  EXPECT_EQ(before, Timer.GetTime());
  EXPECT_EQ(before + Seconds(0.04), Frame(0.04));

  // The scaled time ignores pause and the step limit.
  Timer.SetGamePause(true, before);
  Counter.Advance(10.0);
  EXPECT_EQ(before + Seconds(10.04), Timer.GetScaledUniversalTime());
}

TEST_F(GlobalTimerTest, SetTimeAtAnotherRateLandsOnTheGivenTime) {
  Frame(0.05);
  Timer.SetTimeMultiplier(Timer.GetTime(), 2.0f);
  Timer.SetTime(Seconds(3.0));
  EXPECT_NEAR(double(Seconds(3.0).Value), double(Timer.GetTime().Value), 2.0);
  Counter.Advance(0.01);
  EXPECT_NEAR(double(Seconds(3.02).Value), double(Timer.GetTime().Value), 2.0);

  // A stopped clock cannot be reached by moving its origin; it stands at the time set.
  Timer.SetTimeMultiplier(Timer.GetTime(), 0.0f);
  Timer.SetTime(Seconds(5.0));
  Counter.Advance(1.0);
  EXPECT_EQ(Seconds(5.0), Timer.GetScaledUniversalTime());
}

TEST_F(GlobalTimerTest, RateChangeWhilePausedWaitsForTheClockToRun) {
  const CGameTime t = Frame(0.05);
  Timer.SetMode(TIMER_PAUSED);
  Timer.SetTimeMultiplier(Seconds(9.0), 0.5f);
  EXPECT_EQ(t, Timer.GetTime());
}

TEST_F(GlobalTimerTest, UniversalTimeIsTheRawCounter) {
  Counter.Advance(2.0);
  EXPECT_EQ(CGameTime(FakeCounter::Now), Timer.GetUniversalTime());
}

TEST(GameTimeTest, TextFormIsTheBytesLeastSignificantFirst) {
  const struct {
    int64_t value;
    const char* text;
  } cases[] = {
      {0, "0000000000000000"},
      {1, "0100000000000000"},
      {256, "0001000000000000"},
      {0x0123456789abcdefLL, "efcdab8967452301"},
      {-1, "ffffffffffffffff"},
      {INT64_MIN, "0000000000000080"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(c.text), CGameTime(c.value)._GetValue()) << c.value;
    CGameTime back(12345);
    back._SetValue(c.text);
    EXPECT_EQ(c.value, back.Value) << c.text;
  }
  CGameTime upper;
  upper._SetValue("EFCDAB8967452301");
  EXPECT_EQ(0x0123456789abcdefLL, upper.Value);
}

TEST(GameTimeTest, MalformedTextLeavesTheValue) {
  for (const char* text : {"", "0100", "01000000000000zz", "x100000000000000"}) {
    CGameTime t(77);
    t._SetValue(text);
    EXPECT_EQ(77, t.Value) << text;
  }
  CGameTime t(77);
  t._SetValue(nullptr);
  EXPECT_EQ(77, t.Value);
}

TEST(GameTimeTest, SecondsConvertThroughTheCounterFrequency) {
  FakeCounter counter(3579545);
  CGlobalTimer timer;
  CGameTime t;
  t.Set(1.5);
  EXPECT_EQ(5369317, t.Value);
  EXPECT_DOUBLE_EQ(2.0, CGameTime(3579545 * 3).TimeDifference(CGameTime(3579545)));
  EXPECT_DOUBLE_EQ(-2.0, CGameTime(3579545).TimeDifference(CGameTime(3579545 * 3)));
  // Times a saved game held may lie further apart than the ticks reach.
  EXPECT_DOUBLE_EQ(double(INT64_MAX) * 2 / 3579545,
                   CGameTime(INT64_MAX).TimeDifference(CGameTime(-INT64_MAX)));
  EXPECT_EQ(3579545LL * 2147483648LL, CGameTime::MAX_TIME.Value);
  EXPECT_EQ(CGameTime(357954), timer.GetMaximumStep());
  t.Set(CGameTime(9));
  EXPECT_EQ(9, t.Value);
}

}  // namespace
