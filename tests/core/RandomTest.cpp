// The random streams repeat the classic C library sequences, scale without ever reaching n, and
// stay independent of each other.
#include "core/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/DistReport.h"
#include "platform/Platform.h"

namespace {

// The seed from which the next draw yields `value`: step the generator backwards from a state
// whose high bits are the value.
uint32_t SeedDrawing(int value) {
  // An odd number is its own inverse mod 8, so the start value has 3 correct bits. Each round
  // doubles them: 6, 12, 24, 48, which passes the 32 needed, so five rounds are enough.
  uint32_t inverse = 214013u;  // Newton's iteration for the inverse of an odd number mod 2^32
  for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
  // A draw reads the bits from 16 up, so the low 16 can be anything; here they are 0.
  const uint32_t next = uint32_t(value) << 16;
  // Undoes next = seed * 214013 + 2531011 in reverse order, the sum first. Unsigned wrap-around is
  // the mod 2^32 this relies on.
  return (next - 2531011u) * inverse;
}

class RandomTest : public testing::Test {
 protected:
  void SetUp() override {
    // The seeds are global, so each test starts from 1 instead of where the last one left them.
    for (int s = 0; s < RANDOM_STREAM_COUNT; ++s) RandomSetSeed(s, 1);
  }
};

// From seed 1 the first state is 214013 + 2531011 = 2745024, and its bits from 16 up are 41.
TEST_F(RandomTest, SeedOneGivesTheClassicSequenceOnEveryStream) {
  for (int s = 0; s < RANDOM_STREAM_COUNT; ++s)
    for (int expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(expected, RandomNext(s)) << s;
}

TEST_F(RandomTest, StreamsAreIndependent) {
  for (int i = 0; i < 100; ++i) RandomNext(RANDOM_VISUAL);
  RandomFloat(RANDOM_TEMPLATE);
  RandomInt(RANDOM_OBJECT_PICK, 7);
  EXPECT_EQ(41, RandomNext(RANDOM_ROLLS));
  // A stream that was not drawn from still holds its seed of 1, whatever the others did.
  EXPECT_EQ(1u, gRandomSeeds[RANDOM_MESH_ANIMATION]);
}

// 3276 and 3277 lie on either side of a tenth of the range, where the result steps from 0 to 1.
// The last case rules out value * n / 32768, which would give 2^30 - 32769 instead of n - 2 for
// that n's 2^30 form.
TEST_F(RandomTest, IntegersScaleSoTheLargestValueGivesNMinusOne) {
  const struct {
    int value, n, expected;
  } cases[] = {
      {32767, 10, 9}, {3277, 10, 1}, {3276, 10, 0}, {0, 10, 0},
      {32767, 1, 0},  {32767, 100, 99}, {16384, 2, 1}, {32767, (1 << 30) - 1, (1 << 30) - 2},
  };
  for (const auto& c : cases) {
    RandomSetSeed(2, int(SeedDrawing(c.value)));
    EXPECT_EQ(c.expected, RandomInt(2, c.n)) << c.value << " of " << c.n;
  }
  // Every value of the generator stays inside 0 to n - 1.
  for (int n : {1, 3, 10, 1000, 32768, 1 << 29}) {
    // With n at 1 << 29 the product with 32767 does not fit in 32 bits, so this also guards
    // against overflow in the scaling.
    for (int value : {0, 1, 16383, 32766, 32767}) {
      RandomSetSeed(0, int(SeedDrawing(value)));
      const int drawn = RandomInt(0, n);
      EXPECT_GE(drawn, 0);
      EXPECT_LT(drawn, n);
    }
  }
}

// Both ends are reached, unlike with RandomInt: a caller who multiplies by n and cuts off the
// fraction can get n itself.
TEST_F(RandomTest, FloatsRunFromZeroToOne) {
  RandomSetSeed(3, int(SeedDrawing(32767)));
  EXPECT_EQ(1.0f, RandomFloat(3));
  RandomSetSeed(3, int(SeedDrawing(0)));
  EXPECT_EQ(0.0f, RandomFloat(3));
  RandomSetSeed(3, int(SeedDrawing(16384)));
  EXPECT_NEAR(0.5f, RandomFloat(3), 1e-4);
}

TEST_F(RandomTest, RollsDrawFromTheRollStreamOnly) {
  for (int i = 0; i < 1000; ++i) {
    const float roll = RandomRoll(1, 100);
    EXPECT_EQ(std::floor(roll), roll);
    EXPECT_GE(roll, 1.0f);
    EXPECT_LE(roll, 100.0f);
  }
  // The loop has moved the stream on, so it is seeded again to make the next draw 41.
  RandomSetSeed(RANDOM_ROLLS, 1);
  // 41 % 6 + 1 is 6, so the roll is 2.5 * 6 = 15.
  EXPECT_EQ(2.5f * (41 % 6 + 1), RandomRoll(2.5f, 6));
  EXPECT_EQ(0.0f, RandomRoll(2.5f, 0));
  EXPECT_EQ(0.0f, RandomRoll(2.5f, -3));
  EXPECT_EQ(18467, RandomNext(RANDOM_ROLLS));  // the refused rolls drew nothing
}

TEST_F(RandomTest, UnknownStreamIsRefusedWithoutDrawing) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(0, RandomNext(5));
  EXPECT_EQ(0, RandomInt(-1, 10));
  EXPECT_EQ(0.0f, RandomFloat(RANDOM_STREAM_COUNT));
  RandomSetSeed(9, 4);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, log.find("no random stream 5")) << log;
  EXPECT_NE(std::string::npos, log.find("RandomSetSeed")) << log;
  // Neither the refused draws nor the refused seeding changed a seed set in SetUp.
  for (uint32_t seed : gRandomSeeds) EXPECT_EQ(1u, seed);
}

TEST(DistReportTest, AppendsOneLinePerFileOnlyWhileOn) {
  // Lines are appended, so a report left by an earlier run is removed first or its lines would
  // fail the comparison.
  const std::string report = Sys_GetUserFolder() + "distreport.txt";
  std::remove(report.c_str());
  gDistReport = false;
  DistReportAddFile("Globals\\Material.set");
  EXPECT_FALSE(std::ifstream(report).good());

  gDistReport = true;
  DistReportAddFile("Globals\\Material.set");
  DistReportAddFile("");
  DistReportAddFile(nullptr);
  DistReportAddFile("c:\\data\\scenes\\one\\scene.scb");
  // The flag is global; left on, later tests would write to the report too.
  gDistReport = false;
  std::stringstream text;
  text << std::ifstream(report).rdbuf();
  // Only two lines are expected: the empty and the null name add nothing, not even a blank line.
  EXPECT_EQ("Globals\\Material.set\nc:\\data\\scenes\\one\\scene.scb\n", text.str());
  std::remove(report.c_str());
}

}  // namespace
