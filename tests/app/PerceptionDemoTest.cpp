// The characters' senses in the running demo: Riverside's guard sees the player step up in front
// of him, hears the noise made beside him, and once his attention time has run out takes the
// player for fled; the player's steps bring him within the guard's reach and, walking through the
// gate's trigger box, on to the Toll House.
#include <gtest/gtest.h>

#include <cstring>

#include "DemoGameFixture.h"
#include "app/InputTestSupport.h"
#include "app/SceneLoader.h"
#include "characters/BaseCharacterObject.h"
#include "script/LuaSystem.h"
#include "characters/BaseCharacterTemplate.h"
#include "render/Camera.h"
#include "terrain/Terrain.h"
#include "world/manager/ObjectManager.h"

namespace {

class PerceptionDemo : public test_support::DemoGameFixture {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-perception"; }
  // The console's lines so far. The console keeps only its last lines, so indices compare only
  // within one copy.
  static std::vector<sConsoleLine> Lines() {
    gConsole->SendCode(27);
    return gConsole->CopyLines();
  }
  // The index of the first line that holds the text, -1 when none does.
  static int FirstLine(const std::vector<sConsoleLine>& lines, const char* text) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].text.find(text) != std::string::npos) return int(i);
    return -1;
  }
};

TEST_F(PerceptionDemo, TheGuardSeesHearsAndLosesThePlayerAndTheGateLeadsOn) {
  ASSERT_NE(gObjectManager, nullptr);
  auto* guard = dynamic_cast<CBaseCharacterObject*>(gObjectManager->FindObjectByName("guard"));
  auto* player = dynamic_cast<CBaseCharacterObject*>(gObjectManager->FindObjectByName("player"));
  ASSERT_NE(guard, nullptr);
  ASSERT_NE(player, nullptr);
  const auto* t = dynamic_cast<const CBaseCharacterTemplate*>(guard->Template);
  ASSERT_NE(t, nullptr);
  ASSERT_NO_FATAL_FAILURE(RunFor(2.0));  // he has turned to face the gate

  // The player, a player character from the start, may have caught the guard's eye as the level
  // began; what follows counts from here.
  ASSERT_NO_FATAL_FAILURE(RunFor(t->Attention_time));
  const int seenBefore = CountConsoleLines("Riverside: the guard sees the player");
  const int lostBefore = CountConsoleLines("Riverside: the guard has lost the player");
  gLua.DoString("print('-- the watch --')");
  gLua.DoString("WatchTheGuard()");
  ASSERT_NO_FATAL_FAILURE(RunFor(0.5));
  const std::vector<sConsoleLine> lines = Lines();
  const int watch = FirstLine(lines, "-- the watch --");
  ASSERT_GE(watch, 0);
  const std::vector<sConsoleLine> since(lines.begin() + watch, lines.end());
  const int seen = FirstLine(since, "Riverside: the guard sees the player");
  const int heard = FirstLine(since, "Riverside: the guard hears a noise (kind 3)");
  ASSERT_GE(seen, 0);
  ASSERT_GE(heard, 0);
  EXPECT_LT(seen, heard);
  EXPECT_EQ(CountConsoleLines("Riverside: the guard sees the player"), seenBefore + 1);
  EXPECT_EQ(CountConsoleLines("Riverside: the guard hears a noise"), 1);
  EXPECT_EQ(FirstLine(since, "Riverside: the guard has lost the player"), -1)
      << "not before his time";

  ASSERT_NO_FATAL_FAILURE(RunFor(t->Attention_time));
  EXPECT_EQ(CountConsoleLines("Riverside: the guard has lost the player"), lostBefore + 1);
  EXPECT_FALSE(guard->HasAttention);

  // The player steps within the guard's wider sphere.
  const CVector3 at(guard->Position);
  const int reached = CountConsoleLines("Riverside: player comes within the guard's reach");
  player->PreviousPosition = CVector3(at.x, at.y, at.z + 40);
  player->SetPosition(Vector(at.x, at.y, at.z + 20, 1));
  player->ResolveEncounters(0);
  EXPECT_EQ(CountConsoleLines("Riverside: player comes within the guard's reach"), reached + 1);

  // The player walks through the gate's wing: from 30 units before it, a held walk key takes
  // him towards the gate (he faces away from the camera), and his steps through the trigger box
  // raise its event, which sends him on to the Toll House.
  ASSERT_NE(gMainCamera, nullptr);
  const float ground = gObjectManager->Terrain->GetHeightAt(4080, 4050);
  player->TeleportV(Vector(4080, ground, 4050, 1), Vector(0, 180, 0, 1), 1);
  gMainCamera->camRotation[1] = 0;  // looking along -z, as he walks
  ASSERT_NO_FATAL_FAILURE(RunFor(0.3));
  const char* through = "Riverside: through the gate to the Toll House";
  test_support::InputWindow::Key(SDL_SCANCODE_W, true);
  for (int pass = 0; pass < 100 && CountConsoleLines(through) == 0; ++pass)
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  test_support::InputWindow::Key(SDL_SCANCODE_W, false);
  EXPECT_EQ(CountConsoleLines(through), 1);
  EXPECT_LT(player->Position.z, 4050) << "he walked";
  EXPECT_TRUE(gSceneLoader.RequestPending || gSceneLoader.Mode != 0 ||
              std::strstr(gSceneLoader.CurrentScene, "tollhouse") != nullptr);
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

}  // namespace
