// The grid path search on built maps: chains that repeat over runs and slicings, the ends of a
// search (found at once, destination unavailable, node limit, zero budget), the neighbour orders,
// the flying altitude floor, the goals of the search modes, the goal tests' table and the
// request's clamps; and searches on the path finder's own thread against synchronous ones.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "characters/BaseCharacterObject.h"
#include "navigation/FreeSpaceMap.h"
#include "navigation/PathCalculator.h"
#include "navigation/Pathfinder.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "script/ScriptFixture.h"
#include "support/FsmTestMaps.h"

namespace {

using test_support::BuildFsmTestMap;
using test_support::sFsmTestBlock;

class CPathCharacter : public CBaseCharacterObject {
 public:
  explicit CPathCharacter(const char* name = "walker") {
    std::snprintf(Name, sizeof Name, "%s", name);
  }
  void Draw(int) override {}
};

COctElement Cell(int x, int y, int z) { return COctElement(x, y, z); }

bool Same(const COctElement& a, const COctElement& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

std::string Text(const COctElement& c) {
  return "(" + std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.z) + ")";
}

std::string Chain(const Dynarray<COctElement>& cells) {
  std::string text;
  for (const COctElement& c : cells) text += Text(c);
  return text;
}

// The ground: standing level 1024 over columns 95..145 x 95..145.
const sFsmTestBlock kGround{95, 1023, 95, 145, 1023, 145};

struct sMapCase {
  const char* name;
  std::vector<sFsmTestBlock> blocks;
  COctElement from, to;
};

// A wall across x 115 with a gap at z 130; a U open towards the start's side with the goal behind
// its base; a deck at standing level 1030 over x 108..120 reached by a stair at z 100 from x 103
// (on a smaller ground: a level climbed costs sixteen steps, and the search reaches far for it).
const sMapCase kMaps[] = {
    {"open ground", {kGround}, Cell(100, 1024, 100), Cell(130, 1024, 110)},
    {"wall with a gap",
     {kGround, {115, 1024, 95, 115, 1027, 129}, {115, 1024, 131, 115, 1027, 145}},
     Cell(105, 1024, 110),
     Cell(125, 1024, 110)},
    {"U-trap",
     {kGround, {115, 1024, 104, 115, 1027, 116}, {108, 1024, 104, 114, 1027, 104},
      {108, 1024, 116, 114, 1027, 116}},
     Cell(110, 1024, 110),
     Cell(125, 1024, 110)},
    {"two-level bridge",
     {{98, 1023, 96, 122, 1023, 112}, {103, 1024, 100, 103, 1024, 100}, {104, 1024, 100, 104, 1025, 100},
      {105, 1024, 100, 105, 1026, 100}, {106, 1024, 100, 106, 1027, 100},
      {107, 1024, 100, 107, 1028, 100}, {108, 1029, 96, 120, 1029, 112}},
     Cell(100, 1024, 100),
     Cell(115, 1030, 110)},
};

// A counter that moves one tick at every reading: a budget of n ticks lets a slice read the
// clock n times, so a search is cut at many places by its own queries.
std::atomic<int64_t> gTicks{0};
int64_t TickingCounter() { return gTicks.fetch_add(1) + 1; }

struct CTickingCounter {
  CTickingCounter() { SetPerformanceCounter(&TickingCounter, 1000000000); }
  ~CTickingCounter() { SetPerformanceCounter(nullptr, 0); }
};

class PathSearchTest : public test_support::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    BuildFsmTestMap(Map(), {kGround});
  }

  CFreeSpaceMap& Map() { return World.Map; }

  // A request of a character one cell wide and two high, from cell to cell.
  static sPathRequest Request(const COctElement& from, const COctElement& to, uint32_t flags = 0) {
    sPathRequest r;
    r.Start = CPathSearcher::CentreOf(from);
    r.Destination = CPathSearcher::CentreOf(to);
    r.Extents[3] = 1;
    r.Flags = flags;
    return r;
  }

  // Resets and sets the pathfinder up on the test map, smoothing off so that the points are the
  // raw ones.
  void Prepare(CPathfinder& pf, const sPathRequest& request) {
    pf.Reset();
    pf.Setup(request, &Map());
    pf.Smoothing = false;
  }

  static int RunToEnd(CPathfinder& pf) {
    return pf.Run(CGameTime(10 * CGlobalTimer::GetFrequencyTicks()));
  }

  // Whether the chain goes from the start to the end cell by steps of one column.
  static ::testing::AssertionResult IsWalk(const Dynarray<COctElement>& chain,
                                           const COctElement& from) {
    if (chain.count == 0) return ::testing::AssertionFailure() << "no cells";
    if (!Same(chain[0], from)) return ::testing::AssertionFailure() << "starts at " << Text(chain[0]);
    for (int i = 1; i < chain.count; ++i) {
      const int step = std::abs(chain[i].x - chain[i - 1].x) + std::abs(chain[i].z - chain[i - 1].z);
      if (step != 1)
        return ::testing::AssertionFailure()
               << Text(chain[i - 1]) << " to " << Text(chain[i]) << " is no step";
    }
    return ::testing::AssertionSuccess();
  }

  test_support::CFsmTestWorld World;
};

TEST_F(PathSearchTest, ChainsRepeatOverRunsAndSlicings) {
  for (const sMapCase& m : kMaps) {
    BuildFsmTestMap(Map(), m.blocks);
    std::string first;
    for (int run = 0; run < 10; ++run) {
      CPathfinder pf;
      Prepare(pf, Request(m.from, m.to));
      ASSERT_EQ(RunToEnd(pf), PF_FOUND) << m.name;
      const std::string chain = Chain(pf.Cells);
      if (run == 0) {
        first = chain;
        EXPECT_TRUE(IsWalk(pf.Cells, m.from)) << m.name;
        EXPECT_TRUE(Same(pf.Cells[pf.Cells.count - 1], m.to)) << m.name;
        EXPECT_EQ(pf.PathPoints.count, pf.Cells.count + 2) << m.name;
      }
      EXPECT_EQ(chain, first) << m.name << " run " << run;
    }

    // The same search cut into slices of a few clock readings each.
    const sPathfinderCounts before = CPathfinder::GetCounts();
    int yields = 0;
    {
      CTickingCounter ticking;
      CPathfinder pf;
      Prepare(pf, Request(m.from, m.to));
      int result;
      while ((result = pf.Run(CGameTime(40))) == PF_NOT_FINISHED) ++yields;
      EXPECT_EQ(result, PF_FOUND) << m.name;
      EXPECT_EQ(Chain(pf.Cells), first) << m.name << " sliced";
    }
    EXPECT_GT(yields, 10) << m.name;
    const sPathfinderCounts after = CPathfinder::GetCounts();
    EXPECT_EQ(after.aborted - before.aborted, yields) << m.name;
    EXPECT_EQ(after.found - before.found, 1) << m.name;
    EXPECT_EQ(after.totalCalls - before.totalCalls, 1) << m.name;
  }
  // The chains of the gap and the bridge go where only they can.
  BuildFsmTestMap(Map(), kMaps[1].blocks);
  CPathfinder gap;
  Prepare(gap, Request(kMaps[1].from, kMaps[1].to));
  ASSERT_EQ(RunToEnd(gap), PF_FOUND);
  bool throughGap = false;
  for (const COctElement& c : gap.Cells) throughGap = throughGap || (c.x == 115 && c.z == 130);
  EXPECT_TRUE(throughGap) << Chain(gap.Cells);
  BuildFsmTestMap(Map(), kMaps[3].blocks);
  CPathfinder bridge;
  Prepare(bridge, Request(kMaps[3].from, kMaps[3].to));
  ASSERT_EQ(RunToEnd(bridge), PF_FOUND);
  bool onStair = false;
  for (const COctElement& c : bridge.Cells) onStair = onStair || Same(c, Cell(105, 1027, 100));
  EXPECT_TRUE(onStair) << Chain(bridge.Cells);
}

TEST_F(PathSearchTest, EachQueryAndLookupIsTimedFromTheReadingBeforeIt) {
  // On a counter that moves one tick a reading, a query or lookup timed from the reading just
  // before it takes one tick; one timed across another timed operation, or from a stale reading,
  // takes more, and one counted but not timed takes none. The U-trap's decreases run the
  // propagation's queries and lookups too.
  BuildFsmTestMap(Map(), kMaps[2].blocks);
  CTickingCounter ticking;
  CPathfinder pf;
  Prepare(pf, Request(kMaps[2].from, kMaps[2].to));
  ASSERT_EQ(pf.Run(CGameTime(int64_t(1) << 40)), PF_FOUND);
  const sPathfinderStats& s = pf.Searcher().Stats;
  ASSERT_GT(s.open_search_calls, 0) << "no cost decrease: the propagation went untested";
  EXPECT_EQ(s.fsmap_search_time.Value, s.fsmap_search_calls);
  EXPECT_EQ(s.max_fsmap_search_time.Value, 1);
  EXPECT_EQ(s.marks_search_time.Value, s.marks_search_calls);
  EXPECT_EQ(s.max_marks_search_time.Value, 1);
  EXPECT_GT(s.total_time.Value, s.fsmap_search_calls + s.marks_search_calls);
}

TEST_F(PathSearchTest, ANeighbourAskedAgainInASliceTakesTheSlicesAnswer) {
  CPathfinder pf;
  Prepare(pf, Request(Cell(100, 1024, 100), Cell(110, 1024, 100)));
  CPathSearcher& s = pf.Searcher();
  int64_t clock = ReadIntervalCounter();
  // A cell a level above the ground moves down to it, the second time as well.
  for (int ask = 0; ask < 2; ++ask) {
    COctElement above = Cell(103, 1025, 100);
    EXPECT_TRUE(s.IsValidNeighbourFrom(&above, clock)) << "ask " << ask;
    EXPECT_EQ(above.y, 1024) << "ask " << ask;
  }
  // A post raised on the cell in the middle of the slice changes nothing until the next one.
  BuildFsmTestMap(Map(), {kGround, {103, 1024, 100, 103, 1030, 100}});
  COctElement cell = Cell(103, 1025, 100);
  EXPECT_TRUE(s.IsValidNeighbourFrom(&cell, clock));
  EXPECT_EQ(s.Stats.fsmap_search_calls, 3) << "every question counts, however it was answered";
  pf.Run(CGameTime(0));
  cell = Cell(103, 1025, 100);
  EXPECT_FALSE(s.IsValidNeighbourFrom(&cell, clock)) << "a new slice asks the map afresh";
}

TEST_F(PathSearchTest, StartOnTheGoalEndsAtTheFirstPop) {
  CPathfinder pf;
  sPathRequest request = Request(Cell(100, 1024, 100), Cell(100, 1024, 100));
  request.Start.x += 1;  // another point of the same cell
  Prepare(pf, request);
  EXPECT_EQ(RunToEnd(pf), PF_FOUND);
  const sPathfinderStats& stats = pf.Searcher().Stats;
  EXPECT_EQ(stats.nodes_removed, 1);
  EXPECT_EQ(stats.path_length, 1);
  ASSERT_EQ(pf.PathPoints.count, 3);
  EXPECT_FLOAT_EQ(pf.PathPoints[0].x, 503.5f);
  EXPECT_FLOAT_EQ(pf.PathPoints[1].x, 502.5f);
  EXPECT_FLOAT_EQ(pf.PathPoints[2].x, 502.5f);
  EXPECT_FLOAT_EQ(pf.PathPoints[2].y, 2.5f);
}

TEST_F(PathSearchTest, ADestinationInAWallIsUnavailableAtOnceUnlessApproached) {
  BuildFsmTestMap(Map(), {kGround, {120, 1024, 95, 125, 1035, 145}});
  CPathfinder pf;
  Prepare(pf, Request(Cell(100, 1024, 100), Cell(122, 1024, 100)));
  TakeLines();
  EXPECT_EQ(RunToEnd(pf), PF_UNAVAILABLE);
  EXPECT_EQ(pf.Searcher().Stats.nodes_removed, 0);
  bool reported = false;
  for (const auto& line : TakeLines())
    reported = reported || (line.first == 2 &&
                            line.second == "Pathfinder: Destination unavailable [NULL -> NULL]");
  EXPECT_TRUE(reported);

  // Approaching it searches all the same, up to the node limit.
  Prepare(pf, Request(Cell(100, 1024, 100), Cell(122, 1024, 100), PATH_SEARCH_TOWARDS));
  pf.GroundParams.NodeLimit = 50;
  EXPECT_EQ(RunToEnd(pf), PF_TOOLONG);
  EXPECT_EQ(pf.Searcher().Stats.nodes_removed, 50);
}

TEST_F(PathSearchTest, TheNodeLimitEndsAtTheMostPromisingNode) {
  // The destination lies in a closed room.
  BuildFsmTestMap(Map(), {kGround,
                          {128, 1024, 128, 136, 1030, 128},
                          {128, 1024, 136, 136, 1030, 136},
                          {128, 1024, 129, 128, 1030, 135},
                          {136, 1024, 129, 136, 1030, 135}});
  CPathfinder pf;
  Prepare(pf, Request(Cell(100, 1024, 100), Cell(132, 1024, 132)));
  ASSERT_EQ(RunToEnd(pf), PF_TOOLONG);
  const CPathSearcher& s = pf.Searcher();
  EXPECT_EQ(s.Stats.nodes_removed, 1000);
  EXPECT_EQ(s.Stats.nodes_visited, 1000);
  EXPECT_EQ(s.Stats.nodes_left, int(s.Open.size()));
  // The smallest g + 2 h among the last node taken and the open list, the first on ties.
  sPathNode best = s.Closed.back();
  for (const sPathNode& n : s.Open)
    if (n.G + 2 * n.H < best.G + 2 * best.H) best = n;
  EXPECT_TRUE(Same(s.GoalCell, best.Cell)) << Text(s.GoalCell) << " " << Text(best.Cell);
  ASSERT_GT(pf.Cells.count, 0);
  EXPECT_TRUE(Same(pf.Cells[pf.Cells.count - 1], best.Cell));
  EXPECT_TRUE(IsWalk(pf.Cells, Cell(100, 1024, 100)));
  const CVector3 centre = CPathSearcher::CentreOf(best.Cell);
  EXPECT_FLOAT_EQ(pf.PathPoints[pf.PathPoints.count - 1].x, centre.x);
  EXPECT_FLOAT_EQ(pf.PathPoints[pf.PathPoints.count - 1].z, centre.z);
  EXPECT_EQ(s.Stats.path_cost, best.G);
}

TEST_F(PathSearchTest, AZeroBudgetDoesNothing) {
  CPathfinder pf;
  Prepare(pf, Request(Cell(100, 1024, 100), Cell(110, 1024, 100)));
  const int aborted = CPathfinder::GetCounts().aborted;
  EXPECT_EQ(pf.Run(CGameTime(0)), PF_NOT_FINISHED);
  EXPECT_EQ(CPathfinder::GetCounts().aborted, aborted + 1);
  EXPECT_EQ(pf.Searcher().Stats.aborted, 1);
  EXPECT_EQ(pf.Searcher().Stats.nodes_removed, 0);
  EXPECT_EQ(pf.Searcher().Stats.fsmap_search_calls, 0);
  EXPECT_FALSE(pf.TookNodesInLastRun());
  EXPECT_EQ(RunToEnd(pf), PF_FOUND);
}

// Answers every cell as free and records the cells it was asked about.
class CRecordingMap : public CFreeSpaceMap {
 public:
  bool GetValidTile(COctElement* cell, const COctBox&, int, int, const CBaseCharacterObject*,
                    const CBaseObject*, const CBaseObject*) const override {
    Asked.push_back(*cell);
    return true;
  }
  bool GetValidTile_Flying(const COctElement& cell, const COctBox&, int,
                           const CBaseCharacterObject*, const CBaseObject*,
                           const CBaseObject*) const override {
    Asked.push_back(cell);
    return !(cell.x == 110 && cell.z >= 98 && cell.z <= 102 && cell.y >= 1029);  // a curtain
  }
  mutable std::vector<COctElement> Asked;
};

TEST_F(PathSearchTest, NeighboursComeInTheParityOrder) {
  const struct {
    COctElement from;
    bool flying;
    std::vector<COctElement> order;
  } cases[] = {
      {Cell(100, 1024, 100), false,
       {Cell(99, 1024, 100), Cell(100, 1024, 99), Cell(101, 1024, 100), Cell(100, 1024, 101)}},
      {Cell(101, 1024, 100), false,
       {Cell(101, 1024, 101), Cell(102, 1024, 100), Cell(101, 1024, 99), Cell(100, 1024, 100)}},
      {Cell(100, 1030, 100), true,
       {Cell(99, 1030, 100), Cell(100, 1030, 99), Cell(101, 1030, 100), Cell(100, 1030, 101),
        Cell(100, 1029, 100), Cell(100, 1031, 100)}},
      {Cell(100, 1031, 100), true,
       {Cell(100, 1031, 101), Cell(100, 1031, 99), Cell(101, 1031, 100), Cell(99, 1031, 100),
        Cell(100, 1032, 100), Cell(100, 1030, 100)}},
  };
  for (const auto& c : cases) {
    CRecordingMap map;
    CPathfinder pf;
    pf.Reset();
    pf.Setup(Request(c.from, Cell(300, c.from.y, 300),
                     c.flying ? PATH_SEARCH_FLYING | PATH_SEARCH_TOWARDS : PATH_SEARCH_TOWARDS),
             &map);
    pf.Smoothing = false;
    pf.GroundParams.NodeLimit = pf.FlyingParams.NodeLimit = 1;
    EXPECT_EQ(RunToEnd(pf), PF_TOOLONG);
    ASSERT_EQ(map.Asked.size(), c.order.size()) << Text(c.from);
    for (size_t i = 0; i < c.order.size(); ++i)
      EXPECT_TRUE(Same(map.Asked[i], c.order[i])) << Text(c.from) << " " << i;
  }
}

TEST_F(PathSearchTest, FlyingNeverGoesBelowTheMinimumAltitude) {
  // Under the curtain is the short way; with the floor at 1029 only the way round is left.
  for (int altitude : {0, 5}) {
    CRecordingMap map;
    CPathfinder pf;
    sPathRequest request = Request(Cell(100, 1030, 100), Cell(120, 1030, 100), PATH_SEARCH_FLYING);
    request.MinimumAltitude = altitude;
    pf.Reset();
    pf.Setup(request, &map);
    pf.Smoothing = false;
    ASSERT_EQ(RunToEnd(pf), PF_FOUND) << altitude;
    int lowest = 2048;
    for (const COctElement& c : pf.Cells) lowest = std::min<int>(lowest, c.y);
    if (altitude == 0) {
      EXPECT_LT(lowest, 1029) << Chain(pf.Cells);
      continue;
    }
    EXPECT_GE(lowest, 1029) << Chain(pf.Cells);
    for (const COctElement& c : map.Asked) EXPECT_GE(c.y, 1029) << Text(c);
    for (const sPathNode& n : pf.Searcher().Closed) EXPECT_GE(n.Cell.y, 1029) << Text(n.Cell);
  }
}

TEST_F(PathSearchTest, TheModesReachTheirGoals) {
  // Flee: at least the reach away from the destination.
  CPathfinder flee;
  sPathRequest away = Request(Cell(120, 1024, 120), Cell(122, 1024, 120), PATH_SEARCH_OUTSIDE);
  away.HorizontalReach = 6;
  Prepare(flee, away);
  ASSERT_EQ(RunToEnd(flee), PF_FOUND);
  const COctElement end = flee.Cells[flee.Cells.count - 1];
  EXPECT_GE(std::abs(end.x - 122) + std::abs(end.z - 120), 6) << Text(end);

  // Close combat: the boxes within one cell.
  CPathCharacter target("target");
  target.TileBox = COctBox(Cell(130, 1024, 110), Cell(130, 1025, 110));
  CPathfinder close;
  sPathRequest fight =
      Request(Cell(100, 1024, 110), Cell(130, 1024, 110), PATH_SEARCH_CLOSE_COMBAT);
  fight.Target = &target;
  Prepare(close, fight);
  ASSERT_EQ(RunToEnd(close), PF_FOUND);
  EXPECT_TRUE(Same(close.Cells[close.Cells.count - 1], Cell(129, 1024, 110)))
      << Chain(close.Cells);

  // Sides: each keeps to its own side of the straight line, which a plain search follows.
  auto offset = [&](int side) {
    CPathfinder pf;
    sPathRequest r = Request(Cell(100, 1024, 120), Cell(130, 1024, 120));
    r.SideMode = side;
    Prepare(pf, r);
    EXPECT_EQ(RunToEnd(pf), PF_FOUND) << side;
    int sum = 0;
    for (const COctElement& c : pf.Cells) sum += c.z - 120;
    return sum;
  };
  EXPECT_EQ(offset(0), 0);
  EXPECT_GT(offset(1), 0);
  EXPECT_LT(offset(2), 0);

  // Hide: behind a wall, out of sight of the target's eyes from every cell of the widened area.
  BuildFsmTestMap(Map(), {kGround, {120, 1024, 100, 120, 1035, 120}});
  CPathfinder hide;
  sPathRequest hiding = Request(Cell(124, 1024, 103), Cell(125, 1024, 110),
                                PATH_SEARCH_OUTSIDE | PATH_SEARCH_NO_SIGHT);
  hiding.Target = &target;
  hiding.OwnEyeHeight = hiding.TargetEyeHeight = 7.5f;
  hiding.HorizontalReach = 1000;
  Prepare(hide, hiding);
  ASSERT_EQ(RunToEnd(hide), PF_FOUND);
  const COctElement spot = hide.Cells[hide.Cells.count - 1];
  EXPECT_LT(spot.x, 120) << Text(spot);
  const COctElement eyes = Cell(125, 1025, 110);
  for (int dx = -1; dx <= 1; ++dx)
    for (int dz = -1; dz <= 1; ++dz)
      EXPECT_FALSE(Map().IsFreeTileLine(eyes, Cell(spot.x + dx, spot.y + 1, spot.z + dz), true));
}

TEST_F(PathSearchTest, GoalTable) {
  // Walking, no target, reach 0: the destination's column within four levels.
  {
    CPathfinder pf;
    Prepare(pf, Request(Cell(100, 1024, 100), Cell(110, 1030, 100)));
    CGroundPathSearcher& s = pf.GroundSearcher;
    const struct {
      int y;
      bool goal;
    } cases[] = {{1029, true}, {1034, true}, {1025, false}, {1035, false}, {1030, true}};
    for (const auto& c : cases) {
      s.Stats.result = 0;
      EXPECT_EQ(s.IsWalkingGoal(s.Stats, Cell(110, c.y, 100)), c.goal) << c.y;
      EXPECT_EQ(s.Stats.result, c.goal ? 1 : 0) << c.y;
    }
    EXPECT_FALSE(s.IsWalkingGoal(s.Stats, Cell(111, 1030, 100)));
  }

  // Hiding: a cell of the margin that sees the target's eyes spoils the place.
  BuildFsmTestMap(Map(), {kGround, {125, 1024, 100, 125, 1030, 108}});
  CPathCharacter target("target");
  for (int margin : {0, 1}) {
    gGlobalFeel->No_LOS_mode_goal = margin;
    CPathfinder pf;
    sPathRequest r = Request(Cell(100, 1024, 100), Cell(140, 1024, 108),
                             PATH_SEARCH_OUTSIDE | PATH_SEARCH_NO_SIGHT);
    r.Target = &target;
    r.OwnEyeHeight = r.TargetEyeHeight = 7.5f;
    Prepare(pf, r);
    CGroundPathSearcher& s = pf.GroundSearcher;
    const int lines = s.Stats.freeline_search_calls;
    EXPECT_EQ(s.IsWalkingGoal(s.Stats, Cell(120, 1024, 108)), margin == 0) << margin;
    EXPECT_EQ(s.Stats.freeline_search_calls, lines + 1);
    EXPECT_FALSE(s.IsWalkingGoal(s.Stats, Cell(120, 1024, 112))) << "in plain sight";
  }

  // Reservations: a marked column inside the area, not one beside it.
  BuildFsmTestMap(Map(), {kGround});
  for (int column : {121, 122}) {
    CPathfinder pf;
    sPathRequest r = Request(Cell(100, 1024, 110), Cell(120, 1024, 110), PATH_SEARCH_USE_MARKS);
    r.Extents[0] = r.Extents[1] = 1;
    Prepare(pf, r);
    Map().MarkColumns(column, column, 110, 110, true);
    EXPECT_EQ(pf.GroundSearcher.IsWalkingGoal(pf.GroundSearcher.Stats, Cell(120, 1024, 110)),
              column == 122)
        << column;
    pf.GroundParams.Flags &= ~uint32_t(PATH_SEARCH_USE_MARKS);
    EXPECT_TRUE(pf.GroundSearcher.IsWalkingGoal(pf.GroundSearcher.Stats, Cell(120, 1024, 110)));
    Map().MarkColumns(column, column, 110, 110, false);
  }

  // Close combat beside the target: the vertical gap a flyer and a walker may keep.
  target.TileBox = COctBox(Cell(130, 1024, 110), Cell(130, 1025, 110));
  const struct {
    bool flying;
    int y;
    bool goal;
  } contacts[] = {{true, 1024, true},   {true, 1022, true},   {true, 1021, false},
                  {false, 1017, true},  {false, 1016, false}, {false, 1024, true}};
  for (const auto& c : contacts) {
    CPathfinder pf;
    sPathRequest r =
        Request(Cell(100, 1024, 110), Cell(130, 1024, 110),
                PATH_SEARCH_CLOSE_COMBAT | (c.flying ? PATH_SEARCH_FLYING : 0u));
    r.Target = &target;
    Prepare(pf, r);
    const COctElement at = Cell(129, c.y, 110);
    const bool goal = c.flying ? pf.FlyingSearcher.IsFlyingGoal(pf.FlyingSearcher.Stats, at)
                               : pf.GroundSearcher.IsWalkingGoal(pf.GroundSearcher.Stats, at);
    EXPECT_EQ(goal, c.goal) << (c.flying ? "flying " : "walking ") << c.y;
  }
}

TEST_F(PathSearchTest, RequestValuesAreClampedBeforeTheyBecomeCells) {
  CPathCharacter target("target");
  target.TileBox = COctBox(Cell(110, 1024, 100), Cell(110, 1025, 100));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float own, theirs;
    int32_t reach, vertical, altitude;
    int eye, targetEyeY, hReach, vReach, minAltitude;
  } cases[] = {
      {nan, inf, INT_MAX, INT_MIN, INT_MAX, 0, 2048, 65536, 0, 1024},
      {-inf, -1e30f, INT_MIN, INT_MAX, INT_MIN, -2048, 0, 0, 65536, -1024},
      {7.5f, 12.0f, 3, 2, 5, 1, 1026, 3, 2, 5},
  };
  for (const auto& c : cases) {
    CPathfinder pf;
    sPathRequest r = Request(Cell(100, 1030, 100), Cell(110, 1024, 100),
                             PATH_SEARCH_FLYING | PATH_SEARCH_SIGHT);
    r.Target = &target;
    r.OwnEyeHeight = c.own;
    r.TargetEyeHeight = c.theirs;
    r.HorizontalReach = c.reach;
    r.VerticalReach = c.vertical;
    r.MinimumAltitude = c.altitude;
    Prepare(pf, r);
    const sPathSearchParams& p = pf.FlyingParams;
    EXPECT_EQ(p.EyeOffset, c.eye);
    EXPECT_EQ(p.TargetEyeCell.y, c.targetEyeY);
    EXPECT_EQ(p.HorizontalReach, c.hReach);
    EXPECT_EQ(p.VerticalReach, c.vReach);
    EXPECT_EQ(p.MinimumAltitude, c.minAltitude);
    pf.FlyingParams.NodeLimit = 200;
    const int result = RunToEnd(pf);
    EXPECT_TRUE(result == PF_FOUND || result == PF_TOOLONG || result == PF_UNAVAILABLE) << result;
  }
}

// Requests of several characters on the path finder's own thread, while the main thread runs
// searches of its own on the same map: each ends with the path a synchronous run finds.
TEST_F(PathSearchTest, ThreadedRequestsMatchSynchronousRuns) {
  BuildFsmTestMap(Map(), kMaps[2].blocks);
  const COctElement starts[] = {Cell(110, 1024, 110), Cell(100, 1024, 100), Cell(140, 1024, 140),
                                Cell(112, 1024, 106)};
  const COctElement goal = Cell(125, 1024, 110);
  std::vector<std::string> expected;
  for (const COctElement& from : starts) {
    CPathfinder pf;
    Prepare(pf, Request(from, goal));
    EXPECT_EQ(RunToEnd(pf), PF_FOUND);
    expected.push_back(Chain(pf.Cells));
  }

  CPathCalculator calculator;
  calculator.SleepAfterCharacterMs = 0;
  calculator.Start(nullptr);
  std::vector<std::unique_ptr<CPathCharacter>> characters;
  for (const COctElement& from : starts) {
    characters.push_back(std::make_unique<CPathCharacter>());
    CPathCharacter& c = *characters.back();
    c.Pathfinder = new CPathfinder;
    Prepare(*c.Pathfinder, Request(from, goal));
    calculator.RequestPath(&c);
  }
  for (int round = 0; round < 3; ++round) {
    CPathfinder pf;
    Prepare(pf, Request(starts[round], goal));
    EXPECT_EQ(RunToEnd(pf), PF_FOUND);
    EXPECT_EQ(Chain(pf.Cells), expected[size_t(round)]);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (auto& c : characters)
    while (c->PathState.load(std::memory_order_acquire) == PATH_QUEUED &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (size_t i = 0; i < characters.size(); ++i) {
    EXPECT_EQ(characters[i]->PathState.load(std::memory_order_acquire), PATH_FOUND) << i;
    EXPECT_EQ(Chain(characters[i]->Pathfinder->Cells), expected[i]) << i;
  }
  calculator.Stop();
}

}  // namespace
