// Blending angles in degrees on the shorter arc.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "world/math/MathTypes.h"

namespace {

// The result lies in the closed range 0 to 360, so both ends can occur: 350 to 10 climbs 20
// degrees and gives 360 halfway, while 10 to 350 descends and gives 0.
TEST(AngleLerp, TakesTheShorterArcAndKeepsItsInterval) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float a, b, t, expected;
  } cases[] = {
      {350, 10, 0.5f, 360},  // 360 stays 360
      {10, 350, 0.5f, 0},     {0, 90, 0.5f, 45},   {-30, 30, 0.5f, 360},
      {720, 0, 0, 360},       {-360, 0, 0, 0},     {370, 0, 0, 10},
      {1e30f, 0, 0, -1},      {-1e30f, 0, 0, -1},  {inf, 90, 0.5f, 45},
      {-inf, 0, 0, 0},        {std::nanf(""), 0, 1, 0},
  };
  for (const auto& c : cases) {
    const float r = AngleLerp(c.a, c.b, c.t);
    EXPECT_TRUE(r >= 0 && r <= 360) << c.a;
    // A negative expected value marks huge inputs for which only the range is checked.
    if (c.expected >= 0) {
      EXPECT_NEAR(r, c.expected, 1e-3) << c.a << " " << c.b;
    }
  }
}

}  // namespace
