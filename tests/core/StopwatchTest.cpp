// Stopwatches, the periodic timer and the statistics rows, on a counter the test moves.
#include "core/Stopwatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/PeriodicTimer.h"
#include "core/StatsTable.h"
#include "support/FakeCounter.h"

namespace {

using test_support::FakeCounter;

// Only the time between Start and Stop counts: 3 * 0.1 s, without the 0.5 s pauses. Reading out
// also clears the sum, so the second read gives 0.
TEST(StopwatchTest, SumsTheBracketsSinceTheLastReadOut) {
  FakeCounter counter;
  CStopwatch watch;
  watch.SetEnabled(true);
  for (int i = 0; i < 3; ++i) {
    watch.Start();
    counter.Advance(0.1);
    watch.Stop();
    counter.Advance(0.5);
  }
  EXPECT_NEAR(0.3, watch.GetSecondsAndReset(), 1e-12);
  EXPECT_EQ(0.0, watch.GetSecondsAndReset());
}

// Start overwrites the earlier start, which drops the first second. Stop keeps the start it
// measured from, so a second Stop adds the whole stretch again: 0.25 + 0.5 = 0.75. Callers must
// therefore pair the calls.
TEST(StopwatchTest, DoubleStartCountsFromTheSecondAndDoubleStopCountsTwice) {
  FakeCounter counter;
  CStopwatch watch;
  watch.SetEnabled(true);
  watch.Start();
  counter.Advance(1.0);
  watch.Start();
  counter.Advance(0.25);
  watch.Stop();
  EXPECT_NEAR(0.25, watch.GetSecondsAndReset(), 1e-12);

  watch.Start();
  counter.Advance(0.25);
  watch.Stop();
  counter.Advance(0.25);
  watch.Stop();
  EXPECT_NEAR(0.75, watch.GetSecondsAndReset(), 1e-12);
}

TEST(StopwatchTest, DisabledReadsZeroAndKeepsNothingOfThatTime) {
  FakeCounter counter;
  CStopwatch watch;  // disabled from construction
  watch.Start();
  counter.Advance(0.5);
  watch.Stop();
  EXPECT_EQ(0.0, watch.GetSecondsAndReset());
  EXPECT_EQ(0.0, watch.GetShareAndReset());

  // Switched on inside a bracket whose start it ignored: no start to count from.
  watch.Start();
  counter.Advance(0.5);
  // Enabling does not make up for the missed Start; the Stop that follows has to add nothing
  // rather than count from an old or zero time.
  watch.SetEnabled(true);
  watch.Stop();
  EXPECT_EQ(0.0, watch.GetSecondsAndReset());
}

TEST(StopwatchTest, ShareIsTheMeasuredPartOfTheTimeSinceTheLastReadOut) {
  FakeCounter counter;
  CStopwatch watch;
  watch.SetEnabled(true);
  // This read-out only sets the point from which the share is taken. The next one then covers 0.75
  // + 0.25 = 1 s, of which 0.25 s was measured.
  watch.GetShareAndReset();
  counter.Advance(0.75);
  watch.Start();
  counter.Advance(0.25);
  watch.Stop();
  EXPECT_NEAR(0.25, watch.GetShareAndReset(), 1e-12);
  // No time since the read-out: nothing to divide by.
  EXPECT_EQ(0.0, watch.GetShareAndReset());
}

class PeriodicTimerTest : public testing::Test {
 protected:
  // Work from `begin` to `end`, seconds after the timer was made.
  void Work(double begin, double end) {
    // Times are set from the fixed start and not added up, so rounding does not build up from one
    // call to the next. The counter runs at 1e9 ticks a second.
    FakeCounter::Now = Start + int64_t(begin * 1e9);
    Rate.BeginBusy();
    FakeCounter::Now = Start + int64_t(end * 1e9);
    Rate.EndBusy();
  }

  FakeCounter Counter;
  // The order of these members matters: the counter is set up first, Start then reads it, and the
  // timer is made at that same moment, so its periods of 1e9 ticks begin at 0, 1, 2 seconds of
  // Work's scale.
  const int64_t Start = FakeCounter::Now;
  CPeriodicTimer Rate{1000000000};
};

// The rate stays at the last completed period while the current one fills. The work at 1.05 is
// what closes the first period, with 0.15 + 0.15 = 0.3 s busy.
TEST_F(PeriodicTimerTest, ShareOfTheLastCompletedPeriod) {
  Rate.SetEnabled(true);
  Work(0.1, 0.25);
  Work(0.5, 0.65);
  EXPECT_EQ(0.0f, Rate.GetRate());  // the period has not ended yet
  Work(1.05, 1.1);
  EXPECT_NEAR(0.3f, Rate.GetRate(), 1e-6);
  Rate.SetEnabled(false);
  EXPECT_EQ(0.0f, Rate.GetRate());
}

// The stretch from 0.9 to 1.2 gives 0.1 s to the first period and 0.2 s to the second. The second
// share shows only when later work closes that period.
TEST_F(PeriodicTimerTest, WorkAcrossThePeriodEndIsSplitBetweenThePeriods) {
  Rate.SetEnabled(true);
  Work(0.9, 1.2);
  EXPECT_NEAR(0.1f, Rate.GetRate(), 1e-6);
  Work(2.1, 2.2);  // begins the period after the one that held 0.2 s
  EXPECT_NEAR(0.2f, Rate.GetRate(), 1e-6);
}

// The work covers 0.8 s of the first period, all of the second and 0.7 s of the third. Right after
// it the last completed period is the second, so the rate is 1 and not an average.
TEST_F(PeriodicTimerTest, WorkFillingWholePeriodsGivesOne) {
  Rate.SetEnabled(true);
  Work(0.2, 2.7);
  EXPECT_EQ(1.0f, Rate.GetRate());
  Work(3.6, 3.7);  // the period from 2 to 3 held 0.7 s of that work
  EXPECT_NEAR(0.7f, Rate.GetRate(), 1e-6);
}

TEST_F(PeriodicTimerTest, DisabledIgnoresWork) {
  Work(0.1, 0.9);
  Rate.SetEnabled(true);
  // Closes the first period. Had the 0.8 s of work done while disabled been kept, the rate would
  // now show it.
  Work(1.5, 1.6);
  EXPECT_EQ(0.0f, Rate.GetRate());
}

TEST(StatsTableTest, RowsAsTheOverlayExpectsThem) {
  int timed = 0;
  for (const sStatsTableRow& row : gStatsTable) {
    // Timed is 0 or 1, so the sum is the number of timed rows.
    timed += row.Timed;
    EXPECT_EQ(0, row.GraphMinimum) << row.Name;
    EXPECT_EQ(0, row.Spare) << row.Name;
  }
  EXPECT_EQ(48, timed);
  // Samples at the edges of the runs of like-named rows, such as 32 and 33 or 50 and 51. A row
  // added or removed before one of them shifts the names and fails here, which matters because
  // rows are addressed by index.
  const struct {
    int row;
    const char* name;
    int timed, maximum, switches[3];
  } cases[] = {
      {0, "FPS", 0, 60, {1, 1, 1}},        {1, "SE:Stubs", 0, 100, {1, 0, 1}},
      {5, "Drawing", 1, 100, {1, 1, 1}},   {14, "Pathfinding", 0, 1000, {0, 1, 1}},
      {19, "Flush", 1, 50, {0, 1, 1}},     {21, "TexNo", 0, 512, {1, 1, 1}},
      {22, "MDMem", 0, 16777216, {0, 1, 1}}, {32, "Test9", 1, 100, {0, 1, 1}},
      {33, "TestA", 1, 100, {0, 1, 1}},    {41, "TestI", 1, 100, {0, 1, 1}},
      {42, "Lua1", 1, 100, {0, 1, 1}},     {50, "Lua9", 1, 100, {0, 1, 1}},
      {51, "Script1", 1, 100, {0, 1, 1}},  {59, "Script9", 1, 100, {0, 1, 1}},
  };
  for (const auto& c : cases) {
    const sStatsTableRow& row = gStatsTable[c.row];
    EXPECT_STREQ(c.name, row.Name);
    EXPECT_EQ(c.timed, row.Timed) << c.name;
    EXPECT_EQ(c.maximum, row.GraphMaximum) << c.name;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.switches[i], row.Switches[i]) << c.name;
  }
}

// CreateStatRows gives the timed rows their stopwatches and DeleteStatRows must release them, so
// the two are paired around each test. The rows start zeroed, with no stopwatch and not shown.
class StatRowsTest : public testing::Test {
 protected:
  void SetUp() override { CreateStatRows(Rows, Rate); }
  void TearDown() override { DeleteStatRows(Rows); }

  FakeCounter Counter;
  sStatRow Rows[STAT_ROW_COUNT] = {};
  CPeriodicTimer Rate{1000000000};
};

// Pathfinding is not marked as timed in the table, so it gets no stopwatch; the shared periodic
// timer measures it instead.
TEST_F(StatRowsTest, OnlyTimedRowsOtherThanPathfindingHaveStopwatches) {
  for (int i = 0; i < STAT_ROW_COUNT; ++i)
    EXPECT_EQ(gStatsTable[i].Timed != 0, Rows[i].Watch != nullptr) << gStatsTable[i].Name;
}

// Character i of the text switches row i. A row's stopwatch runs only while the row is shown, and
// the periodic timer follows row 14 in the same way, so hidden rows cost no measuring.
TEST_F(StatRowsTest, VisibleStatisticsSwitchesRowsAndWhatMeasuresThem) {
  std::string visible(100, '0');
  visible[5] = '1';
  visible[14] = '1';
  visible[59] = '1';
  visible[60] = '1';  // beyond the table: no effect
  ReadVisibleStatistics(Rows, Rate, visible.c_str());
  for (int i = 0; i < STAT_ROW_COUNT; ++i) {
    EXPECT_EQ(i == 5 || i == 14 || i == 59, Rows[i].Shown) << i;
    if (Rows[i].Watch) {
      EXPECT_EQ(Rows[i].Shown, Rows[i].Watch->IsEnabled()) << i;
    }
  }
  EXPECT_TRUE(Rate.IsEnabled());

  // A short text hides the rest; any character but "1" hides its row.
  ReadVisibleStatistics(Rows, Rate, "1x1");
  EXPECT_TRUE(Rows[0].Shown);
  EXPECT_FALSE(Rows[1].Shown);
  EXPECT_TRUE(Rows[2].Shown);
  EXPECT_FALSE(Rows[5].Shown);
  EXPECT_FALSE(Rows[5].Watch->IsEnabled());
  EXPECT_FALSE(Rate.IsEnabled());
  // A null text acts like an empty one and hides the rows.
  ReadVisibleStatistics(Rows, Rate, nullptr);
  EXPECT_FALSE(Rows[0].Shown);
}

TEST_F(StatRowsTest, RefreshTakesMillisecondsOfShownRowsOnly) {
  ShowStatRow(Rows, Rate, STAT_ROW_CLIENT, true);
  ShowStatRow(Rows, Rate, STAT_ROW_PATHFINDING, true);
  // A marker value: the row is hidden, so its stopwatch ignores the bracket below and the refresh
  // must leave the 7 alone.
  Rows[STAT_ROW_INPUT].Value = 7;
  for (int row : {STAT_ROW_CLIENT, STAT_ROW_INPUT}) {
    Rows[row].Watch->Start();
    Counter.Advance(0.002);
    Rows[row].Watch->Stop();
  }
  Rate.BeginBusy();
  Counter.Advance(0.3);
  Rate.EndBusy();
  Counter.Advance(1.0);
  // Closes the timer's first period, in which 0.3 of 1 s was busy. Without this call the period
  // would still be open and the rate 0.
  Rate.BeginBusy();
  RefreshStatRows(Rows, Rate);
  EXPECT_NEAR(2.0f, Rows[STAT_ROW_CLIENT].Value, 1e-4);
  EXPECT_EQ(7.0f, Rows[STAT_ROW_INPUT].Value);  // hidden: left as it was
  // The share is scaled by 1000, so 0.3 of a one-second period reads as 300 ms, next to the
  // client's 0.002 s as 2 ms.
  EXPECT_NEAR(300.0f, Rows[STAT_ROW_PATHFINDING].Value, 1e-3);

  // A row switched off directly in its record follows at the next refresh.
  Rows[STAT_ROW_CLIENT].Shown = false;
  RefreshStatRows(Rows, Rate);
  // The refresh brings the stopwatch in line with Shown, so code that sets the flag without
  // ShowStatRow is only out of step until then.
  EXPECT_FALSE(Rows[STAT_ROW_CLIENT].Watch->IsEnabled());
}

}  // namespace
