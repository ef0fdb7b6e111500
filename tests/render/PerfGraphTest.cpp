// The statistics graph: its samples, its label and the bars and outline it draws.
#include <gtest/gtest.h>

#include <string>

#include "render/PerfGraph.h"
#include "render/RenderState.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"

namespace {

// The average is left on in each graph made here, so the cases vary only the minimum and maximum
// switches.
CPerfGraph ShownGraph(int32_t low, int32_t high, bool minimum, bool maximum) {
  CPerfGraph graph;
  graph.Reset();
  graph.Shown = true;
  graph.SetRange(low, high);
  graph.SetLabels(minimum, true, maximum);
  return graph;
}

TEST(PerfGraph, SamplesSlideInAndOnlyWhileShown) {
  CPerfGraph graph = ShownGraph(0, 100, true, true);
  // The newest sample sits at index 127 and each add moves the others one place down: 7 lands in
  // 127, and adding -5 pushes it to 126.
  graph.AddValue(7);
  graph.AddValue(-5);
  EXPECT_EQ(graph.Samples[126], 7);
  EXPECT_EQ(graph.Samples[127], 0) << "a negative value is stored as 0";
  // The 3 is a marker. Had the hidden graph taken the 9, the 3 would have slid to 126 and the 9
  // stood in 127.
  graph.Samples[127] = 3;
  graph.Shown = false;
  graph.AddValue(9);
  EXPECT_EQ(graph.Samples[127], 3);
  EXPECT_EQ(graph.Samples[126], 7);
}

TEST(PerfGraph, LabelWritesSmallNumbersWithADecimalAndNoZeroAverage) {
  const struct {
    int32_t sample;
    bool minimum, maximum;
    const char* label;
  } cases[] = {
      {0, true, true, "0.0/0.0"},  // all zero: no average
      {15, true, true, "15.0/15.0/15.0"},
      {25, true, true, "25/25/25"},
      {25, false, true, "25/25"},
      {25, false, false, "25"},
  };
  for (const auto& c : cases) {
    CPerfGraph graph = ShownGraph(0, 60, c.minimum, c.maximum);
    // 128 adds replace every sample, so minimum, average and maximum all equal the case's value
    // and no initial zero pulls them down.
    for (int i = 0; i < 128; i++) graph.AddValue(c.sample);
    EXPECT_EQ(graph.FormatLabel(), c.label) << c.sample;
  }
}

TEST(PerfGraph, BarsFillTheirShareOfTheRange) {
  const struct {
    int32_t low, high, sample;
    float fraction;
  } cases[] = {{0, 100, 50, 0.5f}, {0, 100, 250, 1}, {10, 20, 5, 0}, {5, 5, 5, 0}, {5, 5, 9, 0}};
  // 50 of 0..100 gives 0.5, 250 is held at 1, and 5 below a low of 10 is held at 0. An empty range
  // such as 5..5 gives 0 instead of dividing by zero.
  for (const auto& c : cases) {
    CPerfGraph graph = ShownGraph(c.low, c.high, true, true);
    EXPECT_FLOAT_EQ(graph.BarFraction(c.sample), c.fraction) << c.low << ".." << c.high;
  }
}

class PerfGraphPixels : public test_support::GLWindowFixture {};

TEST_F(PerfGraphPixels, DrawsARedOutlineAndFullBars) {
  CPerfGraph graph = ShownGraph(0, 10, false, false);
  graph.SampleCount = 20;
  // The ten zeros are added first and so end up on the left. The 50s exceed the high of 10 and
  // fill the whole height.
  for (int i = 0; i < 20; i++) graph.AddValue(i < 10 ? 0 : 50);
  graph.Rect.Set(8, 8, 56, 56);
  CHotRect::ViewWidth = kWidth;
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  GLSet2DMode(true, kWidth, kHeight);
  graph.Draw();
  GLSet2DMode(false, 0, 0);
  // The rectangle counts y from the top while GL reads rows from the bottom, hence the flip.
  auto at = [](int x, int y) { return test_support::ReadPixel(x, kHeight - 1 - y); };
  // The outline's left edge, somewhere in the two columns around x 8.
  const bool red = test_support::PixelNear(at(8, 40), {255, 0, 0}) ||
                   test_support::PixelNear(at(7, 40), {255, 0, 0});
  EXPECT_TRUE(red);
  // Full bars to the right of the empty ones; inside the first area's inset of 4.
  EXPECT_TRUE(test_support::PixelNear(at(8 + 4 + 15, 45), {127, 255, 127}));
  EXPECT_TRUE(test_support::PixelNear(at(8 + 4 + 5, 45), {0, 0, 0}));
}

}  // namespace
