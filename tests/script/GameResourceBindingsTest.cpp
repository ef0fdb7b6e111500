// The game package's camera settings rows and its sound, font and material rows as scripts call
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "core/GlobalTimer.h"
#include "platform/Platform.h"
#include "properties/EnvironmentMaterialManager.h"
#include "render/CameraSettings.h"
#include "sound/SoundEngine.h"
#include "ui/FontManager.h"

namespace {

class GameResourceBindingsTest : public test_support::ScriptFixture {};

TEST_F(GameResourceBindingsTest, CameraSettingsAreMadeClearedAndFilledByScripts) {
  ASSERT_EQ(Run("s = CCameraSettings:instance()"), "");
  // This points at the record behind the script's value, so what a script assigns can be checked
  // on the C++ fields and not only through the rows that wrote it.
  auto* settings = ValueOf<CCameraSettings>("s");
  ASSERT_NE(settings, nullptr);
  // Every field starts zero or false, read through the script's own rows.
  for (const char* field : {"AllowYRotation", "BlendPC", "MouseControlsFOV"})
    EXPECT_EQ(Eval(std::string("s.") + field), "nil") << field;
  for (const char* field : {"IsometricCameraDistance", "MaxFOV", "TargettingSystem"})
    EXPECT_EQ(Eval(std::string("s.") + field), "0") << field;
  EXPECT_EQ(Eval("s.XRotationTranslation.y"), "0");

  // A number is a flag: anything but 0 is true.
  const struct {
    const char* value;
    bool stored;
  } flags[] = {{"0", false}, {"2", true}, {"-0.5", true}, {"true", true}, {"nil", false}};
  // False reads back as nil in the script, so the stored flag is checked on the record. Assigning
  // nil clears the flag that the row before it set.
  for (const auto& f : flags) {
    ASSERT_EQ(Run(std::string("s.AllowYRotation = ") + f.value), "") << f.value;
    EXPECT_EQ(settings->AllowYRotation, f.stored) << f.value;
  }
  // The enum field drops the fraction, so TS_AUTOMATIC + 0.9 is stored as TS_AUTOMATIC. The 0.1 is
  // a double in the script and a float in the record, hence the float comparison.
  ASSERT_EQ(Run("s.CurrentFOV = 0.1 s.TargettingSystem = TS_AUTOMATIC + 0.9"), "");
  EXPECT_FLOAT_EQ(settings->CurrentFOV, 0.1f);
  EXPECT_EQ(settings->TargettingSystem, TS_AUTOMATIC);

  // The vector is a view into the record; assigning one copies it in.
  ASSERT_EQ(Run("v = s.XRotationTranslation v.y = 7"), "");
  EXPECT_FLOAT_EQ(settings->XRotationTranslation.y, 7);
  ASSERT_EQ(Run("s.XRotationTranslation = CVector3:instance(1, 2, 3)"), "");
  EXPECT_FLOAT_EQ(settings->XRotationTranslation.z, 3);
  // The view taken before the assignment now reads 1, so the new vector was copied into the same
  // place and the record was not pointed at another one.
  EXPECT_EQ(Eval("v.x"), "1");

  // With no new row, scripts make these settings through instance.
  EXPECT_EQ(Eval("CCameraSettings.new"), "nil");
  ExpectRaises("s.AllowXRotation = 'yes'", "invalid type in variable assignment");
  EXPECT_EQ(Run("s:delete()"), "");
  // After delete the variable still holds a value, but no record stands behind it, so even a read
  // must raise.
  ExpectRaises("x = s.AllowYRotation", "invalid 'self'");
}

// A sound engine that notes the messages its thread handles.
class CNotingSoundEngine : public CSoundEngine {
 public:
  // This runs on the sound thread while the test reads from its own. The inner block frees the
  // lock before the base class handles the message, so a slow handler doesn't hold up TakeCodes.
  void OnMessage(uint32_t code, sThreadMessage& message) override {
    {
      std::lock_guard<std::mutex> guard(Lock);
      Codes.push_back(code);
    }
    CSoundEngine::OnMessage(code, message);
  }
  // Swapping with an empty list hands over the codes and clears them in one locked step, so each
  // call returns just what came since the last one.
  std::vector<uint32_t> TakeCodes() {
    std::lock_guard<std::mutex> guard(Lock);
    std::vector<uint32_t> codes;
    codes.swap(Codes);
    return codes;
  }

 private:
  std::mutex Lock;
  std::vector<uint32_t> Codes;
};

TEST_F(GameResourceBindingsTest, EveryMusicRowPostsItsMessageToTheSoundThread) {
  CSoundDevice device;
  CNotingSoundEngine engine;
  engine.SetDevice(&device);
  // The flag is global: if it were still true from an earlier engine, the wait below would end
  // before this engine's thread is ready.
  gSoundEngineReady.store(false);
  engine.Start(nullptr);
  while (!gSoundEngineReady.load()) Sys_Sleep(1);
  // Messages from the start are dropped, so they can't be taken for those of the first row.
  engine.TakeCodes();
  Hand("engine", &engine, "CSoundEngine");
  const struct {
    const char* call;
    uint32_t code;
  } rows[] = {
      {"_Music_Play('theme', 1)", SEM_MUSIC_PLAY},   {"_Music_Stop()", SEM_MUSIC_STOP},
      {"_Music_Pause()", SEM_MUSIC_PAUSE},           {"_Music_Resume()", SEM_MUSIC_RESUME},
      {"_Music_FadeVolume(20, 1.5)", SEM_MUSIC_FADE}, {"_Music_SetVolume(40)", SEM_MUSIC_SET_VOLUME},
      {"_Music_Push()", SEM_MUSIC_PUSH},             {"_Music_Pop()", SEM_MUSIC_POP},
      {"_Music_GoTo(2, 1)", SEM_MUSIC_GOTO},         {"_Music_Clear()", SEM_MUSIC_CLEAR},
      {"_Music_SetFile(1, 'theme')", SEM_MUSIC_SET_FILE},
      {"_Music_SetLoopFile(1, 'loop')", SEM_MUSIC_SET_LOOP_FILE},
  };
  for (const auto& row : rows) {
    ASSERT_EQ(Run(std::string("engine:") + row.call), "") << row.call;
    engine.Pause();  // returns once the thread has handled what came before
    const std::vector<uint32_t> codes = engine.TakeCodes();
    // The list is searched and not compared as a whole, because the thread may handle other
    // messages in the same span.
    EXPECT_NE(std::find(codes.begin(), codes.end(), row.code), codes.end()) << row.call;
  }
  // Speech is posted only once the device is initialised.
  engine.InitializeDevice(nullptr);
  // The path is unescaped twice, by C++ and then by Lua, so four backslashes here end as one in
  // the file name.
  for (const auto& row : {std::make_pair("PlaySpeech('speech\\\\line.ogg')", SEM_SPEECH_START),
                          std::make_pair("StopSpeech()", SEM_SPEECH_STOP)}) {
    ASSERT_EQ(Run(std::string("engine:") + row.first), "") << row.first;
    engine.Pause();
    const std::vector<uint32_t> codes = engine.TakeCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), uint32_t(row.second)), codes.end())
        << row.first;
  }
  // The global points at a local engine, so it is cleared before that engine goes away. The engine
  // is then stopped while the device it was given still exists.
  lua_pushnil(gLua.State);
  lua_setglobal(gLua.State, "engine");
  engine.Stop();
}

TEST_F(GameResourceBindingsTest, FontAttributesAndTheFontManager) {
  ASSERT_EQ(Run("a = FontAttributes:instance()"), "");
  for (const char* flag : {"useKerning", "useBacking", "useXPosMod", "useRound"})
    EXPECT_EQ(Eval(std::string("a.") + flag), "1") << flag;
  EXPECT_EQ(Eval("FontAttributes.new"), "nil");

  CFontManager fonts;
  Hand("fonts", &fonts, "CFontManager");
  // Names are matched without regard to case, so 'TITLE' reaches the entry 'title'. Attributes for
  // the unknown name 'none' raise no error.
  ASSERT_EQ(Run("fonts:AddFont('title', 'DejaVuSans.ttf', 24.5) a.useBacking = 0 "
                "fonts:SetAttributes('TITLE', a) fonts:SetAttributes('none', a)"),
            "");
  CFontManager::sFontEntry* title = fonts.FindEntry("title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->File, "DejaVuSans.ttf");
  EXPECT_EQ(title->Size, 24.5f);
  // AddFont was called without its fourth argument, which leaves Relative true; the 0 passed in
  // the second call below makes it false.
  EXPECT_TRUE(title->Relative);
  EXPECT_FALSE(title->Font.Attributes.useBacking);
  EXPECT_TRUE(title->Font.Attributes.useKerning);
  // A second add of the name replaces its entry and loads it again with its attributes.
  ASSERT_EQ(Run("fonts:AddFont('Title', 'other.ttf', 1e30, 0)"), "");
  EXPECT_EQ(fonts.Fonts.size(), 2u);
  // The pointer was taken before the second add and now shows the new file, so the entry is
  // replaced in place. The backing switched off earlier stays off.
  EXPECT_EQ(title->File, "other.ttf");
  EXPECT_FALSE(title->Relative);
  EXPECT_FALSE(title->Font.Attributes.useBacking);
  ExpectRaises("fonts:SetAttributes('title', nil)", "error (nil passed as reference)");
  lua_pushnil(gLua.State);
  lua_setglobal(gLua.State, "fonts");
}

TEST_F(GameResourceBindingsTest, MaterialNamesByIndex) {
  CEnvironmentMaterialManager materials;
  materials.Add("Stone");
  materials.Add("Wood");
  Hand("materials", &materials, "CEnvironmentMaterialManager");
  const struct {
    const char* index;
    const char* name;
  } cases[] = {{"0", "Stone"}, {"1", "Wood"}, {"1.9", "Wood"}, {"2", "nil"}, {"-1", "nil"}};
  // The index loses its fraction, so 1.9 gives entry 1. With two entries, 2 and -1 lie outside the
  // table and give nil without an error.
  for (const auto& c : cases)
    EXPECT_EQ(Eval(std::string("materials:_GetMaterialName(") + c.index + ")"), c.name) << c.index;
  lua_pushnil(gLua.State);
  lua_setglobal(gLua.State, "materials");

  // The engine's own table survives being assigned to itself.
  ASSERT_EQ(gMaterialManager.Records.count, 0);
  gMaterialManager.Add("Marble");
  EXPECT_EQ(Run("gMaterialManager = gMaterialManager"), "");
  EXPECT_EQ(gMaterialManager.Records.count, 1);
  EXPECT_EQ(Eval("gMaterialManager:_GetMaterialName(0)"), "Marble");
  gMaterialManager.Records.Clear();
}

}  // namespace
