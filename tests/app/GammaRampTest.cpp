#include "app/GammaRamp.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(GammaRamp, BuildsTheSameCurveForEveryChannel) {
  uint16_t ramp[3][256];
  BuildGammaRamp(1.0f, ramp);
  EXPECT_EQ(ramp[0][0], 256);
  EXPECT_EQ(ramp[0][255], 65535);
  EXPECT_EQ(ramp[1][127], ramp[0][127]);
  EXPECT_EQ(ramp[2][127], ramp[0][127]);

  BuildGammaRamp(2.0f, ramp);
  EXPECT_EQ(ramp[0][127], uint16_t(std::pow(128 / 256.0, 2.0) * 65535 + 0.5));
  EXPECT_EQ(ramp[0][255], 65535);

  // A nonsensical gamma still gives a ramp inside the range, never a wrapped value.
  BuildGammaRamp(std::nanf(""), ramp);
  EXPECT_EQ(ramp[0][10], 0);
  BuildGammaRamp(-3.0f, ramp);
  EXPECT_EQ(ramp[0][0], 65535);
}
