// The Toll House fight with the toll collector's staff, in the running demo: its arcs crackle at
// his staff one after another, the lightning leaves his hands and stops on the player, he glows
// and his staff flares while he casts, and the strike shakes the camera. Riverside's sun flares
// in the frame the game draws, looking towards it.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoGameFixture.h"
#include "WaveRecording.h"
#include "app/Game.h"
#include "characters/BaseCharacterObject.h"
#include "effects/AstPradVisElement.h"
#include "effects/ElectricityElement.h"
#include "effects/LensFlareElement.h"
#include "effects/LightElement.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "render/Camera.h"
#include "render/DynamicLight.h"
#include "render/RenderShader.h"
#include "render/LensFlare.h"
#include "render/control/GameControl.h"
#include "script/LuaSystem.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/LensFlareObject.h"
#include "world/objects/MeshObject.h"

namespace {

// The frame as the game drew it last.
struct sFrame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

sFrame ReadFrame() {
  sFrame frame;
  frame.width = gGame.displayWidth;
  frame.height = gGame.displayHeight;
  frame.rgba.resize(size_t(frame.width) * size_t(frame.height) * 4);
  glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
  return frame;
}

// With DUNVARROW_TEST_SCREENSHOTS naming a folder, the frame is kept there as a picture to look
// at, beside the other demo tests' screenshots.
void KeepShot(const sFrame& frame, const char* name) {
  const char* folder = std::getenv("DUNVARROW_TEST_SCREENSHOTS");
  if (!folder || !*folder || frame.rgba.empty()) return;
  std::filesystem::create_directories(folder);
  const std::string path = std::string(folder) + "/" + name + ".ppm";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return;
  std::fprintf(out, "P6\n%d %d\n255\n", frame.width, frame.height);
  for (int y = frame.height - 1; y >= 0; --y)
    for (int x = 0; x < frame.width; ++x) std::fwrite(frame.At(x, y), 1, 3, out);
  std::fclose(out);
}

// Pixels brighter in the second frame than in the first by more than the step, in all three
// colours together.
int BrightenedPixels(const sFrame& before, const sFrame& after, int step) {
  int n = 0;
  for (size_t i = 0; i + 3 < before.rgba.size() && i + 3 < after.rgba.size(); i += 4) {
    const int was = before.rgba[i] + before.rgba[i + 1] + before.rgba[i + 2];
    const int now = after.rgba[i] + after.rgba[i + 1] + after.rgba[i + 2];
    n += now - was > step;
  }
  return n;
}

class TollCollectorStaffDemo : public test_support::DemoGameFixture {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-staff"; }
  void TearDown() override {
    if (gGameDebugFeel) gGameDebugFeel->Force_freelook = savedFreelook;
    if (slowed && gGameFeel) {
      gGameFeel->fixedFrameStep = false;
      gGameFeel->Replay_framerate = savedFramerate;
      gGlobalTimer.SetMode(TIMER_RUNNING);
    }
    DemoGameFixture::TearDown();
  }
  // The game's clock at a fraction of its speed at 30 frames a second, as fixed steps of the
  // frames, so that a fast flight is drawn in many frames however slowly the machine draws them:
  // a clock slowed but still moved by the real time a frame took skipped a stretch of the flight
  // in each slow frame of a loaded machine.
  void SlowDown(float fraction) {
    ASSERT_NE(gGameFeel, nullptr);
    savedFramerate = gGameFeel->Replay_framerate;
    gGameFeel->Replay_framerate = 30 / fraction;
    gGameFeel->realTimePacing = false;
    gGameFeel->fixedFrameStep = true;
    gGlobalTimer.SetMode(TIMER_PAUSED);
    slowed = true;
  }
  void KeepThePlayerStill() {
    ASSERT_NE(gGameDebugFeel, nullptr);
    savedFreelook = gGameDebugFeel->Force_freelook;
    gGameDebugFeel->Force_freelook = 1;
  }
  // In the Toll House the collector steps out from behind his counter, so that the hall between
  // him and the player is open.
  void StepIntoTheHall() {
    ASSERT_NO_FATAL_FAILURE(GoToTheTollHouse());
    player = dynamic_cast<CBaseCharacterObject*>(gObjectManager->FindObjectByName("player"));
    collector = dynamic_cast<CBaseCharacterObject*>(gObjectManager->FindObjectByName("toll_collector"));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(collector, nullptr);
    ASSERT_NO_FATAL_FAILURE(KeepThePlayerStill());
    collector->TeleportV(Vector(5020, collector->Position.y, 5021, 1), collector->Rotation, 0);
    // From the west side of the hall, both of them in view.
    gGame.Control->UseFreeCamera(CVector3(5020, 1.5f, 5015.5f), CVector3(-15, 270, 0), 11);
    gGame.Control->ApplyCamera(0, 1);
    ASSERT_NO_FATAL_FAILURE(RunFor(0.3));
  }
  // The attack the collector's staff started; null when none.
  CCombatEffect* StaffAttack() const {
    for (CCombatEffect* attack = gObjectManager->Attacks.first; attack;
         attack = attack->AttacksNode.next) {
      if (attack->GetSource() != collector) continue;
      for (CEffectElement* element : attack->Elements)
        if (dynamic_cast<CAstPradVisElement*>(element)) return attack;
    }
    return nullptr;
  }
  template <class T>
  static int Count(const CCombatEffect* attack) {
    int n = 0;
    for (CEffectElement* element : attack->Elements) n += dynamic_cast<T*>(element) != nullptr;
    return n;
  }

  CBaseCharacterObject* player = nullptr;
  CBaseCharacterObject* collector = nullptr;
  int savedFreelook = 0;
  bool slowed = false;
  float savedFramerate = 30;
};

TEST_F(TollCollectorStaffDemo, HisStaffsArcsAndLightningReachThePlayerAndShakeTheCamera) {
  ASSERT_NO_FATAL_FAILURE(StepIntoTheHall());
  const sFrame calm = ReadFrame();
  KeepShot(calm, "staff-before");
  gLua.DoString("gObjectManager:FindObjectByName('toll_collector'):StrikeWithStaff()");
  EXPECT_EQ(CountConsoleLines("tollhouse: the toll_collector strikes at player with his staff"), 1);
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  CCombatEffect* attack = StaffAttack();
  ASSERT_NE(attack, nullptr) << "the staff's attack with its lightning";
  // Twelve arcs, each 0.05 s long, the next one waiting for the one before it.
  EXPECT_EQ(Count<CElectricityElement>(attack), 12);
  CAstPradVisElement* bolts = nullptr;
  for (CEffectElement* element : attack->Elements)
    if (auto* found = dynamic_cast<CAstPradVisElement*>(element)) bolts = found;
  ASSERT_NE(bolts, nullptr);
  // He glows while he casts, and his staff's head flares.
  EXPECT_EQ(collector->flareActive, 1);
  EXPECT_GT(collector->flareEnd.Value, gGlobalTimer.GetTime().Value);
  EXPECT_EQ(Count<CLensFlareElement>(attack), 1);
  EXPECT_GT(gFlareQuads.count, 0) << "the staff's flare is queued";

  const sFrame casting = ReadFrame();
  KeepShot(casting, "staff-arcs");
  EXPECT_GT(BrightenedPixels(calm, casting, 60), 50) << "the arcs and the bolts light the frame";

  // The lightning grows at 600 a second: the player, 13 away, is reached within a few frames,
  // and the bolts stop at him.
  bool reached = false;
  float quakeX = 0, quakeY = 0;
  bool quakeMoved = false;
  for (int pass = 0; pass < 60 && !(reached && quakeMoved); ++pass) {
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    CCombatEffect* still = StaffAttack();
    if (!reached && still && still == attack && bolts->hit) {
      reached = true;
      const CVector3 at(bolts->hitPoint);
      EXPECT_GE(at.z, player->Position.z) << "the bolts stop at the player";
      EXPECT_LT(at.z, player->Position.z + 3);
      EXPECT_NEAR(at.x, player->Position.x, 1.5);
      KeepShot(ReadFrame(), "staff-bolt");
    }
    if (reached && gMainCamera->quakeActive) {
      if (quakeX != gMainCamera->quakeOffsetX || quakeY != gMainCamera->quakeOffsetY) {
        quakeMoved = quakeX != 0 || quakeY != 0;
        quakeX = gMainCamera->quakeOffsetX;
        quakeY = gMainCamera->quakeOffsetY;
      }
    }
  }
  EXPECT_TRUE(reached) << "the lightning reaches the player";
  EXPECT_TRUE(quakeMoved) << "the camera's offsets follow the hit's quake";
  EXPECT_GT(gGame.QuakeEnd.Value, gGame.QuakeStart.Value);
  // Struck, the player answers nothing, but the hit's quake runs its course and lets go.
  ASSERT_NO_FATAL_FAILURE(RunFor(1.0));
  EXPECT_FALSE(gMainCamera->quakeActive);
  ASSERT_NO_FATAL_FAILURE(RunFor(2.0));
  EXPECT_EQ(StaffAttack(), nullptr) << "the staff's attack ends";
}

// The mean brightness (red, green and blue together) of the frame over a patch of the hall's
// west wall, between two heights and two points along it, as the last drawn camera sees it; -1
// when the patch is not all in view.
double WestWallBrightness(const sFrame& frame, float y0, float y1, float z0, float z1) {
  constexpr float kFace = 4995.2f;  // just before the wall's face towards the hall
  double sum = 0;
  int n = 0;
  for (int i = 0; i <= 8; ++i) {
    for (int j = 0; j <= 8; ++j) {
      const Vector point(kFace, y0 + (y1 - y0) * float(i) / 8, z0 + (z1 - z0) * float(j) / 8, 1);
      const Vector clip = gMainCamera->projectionMatrix * (gMainCamera->viewMatrix * point);
      if (!(clip.w > 0)) return -1;
      const int x = int((clip.x / clip.w + 1) / 2 * float(frame.width));
      const int y = int((clip.y / clip.w + 1) / 2 * float(frame.height));
      if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return -1;
      const uint8_t* p = frame.At(x, y);
      sum += p[0] + p[1] + p[2];
      ++n;
    }
  }
  return sum / n;
}

// His crossbow's bolt carries a light across the hall. Shot from near the west wall towards the
// hall's north-west corner, it flies along the wall, closing in on it. While it passes the
// wall's middle, far from the wall's corners, the patch of wall beside it (above its flight)
// is much brighter than before the shot, and the wall's south end, which it has left behind,
// hardly changes. A frame of the flight past the middle is kept with the screenshots.
TEST_F(TollCollectorStaffDemo, HisCrossbowBoltLightsTheWallAlongItsPath) {
  ASSERT_NO_FATAL_FAILURE(StepIntoTheHall());
  auto* wall = dynamic_cast<CMeshObject*>(gObjectManager->FindObjectByName("hall_west_wall"));
  ASSERT_NE(wall, nullptr);
  ASSERT_NE(wall->geometry.lightmap, nullptr) << "the wall is light-mapped";
  ASSERT_NE(wall->geometry.mainChain, nullptr);
  collector->TeleportV(Vector(5002.5f, collector->Position.y, 5003, 1), Vector(0, -14, 0, 1), 0);
  // Facing the wall from the hall's east side, the whole wall in view.
  gGame.Control->UseFreeCamera(CVector3(4996, 4, 5016), CVector3(-5, 90, 0), 24);
  gGame.Control->ApplyCamera(0, 1);
  ASSERT_NO_FATAL_FAILURE(RunFor(0.3));
  const sFrame before = ReadFrame();
  KeepShot(before, "bolt-light-before");
  // At a tenth of its speed the bolt, 120 units a second, is seen all along its flight.
  ASSERT_NO_FATAL_FAILURE(SlowDown(0.1f));
  gLua.DoString(
      "local c = gObjectManager:FindObjectByName('toll_collector')\n"
      "local w = c:GetBestCarriedWeapon(nil)\n"
      "c:SetCurrentWeapon(w)\n"
      "w:StartAttackEffect(nil)");
  // The wall runs from 5000 to 5030 along z; its middle stretch lies 7 and more from its ends
  // and 12 and more from the patch at its south end.
  constexpr float kSouthPatch = 5005, kMiddleFrom = 5017, kMiddleTo = 5023;
  bool flying = false, litByTheBolt = false;
  int middleFrames = 0;
  float shotDistance = 1e9f;
  sFrame shot;
  // Frames until it strikes, bounded on the game's clock: a count of frames covered his aim and
  // the flight only while the frames were slow.
  const CGameTime giveUp =
      gGlobalTimer.GetTime() + CGameTime(int64_t(10.0 * double(CGlobalTimer::GetFrequencyTicks())));
  while (gGlobalTimer.GetTime() < giveUp) {
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    const CLightElement* bolt = nullptr;
    for (CCombatEffect* attack = gObjectManager->Attacks.first; attack;
         attack = attack->AttacksNode.next) {
      for (CEffectElement* element : attack->Elements)
        if (auto* light = dynamic_cast<CLightElement*>(element)) bolt = light;
    }
    if (!bolt && flying) break;  // it struck
    if (!bolt) continue;
    flying = true;
    const sDrawLights& lights = wall->geometry.mainChain->lights;
    for (int i = 0; i < lights.count; ++i) litByTheBolt |= lights.requested[i] == &bolt->light;
    const Vector at = bolt->light.position;
    if (at.z < kMiddleFrom || at.z > kMiddleTo) continue;
    ++middleFrames;
    const sFrame frame = ReadFrame();
    // Above the bolt's flight, where neither the bolt nor its flare and trail are drawn.
    const double near = WestWallBrightness(frame, 3, 5, at.z - 2, at.z + 2) -
                        WestWallBrightness(before, 3, 5, at.z - 2, at.z + 2);
    const double far = WestWallBrightness(frame, 3, 5, kSouthPatch - 4, kSouthPatch) -
                       WestWallBrightness(before, 3, 5, kSouthPatch - 4, kSouthPatch);
    if (!(near > 50 && far < near / 3))
      ADD_FAILURE() << "the bolt at z " << at.z << ": the wall beside it " << near
                    << " brighter, its south end " << far;
    const float fromMiddle = std::fabs(at.z - (kMiddleFrom + kMiddleTo) / 2);
    if (fromMiddle < shotDistance) {
      shotDistance = fromMiddle;
      shot = frame;
    }
  }
  KeepShot(shot, "bolt-light-on-the-wall");
  EXPECT_TRUE(litByTheBolt) << "the wall's draw takes the bolt's light";
  EXPECT_GT(middleFrames, 0) << "the bolt flew past the wall's middle in view";
}

TEST_F(TollCollectorStaffDemo, AttackedHeAnswersWithHisStaffOnceInAWhile) {
  ASSERT_NO_FATAL_FAILURE(StepIntoTheHall());
  const char* strikes = "tollhouse: the toll_collector strikes at player with his staff";
  gLua.DoString("local c = gObjectManager:FindObjectByName('toll_collector')\n"
                "local p = gObjectManager:FindObjectByName('player')\n"
                "c:OnAttacked(p)\nc:OnAttacked(p)");
  EXPECT_EQ(CountConsoleLines(strikes), 1) << "a second blow right after asks no second strike";
}

// The staff's hit heard through the sound library's wave-file output: the body-hit wave when its
// lightning strikes the player, far louder than the quiet hall before it. The output is opened
// once a process, so the run is a child process of its own.
class TollCollectorStaffHeard : public TollCollectorStaffDemo {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-staff-heard"; }
  void SetUp() override {
    Sound.Open("dunvarrow-staff-heard");
    TollCollectorStaffDemo::SetUp();
  }
  void TearDown() override {
    TollCollectorStaffDemo::TearDown();
    Sound.Close();
  }
  void HearTheStaffsHits(const char* target, const char* wave);
  // The strike at the target heard with that wave, in a child process of its own.
  void ExpectHeard(const char* target, const char* wave) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
          HearTheStaffsHits(target, wave);
          std::fflush(stderr);
          // The child ran its own set-up but ends before the tear-down: its recording and
          // user folder go here.
          Sound.Close();
          std::error_code error;
          std::filesystem::remove_all(userFolder, error);
          std::_Exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), std::string("the ") + wave + " is heard");
  }

  test_support::CWaveRecording Sound;
};

void TollCollectorStaffHeard::HearTheStaffsHits(const char* target, const char* wave) {
  ASSERT_NO_FATAL_FAILURE(StepIntoTheHall());
  ASSERT_NO_FATAL_FAILURE(Sound.RecordQuiet(&exitCode));
  gLua.DoString((std::string("local target = gObjectManager:FindObjectByName('") + target +
                 "')\ngObjectManager:FindObjectByName('toll_collector'):StrikeWithStaff(target)")
                    .c_str());
  ASSERT_NO_FATAL_FAILURE(Sound.ExpectHeard("Play wave: data\\sounds\\bolt_hit_", 2.0, &exitCode));
  // The hit's material picks one of the staff's hit waves, and only that one.
  for (const char* each : {"bolt_hit_body.wav", "bolt_hit_wood.wav", "bolt_hit_stone.wav"}) {
    const std::string line = std::string("Play wave: data\\sounds\\") + each;
    const int played = CountConsoleLines(line.c_str());
    if (std::strcmp(each, wave) == 0)
      EXPECT_GE(played, 1) << each;
    else
      EXPECT_EQ(played, 0) << each;
  }
  if (!testing::Test::HasFailure()) std::fprintf(stderr, "the %s is heard\n", wave);
}

TEST_F(TollCollectorStaffHeard, TheBodyHitWaveIsRecorded) {
  ExpectHeard("player", "bolt_hit_body.wav");
}

// His lightning at the hall's west wall stops on its planks and is heard there with the wood's
// wave.
TEST_F(TollCollectorStaffHeard, TheWoodHitWaveIsRecordedWhenHeStrikesTheWall) {
  ExpectHeard("hall_west_wall", "bolt_hit_wood.wav");
}

// Struck at the back wall's middle, his lightning meets the chimney's stone and is heard with the
// stone's wave.
TEST_F(TollCollectorStaffHeard, TheStoneHitWaveIsRecordedWhenHeStrikesTheChimney) {
  ExpectHeard("hall_back_wall", "bolt_hit_stone.wav");
}

// Riverside's sun over the river: the frame the game draws itself, looking towards the sun,
// shows its flare's core where the sun stands; hidden, the sun queues nothing and the sky there
// is darker.
TEST_F(TollCollectorStaffDemo, RiversidesSunFlaresInTheFrameThePlayDraws) {
  ASSERT_NO_FATAL_FAILURE(KeepThePlayerStill());
  auto* sun = dynamic_cast<CLensFlareObject*>(gObjectManager->FindObjectByName("sun_flare"));
  ASSERT_NE(sun, nullptr);
  gGame.Control->UseFreeCamera(CVector3(4000, 18, 4000), CVector3(0, 180, 0), 120);
  gGame.Control->ApplyCamera(0, 1);
  ASSERT_NO_FATAL_FAILURE(RunFor(0.2));
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_EQ(gFlareQuads.count, kFlareElements) << "the world pass queued the sun's flare";
  const sFlareQuad core = gFlareQuads.quads[0];
  const int x = int((core.left + core.right) / 2 * float(gGame.displayWidth));
  const int y = gGame.displayHeight - 1 - int((core.top + core.bottom) / 2 * float(gGame.displayHeight));
  ASSERT_GE(x, 0);
  ASSERT_LT(x, gGame.displayWidth);
  ASSERT_GE(y, 0);
  ASSERT_LT(y, gGame.displayHeight);
  const sFrame shining = ReadFrame();
  KeepShot(shining, "riverside-sun");
  sun->Hidden = true;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  EXPECT_EQ(gFlareQuads.count, 0);
  const sFrame hidden = ReadFrame();
  sun->Hidden = false;
  const uint8_t* lit = shining.At(x, y);
  const uint8_t* sky = hidden.At(x, y);
  EXPECT_GT(lit[0], sky[0] + 60) << "the core glows at the sun";
  EXPECT_GT(lit[1], sky[1] + 40);
}

}  // namespace

