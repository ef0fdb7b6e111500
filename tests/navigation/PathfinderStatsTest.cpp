// A search's statistics record, the run's record that finished searches add up to, and their
// console reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigation/Pathfinder.h"
#include "navigation/PathfinderStats.h"
#include "script/ScriptFixture.h"
#include "support/FakeCounter.h"

namespace {

// Checks how search records are summed, how outcomes are counted, and the exact console text both
// produce. Numbered fills a record with distinct values, so a swapped or dropped field shows up as
// a wrong line or sum. Tests that add into a local record can expect absolute values. Those that
// go through gPathfinderStats share it with whatever ran earlier, so they take a row with Counts
// first and compare the difference from Minus. Console output is collected by Texts, and lines
// left from earlier steps have to be taken away before a report is checked.
class PathfinderStatsTest : public test_support::ScriptFixture {
 protected:
  // A line whose paired number is not 0 fails the test, but its text is still kept, so the later
  // comparison shows the full output.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const auto& line : TakeLines()) {
      EXPECT_EQ(line.first, 0) << line.second;
      texts.push_back(line.second);
    }
    return texts;
  }
  // The counters as they stand, as one row in report order.
  static std::vector<int> Counts() {
    const sPathfinderCounts c = CPathfinder::GetCounts();
    // The expected rows below rely on this order: found first, total calls last.
    return {c.found, c.unavailable, c.timeout, c.tooLong,
            c.error, c.aborted,     c.removed, c.totalCalls};
  }
  // Takes its first row by value and subtracts in place, so the caller's row is unchanged; the
  // second must be at least as long.
  static std::vector<int> Minus(std::vector<int> a, const std::vector<int>& b) {
    for (size_t i = 0; i < a.size(); i++) a[i] -= b[i];
    return a;
  }
};

// Every counter a value of its own, every time a number of milliseconds of its own.
sPathfinderStats Numbered(int base) {
  sPathfinderStats s;
  // A field's place here fixes its value, base + index: path_cost is at index 14, so Numbered(1)
  // gives it 15 and Numbered(10) gives it 24. Reordering the table breaks the expected numbers in
  // the tests.
  int32_t* counters[] = {&s.nodes_searched,     &s.nodes_added,       &s.nodes_removed,
                         &s.nodes_visited,      &s.nodes_left,        &s.marks_searched,
                         &s.marks_added,        &s.marks_removed,     &s.marks_search_calls,
                         &s.open_search_calls,  &s.fsmap_search_calls, &s.freeline_search_calls,
                         &s.path_length,        &s.smooth_path_length, &s.path_cost};
  for (int i = 0; i < 15; i++) *counters[i] = base + i;
  // Same scheme in milliseconds: with base 1, total_time at index 5 is 6 ms and smoothing_time at
  // index 6 is 7 ms. The result and aborted fields are left for the caller to set.
  CGameTime* times[] = {&s.marks_search_time,     &s.fsmap_search_time, &s.max_marks_search_time,
                        &s.max_fsmap_search_time, &s.freeline_search_time, &s.total_time,
                        &s.smoothing_time};
  for (int i = 0; i < 7; i++) *times[i] = test_support::Seconds(0.001 * (base + i));
  return s;
}

TEST_F(PathfinderStatsTest, ARecordPrintsItsCountersTimesAndResult) {
  test_support::FakeCounter counter(1000000);
  sPathfinderStats record = Numbered(1);
  record.result = 4;
  record.Print();
  const std::vector<std::string> expected = {
      "Pathfinding statistics:",
      "* nodes_searched = 1",
      "* nodes_added = 2",
      "* nodes_removed = 3",
      "* nodes_visited = 4",
      "* nodes_left = 5",
      "* marks_searched = 6",
      "* marks_added = 7",
      "* marks_removed = 8",
      "* marks_search_calls = 9",
      "* open_search_calls = 10",
      "* fsmap_search_calls = 11",
      "* freeline_search_calls = 12",
      "* path_length = 13",
      "* smooth_path_length = 14",
      "* path_cost = 15",
      "* marks_search_time = 0.001000",
      "* fsmap_search_time = 0.002000",
      "* max_marks_search_time = 0.003000",
      "* max_fsmap_search_time = 0.004000",
      "* freeline_search_time = 0.005000",
      // The smoothing's share before the whole.
      "* smoothing_time = 0.007000",
      "* total_time = 0.006000",
      "* goal_found = 4",
  };
  EXPECT_EQ(Texts(), expected);
}

TEST_F(PathfinderStatsTest, AccumulatingSumsCountersAndTimesAndKeepsTheLongestQueries) {
  test_support::FakeCounter counter(1000000);
  sPathfinderStats run = Numbered(10);
  sPathfinderStats search = Numbered(1);
  // The run's own value is 12 ms (10 + index 2), so the maximum must be replaced;
  // max_fsmap_search_time is 13 ms against 4 ms and must stay.
  search.max_marks_search_time = test_support::Seconds(0.5);  // longer than the run's
  search.result = 1;
  search.aborted = 1;
  run.Accumulate(search);
  EXPECT_EQ(run.nodes_searched, 11);
  EXPECT_EQ(run.path_cost, 24 + 15);
  EXPECT_EQ(run.marks_search_time, test_support::Seconds(0.011));
  EXPECT_EQ(run.smoothing_time, test_support::Seconds(0.016 + 0.007));
  EXPECT_EQ(run.max_marks_search_time, test_support::Seconds(0.5));
  EXPECT_EQ(run.max_fsmap_search_time, test_support::Seconds(0.013)) << "the run's was longer";
  EXPECT_EQ(run.result, 0) << "a result is counted, not added";
  EXPECT_EQ(run.aborted, 0);
}

// The run's record counts each finished search by its result; a slice that ran out (5) is no
// outcome. The record is never cleared, so the counts are compared before and after.
TEST_F(PathfinderStatsTest, FinishedSearchesAreCountedByTheirResult) {
  const struct {
    int32_t result;
    uint8_t aborted;
    std::vector<int> counted;  // found, unavailable, timeout, toolong, error, aborted, removed, calls
  } cases[] = {
      {1, 0, {1, 0, 0, 0, 0, 0, 0, 1}}, {2, 0, {0, 1, 0, 0, 0, 0, 0, 1}},
      {3, 0, {0, 0, 1, 0, 0, 0, 0, 1}}, {4, 0, {0, 0, 0, 1, 0, 0, 0, 1}},
      {5, 0, {0, 0, 0, 0, 0, 0, 0, 1}}, {6, 0, {0, 0, 0, 0, 1, 0, 0, 1}},
      {1, 1, {1, 0, 0, 0, 0, 1, 0, 1}},
  };
  for (const auto& c : cases) {
    // Taken anew for each case, since the earlier cases have already raised the same counters.
    const std::vector<int> before = Counts();
    sPathfinderStats search;
    search.result = c.result;
    search.aborted = c.aborted;
    gPathfinderStats.Accumulate(search);
    EXPECT_EQ(Minus(Counts(), before), c.counted) << c.result << " " << int(c.aborted);
  }
}

TEST_F(PathfinderStatsTest, ASearchThatYieldedThreeTimesCountsThreeAbortsAndOneCall) {
  const std::vector<int> before = Counts();
  const sPathfinderStats totals = gPathfinderStats.Totals();
  // Each yield is counted on its own without adding a call. The search's own aborted field stays
  // unset, so accumulating it leaves the difference at 3.
  for (int i = 0; i < 3; i++) gPathfinderStats.CountAborted();
  sPathfinderStats search;
  search.nodes_removed = 7;
  search.result = 1;
  gPathfinderStats.Accumulate(search);
  EXPECT_EQ(Minus(Counts(), before), (std::vector<int>{1, 0, 0, 0, 0, 3, 0, 1}));
  EXPECT_EQ(gPathfinderStats.Totals().nodes_removed, totals.nodes_removed + 7);
}

TEST_F(PathfinderStatsTest, TheReportPrintsTheRunsRecordThenItsCounters) {
  sPathfinderStats search;
  // This result and the CountRemoved call guarantee that both counters are at least 1, even when
  // this test runs alone.
  search.result = 2;
  gPathfinderStats.Accumulate(search);
  CPathfinder::CountRemoved();
  const sPathfinderCounts c = CPathfinder::GetCounts();
  const sPathfinderStats totals = gPathfinderStats.Totals();
  TakeLines();
  CPathfinder::ReportStatistics();
  const std::vector<std::string> texts = Texts();
  // A title, 15 counters, 7 times and the result make 24 lines, followed by the 8 outcome
  // counters. Asserted, because the indexing below needs them all.
  ASSERT_EQ(texts.size(), 24u + 8u);
  EXPECT_EQ(texts[0], "Pathfinding statistics:");
  EXPECT_EQ(texts[1], "* nodes_searched = " + std::to_string(totals.nodes_searched));
  // Holds only while no search added to gPathfinderStats carries marks; the Numbered records stay
  // out of it for that reason too.
  EXPECT_EQ(texts[6], "* marks_searched = 0");
  EXPECT_EQ(texts[8], "* marks_removed = 0");
  EXPECT_EQ(texts[23], "* goal_found = 0");
  const std::vector<std::string> counters(texts.begin() + 24, texts.end());
  const std::vector<std::string> expected = {
      "* 'found' = " + std::to_string(c.found),
      "* 'unavailable' = " + std::to_string(c.unavailable),
      "* 'timeout' = " + std::to_string(c.timeout),
      "* 'toolong' = " + std::to_string(c.tooLong),
      "* 'error' = " + std::to_string(c.error),
      "* 'aborted' = " + std::to_string(c.aborted),
      "* 'removed' = " + std::to_string(c.removed),
      "* total calls = " + std::to_string(c.totalCalls),
  };
  EXPECT_EQ(counters, expected);
  EXPECT_GE(c.unavailable, 1);
  EXPECT_GE(c.removed, 1);
}

}  // namespace
