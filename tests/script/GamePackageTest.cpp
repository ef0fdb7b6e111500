// The game package: its constants and globals, the host's class, and game time as scripts
// compute with it.
#include <gtest/gtest.h>

#include <string>

#include "ScriptFixture.h"
#include "core/GlobalTimer.h"
#include "core/ProgressScheme.h"
#include "render/TextureManager.h"
#include "script/game/GamePackage.h"

namespace {

int64_t TestCounter() { return 0; }

// A counter of a known frequency (1e9, the platform's), so tick counts are exact.
class GamePackageTest : public test_support::ScriptFixture {
 protected:
  void SetUp() override {
    SetPerformanceCounter(TestCounter, 1000000000);
    ScriptFixture::SetUp();
  }
  void TearDown() override {
    ScriptFixture::TearDown();
    SetPerformanceCounter(nullptr, 0);
    gGamePackageHooks = sGamePackageHooks();
  }
  std::string Ticks(const std::string& time) { return Eval("(" + time + "):_GetValue()"); }
};

TEST_F(GamePackageTest, ConstantsHaveTheirValues) {
  const struct {
    const char* name;
    const char* value;
  } cases[] = {{"CAMERA_INTERPOLATION_SINE", "4"}, {"DISABLE_PATHFINDING", "1024"},
               {"ENGINE_LOCAL_GAME", "2"},         {"SM_SWITCH_TO_SAVEGAME", "3"},
               {"AVS_REFRESH_LIGHTMAPS", "8"},     {"NRA_NODRAW", "32"},
               {"RSTC_DETAILED", "1"},             {"SFT_GLOBAL", "1"}};
  for (const auto& c : cases) EXPECT_EQ(Eval(c.name), c.value) << c.name;
}

TEST_F(GamePackageTest, TimesAreMadeFromNothingSecondsOrATime) {
  // new hands the time to the script, which deletes it; instance and a call of the class hand
  // it to the collector.
  ASSERT_EQ(Run("a = CGameTime:new() b = CGameTime:new(1.5) c = CGameTime:new(CGameTime:instance(2))"
                " d = CGameTime(0.25)"),
            "");
  EXPECT_EQ(Eval("a:tonumber()"), "0");
  EXPECT_EQ(Eval("b:tonumber()"), "1.5");
  EXPECT_EQ(Eval("c:tonumber()"), "2");
  EXPECT_EQ(Eval("d:tonumber()"), "0.25");
  EXPECT_EQ(Run("a:delete() b:delete() c:delete()"), "");
  ExpectRaises("CGameTime:new({})", "error in function 'new'.");
  ExpectRaises("CGameTime:instance(1e300)", "game time out of range");
}

TEST_F(GamePackageTest, ArithmeticGoesThroughFloatsAndRefusesWhatATimeCannotHold) {
  ASSERT_EQ(Run("t = CGameTime:instance(1) a = t:operator_add(0.1) t:Advance(0.1)"), "");
  // Both take 0.1 through a float: 0.100000001490116... seconds.
  EXPECT_EQ(Ticks("a"), Ticks("t"));
  EXPECT_EQ(Ticks("CGameTime(1.100000001490116)"), Ticks("t"));
  EXPECT_EQ(Eval("(t + 1):tonumber() > 2.09"), "true");
  EXPECT_EQ(Eval("(t - CGameTime(1)):tonumber() > 0.09"), "true");
  EXPECT_EQ(Eval("(CGameTime(3) * 2):tonumber()"), "6");
  EXPECT_EQ(Eval("(CGameTime(3) / 2):tonumber()"), "1.5");
  EXPECT_EQ(Eval("CGameTime(1):operator_lt(2)"), "1");
  EXPECT_EQ(Eval("CGameTime(1) < CGameTime(2)"), "true");
  EXPECT_EQ(Eval("CGameTime(1):operator_lt(CGameTime.ZERO)"), "nil");
  EXPECT_EQ(Eval("CGameTime(2):Difference(CGameTime(5))"), "3");
  EXPECT_EQ(Eval("CGameTime(2):TimeDifference(CGameTime(5))"), "-3");
  const struct {
    const char* code;
    const char* error;
  } refused[] = {
      {"x = CGameTime(3) / 0", "divided by zero"},
      {"x = CGameTime.MAX_TIME * 5", "out of range"},
      {"x = CGameTime.MAX_TIME * 4 x = x:operator_add(x)", "out of range"},
      {"x = (CGameTime.MAX_TIME * -4):operator_sub(CGameTime.MAX_TIME * 4)", "out of range"},
      {"x = CGameTime(1):operator_add(nil)", "error (nil passed as reference)"},
      {"CGameTime.ZERO:Advance(1)", "error in function 'Advance'."},
      {"CGameTime.ZERO = 5", "ZERO"},
  };
  for (const auto& c : refused) ExpectRaises(c.code, c.error);
  EXPECT_EQ(Eval("CGameTime.ZERO:tonumber()"), "0");
  // A static variable read through a value is the class's.
  EXPECT_EQ(Eval("CGameTime(2).ZERO:tonumber()"), "0");
  EXPECT_EQ(Eval("rawequal(CGameTime(2).MAX_TIME, CGameTime.MAX_TIME)"), "true");
  EXPECT_EQ(Eval("CGameTime.MAX_TIME:tonumber()"), "2147483648");
}

TEST_F(GamePackageTest, SetFormsAndTheTextForm) {
  ASSERT_EQ(Run("t = CGameTime:instance() t:Set(2) u = CGameTime:instance() u:Set(t)"
                " u:SetAdd(t, 0.5) s = t:_GetValue() v = CGameTime:instance() v:_SetValue(s)"),
            "");
  EXPECT_EQ(Eval("u:tonumber()"), "2.5");
  EXPECT_EQ(Eval("v:tonumber()"), "2");
  EXPECT_EQ(Global("s"), "0094357700000000");
}

TEST_F(GamePackageTest, TheTimerHandsOutTimesTheScriptOwns) {
  EXPECT_EQ(Eval("gGlobalTimer:GetUniversalTime():tonumber()"), "0");
  EXPECT_EQ(Run("gGlobalTimer:SetTimeMultiplier(CGameTime.ZERO, 1)"), "");
}

TEST_F(GamePackageTest, TheHostsClassAndGlobals) {
  EXPECT_EQ(Eval("gLua.Mode"), "0");
  EXPECT_EQ(Run("gLua = gLua"), "");
  ExpectRaises("gLua = 5", "invalid type in variable assignment.");
  EXPECT_EQ(Eval("gEngineMode"), "2");
  int mode = 0;
  gGamePackageHooks.EngineMode = &mode;
  EXPECT_EQ(Run("gEngineMode = 1.7"), "");
  EXPECT_EQ(mode, 1);
  ExpectRaises("gEngineMode = 'x'", "invalid type in variable assignment.");
  EXPECT_EQ(Eval("getLoadSaveProgress()"), "0");
  // The running scheme's share; 0 again once it has ended, whatever it reached.
  gProgress.Start(PS_SAVE_GAME);
  gProgress.Progress = 0.25f;
  EXPECT_EQ(Eval("getLoadSaveProgress()"), "0.25");
  gProgress.End();
  gProgress.Progress = 0.5f;
  EXPECT_EQ(Eval("getLoadSaveProgress()"), "0");
  gProgress.Progress = 0;
  ExpectRaises("getLoadSaveProgress(1)", "error in function 'getLoadSaveProgress'.");
  EXPECT_EQ(Eval("type(program_dir)"), "string");
  ExpectRaises("program_dir = '/tmp'", "read-only variable 'program_dir'");
}

// Singletons that own threads, devices or lists take no copy and keep no script's pointer.
TEST_F(GamePackageTest, EngineOwnedSingletonsAcceptOnlyThemselves) {
  EXPECT_EQ(Run("gSoundEngine = gSoundEngine gMaterialManager = gMaterialManager"), "");
  // Without an application object handed down, gGame is nil and stays so.
  EXPECT_EQ(Eval("gGame"), "nil");
  EXPECT_EQ(Run("gGame = nil"), "");
  for (const char* code : {"gSoundEngine = 1", "gSoundEngine = gMaterialManager",
                           "gMaterialManager = nil", "gObjectManager = gLua", "gGame = gLua"})
    ExpectRaises(code, "invalid type in variable assignment.");
}

// Scripts ask the texture manager for its statistics and a reload of every texture.
TEST_F(GamePackageTest, ScriptsReportAndReloadTextures) {
  CTextureManager textures;
  CTextureManager* saved = gTextureManager;
  gTextureManager = &textures;
  TakeLines();
  const std::string result = Run("gTextureManager:ReportStatistics(RSTC_DETAILED) "
                                 "gTextureManager:ReloadAllTextures()");
  gTextureManager = saved;
  EXPECT_EQ(result, "");
  std::string log;
  for (const auto& line : TakeLines()) log += line.second + "\n";
  EXPECT_NE(log.find("TM Textures list length: 0"), std::string::npos) << log;
  EXPECT_NE(log.find("TM Details"), std::string::npos) << log;
}

// Scripts reach the sound engine's methods: statistics, a refused music name, and the music and
// wave calls that a stopped engine drops without harm.
TEST_F(GamePackageTest, ScriptsCallTheSoundEngine) {
  TakeLines();
  EXPECT_EQ(Run("gSoundEngine:ReportStatistics() gSoundEngine:_Music_Play('..\\\\x', 0) "
                "gSoundEngine:_Music_SetVolume(40.7) gSoundEngine:_Music_GoTo(1, 1) "
                "gSoundEngine:_PreloadFreeWave('step.wav', 1)"),
            "");
  std::string log;
  for (const auto& line : TakeLines()) log += line.second + "\n";
  EXPECT_NE(log.find("Sound engine statistics"), std::string::npos) << log;
  EXPECT_NE(log.find("Music refused, it must name a file inside the sounds folder: ..\\x"),
            std::string::npos)
      << log;
}

}  // namespace
