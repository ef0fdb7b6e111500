// The mesh kinds in the running Toll House, seen from a camera held on the toll collector: his
// teleport leaves a ghost of him where he stood that turns white and fades, a crossbow bolt flies
// as a mesh, and his banana is held under its arcs, then thrown. Each frame is kept as a
// screenshot in the folder $DUNVARROW_TEST_SCREENSHOTS names, for a person to look at; the
// checks compare pixels of the same view with and without the thing shown.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <typeinfo>

#include "DemoGameFixture.h"
#include "app/Game.h"
#include "characters/BaseCharacterObject.h"
#include "render/Camera.h"
#include "effects/CosikElement.h"
#include "effects/ElectricityElement.h"
#include "effects/EvilOneAttackElement.h"
#include "effects/MeshElement.h"
#include "properties/GameDebugFeel.h"
#include "render/Frame.h"
#include "render/control/GameControl.h"
#include "script/LuaSystem.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/MeshTemplate.h"

namespace {

class MeshKindsDemo : public test_support::DemoGameFixture {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-mesh-kinds"; }

  // The Toll House, its collector found.
  void ComeToTheCollector() {
    ASSERT_NO_FATAL_FAILURE(GoToTheTollHouse());
    collector = dynamic_cast<CBaseCharacterObject*>(
        gObjectManager->FindObjectByName("toll_collector"));
    ASSERT_NE(collector, nullptr);
  }
  // The camera held looking at the point from the distance, turned by the angles.
  void LookAt(const Vector& at, const CVector3& angles, float distance) {
    gGame.Control->UseLockedCamera(CVector3(at.x, at.y, at.z), angles, distance);
    gGame.Control->ApplyCamera(0);
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  }
  static std::array<float, 2> OnScreen(const Vector& world) {
    const Vector clip = gMainCamera->projectionMatrix * (gMainCamera->viewMatrix * world);
    return {(clip.x / clip.w * 0.5f + 0.5f) * float(gMainCamera->width),
            (clip.y / clip.w * 0.5f + 0.5f) * float(gMainCamera->height)};
  }
  // How many pixels of the upright strip between two world points, 30 pixels wide, are light and
  // colourless (white or light grey: nothing of the Toll House's wood, banner or lamps).
  static int WhitePixels(const Vector& low, const Vector& high) {
    const std::array<float, 2> a = OnScreen(low), b = OnScreen(high);
    const int x = int((a[0] + b[0]) * 0.5f) - 15;
    const int y = int(std::min(a[1], b[1]));
    const int h = std::max(1, int(std::fabs(b[1] - a[1])));
    std::string rgb(size_t(30 * h * 3), '\0');
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 30, h, GL_RGB, GL_UNSIGNED_BYTE, &rgb[0]);
    int white = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
      const auto c = [&](size_t k) { return int(static_cast<unsigned char>(rgb[i + k])); };
      white += std::min({c(0), c(1), c(2)}) > 90;
    }
    return white;
  }
  // The last frame kept as a screenshot, when a folder for them is named.
  static void Keep(const char* name) {
    const char* folder = std::getenv("DUNVARROW_TEST_SCREENSHOTS");
    if (!folder || !*folder) return;
    std::filesystem::create_directories(folder);
    const std::string path = std::string(folder) + "/" + name + ".tga";
    EXPECT_TRUE(SaveScreenshot(nullptr, path.c_str(), 0, 0)) << path;
  }
  static Vector Above(const Vector& at, float up) { return Vector(at.x, at.y + up, at.z, 1); }

  // The first element of the kind that an attack of the collector's holds; null when none.
  template <class T>
  T* FindAttacking() const {
    for (CCombatEffect* a = gObjectManager->Attacks.first; a; a = a->AttacksNode.next) {
      if (!a->IsSource(collector)) continue;
      for (CEffectElement* element : a->Elements)
        if (auto* found = dynamic_cast<T*>(element))
          if (typeid(*found) == typeid(T)) return found;
    }
    return nullptr;
  }
  // The collector's current weapon lets go at the player.
  void AttackThePlayer() {
    gLua.DoString(
        "local c = gObjectManager:FindObjectByName('toll_collector')\n"
        "local w = c:GetCurrentWeapon()\n"
        // The level slings it on his back; he shoots with it in hand.
        "w.CarryPlace = 2\n"
        "w:StartAttackEffect(gObjectManager:FindObjectByName('player'))");
  }

  CBaseCharacterObject* collector = nullptr;
};

TEST_F(MeshKindsDemo, TheCollectorsTeleportLeavesAGhostThatTurnsWhiteAndFades) {
  ASSERT_NO_FATAL_FAILURE(ComeToTheCollector());
  // The camera over the counter, before him, on the strip from his feet to his head.
  const Vector stood = collector->Position;
  const Vector feet = stood, head = Above(stood, 1.8f);
  ASSERT_NO_FATAL_FAILURE(LookAt(Above(stood, 1.0f), CVector3(-15, 180, 0), 10));
  ASSERT_NO_FATAL_FAILURE(RunFor(0.3));
  Keep("ghost-0-standing");
  const int standing = WhitePixels(feet, head);

  gLua.DoString(
      "local c = gObjectManager:FindObjectByName('toll_collector')\n"
      "local p = c:GetPosition()\n"
      "c:TeleportLeavingGhost(Vector:instance(p.x + 40, p.y, p.z, 1), Vector:instance(0, 180, 0, 1))");
  const CGameTime teleported = gGlobalTimer.GetTime();
  EXPECT_EQ(CountConsoleLines("tollhouse: the toll_collector teleports, leaving his ghost"), 1);
  ASSERT_NO_FATAL_FAILURE(RunFor(0.2));
  Keep("ghost-1-brightening");
  const int brightening = WhitePixels(feet, head);
  // White from 0.4 s and faded out by 0.7 s: the brightest frame up to then counts, so a slow
  // frame on a loaded machine that steps past the white moment does not hide it.
  const CGameTime faded =
      teleported + CGameTime(int64_t(0.7 * double(CGlobalTimer::GetFrequencyTicks())));
  int white = 0;
  while (gGlobalTimer.GetTime() < faded) {
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    const int shown = WhitePixels(feet, head);
    if (shown > white) Keep("ghost-2-white");
    white = std::max(white, shown);
  }
  ASSERT_NO_FATAL_FAILURE(RunFor(0.92));
  Keep("ghost-3-gone");
  const int gone = WhitePixels(feet, head);
  std::printf("white pixels: collector %d, brightening %d, white ghost %d, gone %d\n", standing,
              brightening, white, gone);
  EXPECT_GT(brightening, standing + 50) << "the ghost shows where he stood, brightening";
  EXPECT_GT(white, standing + 50) << "then white";
  EXPECT_LT(gone, white / 4) << "and fades away";
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

TEST_F(MeshKindsDemo, TheCrossbowBoltFliesAsAMeshSeenFromThePlayersCamera) {
  ASSERT_NO_FATAL_FAILURE(ComeToTheCollector());
  CBaseObject* player = gObjectManager->FindObjectByName("player");
  ASSERT_NE(player, nullptr);
  // The player where he arrived, the follow camera behind him.
  gGameDebugFeel->Report_action_modes = 1;
  gGameDebugFeel->Report_started_effects = 1;
  AttackThePlayer();
  CMeshElement* bolt = nullptr;
  for (int pass = 0; pass < 600 && !bolt; ++pass) {
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    bolt = FindAttacking<CMeshElement>();
  }
  ASSERT_NE(bolt, nullptr) << "the bolt flies as a mesh";
  ASSERT_NE(bolt->meshTemplate, nullptr);
  EXPECT_EQ(bolt->meshTemplate->GetTemplateName(), "bolt");
  // Frame by frame through its flight, its box on the screen of the player's camera: at its
  // widest it spans more pixels than the player's head does.
  float widest = 0;
  for (int frame = 1; frame <= 6 && FindAttacking<CMeshElement>() == bolt; ++frame) {
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    if (FindAttacking<CMeshElement>() != bolt) break;
    const std::string name = "bolt-" + std::to_string(frame) + "-follow-camera";
    Keep(name.c_str());
    CBoundingBox box;
    bolt->GetWorldBounds(box);
    const std::array<float, 2> a = OnScreen(Vector(box.min.x, box.min.y, box.min.z, 1));
    const std::array<float, 2> b = OnScreen(Vector(box.max.x, box.max.y, box.max.z, 1));
    const float across = std::max(std::fabs(a[0] - b[0]), std::fabs(a[1] - b[1]));
    std::printf("frame %d: the bolt spans %.1f pixels at %.0f %.0f\n", frame, double(across),
                double(a[0]), double(a[1]));
    widest = std::max(widest, across);
  }
  const Vector& at = player->Position;
  const std::array<float, 2> chin = OnScreen(Vector(at.x, at.y + 1.5f, at.z, 1));
  const std::array<float, 2> crown = OnScreen(Vector(at.x, at.y + 1.8f, at.z, 1));
  const float head = std::fabs(crown[1] - chin[1]);
  std::printf("the player's head spans %.1f pixels\n", double(head));
  // A bolt of true size spans a pixel from there.
  EXPECT_GT(widest, std::max(head, 3.0f)) << "big enough to see";
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

TEST_F(MeshKindsDemo, TheBananaIsHeldUnderItsArcsThenThrown) {
  ASSERT_NO_FATAL_FAILURE(ComeToTheCollector());
  const Vector& at = collector->Position;
  ASSERT_NO_FATAL_FAILURE(LookAt(Above(at, 1.0f), CVector3(-15, 180, 0), 10));
  // The first attack takes the banana in hand, the second swings it.
  gLua.DoString(
      "local c = gObjectManager:FindObjectByName('toll_collector')\n"
      "c:ThrowBanana(gObjectManager:FindObjectByName('player'))");
  CEvilOneAttackElement* banana = nullptr;
  for (int pass = 0; pass < 600 && !banana; ++pass) {
    if (pass % 60 == 59) AttackThePlayer();
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    banana = FindAttacking<CEvilOneAttackElement>();
  }
  ASSERT_NE(banana, nullptr) << "the banana is taken up";
  ASSERT_NE(banana->meshTemplate, nullptr);
  EXPECT_EQ(banana->meshTemplate->GetTemplateName(), "banana");
  // Held a while, as long as the swing lets it be.
  for (int pass = 0; pass < 20 && !banana->released; ++pass)
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  Keep("banana-0-held");
  int arcs = 0;
  for (CElectricityElement* arc : banana->arcs) arcs += arc != nullptr;
  EXPECT_EQ(arcs, 4) << "four arcs over it while held";
  for (int pass = 0; pass < 600 && FindAttacking<CEvilOneAttackElement>() == banana &&
                     !banana->released;
       ++pass)
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_EQ(FindAttacking<CEvilOneAttackElement>(), banana);
  EXPECT_EQ(banana->released, 1) << "thrown";
  ASSERT_NO_FATAL_FAILURE(RunFor(0.1));
  Keep("banana-1-thrown");
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

}  // namespace
