// Blood, tracers and meat in the running Toll House: the toll collector's crossbow shot draws a
// tracer from his hand towards the player and the bolt's hit on the player's body bursts into
// blood; at his death chunks of him fly off, trailing blood. Frames are kept as screenshots in
// the folder $DUNVARROW_TEST_SCREENSHOTS names, for a person to look at.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <typeinfo>
#include <vector>

#include "DemoGameFixture.h"
#include "WaveRecording.h"
#include "app/Game.h"
#include "characters/BaseCharacterObject.h"
#include "effects/MeshVariantElements.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "effects/ProjectileElement.h"
#include "render/Frame.h"
#include "render/control/GameControl.h"
#include "script/LuaSystem.h"
#include "visuals/BillboardElement.h"
#include "visuals/ParticleElement.h"
#include "visuals/ParticleSystemTemplate.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/ObjectManager.h"

namespace {

class BloodTracerDemo : public test_support::DemoGameFixture {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-blood-tracer"; }
  void TearDown() override {
    if (gGameDebugFeel) gGameDebugFeel->Force_freelook = savedFreelook;
    if (stepped && gGameFeel) {
      gGameFeel->fixedFrameStep = false;
      gGameFeel->realTimePacing = savedPacing;
      gGameFeel->Replay_framerate = savedFramerate;
      // The clock runs on from where the steps left it.
      const CGameTime t = gGlobalTimer.GetTime();
      gGlobalTimer.SetMode(TIMER_RUNNING);
      gGlobalTimer.SetTime(t);
    }
    DemoGameFixture::TearDown();
  }
  // The game's clock moves a thirtieth of a second a frame, however long the frame takes. What
  // lives a short while of game time (the hit's blood, a quarter of a second) is then seen in as
  // many frames as on a machine that draws 30 a second, not passed in two or three slow frames of
  // a tenth of a second each.
  void StepTheClock() {
    ASSERT_NE(gGameFeel, nullptr);
    savedPacing = gGameFeel->realTimePacing;
    savedFramerate = gGameFeel->Replay_framerate;
    gGameFeel->fixedFrameStep = true;
    gGameFeel->realTimePacing = false;
    gGameFeel->Replay_framerate = 30;
    gGlobalTimer.SetMode(TIMER_PAUSED);
    stepped = true;
  }
  // The collector out from behind his counter, the hall between him and the player open, both
  // seen from the hall's west side; the player kept still.
  void StepIntoTheHall() {
    ASSERT_NE(gGameDebugFeel, nullptr);
    savedFreelook = gGameDebugFeel->Force_freelook;
    gGameDebugFeel->Force_freelook = 1;
    collector->TeleportV(Vector(5020, collector->Position.y, 5021, 1), collector->Rotation, 0);
    gGame.Control->UseFreeCamera(CVector3(5020, 1.5f, 5015.5f), CVector3(-15, 270, 0), 11);
    gGame.Control->ApplyCamera(0, 1);
    ASSERT_NO_FATAL_FAILURE(RunFor(0.3));
  }

  void ComeToTheCollector() {
    ASSERT_NO_FATAL_FAILURE(GoToTheTollHouse());
    collector = dynamic_cast<CBaseCharacterObject*>(
        gObjectManager->FindObjectByName("toll_collector"));
    ASSERT_NE(collector, nullptr);
    player = gObjectManager->FindObjectByName("player");
    ASSERT_NE(player, nullptr);
  }
  void LookAt(const Vector& at, const CVector3& angles, float distance) {
    gGame.Control->UseLockedCamera(CVector3(at.x, at.y, at.z), angles, distance);
    gGame.Control->ApplyCamera(0);
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  }
  static void Keep(const std::string& name) {
    const char* folder = std::getenv("DUNVARROW_TEST_SCREENSHOTS");
    if (!folder || !*folder) return;
    std::filesystem::create_directories(folder);
    const std::string path = std::string(folder) + "/" + name + ".tga";
    EXPECT_TRUE(SaveScreenshot(nullptr, path.c_str(), 0, 0)) << path;
  }
  // The elements of the kind in every attack and special effect of the world.
  template <class T>
  std::vector<T*> FindAll() const {
    std::vector<T*> found;
    auto take = [&found](CCombatEffect* effect) {
      for (CEffectElement* element : effect->Elements)
        if (typeid(*element) == typeid(T)) found.push_back(static_cast<T*>(element));
    };
    for (CCombatEffect* a = gObjectManager->Attacks.first; a; a = a->AttacksNode.next) take(a);
    for (CCombatEffect* e = gObjectManager->Effects.first; e; e = e->EffectsNode.next) take(e);
    return found;
  }
  void ShootThePlayer() {
    gLua.DoString(
        "local c = gObjectManager:FindObjectByName('toll_collector')\n"
        "local w = c:GetCurrentWeapon()\n"
        "w.CarryPlace = 2\n"
        "w:StartAttackEffect(gObjectManager:FindObjectByName('player'))");
  }

  CBaseCharacterObject* collector = nullptr;
  CBaseObject* player = nullptr;
  int savedFreelook = 0;
  bool stepped = false, savedPacing = false;
  float savedFramerate = 30;
};

TEST_F(BloodTracerDemo, TheCrossbowsTracerFliesAndTheHitOnTheBodyBleeds) {
  ASSERT_NO_FATAL_FAILURE(ComeToTheCollector());
  ASSERT_NO_FATAL_FAILURE(StepIntoTheHall());
  ASSERT_NO_FATAL_FAILURE(StepTheClock());
  const Vector& to = player->Position;
  gGameDebugFeel->Report_attack_results = 1;
  gGameDebugFeel->Report_started_effects = 1;
  ShootThePlayer();
  CBulletLineElement* tracer = nullptr;
  for (int pass = 0; pass < 600 && !tracer; ++pass) {
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    const std::vector<CBulletLineElement*> tracers = FindAll<CBulletLineElement>();
    if (!tracers.empty()) tracer = tracers.front();
  }
  ASSERT_NE(tracer, nullptr) << "the shot starts a tracer";
  EXPECT_EQ(tracer->ready, 1) << "its look comes from the bolt_tracer template";
  // It flies until the bolt strikes, which stops what the bolt carries.
  EXPECT_TRUE(tracer->billboards.HasMesh()) << "the tracer is drawn from the hand to the target";
  Keep("tracer-0");
  // The blood's element is freed when its life ends: it is looked up anew after every frame,
  // never kept from one frame to the next.
  const auto findBlood = [this] {
    CParticleElement* blood = nullptr;
    for (CParticleElement* p : FindAll<CParticleElement>())
      if (p->particleTemplate && p->particleTemplate->GetTemplateName() == "dmgsfx-blood-keron")
        blood = p;
    return blood;
  };
  CParticleElement* blood = nullptr;
  for (int frame = 0; frame < 240 && !(blood && blood->particles.LiveCount() > 8); ++frame) {
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    if (!FindAll<CBulletLineElement>().empty()) Keep("tracer-" + std::to_string(frame + 1));
    blood = findBlood();
  }
  ASSERT_NE(blood, nullptr) << "the bolt's hit on the body starts blood";
  ASSERT_NO_FATAL_FAILURE(RunFor(0.1));
  blood = findBlood();
  ASSERT_NE(blood, nullptr) << "the blood still flies a tenth of a second on";
  Keep("blood-0");
  // The burst is on the player, where the bolt struck him.
  ASSERT_TRUE(blood->particles.Bounds.IsValid());
  const CVector3 centre = blood->particles.Bounds.GetCenter();
  std::printf("blood particles alive: %d around %.2f %.2f %.2f, the player at %.2f %.2f %.2f\n",
              blood->particles.LiveCount(), double(centre.x), double(centre.y), double(centre.z),
              double(to.x), double(to.y), double(to.z));
  EXPECT_NEAR(centre.x, to.x, 1.5);
  EXPECT_NEAR(centre.z, to.z, 1.5);
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

TEST_F(BloodTracerDemo, TheCollectorsDeathThrowsChunksOfHimThatTrailBlood) {
  ASSERT_NO_FATAL_FAILURE(ComeToTheCollector());
  ASSERT_NO_FATAL_FAILURE(StepIntoTheHall());
  gLua.DoString("gObjectManager:FindObjectByName('toll_collector'):Die()");
  EXPECT_EQ(CountConsoleLines("tollhouse: the toll_collector dies and falls to pieces"), 1);
  std::vector<CMeatElement*> chunks = FindAll<CMeatElement>();
  for (int pass = 0; pass < 10 && chunks.empty(); ++pass) {
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    chunks = FindAll<CMeatElement>();
  }
  ASSERT_EQ(chunks.size(), 3u) << "three chunks fly";
  std::vector<CVector3> thrownFrom;
  for (CMeatElement* chunk : chunks) {
    EXPECT_NE(chunk->meshTemplate, nullptr);
    EXPECT_NE(chunk->particle, nullptr) << "each trails blood";
    ASSERT_NE(chunk->projectile, nullptr);
    thrownFrom.push_back(chunk->projectile->Position);
  }
  Keep("meat-0-thrown");
  ASSERT_NO_FATAL_FAILURE(RunFor(0.15));
  Keep("meat-1-flying");
  int moved = 0;
  for (size_t i = 0; i < chunks.size(); ++i) {
    const std::vector<CMeatElement*> now = FindAll<CMeatElement>();
    if (std::find(now.begin(), now.end(), chunks[i]) == now.end() || !chunks[i]->projectile) {
      ++moved;  // landed already
      continue;
    }
    // Thrown at 80 a second, a chunk is well away by now: not held at the collector.
    const CVector3 d = chunks[i]->projectile->Position - thrownFrom[i];
    moved += d.length() > 4.0f;
  }
  EXPECT_EQ(moved, 3) << "the chunks fly off";
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

// The chunks' landing heard through the sound library's wave-file output: the meat's wave when
// they come down on the hall's floor, far louder than the quiet hall before.
class BloodTracerHeard : public BloodTracerDemo {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-meat-heard"; }
  void SetUp() override {
    Sound.Open("dunvarrow-meat-heard");
    BloodTracerDemo::SetUp();
  }
  void TearDown() override {
    BloodTracerDemo::TearDown();
    Sound.Close();
  }
  void HearTheChunksLand();

  test_support::CWaveRecording Sound;
};

void BloodTracerHeard::HearTheChunksLand() {
  ASSERT_NO_FATAL_FAILURE(ComeToTheCollector());
  ASSERT_NO_FATAL_FAILURE(StepIntoTheHall());
  ASSERT_NO_FATAL_FAILURE(Sound.RecordQuiet(&exitCode));
  gLua.DoString("gObjectManager:FindObjectByName('toll_collector'):Die()");
  std::vector<CMeatElement*> chunks;
  for (int pass = 0; pass < 10 && chunks.empty(); ++pass) {
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    chunks = FindAll<CMeatElement>();
  }
  ASSERT_FALSE(chunks.empty());
  // The hall has no roof and nothing around it to land on: the chunks are sent down onto its
  // floor, so that they land in it whichever way they were thrown.
  for (CMeatElement* chunk : chunks)
    if (chunk->projectile) chunk->projectile->flightVector = CVector3(0, -20, 0);
  ASSERT_NO_FATAL_FAILURE(
      Sound.ExpectHeard("Play wave: data\\sounds\\weapons\\mieso1.wav", 2.0, &exitCode));
  EXPECT_TRUE(FindAll<CMeatElement>().empty()) << "the chunks have landed";
  EXPECT_GE(CountConsoleLines("Play wave: data\\sounds\\weapons\\mieso1.wav"), 1);
  if (!testing::Test::HasFailure()) std::fprintf(stderr, "the chunks' landing is heard\n");
}

TEST_F(BloodTracerHeard, TheChunksLandingIsRecorded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        HearTheChunksLand();
        std::fflush(stderr);
        // The child ran its own set-up but ends before the tear-down: its recording and
        // user folder go here.
        Sound.Close();
        std::error_code error;
        std::filesystem::remove_all(userFolder, error);
        std::_Exit(testing::Test::HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "the chunks' landing is heard");
}

}  // namespace
