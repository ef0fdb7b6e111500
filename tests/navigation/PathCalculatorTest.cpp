// The path finder's thread and its request queue, stepped by hand over scripted pathfinders, and
// once on its own thread racing withdrawals and deletions against finished searches.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "navigation/PathCalculator.h"
#include "navigation/PathClient.h"
#include "navigation/Pathfinder.h"
#include "navigation/PathfinderStats.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "script/ScriptFixture.h"
#include "support/FakeCounter.h"

namespace {

// Answers the results it is given, one per run (the last one again when they run out), and
// spends the whole budget on the fake counter when asked to.
class CScriptedPathfinder : public CPathfinder {
 public:
  explicit CScriptedPathfinder(std::deque<int> results, bool spendBudget = false)
      : Results(std::move(results)), SpendBudget(spendBudget) {}
  int Run(const CGameTime& budget) override {
    Budgets.push_back(budget.Value);
    if (SpendBudget) test_support::FakeCounter::Now += budget.Value;
    const int result = Results.front();
    if (Results.size() > 1) Results.pop_front();
    if (result == PF_FOUND) {
      PathPoints.Clear();
      PathPoints.Add(CVector3(1, 2, 3));
    }
    return result;
  }
  bool TookNodesInLastRun() const override { return TookNodes; }

  std::deque<int> Results;
  bool SpendBudget;
  bool TookNodes = true;
  std::vector<int64_t> Budgets;
};

// A requester as a character is one: its destructor waits for the thread first.
class CWalker : public CPathClient {
 public:
  explicit CWalker(const char* name) { std::snprintf(Name, sizeof Name, "%s", name); }
  ~CWalker() override { WaitForPathCalculator(); }
  const char* GetPathClientName() const override { return Name; }
  char Name[64] = "";
};

class PathCalculatorTest : public test_support::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    Calculator.SleepAfterCharacterMs = 0;
    Calculator.BusyFlag = &Busy;
    Calculator.Start(nullptr);
  }
  void TearDown() override {
    Calculator.Stop();
    walkers.clear();
    ScriptFixture::TearDown();
  }

  CWalker* Walker(std::deque<int> results, bool spendBudget = false) {
    walkers.push_back(std::make_unique<CWalker>(("walker" + std::to_string(walkers.size())).c_str()));
    CWalker* walker = walkers.back().get();
    walker->Pathfinder = new CScriptedPathfinder(std::move(results), spendBudget);
    return walker;
  }
  static CScriptedPathfinder& Finder(CWalker* walker) {
    return *static_cast<CScriptedPathfinder*>(walker->Pathfinder);
  }
  // One turn of the loop: the queued messages, then a pass.
  void Step() {
    Calculator.ProcessMessages();
    Calculator.OnIdle();
  }

  CPathCalculator Calculator{false};
  std::atomic<bool> Busy{false};
  std::vector<std::unique_ptr<CWalker>> walkers;
};

TEST_F(PathCalculatorTest, ResultsBecomeStates) {
  const struct {
    int result;
    bool tookNodes;
    int32_t state;
    bool listed;
  } cases[] = {
      {PF_FOUND, true, PATH_FOUND, false},         {PF_TOOLONG, true, PATH_PARTIAL, false},
      {PF_UNAVAILABLE, true, PATH_FAILED, false},  {PF_TIMEOUT, true, PATH_FAILED, false},
      {PF_NOT_FINISHED, true, PATH_QUEUED, true},  {PF_ERROR, true, PATH_QUEUED, true},
      {PF_ERROR, false, PATH_FAILED, false},
  };
  for (const auto& c : cases) {
    CWalker* walker = Walker({c.result});
    Finder(walker).TookNodes = c.tookNodes;
    Calculator.RequestPath(walker);
    EXPECT_EQ(walker->PathState.load(), PATH_QUEUED);
    Step();
    EXPECT_EQ(walker->PathState.load(), c.state) << c.result;
    EXPECT_EQ(walker->InRequestList != 0, c.listed) << c.result;
    EXPECT_EQ(walker->PathRequestPending.load(), c.listed ? 1 : 0) << c.result;
    EXPECT_EQ(Busy.load(), c.listed) << c.result;
    if (c.listed) {
      Calculator.CancelRequest(walker);
      Step();
    }
  }
  EXPECT_TRUE(Calculator.IsRequestListEmpty());
}

TEST_F(PathCalculatorTest, AnErrorIsRetriedWhileTheSearchTakesNodes) {
  CWalker* walker = Walker({PF_ERROR, PF_ERROR, PF_ERROR});
  Calculator.RequestPath(walker);
  Step();
  Step();
  EXPECT_EQ(walker->PathState.load(), PATH_QUEUED);
  Finder(walker).TookNodes = false;
  Step();
  EXPECT_EQ(walker->PathState.load(), PATH_FAILED);
  Step();
  EXPECT_EQ(Finder(walker).Budgets.size(), 3u);
  int errors = 0;
  for (const auto& line : TakeLines()) errors += line.second == "(pf error: walker0)";
  EXPECT_EQ(errors, 3);
}

TEST_F(PathCalculatorTest, ARequestPostedTwiceIsListedOnce) {
  CWalker* walker = Walker({PF_NOT_FINISHED});
  Calculator.RequestPath(walker);
  Calculator.RequestPath(walker);
  Step();
  EXPECT_EQ(Finder(walker).Budgets.size(), 1u);
  EXPECT_EQ(walker->PathRequestPending.load(), 1);
  const int removed = CPathfinder::GetRemovedCount();
  Calculator.CancelRequest(walker);
  // Dropped at once, before the thread's next pass.
  EXPECT_EQ(walker->PathState.load(), PATH_NONE);
  EXPECT_EQ(walker->PathRequestPending.load(), 0);
  EXPECT_EQ(CPathfinder::GetRemovedCount(), removed + 1);
  Step();  // a withdrawn request is not searched
  EXPECT_EQ(Finder(walker).Budgets.size(), 1u);
  EXPECT_FALSE(Busy.load());
}

// A withdrawal after the search ended leaves the result; one before the search's slice leaves
// the character unsearched at 0.
TEST_F(PathCalculatorTest, WithdrawalsRacingTheEndOfASearch) {
  CWalker* late = Walker({PF_FOUND});
  Calculator.RequestPath(late);
  Step();
  Calculator.CancelRequest(late);
  EXPECT_EQ(late->PathState.load(), PATH_FOUND);

  CWalker* early = Walker({PF_FOUND});
  Calculator.RequestPath(early);
  Calculator.ProcessMessages();
  Calculator.CancelRequest(early);
  Calculator.OnIdle();
  EXPECT_EQ(early->PathState.load(), PATH_NONE);
  EXPECT_EQ(early->PathRequestPending.load(), 0);
  EXPECT_TRUE(Finder(early).Budgets.empty());
}

TEST_F(PathCalculatorTest, SlicesShareThePassBudget) {
  test_support::FakeCounter counter;
  CWalker* a = Walker({PF_NOT_FINISHED}, true);
  CWalker* b = Walker({PF_NOT_FINISHED}, true);
  CWalker* c = Walker({PF_NOT_FINISHED}, true);
  for (CWalker* w : {a, b, c}) Calculator.RequestPath(w);
  Step();
  const int64_t ms = CGlobalTimer::GetFrequencyTicks() / 1000;
  EXPECT_EQ(Finder(a).Budgets, std::vector<int64_t>{15 * ms});
  EXPECT_EQ(Finder(b).Budgets, std::vector<int64_t>{10 * ms});
  EXPECT_EQ(Finder(c).Budgets, std::vector<int64_t>{10 * ms});
  Calculator.CancelAllRequests();
  Step();
}

// With the marks shown, each slice leaves a copy of the cells the search visited.
TEST_F(PathCalculatorTest, SearchCellsAreCopiedWhenMarksAreShown) {
  CWalker* walker = Walker({PF_NOT_FINISHED});
  Finder(walker).Cells.Add(COctElement(1, 2, 3));
  Calculator.RequestPath(walker);
  Step();
  EXPECT_EQ(walker->SearchCells.count, 0);
  gGameDebugFeel->Display_paths_marks = 1;
  Calculator.RequestPath(walker);  // listed already: the settings are read again
  Step();
  {
    std::lock_guard<std::mutex> guard(Calculator.GetCellsLock());
    ASSERT_EQ(walker->SearchCells.count, 1);
    EXPECT_EQ(walker->SearchCells[0].y, 2);
  }
  Calculator.CancelAllRequests();
  Step();
}

TEST_F(PathCalculatorTest, SynchronousRequestsAreFinalAtOnce) {
  gGameFeel->deterministicRun = true;
  CWalker* found = Walker({PF_FOUND});
  Calculator.RequestPath(found);
  EXPECT_EQ(found->PathState.load(), PATH_FOUND);
  ASSERT_EQ(found->PathPoints.count, 1);
  EXPECT_EQ(found->PathPoints[0].y, 2);
  EXPECT_EQ(found->WaypointIndex, 1);
  EXPECT_EQ(Finder(found).Budgets, std::vector<int64_t>{10 * CGlobalTimer::GetFrequencyTicks()});
  CWalker* none = Walker({PF_UNAVAILABLE});
  Calculator.RequestPath(none);
  EXPECT_EQ(none->PathState.load(), PATH_FAILED);
  EXPECT_EQ(none->WaypointIndex, 0);
  none->PathState.store(PATH_QUEUED);
  Calculator.CancelRequest(none);
  Calculator.CancelAllRequests();
  EXPECT_FALSE(Calculator.HasMessages());
  EXPECT_EQ(none->PathState.load(), PATH_QUEUED);
  gGameFeel->deterministicRun = false;
}

TEST_F(PathCalculatorTest, CancellingAllEmptiesTheList) {
  std::vector<CWalker*> listed;
  for (int i = 0; i < 3; i++) listed.push_back(Walker({PF_NOT_FINISHED}));
  for (CWalker* w : listed) Calculator.RequestPath(w);
  Step();
  EXPECT_TRUE(Busy.load());
  const int removed = CPathfinder::GetRemovedCount();
  Calculator.CancelAllRequests();
  Step();
  EXPECT_EQ(CPathfinder::GetRemovedCount(), removed + 3) << "each dropped request counts";
  EXPECT_TRUE(Calculator.IsRequestListEmpty());
  EXPECT_FALSE(Busy.load());
  for (CWalker* w : listed) {
    EXPECT_EQ(w->PathState.load(), PATH_NONE);
    EXPECT_EQ(w->PathRequestPending.load(), 0);
  }
}

// A request the loop will never search fails at once, for the character to ask again: after the
// stop, and in the moment between the stop message and the loop's end.
TEST_F(PathCalculatorTest, ARequestAfterTheStopFails) {
  const struct {
    const char* name;
    std::function<void(CPathCalculator&)> stop;
  } cases[] = {
      {"stopped", [](CPathCalculator& c) { c.Stop(); }},
      {"stop message handled",
       [](CPathCalculator& c) {
         sThreadMessage message(TM_STOP);
         c.OnMessage(TM_STOP, message);
         ASSERT_TRUE(c.IsRunning());
       }},
  };
  for (const auto& c : cases) {
    CPathCalculator calculator{false};
    calculator.Start(nullptr);
    c.stop(calculator);
    CWalker* walker = Walker({PF_FOUND});
    calculator.RequestPath(walker);
    EXPECT_EQ(walker->PathState.load(), PATH_FAILED) << c.name;
    EXPECT_FALSE(walker->InRequestList) << c.name;
    EXPECT_EQ(walker->PathRequestPending.load(), 0) << c.name;
    calculator.Stop();
  }
  int reports = 0;
  for (const auto& line : TakeLines())
    reports += line.second.find("Path request of walker") == 0 &&
               line.second.find("failed: the path finder has stopped") != std::string::npos;
  EXPECT_EQ(reports, 2);
}

// A search that uses its whole slice, as a long one does: a pass over a full list takes seconds.
class CSlowSearch : public CPathfinder {
 public:
  int Run(const CGameTime&) override {
    Searching.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Searching.store(false);
    Runs.fetch_add(1);
    return PF_NOT_FINISHED;
  }
  std::atomic<bool> Searching{false};
  std::atomic<int> Runs{0};
};

// The path finder on its own thread, its list full of slow searches and its first pass under way
// (about 10 s long, with the pause after each character): nothing the main thread does to the
// list waits for the pass.
class PathCalculatorFloodTest : public PathCalculatorTest {
 protected:
  void SetUp() override {
    PathCalculatorTest::SetUp();
    Flooded.Start(nullptr);
    for (int i = 0; i < CPathCalculator::kMaxRequests; i++) {
      Slow.push_back(std::make_unique<CWalker>(("slow" + std::to_string(i)).c_str()));
      Slow.back()->Pathfinder = new CSlowSearch;
      Flooded.RequestPath(Slow.back().get());
      ASSERT_EQ(Slow.back()->PathState.load(), PATH_QUEUED) << i;
    }
    ASSERT_TRUE(WaitFor([&] { return Search(size_t(0)).Runs.load() > 0; })) << "no pass began";
  }
  void TearDown() override {
    Flooded.CancelAllRequests();
    Flooded.Stop();
    Slow.clear();
    PathCalculatorTest::TearDown();
  }

  static CSlowSearch& Search(CWalker* walker) {
    return *static_cast<CSlowSearch*>(walker->Pathfinder);
  }
  CSlowSearch& Search(size_t i) { return Search(Slow[i].get()); }
  static bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  static std::chrono::duration<double> TimeOf(const std::function<void()>& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::steady_clock::now() - start;
  }

  CPathCalculator Flooded;
  std::vector<std::unique_ptr<CWalker>> Slow;
};

TEST_F(PathCalculatorFloodTest, AWithdrawalAndANewRequestDoNotWaitForThePass) {
  CWalker* walker = Slow[300].get();
  const auto took = TimeOf([&] {
    Flooded.CancelRequest(walker);
    EXPECT_EQ(walker->PathState.load(), PATH_NONE);
    EXPECT_EQ(walker->PathRequestPending.load(), 0);
    Flooded.RequestPath(walker);
  });
  EXPECT_LT(took.count(), 1.0);
  EXPECT_EQ(walker->PathState.load(), PATH_QUEUED);
  EXPECT_TRUE(walker->InRequestList);
}

// A character deleted while listed, and one deleted while its slice runs: neither waits for the
// pass, and the thread never touches either again (the sanitizers watch).
TEST_F(PathCalculatorFloodTest, DeletingACharacterDoesNotWaitForThePass) {
  EXPECT_LT(TimeOf([&] { Slow[300].reset(); }).count(), 1.0);
  size_t searched = 0;
  ASSERT_TRUE(WaitFor([&] {
    for (size_t i = 0; i < Slow.size(); i++) {
      if (Slow[i] && Search(i).Searching.load()) {
        searched = i;
        return true;
      }
    }
    return false;
  }));
  EXPECT_LT(TimeOf([&] { Slow[searched].reset(); }).count(), 1.0);
  // The searches go on over the others.
  const auto runs = [&] {
    int total = 0;
    for (auto& walker : Slow) total += walker ? Search(walker.get()).Runs.load() : 0;
    return total;
  };
  const int before = runs();
  EXPECT_TRUE(WaitFor([&] { return runs() > before; }));
}

TEST_F(PathCalculatorFloodTest, CancellingAllDoesNotWaitForThePass) {
  const int removed = CPathfinder::GetRemovedCount();
  EXPECT_LT(TimeOf([&] { Flooded.CancelAllRequests(); }).count(), 1.0);
  EXPECT_TRUE(Flooded.IsRequestListEmpty());
  EXPECT_EQ(CPathfinder::GetRemovedCount(), removed + CPathCalculator::kMaxRequests);
  for (auto& walker : Slow) {
    EXPECT_EQ(walker->PathState.load(), PATH_NONE);
    EXPECT_EQ(walker->PathRequestPending.load(), 0);
    EXPECT_FALSE(walker->InRequestList);
  }
}

// The list is full: a further request fails at once and is reported once for the run of
// refusals; once a place is free, the character that asks again is listed.
TEST_F(PathCalculatorFloodTest, ARequestTheFullListCannotTakeFailsAtOnce) {
  CWalker* extra = Walker({PF_NOT_FINISHED});
  CWalker* another = Walker({PF_NOT_FINISHED});
  EXPECT_LT(TimeOf([&] {
              Flooded.RequestPath(extra);
              Flooded.RequestPath(another);
            }).count(),
            1.0);
  for (CWalker* refused : {extra, another}) {
    EXPECT_EQ(refused->PathState.load(), PATH_FAILED);
    EXPECT_FALSE(refused->InRequestList);
    EXPECT_EQ(refused->PathRequestPending.load(), 0);
  }
  int reports = 0;
  for (const auto& line : TakeLines())
    reports += line.second == "Path request of walker0 failed: 509 requests are listed already";
  EXPECT_EQ(reports, 1);

  Flooded.CancelRequest(Slow[5].get());
  Flooded.RequestPath(extra);
  EXPECT_EQ(extra->PathState.load(), PATH_QUEUED);
  EXPECT_TRUE(extra->InRequestList);
}

// On its own thread: requests, withdrawals and deletions race searches that end by themselves.
TEST_F(PathCalculatorTest, RequestsCancelsAndDeletionsRaceFinishedSearches) {
  CPathCalculator calculator;
  calculator.SleepAfterCharacterMs = 0;
  calculator.Start(nullptr);
  std::vector<std::unique_ptr<CWalker>> kept;
  for (int i = 0; i < 10000; i++) {
    auto walker = std::make_unique<CWalker>("racer");
    walker->Pathfinder = new CScriptedPathfinder(
        i % 3 == 0 ? std::deque<int>{PF_FOUND} : std::deque<int>{PF_NOT_FINISHED, PF_FOUND});
    calculator.RequestPath(walker.get());
    if (i % 2 == 0) calculator.CancelRequest(walker.get());
    if (i % 100 == 0) {
      kept.push_back(std::move(walker));
    }
    // The others are deleted at once, waiting for the thread to let go.
  }
  while (!calculator.IsRequestListEmpty() || calculator.HasMessages()) std::this_thread::yield();
  for (int spins = 0; spins < 1000; spins++) {
    bool settled = true;
    for (auto& walker : kept) settled = settled && walker->PathRequestPending.load() == 0;
    if (settled) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (auto& walker : kept) {
    EXPECT_NE(walker->PathState.load(), PATH_WITHDRAWN);
    EXPECT_EQ(walker->PathRequestPending.load(), 0);
  }
  calculator.Stop();
}

// Counts into the run's record as a search does: an abort for each slice that runs out, then the
// finished search.
class CCountingPathfinder : public CPathfinder {
 public:
  int Run(const CGameTime&) override {
    if (Yields-- > 0) {
      gPathfinderStats.CountAborted();
      return PF_NOT_FINISHED;
    }
    sPathfinderStats search;
    search.nodes_removed = 1;
    search.result = PF_FOUND;
    gPathfinderStats.Accumulate(search);
    return PF_FOUND;
  }
  int Yields = 2;
};

// The game stop, the script command and the overlay read the run's record on the main thread
// while the path finder's thread adds to it.
TEST_F(PathCalculatorTest, TheRunsStatisticsAreReadWhileSearchesCountThem) {
  CPathCalculator calculator;
  calculator.SleepAfterCharacterMs = 0;
  std::atomic<bool> busy{false};
  calculator.BusyFlag = &busy;
  calculator.Start(nullptr);
  const sPathfinderCounts before = CPathfinder::GetCounts();
  const int32_t nodesBefore = gPathfinderStats.Totals().nodes_removed;
  std::vector<std::unique_ptr<CWalker>> searching;
  for (int i = 0; i < 50; i++) {
    searching.push_back(std::make_unique<CWalker>("counted"));
    searching.back()->Pathfinder = new CCountingPathfinder;
    calculator.RequestPath(searching.back().get());
  }
  bool reported = false;
  while (!calculator.IsRequestListEmpty() || calculator.HasMessages()) {
    // What the overlay reads each frame, and the summed record.
    const sPathfinderCounts now = CPathfinder::GetCounts();
    EXPECT_GE(now.totalCalls, before.totalCalls);
    EXPECT_GE(gPathfinderStats.Totals().nodes_removed, nodesBefore);
    (void)busy.load();
    if (!reported && now.found > before.found) {
      CPathfinder::ReportStatistics();
      reported = true;
    }
    std::this_thread::yield();
  }
  for (auto& walker : searching) {
    while (walker->PathRequestPending.load() != 0) std::this_thread::yield();
    EXPECT_EQ(walker->PathState.load(), PATH_FOUND);
  }
  calculator.Stop();
  const sPathfinderCounts after = CPathfinder::GetCounts();
  EXPECT_EQ(after.found - before.found, 50);
  EXPECT_EQ(after.aborted - before.aborted, 100);
  EXPECT_EQ(after.totalCalls - before.totalCalls, 50);
  EXPECT_EQ(gPathfinderStats.Totals().nodes_removed - nodesBefore, 50);
}

}  // namespace
