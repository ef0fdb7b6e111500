// The end of a load reaches the current screen's script class as "OnEndScheme".
#include <gtest/gtest.h>

#include "app/Game.h"
#include "core/ProgressScheme.h"
#include "script/ScriptFixture.h"
#include "ui/LEUserInterfaceScreen.h"

namespace {

class LoadingScreenTest : public test_support::ScriptFixture {};

TEST_F(LoadingScreenTest, TheEndOfASchemeIsTheCurrentScreensEvent) {
  CLEUserInterfaceScreen screen;
  screen.SetTag("LoadingScreen");
  Run("LoadingScreen = LoadingScreen or {} "
      "function LoadingScreen:OnEndScheme() ended = (ended or 0) + 1 end");
  gLua.RegisterClass("LoadingScreen", "CLuaElement");

  gProgress.Start(PS_SAVE_GAME);
  gProgress.End();
  EXPECT_EQ(Global("ended"), "nil");  // no screen yet

  gGame.CurrentScreen = &screen;
  gProgress.Start(PS_SAVE_GAME);
  gProgress.End();
  gProgress.End();  // an ended scheme tells no one again
  gGame.CurrentScreen = nullptr;
  EXPECT_EQ(Global("ended"), "1");
}

}  // namespace
