// The application object's display services and script methods: screenshots of the frame, of a
// pending save and of a script's render, splash timing, gamma, video settings, the screen switch
// and the dialog hooks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/CommercialScreens.h"
#include "app/Game.h"
#include "app/GammaRamp.h"
#include "app/Startup.h"
#include "script/LuaSystem.h"
#include "script/game/GamePackage.h"
#include "script/packages/ScriptHostHooks.h"

#include <lua.hpp>
#include "properties/GameFeel.h"
#include "properties/MainFeel.h"
#include "render/Camera.h"
#include "render/control/GameControl.h"
#include "support/FeelSandbox.h"
#include "core/FileSystem.h"
#include "ui/Dialog.h"
#include "ui/DialogManager.h"
#include "ui/DialogOwner.h"
#include "ui/LEUserInterfaceScreen.h"

namespace {

namespace fs = std::filesystem;

// The screenshot requests the display services make, recorded in place of the renderer's writer
// (no frame is drawn here).
struct sScreenshotRequest {
  // Pictures asked for with the key fill Folder and leave Path empty; a named script picture and a
  // save's picture carry their whole file name in Path.
  std::string Folder;
  std::string Path;
  int Width;
  int Height;
};
// Global because the writer hook is a plain function pointer, which cannot carry a fixture with
// it. SetUp and TearDown both empty the list, so a test counts just its own requests.
std::vector<sScreenshotRequest> gScreenshotRequests;

// Null text is stored as an empty string, because building a std::string from a null pointer is
// undefined. The tests therefore see null and "" alike. Returning true reports each picture as
// written.
bool RecordScreenshot(const char* folder, const char* path, int width, int height) {
  gScreenshotRequests.push_back({folder ? folder : "", path ? path : "", width, height});
  return true;
}

class GameDisplayTest : public test_support::FeelSandbox {
 protected:
  // The sandbox is set up first, so User is read from the folder in force while the test body
  // runs. The 800 by 600 display size is what a script's picture falls back to in the tests below.
  void SetUp() override {
    FeelSandbox::SetUp();
    gScreenshotRequests.clear();
    SavedWriter = CGame::SaveScreenshotCall;
    CGame::SaveScreenshotCall = RecordScreenshot;
    gGame.ScreenshotsPending = 0;
    gGame.SaveRequested = false;
    gGame.displayWidth = 800;
    gGame.displayHeight = 600;
    User = fs::path(Sys_GetUserFolder());
  }
  void TearDown() override {
    CGame::SaveScreenshotCall = SavedWriter;
    gScreenshotRequests.clear();
    gGame.ScreenshotsPending = 0;
    gGame.SaveRequested = false;
    // The screens used here are locals of their test, so the global pointer must not outlast them.
    gGame.CurrentScreen = nullptr;
    gGame.ControlMode = 0;
    gDialogManager.Clear();
    gDialogManager.DialogFilesFlag = false;
    FeelSandbox::TearDown();
  }

  static void Touch(const fs::path& path) {
    // An ofstream does not create missing folders and would fail without a word, so the parents
    // are made first. The temporary stream closes at the end of its statement, which puts the file
    // on disk before the caller goes on.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }

  fs::path User;
  bool (*SavedWriter)(const char*, const char*, int, int) = nullptr;
};

TEST_F(GameDisplayTest, TheScreenshotKeyWritesOneScreenshotInTheScreenshotsFolder) {
  std::snprintf(gMainFeel->Screenshots_directory, sizeof gMainFeel->Screenshots_directory, "%s",
                "shots");
  gGame.ScreenshotsPending = 1;  // what the key sets
  gGame.Render();
  // The first Render used up the pending request, so this one must add nothing.
  gGame.Render();
  ASSERT_EQ(gScreenshotRequests.size(), 1u);
  EXPECT_EQ(fs::path(gScreenshotRequests[0].Folder), User / "shots");
  EXPECT_TRUE(fs::is_directory(User / "shots"));
  EXPECT_EQ(gScreenshotRequests[0].Path, "");
  EXPECT_EQ(gScreenshotRequests[0].Width, 0) << "0 keeps the frame's size";

  // Frame writing takes one every frame; a folder outside the user folder is not taken.
  std::snprintf(gMainFeel->Screenshots_directory, sizeof gMainFeel->Screenshots_directory, "%s",
                "../elsewhere");
  // One request is already recorded, so two frames of writing bring the list to three, and index 2
  // is the last of them.
  gGameFeel->writeFrameImages = true;
  gGame.Render();
  gGame.Render();
  // Switched off before the ASSERT, which leaves the function when it fails and would skip a later
  // reset.
  gGameFeel->writeFrameImages = false;
  ASSERT_EQ(gScreenshotRequests.size(), 3u);
  EXPECT_EQ(fs::path(gScreenshotRequests[2].Folder), User / "screenshots");
}

// The same call is made twice with only SaveRequested changed between, which shows that the flag
// decides. The 128 by 96 picture has the 4:3 shape of the 800 by 600 display.
TEST_F(GameDisplayTest, APendingSaveTakesASmallPictureInTheCurrentSave) {
  gGame.MakeScreenShot(false);
  EXPECT_TRUE(gScreenshotRequests.empty()) << "no save is pending";
  gGame.SaveRequested = true;
  gGame.MakeScreenShot(false);
  ASSERT_EQ(gScreenshotRequests.size(), 1u);
  EXPECT_EQ(gScreenshotRequests[0].Path, gCurrentSaveFolder + "/saveScreen.tga");
  EXPECT_EQ(gScreenshotRequests[0].Width, 128);
  EXPECT_EQ(gScreenshotRequests[0].Height, 96);
}

TEST_F(GameDisplayTest, AScriptsRenderAndSaveStaysInTheScreenshotsFolder) {
  // The last name starts inside a subfolder but goes down one level and up two, so it ends above
  // its starting folder. Checking just the beginning of a name would miss it.
  const char* refused[] = {"..\\x.tga", "../x.tga", "/tmp/x.tga", "c:\\x.tga", "shots\\..\\..\\x.tga"};
  // A script's picture also deletes the .texture file of the same name, as the second half of this
  // test shows. This file lets the test see that a refused name deletes nothing here either.
  Touch(User / ".." / "x.texture");
  for (const char* name : refused) {
    gGame.RenderToBackBufferAndMakeScreenshot(name, 0, 0);
    EXPECT_TRUE(gScreenshotRequests.empty()) << name;
  }
  EXPECT_TRUE(fs::exists(User / ".." / "x.texture"));

  // With an empty setting the pictures go to the folder named "screenshots".
  gMainFeel->Screenshots_directory[0] = '\0';
  const fs::path shots = User / "screenshots";
  Touch(shots / "shots" / "pic.texture");
  const uint32_t frame = gGame.CurrentFrame;
  // One call covers three rules: the backslash separates folders, the upper-case extension counts
  // as a picture's and is kept as written, and a size of 0 or -1 becomes the display's 800 by 600.
  gGame.RenderToBackBufferAndMakeScreenshot("shots\\pic.TGA", 0, -1);
  EXPECT_FALSE(fs::exists(shots / "shots" / "pic.texture")) << "its compressed cache goes";
  EXPECT_EQ(gGame.CurrentFrame, frame + 1);
  ASSERT_EQ(gScreenshotRequests.size(), 1u);
  EXPECT_EQ(fs::path(gScreenshotRequests[0].Path), shots / "shots" / "pic.TGA");
  EXPECT_EQ(gScreenshotRequests[0].Width, 800);
  EXPECT_EQ(gScreenshotRequests[0].Height, 600);

  gGame.RenderToBackBufferAndMakeScreenshot(nullptr, 320, 200);
  ASSERT_EQ(gScreenshotRequests.size(), 2u);
  EXPECT_EQ(gScreenshotRequests[1].Path, "");
  EXPECT_EQ(gScreenshotRequests[1].Width, 320);
}

// A script's name never names a file of the user folder: the picture goes to the screenshots
// folder, always as a picture.
TEST_F(GameDisplayTest, AScriptsScreenshotNameNeverNamesAUserFile) {
  gMainFeel->Screenshots_directory[0] = '\0';
  const fs::path shots = User / "screenshots";
  const struct {
    const char* name;
    fs::path written;
  } cases[] = {
      {"keybinds.bin", shots / "keybinds.bin.tga"},
      {"standard_game.feel", shots / "standard_game.feel.tga"},
      {"shot.tga", shots / "shot.tga"},
  };
  // A name without a picture extension gets .tga added, so "keybinds.bin" becomes
  // "keybinds.bin.tga", while "shot.tga" stays as it is.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gScreenshotRequests.clear();
    gGame.RenderToBackBufferAndMakeScreenshot(c.name, 0, 0);
    ASSERT_EQ(gScreenshotRequests.size(), 1u);
    EXPECT_EQ(fs::path(gScreenshotRequests[0].Path), c.written);
  }
}

TEST_F(GameDisplayTest, SplashTimingTakesEachScreensOwnKeys) {
  // The digit in a key picks the screen. Screen 1 takes 2.5 from P1In and keeps the default still
  // time of 1, screen 0 has no key and gets defaults throughout, and P3Delay holds no number.
  const std::string params = "P1In = 2.5 P2Out = -1 P2Still=3 P3Delay = x";
  const sSplashTiming one = ReadSplashTiming(1, params);
  EXPECT_FLOAT_EQ(one.FadeIn, 2.5f);
  EXPECT_FLOAT_EQ(one.Still, 1.0f);
  const sSplashTiming zero = ReadSplashTiming(0, params);
  EXPECT_FLOAT_EQ(zero.FadeIn, 0.5f);
  EXPECT_FLOAT_EQ(zero.Delay, 0.1f);
  EXPECT_FLOAT_EQ(ReadSplashTiming(3, params).Delay, 0.1f) << "no readable value: the default";

  const sSplashTiming two = ReadSplashTiming(2, params);
  EXPECT_FLOAT_EQ(two.FadeOut, -1);
  // A negative fade-out means none and is not subtracted: 0.5 in plus 3 still gives 3.5. The delay
  // of 0.1 is not part of the total.
  EXPECT_FLOAT_EQ(two.Total(), 3.5f);
  const struct {
    double s;
    float k;
  } held[] = {{0.25, 0.5f}, {0.5, 1}, {3.4, 1}, {3.6, 1}};
  // Half of the 0.5 second fade-in gives 0.5. Without a fade-out the picture stays at full
  // brightness, even at 3.6, past the total.
  for (const auto& c : held) EXPECT_FLOAT_EQ(SplashBrightness(two, c.s), c.k) << c.s;

  const sSplashTiming standard;  // in 0.5, still 1, out 0.5
  const struct {
    double s;
    float k;
  } faded[] = {{0, 0}, {0.25, 0.5f}, {1.0, 1}, {1.75, 0.5f}, {2.0, 0}, {5, 0}};
  // The fade-out starts at 0.5 + 1 = 1.5, so 1.75 is halfway through it and gives 0.5. From 2.0 on
  // the screen is dark.
  for (const auto& c : faded) EXPECT_FLOAT_EQ(SplashBrightness(standard, c.s), c.k) << c.s;
}

TEST_F(GameDisplayTest, SetGammaStoresAndAppliesTheValue) {
  gGammaRamp.Changed = false;
  testing::internal::CaptureStderr();
  setGamma(1.0f);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_FLOAT_EQ(getGamma(), 1.0f);
  setGamma(2.2f);
  EXPECT_FLOAT_EQ(gGameFeel->Gamma_correction, 2.2f);
  // A display may refuse a gamma ramp, so the test also passes when Changed stays false, provided
  // the log of the first setGamma call reports the failure.
  EXPECT_TRUE(gGammaRamp.Changed || log.find("SetDeviceGammaRamp failed.") != std::string::npos);
  gGammaRamp.Restore();
}

TEST_F(GameDisplayTest, VideoSettingsAskForANewDisplayOnlyWhenItChanged) {
  gGameFeel->ScreenWidth = 800;
  gGameFeel->ScreenHeight = 600;
  gGameFeel->Is16bitOr32bit = 1;
  gGame.Is32Bit = true;
  gGame.VideoRestartRequested = false;
  gGame.ApplyVideoSettings(0);
  EXPECT_FALSE(gGame.VideoRestartRequested);

  // Only the colour depth now differs from the running display: 1 matched Is32Bit being true, and
  // 0 asks for 16 bits. The request still carries the unchanged width.
  gGameFeel->Is16bitOr32bit = 0;
  gGame.ApplyVideoSettings(0);
  EXPECT_TRUE(gGame.VideoRestartRequested);
  EXPECT_EQ(gGame.RequestedWidth, 800);
  EXPECT_FALSE(gGame.Requested32Bit);
  gGame.VideoRestartRequested = false;
}

// Writes the calls it receives into a log shared by several screens, so that their order across
// screens can be compared as well as their text.
class RecordingScreen : public CLEUserInterfaceScreen {
 public:
  void OnBecomeActive(CLEUserInterfaceScreen* previous) override {
    Log->push_back(Name + " active after " + NameOf(previous));
  }
  void OnBecomeInactive(CLEUserInterfaceScreen* next) override {
    Log->push_back(Name + " inactive for " + NameOf(next));
  }
  static std::string NameOf(CLEUserInterfaceScreen* screen) {
    // The cast holds because the test hands the game no screens but RecordingScreens.
    return screen ? static_cast<RecordingScreen*>(screen)->Name : "none";
  }
  std::string Name;
  // Borrowed from the test and not set by the class. It must be assigned before the screen is
  // added, since both callbacks write through it.
  std::vector<std::string>* Log;
};

TEST_F(GameDisplayTest, TheScreenSwitchTellsTheScreenLeftAndTheScreenShown) {
  std::vector<std::string> log;
  RecordingScreen title, hud;
  title.Name = "title";
  hud.Name = "hud";
  title.Log = hud.Log = &log;
  gGame.AddInterfaceScreen(&title, false);
  gGame.AddInterfaceScreen(&title, false);  // the current one: nobody is told
  gGame.AddInterfaceScreen(&hud, false);
  // Adds no line to the log: the expected list has no "hud inactive for none". In the switch
  // before it, the screen left is told ahead of the screen shown.
  gGame.AddInterfaceScreen(nullptr, true);
  EXPECT_EQ(gGame.GetCurrentScreen(), nullptr);
  const std::vector<std::string> expected = {"title active after none", "title inactive for hud",
                                             "hud active after title"};
  EXPECT_EQ(log, expected);
}

TEST_F(GameDisplayTest, DialogFilesAreReadOnceAndStayInTheDialogsFolder) {
  gGame.SetDialogFile("ferryman");
  ASSERT_EQ(gDialogManager.DialogFiles.size(), 1u);
  EXPECT_NE(gDialogManager.DialogFiles[0].find("ferryman.dialog"), std::string::npos);
  EXPECT_TRUE(gDialogManager.DialogFilesFlag);
  // The two names differ only in case. They show that a repeated SetDialogFile keeps the flags,
  // and then that SetDialogFlag ignores case and stops at its first match.
  gDialogManager.Flags.push_back({false, "Paid"});
  gDialogManager.Flags.push_back({false, "paid"});
  gGame.SetDialogFile("ferryman");  // read already: nothing is cleared
  ASSERT_EQ(gDialogManager.Flags.size(), 2u);
  gGame.SetDialogFlag("PAID", true);
  EXPECT_TRUE(gDialogManager.Flags[0].Value);
  EXPECT_FALSE(gDialogManager.Flags[1].Value) << "only the first of the name";

  // A refused name must leave the state as it was: the file already read stays listed and both
  // flags survive.
  for (const char* name : {"..\\secrets", "../x", "c:\\x", "/etc/x"}) {
    gGame.SetDialogFile(name);
    EXPECT_EQ(gDialogManager.DialogFiles.size(), 1u) << name;
    EXPECT_EQ(gDialogManager.Flags.size(), 2u) << name;
  }
  gGame.SetDialogFile("guard");
  ASSERT_EQ(gDialogManager.DialogFiles.size(), 1u);
  EXPECT_NE(gDialogManager.DialogFiles[0].find("guard.dialog"), std::string::npos);
  EXPECT_TRUE(gDialogManager.Flags.empty());
}

// Real files: the first name is read once (what its dialogs hold since stays), another name's
// file replaces it.
TEST_F(GameDisplayTest, SetDialogFileReadsAFileOnceAndAnotherReplacesIt) {
  const bool savedMode = gFileSystem.IsGameMode();
  gFileSystem.SetGameMode(false);
  const std::string folder = gMainFeel->GetDialogsDirectory();
  std::filesystem::create_directories(Program() / "Dialogs");
  for (const char* owner : {"ferryman", "guard"}) {
    auto* made = new CDialogOwner;
    std::snprintf(made->name, sizeof made->name, "%s", owner);
    made->dialogs.push_back(new CDialog);
    std::snprintf(made->dialogs[0]->name, sizeof made->dialogs[0]->name, "hello");
    gDialogManager.Owners.push_back(made);
    // Called with 0, this writes the manager's owners to the file that SetDialogFile reads below.
    ASSERT_TRUE(gDialogManager.SerializeFile(0, (folder + "\\" + owner + ".dialog").c_str()));
    // Without this the second file would hold both owners, and the count of one after reading
    // "guard" would be wrong.
    gDialogManager.Clear();
  }

  gGame.SetDialogFile("ferryman");
  ASSERT_EQ(gDialogManager.Owners.size(), 1u);
  // This mark is set in memory alone and is not in the file, so a second read would lose it.
  gDialogManager.Owners[0]->dialogs[0]->played = 1;
  gGame.SetDialogFile("ferryman");
  ASSERT_EQ(gDialogManager.Owners.size(), 1u);
  EXPECT_EQ(gDialogManager.Owners[0]->dialogs.size(), 1u);
  EXPECT_EQ(gDialogManager.Owners[0]->dialogs[0]->played, 1) << "not read again";
  gGame.SetDialogFile("guard");
  ASSERT_EQ(gDialogManager.Owners.size(), 1u);
  EXPECT_STREQ(gDialogManager.Owners[0]->name, "guard");
  EXPECT_EQ(gDialogManager.DialogFiles, std::vector<std::string>{folder + "\\guard.dialog"});
  gFileSystem.SetGameMode(savedMode);
}

TEST_F(GameDisplayTest, TheDialogCameraSwitchLocksAndFreesTheCamera) {
  TPPGameCamera camera(0, 0);
  CCamera* saved = gMainCamera;
  // The camera is a local, so the saved pointer has to be put back before the function ends.
  gMainCamera = &camera;
  camera.camPosition[0] = 12;
  camera.camZoom = 40;
  gGame.KeyReleaseSeen[5] = 1;
  // Locking stores the camera's position and zoom in the control and forgets the key releases seen
  // so far, hence the values planted above.
  DialogCameraSwitch(true, 0);
  EXPECT_EQ(gGame.ControlMode, 1);
  EXPECT_EQ(gGame.Control->Mode, 1);
  EXPECT_EQ(gGame.KeyReleaseSeen[5], 0);
  EXPECT_FLOAT_EQ(gGame.Control->StoredPosition[0], 12);
  EXPECT_FLOAT_EQ(gGame.Control->StoredZoom, 40);
  DialogCameraSwitch(false, 0);
  EXPECT_EQ(gGame.ControlMode, 0);
  EXPECT_TRUE(gGame.Control->IsFreeMode());
  gMainCamera = saved;
}

}  // namespace

// The generated application package, opened inside the game package.
int tolua_ApplicationPackage_open(lua_State* L);

namespace {

TEST_F(GameDisplayTest, ScriptsReachTheApplicationObjectsMembersAndMethods) {
  gGamePackageHooks.Game = &gGame;
  gGamePackageHooks.OpenApplicationBindings = tolua_ApplicationPackage_open;
  InstallScriptHostHooks();
  // The hooks are filled in before the state starts, because the script needs gGame to be bound
  // when it runs.
  gLua.Start(0);
  ASSERT_NE(gLua.State, nullptr);
  gGame.CurrentFrame = 41;
  gGame.InputBlocked = false;
  // The four backslashes become two in the Lua source and one in the script's string, giving the
  // refused name ..\x.tga. Writing CurrentFrame raises no error, since the whole script must
  // return 0, yet the value stays 41.
  const char* script =
      "frame = gGame.CurrentFrame\n"
      "gGame:BlockInput(1)\n"
      "blocked = gGame:IsInputBlocked()\n"
      "gGame.displayWidth = 1024\n"
      "gGame:RenderToBackBufferAndMakeScreenshot('..\\\\x.tga')\n"
      "dir = gGame:GetCameraDirection()\n"
      "gGame.CurrentFrame = 3\n";
  ASSERT_EQ(luaL_dostring(gLua.State, script), 0) << lua_tostring(gLua.State, -1);
  lua_State* L = gLua.State;
  lua_getglobal(L, "frame");
  EXPECT_EQ(lua_tointeger(L, -1), 41);
  lua_getglobal(L, "blocked");
  // lua_tointeger gives 0 for a Lua boolean, so this also requires IsInputBlocked to return a
  // number.
  EXPECT_EQ(lua_tointeger(L, -1), 1);
  lua_pop(L, 2);
  EXPECT_EQ(gGame.CurrentFrame, 41u) << "CurrentFrame is read-only";
  EXPECT_TRUE(gGame.InputBlocked);
  EXPECT_EQ(gGame.displayWidth, 1024);
  EXPECT_TRUE(gScreenshotRequests.empty());
  gLua.Close();
  gGame.InputBlocked = false;
  gGamePackageHooks.OpenApplicationBindings = nullptr;
}

}  // namespace
