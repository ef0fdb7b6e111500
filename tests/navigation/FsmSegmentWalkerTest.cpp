// The segment walker's cells and leaving points, and the cell box stepped towards a goal.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "navigation/FsmSegmentWalker.h"
#include "world/math/OctBox.h"

namespace {

struct sVisit {
  int x, y, z;
  CVector3 point;
};

std::vector<sVisit> Walk(const CVector3& from, const CVector3& to, size_t limit = 1000) {
  CFsmSegmentWalker walker;
  walker.Begin(from, to);
  std::vector<sVisit> visits;
  COctElement cell;
  CVector3 point;
  while (visits.size() < limit && walker.NextCellAndPoint(cell, point))
    visits.push_back({cell.x, cell.y, cell.z, point});
  return visits;
}

std::vector<int> Xs(const std::vector<sVisit>& visits) {
  std::vector<int> xs;
  for (const sVisit& v : visits) xs.push_back(v.x);
  return xs;
}

TEST(FsmSegmentWalker, VisitsTheCellsAlongX) {
  const struct {
    CVector3 from, to;
    std::vector<int> xs;
  } cases[] = {
      {{1, 1, 1}, {11, 1, 1}, {0, 1, 2}},
      // An end on a boundary is pulled back into the cell the segment really ends in.
      {{1, 1, 1}, {10, 1, 1}, {0, 1}},
      {{10, 1, 1}, {1, 1, 1}, {2, 1, 0}},
      {{-3, 1, 1}, {3, 1, 1}, {-1, 0}},
      {{2, 1, 1}, {2, 1, 1}, {0}},  // start equal to end: one cell
      {{2, 1, 1}, {4, 1, 1}, {0}},
  };
  for (const auto& c : cases) {
    const auto visits = Walk(c.from, c.to);
    EXPECT_EQ(Xs(visits), c.xs) << c.from.x << " -> " << c.to.x;
    for (const sVisit& v : visits) EXPECT_EQ(v.y, 0) << c.from.x << " -> " << c.to.x;
  }
}

TEST(FsmSegmentWalker, ACornerCrossingGoesXThenYThenZ) {
  const auto visits = Walk({1, 1, 1}, {9, 9, 9});
  ASSERT_EQ(visits.size(), 4u);
  const int want[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(visits[size_t(i)].x, want[i][0]) << i;
    EXPECT_EQ(visits[size_t(i)].y, want[i][1]) << i;
    EXPECT_EQ(visits[size_t(i)].z, want[i][2]) << i;
  }
}

TEST(FsmSegmentWalker, EveryPointLiesInItsCellAndTheLastIsTheEnd) {
  const struct {
    CVector3 from, to;
  } cases[] = {
      {{1, 1, 1}, {37, -12, 22}},  {{-7.5f, 3, 40}, {12, 31, -2}}, {{10, 10, 10}, {0, 0, 0}},
      {{5, 0, 0}, {-20, 0, 0.5f}}, {{3, 2, 1}, {3, 2, 30}},        {{0, 0, 0}, {10, 10, 0}},
  };
  for (const auto& c : cases) {
    const auto visits = Walk(c.from, c.to);
    ASSERT_FALSE(visits.empty());
    EXPECT_EQ(visits.front().x, int(std::floor(c.from.x / 5)));
    EXPECT_EQ(visits.front().z, int(std::floor(c.from.z / 5)));
    for (size_t i = 0; i < visits.size(); ++i) {
      const sVisit& v = visits[i];
      EXPECT_EQ(int(std::floor(v.point.x * 0.2f)), v.x) << i;
      EXPECT_EQ(int(std::floor(v.point.y * 0.2f)), v.y) << i;
      EXPECT_EQ(int(std::floor(v.point.z * 0.2f)), v.z) << i;
      // Neighbouring cells differ on one axis by one.
      if (i > 0) {
        const sVisit& p = visits[i - 1];
        EXPECT_EQ(std::abs(v.x - p.x) + std::abs(v.y - p.y) + std::abs(v.z - p.z), 1) << i;
      }
    }
    EXPECT_NEAR(visits.back().point.x, c.to.x, 0.011f);
    EXPECT_NEAR(visits.back().point.y, c.to.y, 0.011f);
    EXPECT_NEAR(visits.back().point.z, c.to.z, 0.011f);
  }
}

TEST(FsmSegmentWalker, ShiftYMovesTheRestOfTheWalk) {
  CFsmSegmentWalker walker;
  walker.Begin({1, 1, 1}, {11, 1, 1});
  COctElement cell;
  CVector3 point;
  ASSERT_TRUE(walker.NextCell(cell));
  walker.ShiftY(2);
  ASSERT_TRUE(walker.NextCellAndPoint(cell, point));
  EXPECT_EQ(cell.x, 1);
  EXPECT_EQ(cell.y, 2);
  EXPECT_FLOAT_EQ(point.y, 11);
  EXPECT_FLOAT_EQ(walker.GetEnd().y, 11);
}

TEST(OctBoxSweep, StepsTowardsTheGoalUntilTheBoxesTouch) {
  const COctBox wall(COctElement(10, 1024, 0), COctElement(10, 1026, 3));
  const COctBox mover(COctElement(2, 1024, 1), COctElement(3, 1025, 2));
  float fraction = -1;
  Vector plane(9, 9, 9, 9);

  // The goal at the mover's own corner: no step at all.
  EXPECT_FALSE(wall.Intersects(mover, mover, fraction, plane));
  EXPECT_EQ(fraction, -1);

  // Eight steps along x; the mover's far side (x + 1) reaches x = 10 at step 7.
  const COctBox goal(COctElement(10, 1024, 1), COctElement(11, 1025, 2));
  ASSERT_TRUE(wall.Intersects(mover, goal, fraction, plane));
  EXPECT_FLOAT_EQ(fraction, 7.0f / 8.0f);
  EXPECT_FLOAT_EQ(plane.x, 1);
  EXPECT_FLOAT_EQ(plane.y, 0);
  EXPECT_FLOAT_EQ(plane.z, 0);
  EXPECT_FLOAT_EQ(plane.w, (9 + 0.5f) * 5);  // through the centre of cell x = 9

  // A goal away from the wall never touches it.
  const COctBox back(COctElement(-6, 1024, 1), COctElement(-5, 1025, 2));
  fraction = -1;
  EXPECT_FALSE(wall.Intersects(mover, back, fraction, plane));
  EXPECT_EQ(fraction, -1);
}

}  // namespace
