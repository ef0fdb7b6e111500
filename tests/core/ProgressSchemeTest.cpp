// The loading bar: scheme totals, block shares, scheme changes, redraw pacing and the reports.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../support/FakeCounter.h"
#include "core/ProgressScheme.h"

namespace {

using test_support::FakeCounter;

// Counts the calls the tracker makes to its view, so the tests can check how often it redraws and
// that an end is told once.
struct RecordingView : IProgressView {
  int Redraws = 0;
  int Ends = 0;
  void RedrawLoadingScreen() override { ++Redraws; }
  void OnSchemeEnded() override { ++Ends; }
};

class ProgressSchemeTest : public ::testing::Test {
 protected:
  // The switch is a global, so it is set before and after each test: one that turns it off must
  // not silence the redraws of the next.
  void SetUp() override {
    Progress.SetView(&View);
    gLoadingScreenEnabled = true;
  }
  void TearDown() override { gLoadingScreenEnabled = true; }

  // Runs a step with the reports on and returns what it printed.
  template <typename Step>
  std::string Reported(Step step) {
    // The reports go to stderr and are printed only while the switch is on. Turning it off again
    // keeps steps outside the call silent, so the text holds only what `step` caused.
    Progress.SetReporting(true);
    testing::internal::CaptureStderr();
    step();
    std::string text = testing::internal::GetCapturedStderr();
    Progress.SetReporting(false);
    return text;
  }

  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  // Members are built in this order and destroyed in reverse. The fake counter is therefore there
  // before the tracker, and the view outlives the tracker that was given its address.
  FakeCounter Counter;
  RecordingView View;
  CProgressScheme Progress;
};

// The totals are the divisors behind the fractions in the tests below, such as 9.8 for SAVE_GAME.
// NONE, ZERO and FULL have a total of 0, so progress cannot come from a plain division by it.
TEST_F(ProgressSchemeTest, SchemeTotalsAreTheSumsOfTheirExpectedSeconds) {
  const struct {
    eProgressScheme Scheme;
    float Total;
  } cases[] = {
      {PS_START_GAME_ONLY, 33.9f}, {PS_LOAD_SCENE_AND_START_GAME, 11.2f},
      {PS_SWITCH_TO_SCENE, 102.6f}, {PS_SWITCH_TO_SAVEGAME, 47.2f},
      {PS_LOAD_SAVEGAME, 55.9f},    {PS_FINISH_GAME, 140.1f},
      {PS_SAVE_GAME, 9.8f},         {PS_NONE, 0},
      {PS_ZERO, 0},                 {PS_FULL, 0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(GetProgressSchemeTotal(c.Scheme), c.Total, 1e-3f) << c.Scheme;
  }
  // The last table entry is an end mark, so a walk along the entries has a block to stop at.
  EXPECT_EQ(gProgressTable[PROGRESS_TABLE_SIZE - 1].Block, PB_NONE);
  EXPECT_STREQ(GetProgressBlockName(PB_SAVE_UPDATE_AL), "SAVE_UPDATE_AL");
  EXPECT_STREQ(GetProgressSchemeName(PS_FULL), "FULL");
}

TEST_F(ProgressSchemeTest, FinishedBlocksShowOnlyOnceABlockWithElementsReports) {
  Progress.Start(PS_SAVE_GAME);
  EXPECT_EQ(Progress.GetProgress(), 0);
  Progress.StartBlock(PB_SAVE_INIT);
  Progress.StartBlock(PB_SAVE_LUAENV);
  EXPECT_EQ(Progress.GetProgress(), 0);  // 0.5 / 9.8 is done but no block has elements
  Progress.StartBlock(PB_LUA_SAVE, 4);
  // The two finished blocks count 0.5 + 0.1 s. LUA_SAVE has 0.2 s, so 2 of its 4 elements add 0.1
  // and give 0.7 / 9.8 below.
  EXPECT_NEAR(Progress.GetProgress(), 0.6f / 9.8f, 1e-6f);
  Progress.NextElement(2);
  EXPECT_NEAR(Progress.GetProgress(), 0.7f / 9.8f, 1e-6f);
  Progress.End();
  EXPECT_EQ(Progress.GetProgress(), 0);
  // End leaves the reading at 0; the next Update is what moves it to 1.
  Progress.Update();
  EXPECT_EQ(Progress.GetProgress(), 1);  // an inactive tracker reads full
  EXPECT_EQ(View.Ends, 1);
  Progress.End();  // not active: nothing to tell
  EXPECT_EQ(View.Ends, 1);
}

// A change keeps the value reached and spreads the new scheme over the remainder: shown = before +
// (1 - before) * share of the new scheme. The bar therefore neither jumps back nor passes 1.
TEST_F(ProgressSchemeTest, ChangeGivesTheNewSchemeWhatIsLeftOfTheBar) {
  Progress.Start(PS_SAVE_GAME);
  const eProgressBlock firstHalf[] = {PB_SAVE_INIT, PB_SAVE_LUAENV, PB_LUA_SAVE, PB_SAVE_LUABIN,
                                      PB_SAVE_INFO, PB_SAVE_TPLS,   PB_TEMPLATES};
  for (eProgressBlock block : firstHalf) Progress.StartBlock(block);
  Progress.StartBlock(PB_SAVE_OBJS, 1);
  // Finishing the single element counts the whole block, which brings the sum to 2.7 of 9.8 s.
  Progress.NextElement(1);
  const float before = Progress.GetProgress();
  EXPECT_NEAR(before, 2.7f / 9.8f, 1e-5f);

  Progress.Change(PS_FINISH_GAME);
  EXPECT_NEAR(Progress.GetProgress(), before, 1e-6f);
  // Every block of the new scheme, the last one with its element done, fills the bar.
  const eProgressBlock rest[] = {PB_FINISH_TEMPLATES, PB_TEMPLATES, PB_FSMAP,
                                 PB_OBJECTS,          PB_BUILD_SECTORS, PB_TERRAIN_INIT_TEX,
                                 PB_INIT_TERRAIN_CLIENT};
  for (eProgressBlock block : rest) Progress.StartBlock(block);
  Progress.StartBlock(PB_LOAD_PAKFILES, 2);
  Progress.NextElement(1);
  // The last block has 5 s, so one of two elements leaves 2.5 of 140.1 s open. With before at
  // about 0.276, that is 0.0178 * 0.724, and the bar reads about 0.987.
  EXPECT_NEAR(Progress.GetProgress(), 1 - 2.5f / 140.1f * (1 - before), 1e-5f);
  Progress.NextElement(2);
  EXPECT_NEAR(Progress.GetProgress(), 1, 1e-5f);
}

TEST_F(ProgressSchemeTest, EmptySchemesAndAFullBarNeverLeaveTheRange) {
  Progress.Start(PS_NONE);
  Progress.StartBlock(PB_TEMPLATES, 2);
  Progress.NextElement(1);
  EXPECT_EQ(Progress.GetProgress(), 0);

  // A full bar has nothing left to share with the next scheme.
  Progress.Start(PS_SAVE_GAME);
  // Each start moves on one table entry whatever block is named, so eleven starts and a finished
  // element use up the scheme.
  for (int i = 0; i < 11; ++i) Progress.StartBlock(PB_SAVE_INIT, 1);
  Progress.NextElement(1);
  Progress.Change(PS_START_GAME_ONLY);
  Progress.StartBlock(PB_REMOVE_UNUSED_OBJS, 1);
  Progress.NextElement(1);
  // The remainder here is 1 - 1 = 0, where a division by it would give NaN instead of a number in
  // the range.
  EXPECT_FALSE(std::isnan(Progress.GetProgress()));
  EXPECT_GE(Progress.GetProgress(), 0);
  EXPECT_LE(Progress.GetProgress(), 1);

  // The end entry adds the last block's share again: the bar stops at 1 and says so.
  Progress.Start(PS_SAVE_GAME);
  for (int i = 0; i < 11; ++i) Progress.StartBlock(PB_SAVE_INIT, 1);
  // Reporting starts only after the eleven regular blocks, so the captured text comes from the
  // starts beyond them.
  std::string text = Reported([&] {
    Progress.StartBlock(PB_SAVE_INIT, 1);
    Progress.StartBlock(PB_SAVE_INIT, 1);
    Progress.NextElement(1);
  });
  EXPECT_EQ(Progress.GetProgress(), 1);
  EXPECT_NE(text.find("Error: Progress scheme SAVE_GAME, block SAVE_INIT, value "),
            std::string::npos);

  Progress.Start(PS_ZERO);
  Progress.StartBlock(PB_TEMPLATES, 1);
  Progress.NextElement(1);
  // ZERO and FULL are fixed readings: a finished element does not move ZERO off 0, and FULL reads
  // 1 before a block has started.
  EXPECT_EQ(Progress.GetProgress(), 0);
  Progress.Start(PS_FULL);  // replaces the active ZERO without a report
  EXPECT_EQ(Progress.GetProgress(), 1);
}

TEST_F(ProgressSchemeTest, ElementsPastTheCountWarnOncePerBlock) {
  Progress.Start(PS_SAVE_GAME);
  Progress.StartBlock(PB_SAVE_INIT, 3);
  std::string text = Reported([&] {
    // A negative argument steps to the next element. The first three calls use up the block, the
    // fourth reports element 4, and the fifth finds the block already warned about.
    for (int i = 0; i < 4; ++i) Progress.NextElement(-1);
    Progress.NextElement(-1);
  });
  EXPECT_EQ(Count(text, "** NEXTBE * block_elem = 4, this block has 3 elems"), 1);
  // The wider search also catches a second warning with another number, such as 5, which the exact
  // text above would miss.
  EXPECT_EQ(Count(text, "NEXTBE"), 1);
  // The element is held at the block's count, so extra calls cannot push the block past its share.
  EXPECT_EQ(Progress.GetCurrentElement(), 3);
  // Without the reporting switch nothing is printed at all.
  Progress.StartBlock(PB_SAVE_LUAENV, 1);
  // A new block has not warned yet, so the silence here comes from the switch and not from the
  // once-per-block rule.
  testing::internal::CaptureStderr();
  Progress.NextElement(5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ProgressSchemeTest, ABlockOutOfOrderTakesTheExpectedEntrysSeconds) {
  Progress.Start(PS_SAVE_GAME);
  std::string text = Reported([&] { Progress.StartBlock(PB_OBJECTS, 1); });
  EXPECT_NE(text.find("** STARTB * block_id = OBJECTS"), std::string::npos);
  EXPECT_NE(text.find("** STARTB * expected: SAVE_INIT"), std::string::npos);
  Progress.NextElement(1);
  EXPECT_NEAR(Progress.GetProgress(), 0.5f / 9.8f, 1e-6f);  // SAVE_INIT's seconds, not 5

  // The order matters, as each call needs the state left by the one before: a start over an active
  // scheme, an end before its blocks are done, then a block and a change with no scheme active.
  text = Reported([&] {
    Progress.Start(PS_SAVE_GAME);
    Progress.Start(PS_LOAD_SAVEGAME);
    Progress.End();
    Progress.StartBlock(PB_TEMPLATES);
    Progress.Change(PS_SWITCH_TO_SCENE);
  });
  EXPECT_NE(text.find("Error: Progress scheme LOAD_SAVEGAME started - active scheme SAVE_GAME"),
            std::string::npos);
  EXPECT_NE(text.find("** END * unfinished scheme"), std::string::npos);
  EXPECT_NE(text.find("** STARTB scheme inactive, new block = TEMPLATES"), std::string::npos);
  EXPECT_NE(text.find("Error: Changed progress scheme to SWITCH_TO_SCENE without active scheme"),
            std::string::npos);
}

TEST_F(ProgressSchemeTest, RedrawsAtMostFiveTimesASecondAndNotWhenSwitchedOff) {
  Progress.Start(PS_LOAD_SAVEGAME);
  // Cleared after Start so that a redraw made there is not counted.
  View.Redraws = 0;
  Progress.StartBlock(PB_GAME_REINIT, 100000);
  for (int i = 1; i <= 3000; ++i) {  // three seconds of a load driven a thousand times a second
    Counter.Advance(0.001);
    Progress.NextElement(i);
  }
  // Three seconds at one redraw per 0.2 s give 15; one either way is allowed for where the first
  // interval begins.
  EXPECT_GE(View.Redraws, 14);
  EXPECT_LE(View.Redraws, 16);

  gLoadingScreenEnabled = false;
  View.Redraws = 0;
  for (int i = 1; i <= 1000; ++i) {
    Counter.Advance(0.001);
    Progress.NextElement(3000 + i);
  }
  EXPECT_EQ(View.Redraws, 0);
  // The first block has 0.1 of 55.9 s, and 4000 of its 100000 elements are done, the last 1000 of
  // them with drawing off.
  EXPECT_NEAR(Progress.GetProgress(), 0.1f / 55.9f * 4000 / 100000, 1e-6f);  // still kept
}

}  // namespace
