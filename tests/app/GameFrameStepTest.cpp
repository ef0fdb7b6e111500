// The application object's frame step on a clock the test moves: activation and pause, the
// world and camera updates of a zero step, fixed-step pacing, the camera quake and the ambient
// fade.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/SceneLoader.h"
#include "app/UserInterfaceLayer.h"
#include "characters/BaseCharacterObject.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "render/Camera.h"
#include "render/FrameArena.h"
#include "render/VertexMemory.h"
#include "render/control/GameControl.h"
#include "script/LuaSystem.h"
#include "sound/SoundEngine.h"
#include "support/FakeCounter.h"
#include "support/FeelSandbox.h"
#include "support/GLReadBack.h"
#include "support/GLTestWindow.h"
#include "ui/LEUserInterfaceScreen.h"
#include "world/manager/ObjectManager.h"

namespace {

using test_support::FakeCounter;
using test_support::Seconds;

// A game that runs on the fake clock with an empty world, paused or not, and no GL context
// unless a test gives it one.
class GameFrameStepTest : public test_support::FeelSandbox {
 protected:
  void SetUp() override {
    FeelSandbox::SetUp();
    gGlobalTimer.SetMode(TIMER_RUNNING);
    gGlobalTimer.ResetTimeMultiplier(CGameTime::ZERO);
    gGlobalTimer.SetTime(Seconds(10));
    gObjectManager = &World;
    gGame.SetRunning(true);
    gGame.StartRequested = false;
    gGame.LoadingState = 0;
    gGame.GLContextSlot = -1;
    gGame.SetPauseState(false, gGame.PauseTime);
    gGame.CurrentFrameTime = Seconds(10);
    gUserInterfaceLayer.GameRunning = true;
  }

  void TearDown() override {
    // Leave the application active and the clock running for whatever runs next.
    if (IsAppInactive()) {
      gGame.ActivateNotice = true;
      gGame.FrameStep();
    }
    gGame.SetRunning(false);
    gGame.MinimiseRequest = false;
    gGame.GLContextSlot = -1;
    delete gObjectManager;  // the test's world, or the one a scene load put in its place
    gObjectManager = nullptr;
    gGlobalTimer.SetMode(TIMER_RUNNING);
    FeelSandbox::TearDown();
  }

  void Frame(double realSeconds) {
    Clock.Advance(realSeconds);
    gGame.FrameStep();
  }

  FakeCounter Clock;
  // On the heap, as start-up makes it: a scene load deletes the world it replaces.
  CObjectManager& World = *new CObjectManager;
};

TEST_F(GameFrameStepTest, LosingFocusWhilePlayingPausesAndRegainingItResumesAtThePause) {
  Frame(0.05);
  const CGameTime lastPlayed = gGame.CurrentFrameTime;
  EXPECT_EQ(lastPlayed, Seconds(10.05));

  gGame.DeactivateNotice = true;
  Frame(0.05);
  EXPECT_TRUE(gGame.Paused);
  EXPECT_TRUE(gGame.MinimiseRequest);
  EXPECT_TRUE(IsAppInactive());
  EXPECT_EQ(gGame.PauseTime, lastPlayed);

  // Time away from the game does not count.
  Frame(5.0);
  EXPECT_EQ(gGame.CurrentFrameTime, lastPlayed);
  // A pause asked for while inactive is only remembered.
  gGame.PauseGame(true, false);

  gGame.ActivateNotice = true;
  Frame(0);
  EXPECT_FALSE(IsAppInactive());
  EXPECT_TRUE(gGame.Paused) << "the pause asked for while inactive holds";
  gGame.PauseGame(false, false);
  Frame(0.02);
  EXPECT_FALSE(gGame.Paused);
  EXPECT_EQ(gGame.CurrentFrameTime, lastPlayed + Seconds(0.02));
}

TEST_F(GameFrameStepTest, ReactivationRestoresThePauseStateOfBeforeTheDeactivation) {
  const struct {
    bool pausedBefore;
    int loadingState;
    bool pausedWhileAway;
  } cases[] = {
      {false, 0, true},   // playing: paused while away, playing again after
      {true, 0, true},    // paused: stays paused
      {false, 2, false},  // loading: only minimised, never paused
  };
  for (const auto& c : cases) {
    gGame.SetPauseState(c.pausedBefore, gGame.PauseTime);
    gGame.LoadingState = c.loadingState;
    gGame.DeactivateNotice = true;
    Frame(0.01);
    EXPECT_EQ(gGame.Paused, c.pausedWhileAway || c.pausedBefore) << c.loadingState;
    EXPECT_TRUE(gGame.MinimiseRequest);
    EXPECT_TRUE(IsAppInactive());
    gGame.MinimiseRequest = false;

    gGame.ActivateNotice = true;
    Frame(0.01);
    EXPECT_FALSE(IsAppInactive());
    EXPECT_EQ(gGame.Paused, c.pausedBefore) << c.loadingState;
  }
}

TEST_F(GameFrameStepTest, AZeroStepSkipsTheWorldAndCameraButStillPollsInput) {
  Frame(0.03);
  ASSERT_EQ(World.GameUpdateCount, 1u);
  const unsigned cameraUpdates = gGame.Control->CameraUpdates;

  gGame.Keys[17] = 0x80;
  Frame(0);  // the clock stood still
  EXPECT_EQ(World.GameUpdateCount, 1u);
  EXPECT_EQ(gGame.Control->CameraUpdates, cameraUpdates);
  EXPECT_EQ(gGame.PrevKeys[17], 0x80) << "input was not polled";
  EXPECT_EQ(gGame.CurrentFrameElapsedTime, 0.0f);

  gGame.SetPauseState(true, gGame.CurrentFrameTime);
  gGame.Keys[18] = 0x80;
  Frame(0.5);
  EXPECT_EQ(World.GameUpdateCount, 1u);
  EXPECT_EQ(gGame.Control->CameraUpdates, cameraUpdates);
  EXPECT_EQ(gGame.PrevKeys[18], 0x80);
}

TEST_F(GameFrameStepTest, TheSightAndHearingFactorsReachTheWorldEachFrame) {
  gGame.VisibilityMultiplier = 0.5f;
  gGame.NoiseMultiplier = 2.0f;
  Frame(0.03);
  EXPECT_EQ(CBaseCharacterObject::VisibilityMultiplier, 0.5f);
  EXPECT_EQ(CObjectManager::NoiseMultiplier, 2.0f);
  gGame.VisibilityMultiplier = gGame.NoiseMultiplier = 1.0f;
  Frame(0.03);
  EXPECT_EQ(CBaseCharacterObject::VisibilityMultiplier, 1.0f);
}

TEST_F(GameFrameStepTest, NothingHappensWhileAStartIsPendingOrTheGameIsNotRunning) {
  const uint32_t frame = gGame.CurrentFrame;
  gGame.StartRequested = true;
  Frame(0.05);
  gGame.StartRequested = false;
  gGame.SetRunning(false);
  Frame(0.05);
  EXPECT_EQ(gGame.CurrentFrame, frame);
  EXPECT_EQ(World.GameUpdateCount, 0u);
}

TEST(PacingPeriod, IsOneFrameOfTheRateAndThirtyForARateThatIsNone) {
  FakeCounter clock;
  EXPECT_EQ(PacingPeriod(25), Seconds(0.04));
  EXPECT_EQ(PacingPeriod(30), PacingPeriod(0));
  EXPECT_EQ(PacingPeriod(30), PacingPeriod(-4));
}

// The sleeps a paced wait asks for, each slept for real.
struct PacingSleeps {
  PacingSleeps() { gPacingSleep = Record; }
  ~PacingSleeps() { gPacingSleep = Sys_Sleep; }
  static void Record(uint32_t ms) {
    Total += ms;
    Count++;
    Sys_Sleep(ms);
  }
  static inline uint32_t Total = 0;
  static inline int Count = 0;
};

TEST(FramePacing, SleepsThroughAllButTheEndOfThePeriodAndNeverEndsEarly) {
  PacingSleeps sleeps;
  PacingSleeps::Total = 0;
  PacingSleeps::Count = 0;
  CGame& game = gGame;
  const CGameTime period = PacingPeriod(20);  // 50 ms
  game.LastFrameEndTicks = gGlobalTimer.GetUniversalTime();
  WaitForPeriodEnd(game, period);
  EXPECT_GE(gGlobalTimer.GetUniversalTime(), game.LastFrameEndTicks + period);
  EXPECT_GT(PacingSleeps::Count, 0) << "the whole period was spent watching the counter";
  EXPECT_LE(PacingSleeps::Total, 48u) << "slept into the last two milliseconds";
}

// A clock that a test moves: here a millisecond at every reading, never by sleeping.
int64_t gSteppedNow = 0;
int64_t SteppedCounter() { return gSteppedNow += 1000000; }

TEST(FramePacing, AgainstATestsClockTheWaitNeverSleeps) {
  PacingSleeps sleeps;
  PacingSleeps::Count = 0;
  SetPerformanceCounter(&SteppedCounter, 1000000000);
  CGame& game = gGame;
  game.LastFrameEndTicks = gGlobalTimer.GetUniversalTime();
  WaitForPeriodEnd(game, PacingPeriod(10));
  const CGameTime end = gGlobalTimer.GetUniversalTime();
  SetPerformanceCounter(nullptr, 0);
  EXPECT_GE(end, game.LastFrameEndTicks + test_support::Seconds(0.1));
  EXPECT_EQ(PacingSleeps::Count, 0);
}

class GameDrawingTest : public GameFrameStepTest {
 protected:
  static void SetUpTestSuite() { test_support::RegisterGLTestWindowClass("GameDrawingTest"); }

  void SetUp() override {
    GameFrameStepTest::SetUp();
    Window = Sys_CreateWindowEx(0, "GameDrawingTest", "pacing", WS_CAPTION | WS_SYSMENU, 0, 0,
                                64, 64, nullptr, nullptr, nullptr);
    ASSERT_NE(Window, nullptr);
  }

  void TearDown() override {
    gGame.ReleaseVideoMemory();
    // The started game is never stopped: its script state goes here, not to the next test.
    if (gLua.State) gLua.Close();
    if (Window) Sys_DestroyWindow(Window);
    test_support::GLTestWindowSlots().erase(Window);
    GameFrameStepTest::TearDown();
  }

  // A started game that draws into the test window.
  void StartDrawnGame() {
    gGame.Init(64, 64);
    gGame.StartGame();
    gGame.StartRequested = false;
    gGame.GLContextSlot = test_support::GLTestWindowSlots()[Window];
    ASSERT_GE(gGame.GLContextSlot, 0);
    gUserInterfaceLayer.GameRunning = true;
  }

  HWND Window = nullptr;
};

// Freeing the video memory lets go of the vertex memory only; the rest of the close-down (the
// input monitor among it) waits for the whole release.
TEST_F(GameDrawingTest, FreeingTheVideoMemoryLetsGoOfTheVertexMemoryAlone) {
  StartDrawnGame();
  static char block[4096];
  VarAttachBuffer(block, sizeof block);
  ASSERT_EQ(VarAlloc(0), static_cast<void*>(block));
  gGame.MonitorFunction = new char[8]{"Watch"};
  testing::internal::CaptureStderr();
  gGame.FreeVideoMemory();
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("Closing game... (freeing video memory)"), std::string::npos) << printed;
  EXPECT_EQ(VarAlloc(0), nullptr) << "no vertex memory is left to hand out";
  ASSERT_NE(gGame.MonitorFunction, nullptr);
  EXPECT_STREQ(gGame.MonitorFunction, "Watch");
}

TEST_F(GameDrawingTest, AFixedStepAdvancesGameTimeOnePeriodPerFrameHoweverLongFramesTake) {
  gGameFeel->fixedFrameStep = true;
  gGameFeel->realTimePacing = false;
  gGameFeel->Replay_framerate = 25;
  StartDrawnGame();

  Frame(0.3);
  CGameTime previous = gGame.CurrentFrameTime;
  for (int i = 0; i < 5; i++) {
    Frame(0.3 + 0.1 * i);  // every frame slower than the period, some beyond the step limit
    EXPECT_EQ(gGame.CurrentFrameTime - previous, Seconds(0.04)) << i;
    previous = gGame.CurrentFrameTime;
  }
}

TEST_F(GameDrawingTest, TheFrameArenasUseInTheLastFrameIsTheAnimBufRow) {
  StartDrawnGame();
  CreateFrameArena();
  ASSERT_NE(FrameArenaAlloc(0x100000 - 16), nullptr);  // the arena half full: 1 MB
  Frame(0.02);
  EXPECT_FLOAT_EQ(gGame.StatRows[STAT_ROW_ANIMBUF].Value, 50);
  Frame(0.02);
  EXPECT_EQ(gGame.StatRows[STAT_ROW_ANIMBUF].Value, 0) << "nothing was taken in that frame";
  DestroyFrameArena();
}

// Pixels of the shown frame in the colour, read from the front buffer after the swap.
int ShownPixelsOf(const test_support::Pixel& color) {
  std::vector<GLubyte> rgba(64 * 64 * 4);
  glReadBuffer(GL_FRONT);
  glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glReadBuffer(GL_BACK);
  int count = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    count += test_support::PixelNear({rgba[i], rgba[i + 1], rgba[i + 2]}, color) ? 1 : 0;
  }
  return count;
}

TEST_F(GameDrawingTest, LineOfSightTilesAreDrawnOnceWhileTheDebugKeyIsSet) {
  StartDrawnGame();
  ASSERT_EQ(gMainCamera, nullptr);
  gMainCamera = new TPPGameCamera(64, 64);  // start-up's camera: it clears and shows the frame
  // Looking down -z at the origin with a zoom of 5: the view reaches 5 units from the centre.
  for (int i = 0; i < 3; ++i) gMainCamera->camPosition[i] = gMainCamera->camRotation[i] = 0;
  gMainCamera->camZoom = 5;
  const test_support::Pixel cyan{0, 255, 255};
  // The box of tile (-1, 1023, -1) runs from -5 to 0 on each axis: its edges through the corner
  // (0, 0, 0) run from the centre of the picture to its left and bottom sides.
  LosBoxes.Clear();
  LosBoxes.Add(COctElement(-1, 1023, -1));
  gGameDebugFeel->Display_LOS_boxes = 0;
  Frame(0.02);
  EXPECT_EQ(ShownPixelsOf(cyan), 0);
  EXPECT_EQ(LosBoxes.end() - LosBoxes.begin(), 1) << "kept until a frame shows it";

  gGameDebugFeel->Display_LOS_boxes = 1;
  Frame(0.02);
  EXPECT_GE(ShownPixelsOf(cyan), 32) << "two edges, each half the picture long";
  EXPECT_EQ(LosBoxes.begin(), LosBoxes.end()) << "each drawn frame empties the list";

  Frame(0.02);
  EXPECT_EQ(ShownPixelsOf(cyan), 0);
  gGameDebugFeel->Display_LOS_boxes = 0;
  delete gMainCamera;
  gMainCamera = nullptr;
}

// A screen that counts its passes over the frame.
class CountingScreen : public CLEUserInterfaceScreen {
 public:
  void Render() override { Passes++; }
  int Passes = 0;
};

TEST_F(GameDrawingTest, AScreenThatCoversTheViewLeavesTheWorldUndrawnAndDrawsItself) {
  StartDrawnGame();
  gMainCamera = new TPPGameCamera(64, 64);
  for (int i = 0; i < 3; ++i) gMainCamera->camPosition[i] = gMainCamera->camRotation[i] = 0;
  gMainCamera->camZoom = 5;
  const test_support::Pixel cyan{0, 255, 255};
  gGameDebugFeel->Display_LOS_boxes = 1;
  CountingScreen screen;
  gGame.CurrentScreen = &screen;
  for (bool covers : {false, true}) {
    screen.SetFullScreen(covers);
    screen.Passes = 0;
    LosBoxes.Clear();
    LosBoxes.Add(COctElement(-1, 1023, -1));  // the world's stand-in: drawn by the world pass
    Frame(0.02);
    EXPECT_EQ(ShownPixelsOf(cyan) > 0, !covers) << covers;
    EXPECT_EQ(screen.Passes, 1) << "the screen draws itself over either frame";
  }
  gGame.CurrentScreen = nullptr;
  LosBoxes.Clear();
  gGameDebugFeel->Display_LOS_boxes = 0;
  delete gMainCamera;
  gMainCamera = nullptr;
}

// A game that ended with a level switch still unserved (a test, a quit during the switch) must
// not leave it to the next game: the loader refuses every request while one is pending.
TEST_F(GameDrawingTest, AStartDropsTheSwitchTheLastGameLeftPending) {
  gSceneLoader.SwitchLevel("tollhouse", "", false);
  ASSERT_EQ(gSceneLoader.Mode, 3);
  StartDrawnGame();
  EXPECT_EQ(gSceneLoader.Mode, 0);
  EXPECT_FALSE(gSceneLoader.RequestPending);

  gSceneLoader.SwitchLevel("riverside", "bridge", false);
  EXPECT_EQ(gSceneLoader.Mode, 3) << "the new game's own switch is taken";
  EXPECT_TRUE(gSceneLoader.RequestPending);
  EXPECT_NE(std::string(gSceneLoader.Target).find("riverside"), std::string::npos);
  gSceneLoader.DropRequest();
}

TEST_F(GameDrawingTest, ANewGameRequestWaitsForTheMusicFadeThenRestartsOrLoads) {
  for (bool load : {false, true}) {
    StartDrawnGame();
    gUserInterfaceLayer.NewGameRequest = true;
    gUserInterfaceLayer.LoadRequest = load;
    gSoundEngine.musicFadeDone.store(false);
    Frame(0.02);
    EXPECT_TRUE(gUserInterfaceLayer.NewGameRequest) << "served before the music faded";

    gSoundEngine.musicFadeDone.store(true);
    gGame.SetPauseState(true, gGame.PauseTime);  // a new game starts playing; a load leaves the game as it is
    Frame(0.02);
    EXPECT_FALSE(gUserInterfaceLayer.NewGameRequest);
    EXPECT_FALSE(gSoundEngine.musicFadeDone.load());
    EXPECT_EQ(gGame.LoadRequested, load);
    EXPECT_EQ(gGame.Paused, load);
    EXPECT_EQ(gGame.LoadingState, 0);
    EXPECT_TRUE(gUserInterfaceLayer.GameRunning);
    if (load) {
      Frame(0.02);  // the load runs in place of drawing
      EXPECT_FALSE(gGame.LoadRequested);
      EXPECT_TRUE(gUserInterfaceLayer.GameRunning) << "there is no save to load: the game goes on";
    }
  }
}

TEST(CameraQuake, ShrinksLinearlyAndEndsWhenItsTimeIsReached) {
  FakeCounter clock;
  CGame& game = gGame;
  game.QuakeStart = Seconds(2);
  game.QuakeEnd = Seconds(4);
  game.QuakeAmplitudeX = 1.0f;
  game.QuakeAmplitudeY = 2.0f;
  game.QuakeFrequencyX = 0.25f;
  game.QuakeFrequencyY = 0.25f;
  float x = 0, y = 0;
  // half a second into a two-second quake: a = pi, f = 1/4
  ASSERT_TRUE(QuakeOffsets(game, Seconds(2.5), &x, &y));
  const double a = 3.14159265358979323846;
  const double expected = std::sin(3 * a * 0.25) * std::sin(a * 0.25) * 0.75;
  EXPECT_NEAR(x, expected, 1e-5);
  EXPECT_NEAR(y, 2 * expected, 1e-5);
  EXPECT_FALSE(QuakeOffsets(game, Seconds(4), &x, &y));
}

TEST(AmbientFade, MovesFromTheStartColourToTheTargetAndStopsAfterItsEnd) {
  CGame& game = gGame;
  game.AmbientStart = 10;
  game.AmbientEnd = 14;
  game.AmbientFrom = Vector(0, 0, 0, 1);
  game.AmbientTarget = Vector(1, 0.5f, 0, 1);
  game.AmbientFading = true;
  const Vector quarter = AmbientFadeColor(game, 11);
  EXPECT_FLOAT_EQ(quarter.x, 0.25f);
  EXPECT_FLOAT_EQ(quarter.y, 0.125f);
  EXPECT_TRUE(game.AmbientFading);
  const Vector after = AmbientFadeColor(game, 15);
  EXPECT_FLOAT_EQ(after.x, 1.0f);
  EXPECT_FALSE(game.AmbientFading);
  game.AmbientFading = false;
}

}  // namespace
