// The phase stopwatch on a counter the test moves: phases in their first order, a name marked
// again adding to its phase, marks outside a run ignored, and the summary line.
#include "core/PhaseStopwatch.h"

#include <gtest/gtest.h>

#include "support/FakeCounter.h"

namespace {

using test_support::FakeCounter;

TEST(PhaseStopwatchTest, NamesEachPhaseOnceInItsFirstPlaceWithItsSummedTime) {
  FakeCounter counter;
  CPhaseStopwatch watch;
  watch.EndPhase("before");  // not started: ignored
  watch.Start();
  counter.Advance(0.120);
  watch.EndPhase("window");
  counter.Advance(0.0154);
  watch.EndPhase("archives");
  counter.Advance(0.0306);
  watch.EndPhase("window");  // adds to the first window phase, which keeps its place
  counter.Advance(0.9);
  watch.EndPhase("scene");
  watch.Stop();
  counter.Advance(5.0);
  watch.EndPhase("later level");  // after the run: ignored

  EXPECT_FALSE(watch.IsRunning());
  EXPECT_NEAR(watch.PhaseMilliseconds("window"), 150.6, 1e-6);
  EXPECT_NEAR(watch.PhaseMilliseconds("archives"), 15.4, 1e-6);
  EXPECT_EQ(watch.PhaseMilliseconds("before"), -1);
  EXPECT_EQ(watch.PhaseMilliseconds("later level"), -1);
  EXPECT_NEAR(watch.TotalMilliseconds(), 1066.0, 1e-6);
  EXPECT_EQ(watch.Summary(), "window 151 ms, archives 15 ms, scene 900 ms; total 1066 ms");
}

TEST(PhaseStopwatchTest, AStartForgetsTheEarlierRun) {
  FakeCounter counter;
  CPhaseStopwatch watch;
  watch.Start();
  counter.Advance(1.0);
  watch.EndPhase("scene");
  watch.Start();
  EXPECT_TRUE(watch.IsRunning());
  EXPECT_EQ(watch.PhaseMilliseconds("scene"), -1);
  counter.Advance(0.002);
  watch.EndPhase("sound");
  EXPECT_EQ(watch.Summary(), "sound 2 ms; total 2 ms");
}

}  // namespace
