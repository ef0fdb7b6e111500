// The Game debug section's statistics rows as the game's start shows them.
#include <gtest/gtest.h>

#include <string>

#include "app/Game.h"
#include "support/FeelSandbox.h"

namespace {

class SectionKeysTest : public test_support::FeelSandbox {
 protected:
  // A game's start sets it running, and a running game that a later test unpauses counts as
  // playing for the file system: no later test of the process may find it so.
  void TearDown() override {
    gGame.SetRunning(false);
    FeelSandbox::TearDown();
  }
};

TEST_F(SectionKeysTest, GameInitShowsTheStatisticsRowsTheKeyNames) {
  Load("Name Game debug\n Visible_statistics " + std::string(60, '1') + "0000\nend-variables\n");
  gGame.Init(640, 480);
  for (int row = 0; row < STAT_ROW_COUNT; row++) EXPECT_TRUE(gGame.StatRows[row].Shown) << row;

  Load("Name Game debug\n Visible_statistics 1x01\nend-variables\n");
  gGame.Init(640, 480);
  EXPECT_TRUE(gGame.StatRows[0].Shown);
  EXPECT_FALSE(gGame.StatRows[1].Shown);
  EXPECT_FALSE(gGame.StatRows[2].Shown);
  EXPECT_TRUE(gGame.StatRows[3].Shown);
  EXPECT_FALSE(gGame.StatRows[4].Shown);
  EXPECT_FALSE(gGame.StatRows[STAT_ROW_COUNT - 1].Shown);
}

}  // namespace
