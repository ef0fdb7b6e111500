// The demo end to end: riverside saved under a name and loaded back, and the level revisited from
// its own level save, in the game started inside this test program; the levels' lights as a
// player sees them; what the player's targeting selects in riverside.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/DemoGameFixture.h"
#include "app/Game.h"
#include "app/InputTestSupport.h"
#include "app/KeyBindings.h"
#include "app/MainWindow.h"
#include "app/SceneLoader.h"
#include "characters/BaseCharacterObject.h"
#include "characters/WeaponObject.h"
#include "core/Console.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/GlobalFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/Camera.h"
#include "render/control/GameControl.h"
#include "ui/Dialog.h"
#include "ui/DialogManager.h"
#include "script/LuaSystem.h"
#include "sound/SoundEngine.h"
#include "support/SingleInstanceClient.h"
#include "terrain/Terrain.h"
#include "support/TestFolder.h"
#include "world/objects/LightObject.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"
#include "world/TargetingSupport.h"
#include "world/objects/TestBoxObject.h"
#include "world/manager/TimedEventManager.h"
#include "world/manager/TimedScriptEvent.h"
#include "characters/WeaponTemplate.h"

namespace {

namespace fs = std::filesystem;

class CStandInPlayer : public CBaseCharacterObject {
 public:
  void Draw(int) override {}
};

class SavedGameDemo : public testing::Test {
 protected:
  void SetUp() override {
    const char* game = std::getenv("DUNVARROW_GAME");
    ASSERT_NE(game, nullptr);
    const char* home = std::getenv("DUNVARROW_HOME");
    SavedHome = home ? home : "";
    SavedWorkingFolder = fs::current_path();
    Home = test_support::UniqueTestFolder("dunvarrow-saves");
    fs::remove_all(Home);
    fs::create_directories(Home);
    setenv("DUNVARROW_HOME", Home.c_str(), 1);
    test_support::UseUniqueInstanceTag();
    // The demo's settings, as the real program reads them.
    const fs::path folder = fs::path(game).parent_path();
    fs::current_path(folder);
    fs::copy_file(folder / "standard_game.feel", Home / "standard_game.feel",
                  fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    test_support::ForgetTheEndedProgram();
    unsetenv("DUNVARROW_INSTANCE_TAG");
    setenv("DUNVARROW_HOME", SavedHome.c_str(), 1);
    fs::current_path(SavedWorkingFolder);
    fs::remove_all(Home);
  }

  // Main-loop passes until the scene loader has served its request (a frame may pass without
  // serving it), with their console lines kept.
  bool Pass() {
    testing::internal::CaptureStderr();
    int exitCode = -1;
    bool running = RunMainLoopPass(&exitCode);
    for (int i = 0; running && i < 50 && (gSceneLoader.RequestPending || gSceneLoader.Mode != 0);
         ++i)
      running = RunMainLoopPass(&exitCode);
    if (gConsole) gConsole->SendCode(27);  // the console thread has written every line posted
    Log = testing::internal::GetCapturedStderr();
    return running;
  }

  fs::path Home;
  fs::path SavedWorkingFolder;
  std::string SavedHome;
  std::string Log;
};

TEST_F(SavedGameDemo, RiversideIsSavedLoadedBackAndRevisitedFromItsLevelSave) {
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  ASSERT_TRUE(Pass());  // serves the start request: riverside
  const std::string riverside = gSceneLoader.CurrentScene;
  ASSERT_NE(riverside.find("riverside.scene"), std::string::npos) << riverside;
  ASSERT_NE(gSceneMainFeel, nullptr);
  const float waterScale = gSceneMainFeel->Water_alpha_scale;
  CBaseObject* raft = gObjectManager->FindObjectByName("ferry_raft");
  ASSERT_NE(raft, nullptr);
  gTimedEventManager.AddDelayedCall(raft, gGame.CurrentFrameTime + CGameTime(3000000000),
                                    "Sail()", 0, 0);

  gSceneLoader.SaveGame("riverside-test", false);
  EXPECT_TRUE(fs::exists(Home / "current-save" / "-(MAIN)-.savegame"));
  EXPECT_TRUE(fs::exists(Home / "saves" / "riverside-test" / "-(MAIN)-.savegame"));

  // Loaded back: the scene, its settings and the raft's tick return.
  gSceneMainFeel->Water_alpha_scale = waterScale + 1;
  gSceneLoader.CurrentScene[0] = '\0';
  gSceneLoader.LoadGame("riverside-test");
  ASSERT_TRUE(Pass());
  EXPECT_NE(Log.find("... loading savegame -(MAIN)-..."), std::string::npos) << Log;
  EXPECT_EQ(Log.find("Error in switching level"), std::string::npos) << Log;
  EXPECT_EQ(gSceneLoader.CurrentScene, riverside);
  EXPECT_EQ(gSceneMainFeel->Water_alpha_scale, waterScale);
  // The ground comes back through the save's terrain item.
  ASSERT_NE(gObjectManager->Terrain, nullptr);
  EXPECT_NE(gObjectManager->Terrain->GetBlock(25, 24), nullptr);
  EXPECT_NEAR(gObjectManager->Terrain->GetHeightAt(4000, 4000), 0, 0.01);
  int sails = 0;
  for (const sTimedScriptEvent* tick : gTimedEventManager.Ticks)
    sails += tick->target && std::strcmp(tick->target->Name, "ferry_raft") == 0 &&
             tick->script == "Sail()";
  EXPECT_EQ(sails, 1);

  // Revisited: the level being left is saved under its flat name and read back from there.
  gSceneLoader.LoadGame("");
  ASSERT_TRUE(Pass());
  EXPECT_TRUE(fs::exists(Home / "current-save" / "riverside.scene.savegame"));
  EXPECT_NE(Log.find("... switching to savegame riverside.scene..."), std::string::npos) << Log;
  EXPECT_EQ(Log.find("... loading scene"), std::string::npos) << "not from its level save";
  EXPECT_EQ(Log.find("Error in switching level"), std::string::npos) << Log;
  EXPECT_EQ(gSceneLoader.CurrentScene, riverside);

  gGame.SetRunning(false);
  int exitCode = -1;
  for (int i = 0; i < 200 && RunMainLoopPass(&exitCode); i++) {
  }
  EXPECT_EQ(exitCode, 0);
}

// The first playable milestone: a game started from the archives loads riverside, whose "OnInit"
// fills the script globals; an object moved and a script value changed are saved (through the
// scene loader itself: scripts cannot reach its saving yet) and the game quits. A second run
// loads that save: the script state, the gate's fields and the raft's position are back.
TEST_F(SavedGameDemo, AGameSavedAndQuitComesBackInASecondRun) {
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  ASSERT_TRUE(Pass());
  ASSERT_NE(gObjectManager->FindObjectByName("gate_trigger"), nullptr);
  gLua.DoString("eval_ok = (gObjects.gate.Initialised == 1 and gFerryman.tolls == 0) and 1 or 0");
  EXPECT_EQ(gLua.GetGlobalNumber("eval_ok"), 1);
  CBaseObject* raft = gObjectManager->FindObjectByName("ferry_raft");
  ASSERT_NE(raft, nullptr);
  raft->SetPosition(Vector{21, 0, 30, 1});
  gLua.DoString("gFerryman.tolls = 3  gObjects.gate.Paid = 'yes'");
  gSceneLoader.SaveGame("milestone", false);
  ASSERT_TRUE(fs::exists(Home / "saves" / "milestone" / "-(MAIN)-.savegame"));
  gGame.SetRunning(false);
  int exitCode = -1;
  for (int i = 0; i < 200 && RunMainLoopPass(&exitCode); i++) {
  }
  ASSERT_EQ(exitCode, 0);

  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  ASSERT_TRUE(Pass());
  gLua.DoString("gFerryman = nil  gObjects = nil");
  gSceneLoader.LoadGame("milestone");
  ASSERT_TRUE(Pass());
  EXPECT_EQ(Log.find("Error in switching level"), std::string::npos) << Log;
  raft = gObjectManager->FindObjectByName("ferry_raft");
  ASSERT_NE(raft, nullptr) << Log;
  EXPECT_FLOAT_EQ(raft->Position.x, 21);
  EXPECT_FLOAT_EQ(raft->Position.z, 30);
  gLua.DoString("eval_ok = (gFerryman.tolls == 3 and gObjects.gate.Paid == 'yes' and "
                "gObjects.gate.Initialised == 1) and 2 or 0");
  EXPECT_EQ(gLua.GetGlobalNumber("eval_ok"), 2) << Log;
  gGame.SetRunning(false);
  for (int i = 0; i < 200 && RunMainLoopPass(&exitCode); i++) {
  }
  EXPECT_EQ(exitCode, 0);
}

// The riverside scripts as a player meets them: meeting the ferryman runs his cutscene (the game
// goes into dialog mode, the level's controller readies it, the camera turns to him, and the
// game comes back to play at its end), F5 and F9 (bound by the demo's default bindings) save and
// load "quick" as keys pressed in the window, and the gate's handler takes whatever passes
// through it to the Toll House.
TEST_F(SavedGameDemo, RiversideRunsTheCutsceneSavesQuicklyAndLeadsThroughTheGate) {
  // No bindings file of the player's own: the shipped defaults bind F5 and F9. A game an earlier
  // test of this process ended by its window kept its bindings, which the start would take over.
  delete gGame.KeyBindings;
  gGame.KeyBindings = nullptr;
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  ASSERT_TRUE(Pass());
  EXPECT_EQ(gGame.ControlMode, 0);
  testing::internal::CaptureStderr();
  gLua.DoString("MeetTheFerryman()");
  gDialogManager.Update(gGame.CurrentFrameTime);
  gConsole->SendCode(27);
  const std::string turn = testing::internal::GetCapturedStderr();
  EXPECT_NE(turn.find("Riverside: the ferryman's cutscene begins"), std::string::npos) << turn;
  EXPECT_NE(turn.find("Riverside: the dialog controller readies the meeting"), std::string::npos)
      << turn;
  EXPECT_EQ(gGame.ControlMode, 1) << "dialog mode";
  EXPECT_TRUE(gGame.interactiveDialogIsRunning);
  ASSERT_NE(gDialogManager.CurrentDialog, nullptr);
  EXPECT_STREQ(gDialogManager.CurrentDialog->name, "meeting");
  EXPECT_EQ(gGame.Control->Mode, 4) << "a transition to the camera object";
  gDialogManager.End(gGame.CurrentFrameTime);
  EXPECT_EQ(gGame.ControlMode, 0) << "back to play";
  EXPECT_FALSE(gGame.interactiveDialogIsRunning);

  // F5 pressed and let go within one frame saves; F9 held for 20 frames loads back once: the
  // raft and a script's value return to what they were, and the raft only once however often it
  // is moved away again.
  ASSERT_NE(gGame.KeyBindings, nullptr);
  CBaseObject* raft = gObjectManager->FindObjectByName("ferry_raft");
  ASSERT_NE(raft, nullptr);
  raft->SetPosition(Vector{21, 0, 30, 1});
  gLua.DoString("gFerryman.tolls = 7");
  test_support::InputWindow::Key(SDL_SCANCODE_F5, true);
  test_support::InputWindow::Key(SDL_SCANCODE_F5, false);
  ASSERT_TRUE(Pass());
  EXPECT_TRUE(fs::exists(Home / "saves" / "quick" / "-(MAIN)-.savegame")) << Log;
  raft->SetPosition(Vector{50, 0, 60, 1});
  gLua.DoString("gFerryman.tolls = 0");
  test_support::InputWindow::Key(SDL_SCANCODE_F9, true);
  int loads = 0;
  for (int frame = 0; frame < 20; frame++) {
    ASSERT_TRUE(Pass());
    EXPECT_EQ(Log.find("Error in switching level"), std::string::npos) << Log;
    raft = gObjectManager->FindObjectByName("ferry_raft");
    ASSERT_NE(raft, nullptr);
    // Near, not equal: the raft may drift in the frame after the load.
    if (std::fabs(raft->Position.x - 21) < 5 && std::fabs(raft->Position.z - 30) < 5) loads++;
    raft->SetPosition(Vector{50, 0, 60, 1});
  }
  test_support::InputWindow::Key(SDL_SCANCODE_F9, false);
  ASSERT_TRUE(Pass());
  EXPECT_EQ(loads, 1);
  // The main save's script state is found and gives the script's value back; the save's own
  // script file, which the demo's scripts never write, is not looked for.
  EXPECT_EQ(Log.find("cannot find file"), std::string::npos) << Log;
  EXPECT_EQ(Log.find("Script state: cannot open"), std::string::npos) << Log;
  gLua.DoString("eval_ok = gFerryman.tolls == 7 and 1 or 0");
  EXPECT_EQ(gLua.GetGlobalNumber("eval_ok"), 1) << Log;
  const std::string riverside = gSceneLoader.CurrentScene;

  // Through the gate: a stand-in player steps into the gate's wing, the box nested in the gate,
  // and meets the boxes of his move.
  ASSERT_NE(gObjectManager->FindObjectByName("gate_trigger"), nullptr);
  ASSERT_NE(gObjectManager->FindObjectByName("gate_wing"), nullptr);
  auto* walker = new CStandInPlayer;
  gObjectManager->AddObjectToScene(walker, nullptr);
  walker->LUA_class = "CBaseObject";
  walker->SetPlayerCharacter(true);
  testing::internal::CaptureStderr();
  walker->PreviousPosition = CVector3(4080, 0, 4045);
  walker->SetPosition(Vector(4080, 0, 4025, 1));
  walker->ResolveEncounters(0);
  gConsole->SendCode(27);
  const std::string through = testing::internal::GetCapturedStderr();
  EXPECT_NE(through.find("Riverside: through the gate to the Toll House"), std::string::npos)
      << through;
  EXPECT_TRUE(gSceneLoader.RequestPending);
  ASSERT_TRUE(Pass());
  EXPECT_NE(std::string(gSceneLoader.CurrentScene).find("tollhouse.scene"), std::string::npos)
      << gSceneLoader.CurrentScene;
  // He arrives inside the Toll House's door, not at the world's origin outside it.
  CBaseObject* arrival = gObjectManager->FindObjectByName("arrival");
  ASSERT_NE(arrival, nullptr);
  ASSERT_TRUE(gObjectManager->IsObjectPointerValid(walker));
  EXPECT_NEAR(walker->renderMatrix[3].x, arrival->renderMatrix[3].x, 0.01f);
  EXPECT_NEAR(walker->renderMatrix[3].z, arrival->renderMatrix[3].z, 0.01f);
  // A first visit has no level save to read: the level starts from its scene, with no error.
  EXPECT_NE(Log.find("... loading scene"), std::string::npos) << Log;
  EXPECT_EQ(Log.find("cannot open the saved game"), std::string::npos) << Log;

  // A level save that is there but damaged still is an error; the level starts from its scene.
  std::ofstream(Home / "current-save" / "riverside.scene.savegame") << "no saved game at all";
  gSceneLoader.SwitchLevel("riverside", "", false);
  ASSERT_TRUE(Pass());
  EXPECT_NE(Log.find("riverside.scene.savegame' holds no saved game."), std::string::npos) << Log;
  EXPECT_NE(Log.find("... loading scene"), std::string::npos) << Log;
  EXPECT_EQ(gSceneLoader.CurrentScene, riverside);

  gGame.SetRunning(false);
  int exitCode = -1;
  for (int i = 0; i < 200 && RunMainLoopPass(&exitCode); i++) {
  }
  EXPECT_EQ(exitCode, 0);
}

}  // namespace

namespace {

// Main-loop passes with a look after each: for at least the wall-clock time and the number of
// passes, then until `done` answers true, within a bound that leaves room for slow (sanitizer)
// builds, whose passes may each take longer than the time asked for.
template <class Look, class Done>
bool RunFor(double seconds, int passes, Look&& look, Done&& done) {
  const auto start = std::chrono::steady_clock::now();
  const auto least = start + std::chrono::duration<double>(seconds);
  const auto most = start + std::chrono::seconds(120);
  int exitCode = -1;
  for (int n = 0;; ++n) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= most || (now >= least && n >= passes && done())) return true;
    if (!RunMainLoopPass(&exitCode)) return false;
    look();
  }
}

bool Between(float v, float a, float b) {
  return v >= std::min(a, b) - 1e-4f && v <= std::max(a, b) + 1e-4f;
}

void StopTheGame() {
  gGame.SetRunning(false);
  int exitCode = -1;
  for (int i = 0; i < 200 && RunMainLoopPass(&exitCode); i++) {
  }
  EXPECT_EQ(exitCode, 0);
}

}  // namespace

// Riverside's free-space map, generated when the demo data is built and packed into the
// free-space maps archive, comes with the scene; its ground and houses answer height queries as
// the terrain and the roofs stand.
TEST_F(SavedGameDemo, RiversideLoadsItsFreeSpaceMapOfGroundAndHouses) {
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  ASSERT_TRUE(Pass());
  ASSERT_NE(std::string(gSceneLoader.CurrentScene).find("riverside.scene"), std::string::npos);
  EXPECT_NE(Log.find("FSM loaded"), std::string::npos) << Log;
  EXPECT_EQ(Log.find("freespacemap.data does not exist"), std::string::npos) << Log;
  const CFreeSpaceMap& map = *gObjectManager->FreeSpaceMap;
  EXPECT_GT(map.GetStatistic(11), 2000) << "the four ground blocks and the houses";
  const CTerrain& terrain = *gObjectManager->Terrain;
  const int flags = INTERSECT_TURNOFF_CHARACTERS | INTERSECT_TURNOFF_DCMESHES;
  // Both river banks along the river: the terrain's height within one cell.
  for (float z = 3860; z < 4150; z += 29) {
    const float river = 3930 + 8 * std::sin((z - 3840) / 80);  // the generator's centre line
    for (float dx : {-30.0f, -22.0f, 22.0f, 30.0f}) {
      const float x = river + dx;
      const float ground = terrain.GetHeightAt(x, z);
      EXPECT_NEAR(map.GetHeightAt(Vector(x, ground + 3, z, 1), nullptr, flags, nullptr), ground, 5)
          << x << "," << z;
    }
  }
  // Above a house (the second, merged into one object) the map's height is its roof's top.
  CBaseObject* roof = gObjectManager->FindObjectByName("~house_2");
  ASSERT_NE(roof, nullptr);
  CBoundingBox box;
  roof->GetGlobalBB(box);
  ASSERT_TRUE(box.IsValid());
  const CVector3 centre = box.GetCenter();
  const float height =
      map.GetHeightAt(Vector(centre.x, box.max.y + 20, centre.z, 1), nullptr, flags, nullptr);
  EXPECT_GT(height, terrain.GetHeightAt(centre.x, centre.z) + 3) << "above the ground";
  EXPECT_NEAR(height, box.max.y, 0.5f);
  StopTheGame();
}

// Riverside's torches flicker and pulse as the frames go by: sampled over two seconds, each
// one's colour changes and stays between its two colours.
TEST_F(SavedGameDemo, RiversidesTorchesFlickerAndPulseBetweenTheirColours) {
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  ASSERT_TRUE(Pass());
  for (const char* name : {"torch_flicker", "torch_pulse"}) {
    SCOPED_TRACE(name);
    auto* torch = dynamic_cast<CPointLightObject*>(gObjectManager->FindObjectByName(name));
    ASSERT_NE(torch, nullptr) << "a dynamic light stays in the game";
    EXPECT_TRUE(gObjectManager->IsOnAnimatedList(torch));
    std::vector<float> reds;
    bool inside = true;
    ASSERT_TRUE(RunFor(2.0, 10, [&] {
      const Vector& c = torch->currentColor;
      reds.push_back(c.x);
      inside = inside && Between(c.x, torch->Color.x, torch->Light_secondary_color.x) &&
               Between(c.y, torch->Color.y, torch->Light_secondary_color.y) &&
               Between(c.z, torch->Color.z, torch->Light_secondary_color.z);
      EXPECT_EQ(torch->DynamicLight.diffuseColor[0], c.x) << "the light shines in that colour";
    }, [] { return true; }));
    EXPECT_TRUE(inside);
    ASSERT_GT(reds.size(), 2u);
    EXPECT_GT(*std::max_element(reds.begin(), reds.end()) -
                  *std::min_element(reds.begin(), reds.end()),
              0.05f);
  }
  for (const char* name : {"jetty_lamp", "evening_sun"})
    EXPECT_NE(gObjectManager->FindObjectByName(name), nullptr) << name;
  StopTheGame();
}

// The Toll House's level script fades the light at the window out: once the fade has run its
// three seconds the light is off and no longer animated.
TEST_F(SavedGameDemo, TheTollHousesWindowLightFadesOutAndSwitchesOff) {
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  ASSERT_TRUE(Pass());
  gSceneLoader.SwitchLevel("tollhouse", "arrival", false);
  ASSERT_TRUE(Pass());
  EXPECT_NE(Log.find("tollhouse: the light at the window fades out"), std::string::npos) << Log;
  auto* window = dynamic_cast<CLightObject*>(gObjectManager->FindObjectByName("window_light"));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->DynamicLight.isEnabled);
  EXPECT_TRUE(gObjectManager->IsOnAnimatedList(window));
  float previous = window->currentColor.x;
  bool darkening = true;
  ASSERT_TRUE(RunFor(
      3.5, 0,
      [&] {
        darkening = darkening && window->currentColor.x <= previous + 1e-6f;
        previous = window->currentColor.x;
      },
      [&] { return !window->DynamicLight.isEnabled; }));
  EXPECT_TRUE(darkening);
  EXPECT_FALSE(window->DynamicLight.isEnabled);
  EXPECT_FALSE(gObjectManager->IsOnAnimatedList(window));
  EXPECT_EQ(window->currentColor.x, 0);
  StopTheGame();
}

// Riverside with a stand-in player holding a sword, a guard and the chest's items, selected as the
// demo's targeting settings say: the guard once the player faces him, the potion within reach,
// and nothing from inside the chest.
TEST_F(SavedGameDemo, TheGuardFacedWithTheSwordAndAPotionInReachAreSelected) {
  ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
  ASSERT_TRUE(Pass());
  ASSERT_NE(gGlobalFeel, nullptr);
  EXPECT_EQ(gGlobalFeel->Targetting_system, 1) << "automatic";
  EXPECT_EQ(gGlobalFeel->Pickup_system, 0) << "items are taken with the use key";

  static CWeaponTemplate* sword = [] {
    auto* t = new CWeaponTemplate(-1, "StandInSword", nullptr);
    t->Weapon_type = 1;
    t->Range = 20;
    return t;
  }();
  CBaseObject* root = gObjectManager->GetScene();
  // Stand-ins in the open ground east of the houses, shown whatever the camera sees.
  gLua.DoString("StandIn = {} function StandIn:GameUpdate() end");
  auto place = [&](auto* o, const char* name, CBaseObject* parent, float x, float z) {
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    o->LUA_class = "StandIn";
    o->Always_visible = 1;
    parent->AddChild(o);
    o->SetPosition(Vector(x, 5, z));
    return o;
  };
  auto* player = place(new test_support::CStandInCharacter, "standin_player", root, 4150, 3900);
  auto* guard = place(new test_support::CStandInCharacter, "standin_guard", root, 4150, 3912);
  gObjectManager->AddObjectToCharactersList(player);
  gObjectManager->AddObjectToCharactersList(guard);
  gObjectManager->AddObjectToPlayerCharactersList(player);
  gObjectManager->MovePlayerCharactersListObjectToFront(player);
  auto* weapon = place(new CWeaponObject, "standin_sword", player, 0, 0);
  weapon->Template = sword;
  player->CurrentWeapon = weapon;
  player->Mode = 1;
  // The player faces away from the camera: turning the camera turns him.
  auto face = [&](float yaw) {
    gMainCamera->camRotation[1] = yaw + 180;
    player->SetRotation(Vector(0, yaw, 0));
  };
  face(180);  // his back to the guard
  auto* chest = place(new test_support::CStandInMesh, "standin_chest", root, 4144, 3906);
  auto* bolts = place(new test_support::CStandInItem, "standin_bolts", chest, 0, 0);
  auto* potion = place(new test_support::CStandInItem, "standin_potion", root, 4156, 3910);
  gObjectManager->AddObjectToItemsList(bolts);
  gObjectManager->AddObjectToItemsList(potion);

  gGame.SetPauseState(false, gGame.PauseTime);
  const uint32_t updates = gObjectManager->GameUpdateCount;
  ASSERT_TRUE(RunFor(0, 3, [] {}, [] { return true; }));
  ASSERT_GT(gObjectManager->GameUpdateCount, updates) << "the world runs";
  EXPECT_EQ(gObjectManager->SelectedObject, nullptr) << "the guard is behind him";
  EXPECT_NEAR(player->Rotation.y, 180, 0.01f);

  face(0);
  ASSERT_TRUE(RunFor(0, 3, [] {}, [] { return true; }));
  EXPECT_EQ(gObjectManager->SelectedObject, guard);
  EXPECT_EQ(gObjectManager->SelectedItem, potion);
  EXPECT_TRUE(player->Taken.empty());
  StopTheGame();
}
