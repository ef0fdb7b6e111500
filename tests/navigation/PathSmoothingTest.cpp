// The raw waypoints of a cell chain and their smoothing, over chains made by hand and a map that
// answers the validity query from a set of walls and records every box it was asked about.
#include <gtest/gtest.h>

#include <cfloat>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "navigation/FreeSpaceMap.h"
#include "navigation/PathCalculator.h"
#include "navigation/PathDistanceBand.h"
#include "navigation/Pathfinder.h"
#include "navigation/PathfinderStats.h"
#include "navigation/PathSearcher.h"
#include "script/ScriptFixture.h"
#include "support/FakeCounter.h"

namespace {

constexpr int kBias = 1024;

// Cells (x, z) on which nothing may stand, on every level; each query may also move the fake
// counter on, so that a slice runs out after a given number of queries.
class CWalledMap : public CFreeSpaceMap {
 public:
  bool GetValidTile(COctElement* cell, const COctBox& box, int, int, const CBaseCharacterObject*,
                    const CBaseObject*, const CBaseObject*) const override {
    return Answer(*cell, box);
  }
  bool GetValidTile_Flying(const COctElement& cell, const COctBox& box, int,
                           const CBaseCharacterObject*, const CBaseObject*,
                           const CBaseObject*) const override {
    return Answer(cell, box);
  }
  bool Answer(const COctElement& cell, const COctBox& box) const {
    Cells.push_back(cell);
    Boxes.push_back(box);
    test_support::FakeCounter::Now += TicksPerQuery;
    for (int x = box.min.x; x <= box.max.x; ++x)
      for (int z = box.min.z; z <= box.max.z; ++z)
        if (Walls.count({x, z})) return false;
    return true;
  }

  std::set<std::pair<int, int>> Walls;
  int64_t TicksPerQuery = 0;
  mutable std::vector<COctElement> Cells;
  mutable std::vector<COctBox> Boxes;
};

CVector3 At(float x, float z) { return CVector3(x, 2.5f, z); }  // on level 1024
COctElement Cell(int x, int z) { return COctElement(x, kBias, z); }

class PathSmoothingTest : public test_support::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    Params.Map = &Map;
    Params.SliceStart = CGameTime(0);
    Params.SliceBudget = CGameTime(int64_t(1) << 60);  // the counter never gets there
  }
  void TearDown() override {
    CPathCalculator::ListWaypoints = false;
    ScriptFixture::TearDown();
  }

  // The chain's raw points set up on the searcher, as a finished search leaves them.
  void Chain(CPathSearcher& searcher, const CVector3& start, std::vector<COctElement> cells,
             const CVector3& destination) {
    searcher.StartPoint = start;
    searcher.DestinationPoint = destination;
    searcher.RawCells.Clear();
    for (const COctElement& cell : cells) searcher.RawCells.Add(cell);
    searcher.BuildRawPoints();
  }
  static std::vector<CVector3> Points(const CPathSearcher& searcher) {
    return std::vector<CVector3>(searcher.PathPoints.data,
                                 searcher.PathPoints.data + searcher.PathPoints.count);
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const auto& line : TakeLines())
      if (line.second.rfind("Removing fsmap", 0) != 0) texts.push_back(line.second);
    return texts;
  }

  CWalledMap Map;
  sPathSearchParams Params;
  CGroundPathSearcher Ground{&Params};
  CFlyingPathSearcher Flying{&Params};
};

void ExpectPoints(const std::vector<CVector3>& actual, const std::vector<CVector3>& expected,
                  const std::string& label) {
  ASSERT_EQ(actual.size(), expected.size()) << label;
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].x, expected[i].x) << label << " point " << i;
    EXPECT_EQ(actual[i].y, expected[i].y) << label << " point " << i;
    EXPECT_EQ(actual[i].z, expected[i].z) << label << " point " << i;
  }
}

// A one-cell chain: the start, the cell's centre and the destination; the centre goes when the
// straight stretch from the start to the destination is free and stays when a wall cuts it. The
// stretch (2.5, 2.5) to (7.5, 7.5) passes the corner at (5, 5) through cell (1, 0) (ties go to
// x first), which the chain's cell (0, 1) avoids.
TEST_F(PathSmoothingTest, AOneCellChainSmoothsToItsEndsUnlessAWallCutsTheStretch) {
  const CVector3 start = At(2.5f, 2.5f), centre = At(2.5f, 7.5f), destination = At(7.5f, 7.5f);
  const struct {
    const char* label;
    bool wall;
    std::vector<CVector3> smoothed;
  } cases[] = {
      {"free", false, {start, destination}},
      {"walled", true, {start, centre, destination}},
  };
  for (CPathSearcher* searcher : {static_cast<CPathSearcher*>(&Ground),
                                  static_cast<CPathSearcher*>(&Flying)}) {
    for (const auto& c : cases) {
      Map.Walls.clear();
      if (c.wall) Map.Walls.insert({1, 0});
      searcher->Stats.Reset();
      Chain(*searcher, start, {Cell(0, 1)}, destination);
      ExpectPoints(Points(*searcher), {start, centre, destination}, c.label);
      searcher->smooth_path();
      EXPECT_EQ(searcher->Stats.aborted, 0);
      ExpectPoints(Points(*searcher), c.smoothed, c.label);
      EXPECT_EQ(searcher->Stats.smooth_path_length, int(c.smoothed.size())) << c.label;
      EXPECT_GT(searcher->Stats.fsmap_search_calls, 0) << "the smoothing's queries are counted";
      EXPECT_EQ(searcher->Stats.marks_searched, 0);
      EXPECT_EQ(searcher->Stats.marks_removed, 0);
    }
  }
}

TEST_F(PathSmoothingTest, DistancesFallInTheFirstBandWhoseBoundExceedsThem) {
  const struct {
    float distance;
    float delay;
    int segments;
  } cases[] = {{0, 0.5f, 1},     {19.99f, 0.5f, 1}, {20, 1, 3},    {30, 1, 3},
               {49.99f, 1, 3},   {50, 3, 6},        {249.9f, 3, 6}, {250, 8, 10},
               {1e30f, 8, 10},   {FLT_MAX, 8, 10}};
  for (const auto& c : cases) {
    const sPathDistanceBand& band = GetPathDistanceBand(c.distance);
    EXPECT_EQ(band.delay, c.delay) << c.distance;
    EXPECT_EQ(band.segments, c.segments) << c.distance;
  }
  EXPECT_EQ(gPathDistanceBands[0].bound, 20.0f);
  EXPECT_EQ(gPathDistanceBands[1].bound, 50.0f);
  EXPECT_EQ(gPathDistanceBands[2].bound, 250.0f);
  EXPECT_EQ(gPathDistanceBands[3].bound, FLT_MAX);
}

// A straight free chain of seven cells from a start 30 units from the destination. Without a side
// mode everything between the ends goes; with one, 30 units make three segments: nine points, a
// skip limit of 9 / 3, and a commit at least every third candidate keeps a point each time.
TEST_F(PathSmoothingTest, ASideModePathKeepsACommitEveryCountByThreeCandidates) {
  std::vector<COctElement> cells;
  std::vector<CVector3> raw = {At(2.5f, 2.5f)};
  for (int x = 0; x <= 6; ++x) {
    cells.push_back(Cell(x, 0));
    raw.push_back(At(x * 5 + 2.5f, 2.5f));
  }
  const CVector3 destination = At(32.5f, 2.5f);
  raw.push_back(destination);
  const struct {
    int sideMode;
    int skipLimit;
    std::vector<CVector3> smoothed;
  } cases[] = {
      {0, 9, {raw[0], destination}},
      // Commits at candidates 4 (keeping raw point 5), 1 (keeping 2) and -1.
      {1, 3, {raw[0], raw[2], raw[5], destination}},
      {2, 3, {raw[0], raw[2], raw[5], destination}},
  };
  for (const auto& c : cases) {
    Params.SideMode = c.sideMode;
    Chain(Ground, raw[0], cells, destination);
    EXPECT_EQ(Ground.PathPoints.count, 9);
    EXPECT_EQ(Ground.SkipLimit, c.skipLimit) << c.sideMode;
    Ground.smooth_path();
    ExpectPoints(Points(Ground), c.smoothed, "side mode " + std::to_string(c.sideMode));
  }
}

// -0.05 modulo 5 keeps its sign: just below a border at 0 reads as close to the lower border.
TEST_F(PathSmoothingTest, RoundingFlagsMarkCrossingsNearACellBorder) {
  const struct {
    COctElement a, b;
    CVector3 crossing;
    COctElement flags;
  } cases[] = {
      {COctElement(0, 1024, 0), COctElement(1, 1024, 0), CVector3(5, 2.5f, 4.95f),
       COctElement(0, 0, 1)},
      {COctElement(0, 1024, 1), COctElement(1, 1024, 1), CVector3(5, 2.5f, 5.05f),
       COctElement(0, 0, -1)},
      {COctElement(0, 1023, 0), COctElement(1, 1023, 0), CVector3(5, -0.05f, 2.5f),
       COctElement(0, -1, 0)},
      {COctElement(-1, 1023, -1), COctElement(-1, 1023, 0), CVector3(-4.95f, -4.95f, 0),
       COctElement(-1, -1, 0)},  // negative remainders are all "below 0.1"
      {COctElement(0, 1024, 0), COctElement(0, 1024, 1), CVector3(4.91f, 0.09f, 5),
       COctElement(1, -1, 0)},
      {COctElement(0, 1024, 0), COctElement(0, 1024, 1), CVector3(4.89f, 0.11f, 5),
       COctElement(0, 0, 0)},
      // The axis stepped along is never flagged; the first differing axis counts as stepped.
      {COctElement(0, 1024, 0), COctElement(1, 1025, 0), CVector3(5, 5, 0.05f),
       COctElement(0, -1, -1)},
      {COctElement(3, 1024, 3), COctElement(3, 1024, 3), CVector3(15, 0, 15),
       COctElement(0, 0, 0)},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const auto& c = cases[i];
    const COctElement flags = CPathSearcher::RoundingFlags(c.a, c.b, c.crossing);
    EXPECT_EQ(flags.x, c.flags.x) << "case " << i;
    EXPECT_EQ(flags.y, c.flags.y) << "case " << i;
    EXPECT_EQ(flags.z, c.flags.z) << "case " << i;
  }

  COctBox extents(COctElement(1, 0, 1), COctElement(2, 3, 2));
  const COctElement flags(-1, 1, 0);
  CPathSearcher::GrowBox(extents, flags);
  EXPECT_EQ(extents.min.x, 2);
  EXPECT_EQ(extents.max.y, 4);
  EXPECT_EQ(extents.min.z, 1);
  EXPECT_EQ(extents.max.z, 2);
  CPathSearcher::ShrinkBox(extents, flags);
  EXPECT_EQ(extents.min.x, 1);
  EXPECT_EQ(extents.max.y, 3);
}

// A stretch 0.05 from a border along x: every cell entered after the first is tested with a box
// one cell wider on that side, and the extents are as they were afterwards.
TEST_F(PathSmoothingTest, AStretchNearABorderIsTestedWithAWiderBox) {
  const struct {
    float z;
    int minZ, maxZ;  // of the boxes of the cells entered at x = 1 and 2
  } cases[] = {{4.95f, 0, 1}, {5.05f, 0, 1}, {2.5f, 0, 0}};
  Params.Extents = COctBox(COctElement(0, 0, 0), COctElement(0, 1, 0));
  for (const auto& c : cases) {
    const CVector3 start = At(2.5f, c.z), destination = At(12.5f, c.z);
    const int row = int(c.z / 5);
    Chain(Ground, start, {Cell(1, row)}, destination);
    Map.Cells.clear();
    Map.Boxes.clear();
    Ground.smooth_path();
    ExpectPoints(Points(Ground), {start, destination}, std::to_string(c.z));
    ASSERT_EQ(Map.Boxes.size(), 3u) << c.z;
    EXPECT_EQ(Map.Boxes[0].min.z, row) << "the start cell is not entered across a border";
    EXPECT_EQ(Map.Boxes[0].max.z, row);
    for (int i = 1; i < 3; ++i) {
      EXPECT_EQ(Map.Cells[i].x, i) << c.z;
      EXPECT_EQ(Map.Boxes[i].min.z, c.minZ) << c.z;
      EXPECT_EQ(Map.Boxes[i].max.z, c.maxZ) << c.z;
      EXPECT_EQ(Map.Boxes[i].min.y, kBias) << "the y extents are untouched";
      EXPECT_EQ(Map.Boxes[i].max.y, kBias + 1);
    }
    EXPECT_EQ(Params.Extents.min.z, 0);
    EXPECT_EQ(Params.Extents.max.z, 0);
  }
}

// The flags of a cell come from the point where the walk entered it: a slanted stretch crosses
// x = 5 at z 4.95 (the next row is near) and then z = 5 at x 5.09 (the previous column is near).
TEST_F(PathSmoothingTest, EachCellIsWidenedByWhereTheWalkEnteredIt) {
  const CVector3 start(0.5f, 2.5f, 2.5f), destination(9.5f, 2.5f, 7.4f);
  Chain(Ground, start, {Cell(1, 0)}, destination);
  Ground.smooth_path();
  ASSERT_EQ(Map.Boxes.size(), 3u);
  const struct {
    int x0, x1, z0, z1;
  } boxes[] = {{0, 0, 0, 0}, {1, 1, 0, 1}, {0, 1, 1, 1}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Map.Boxes[i].min.x, boxes[i].x0) << i;
    EXPECT_EQ(Map.Boxes[i].max.x, boxes[i].x1) << i;
    EXPECT_EQ(Map.Boxes[i].min.z, boxes[i].z0) << i;
    EXPECT_EQ(Map.Boxes[i].max.z, boxes[i].z1) << i;
  }
}

// A chain around two walls, smoothed in slices of two queries, ends with the same points as one
// smoothing with time to spare; each slice that ran out says so and leaves the rest for later.
TEST_F(PathSmoothingTest, ASlicedSmoothingEndsWithTheOneShotPoints) {
  test_support::FakeCounter counter;
  Map.Walls = {{2, 1}, {2, 2}, {4, 3}};
  // Up the x = 1 column, across z = 4 and down to the destination, passing one side.
  std::vector<COctElement> cells;
  for (int z = 0; z <= 4; ++z) cells.push_back(Cell(1, z));
  for (int x = 2; x <= 6; ++x) cells.push_back(Cell(x, 4));
  for (int z = 3; z >= 1; --z) cells.push_back(Cell(6, z));
  const CVector3 start = At(7.5f, 2.5f), destination = At(32.5f, 7.5f);
  Params.SideMode = 1;

  Map.TicksPerQuery = 0;
  Chain(Ground, start, cells, destination);
  Ground.smooth_path();
  const std::vector<CVector3> oneShot = Points(Ground);
  ASSERT_GT(oneShot.size(), 2u);
  ASSERT_LT(oneShot.size(), cells.size() + 2);

  Map.TicksPerQuery = 1;
  Chain(Ground, start, cells, destination);
  int slices = 0;
  do {
    Params.SliceStart = CGameTime(test_support::FakeCounter::Now);
    Params.SliceBudget = CGameTime(2);
    Ground.Stats.aborted = 0;
    Ground.smooth_path();
    ++slices;
  } while (Ground.Stats.aborted && slices < 1000);
  EXPECT_GT(slices, 3);
  EXPECT_EQ(Ground.Stats.aborted, 0);
  ExpectPoints(Points(Ground), oneShot, "sliced");
  EXPECT_EQ(Ground.Stats.smooth_path_length, int(oneShot.size()));

  // A spent slice does nothing at all.
  Chain(Ground, start, cells, destination);
  Params.SliceStart = CGameTime(test_support::FakeCounter::Now);
  Params.SliceBudget = CGameTime(0);
  Map.Cells.clear();
  Ground.smooth_path();
  EXPECT_EQ(Ground.Stats.aborted, 1);
  EXPECT_TRUE(Map.Cells.empty());
  EXPECT_EQ(Ground.PathPoints.count, int(cells.size()) + 2);
}

// The listing of the smoothed points: the ground searcher names the search's two points; each
// point has its cell, and each stretch its walk and whether every cell passed.
TEST_F(PathSmoothingTest, TheWaypointListingWalksEachStretch) {
  CPathCalculator::ListWaypoints = true;
  // The corner cell (1, 0) cuts the diagonal, so the centre stays; the wall on the chain's own
  // cell (0, 1) blocks both of the stretches that remain.
  const CVector3 start = At(2.5f, 2.5f), destination = At(7.5f, 7.5f);
  Map.Walls = {{1, 0}, {0, 1}};
  TakeLines();
  Chain(Ground, start, {Cell(0, 1)}, destination);
  Ground.smooth_path();
  const std::vector<std::string> blocked = {
      "---------path begin--------",
      "Search: (2.500,2.500,2.500) to (7.500,2.500,7.500)",
      "(2.500,2.500,2.500) - (0,1024,0)",
      "(2.500,2.500,7.500) - (0,1024,1)",
      "... (0,1024,0) : (0,1024,0)",
      "... (0,1024,0) : (0,1024,1)",
      "Result = 0",
      "(7.500,2.500,7.500) - (1,1024,1)",
      "... (0,1024,1) : (0,1024,1)",
      "Result = 0",
      "---------path end--------",
  };
  EXPECT_EQ(Texts(), blocked);

  Map.Walls = {{1, 0}};
  Chain(Flying, start, {Cell(0, 1)}, destination);
  Flying.smooth_path();
  const std::vector<std::string> clear = {
      "---------path begin--------",
      "(2.500,2.500,2.500) - (0,1024,0)",
      "(2.500,2.500,7.500) - (0,1024,1)",
      "... (0,1024,0) : (0,1024,0)",
      "... (0,1024,0) : (0,1024,1)",
      "Result = 1",
      "(7.500,2.500,7.500) - (1,1024,1)",
      "... (0,1024,1) : (0,1024,1)",
      "... (0,1024,1) : (1,1024,1)",
      "Result = 1",
      "---------path end--------",
  };
  EXPECT_EQ(Texts(), clear);

  CPathCalculator::ListWaypoints = false;
  Chain(Ground, start, {Cell(0, 1)}, destination);
  Ground.smooth_path();
  EXPECT_TRUE(Texts().empty());
}

// Whole searches on the walled map: a search held up by three empty slices counts three aborts
// and one found call; the per-search report and the smoothing follow their switches.
TEST_F(PathSmoothingTest, WholeSearchesCountTheirSlicesAndFollowTheReportAndSmoothingSwitches) {
  sPathRequest request;
  request.Start = At(2.5f, 2.5f);
  request.Destination = At(17.5f, 2.5f);
  const CGameTime plenty = test_support::Seconds(10);
  const struct {
    bool report, smoothing;
    int points;
  } cases[] = {{false, true, 2}, {true, true, 2}, {false, false, 6}};
  for (const auto& c : cases) {
    CPathfinder pathfinder;
    pathfinder.Reset();
    pathfinder.Setup(request, &Map);
    pathfinder.ReportInformation = c.report;
    pathfinder.Smoothing = c.smoothing;
    const sPathfinderCounts before = CPathfinder::GetCounts();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pathfinder.Run(CGameTime(0)), PF_NOT_FINISHED);
    TakeLines();
    ASSERT_EQ(pathfinder.Run(plenty), PF_FOUND);
    const sPathfinderCounts after = CPathfinder::GetCounts();
    EXPECT_EQ(after.aborted - before.aborted, 3);
    EXPECT_EQ(after.found - before.found, 1);
    EXPECT_EQ(after.totalCalls - before.totalCalls, 1);
    EXPECT_EQ(pathfinder.PathPoints.count, c.points);
    EXPECT_EQ(pathfinder.Searcher().Stats.smooth_path_length, c.points);
    const std::vector<std::string> texts = Texts();
    int reports = 0;
    for (const std::string& text : texts) reports += text == "Pathfinding statistics:";
    EXPECT_EQ(reports, c.report ? 1 : 0);
    EXPECT_EQ(!texts.empty() && texts[0].rfind("find_path call = ", 0) == 0, c.report);
  }
}

}  // namespace
