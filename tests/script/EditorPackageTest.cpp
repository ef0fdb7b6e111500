// The editor's script table: present only in the editor's start mode, its constants, the message
// box through the platform, and the commands that reach the template registry and the scene
// loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "properties/MainFeel.h"
#include "script/game/GamePackage.h"
#include "script/packages/EditorBindings.h"

namespace {

// The hook functions below are free functions with no fixture to write to, so they log here. SetUp
// empties the list, and each entry reads "save path kind" or "load path kind".
std::vector<std::string> gSceneCalls;

bool RecordSave(const char* path, int kind) {
  gSceneCalls.push_back("save " + std::string(path) + " " + std::to_string(kind));
  return true;
}
bool RecordLoad(const char* path, int kind) {
  gSceneCalls.push_back("load " + std::string(path) + " " + std::to_string(kind));
  return true;
}

class EditorPackageTest : public test_support::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    gSceneCalls.clear();
    gEditorHooks.SaveScene = RecordSave;
    gEditorHooks.LoadScene = RecordLoad;
    // The base SetUp has already started a state, so the host is restarted here with the editor's
    // mode, 0.
    StartInMode(0);
  }
  void TearDown() override {
    gEditorHooks = sEditorHooks();
    ScriptFixture::TearDown();
    // These hooks hold the address of this fixture's EngineMode, so they are put back before the
    // fixture is destroyed.
    gGamePackageHooks = sGamePackageHooks();
  }
  void StartInMode(int mode) {
    // A host that is still open refuses a second Start, and whether the Editor table exists is
    // settled at the start. The old state must therefore close first, and EngineMode and its hook
    // must be set before Start.
    if (gLua.State) gLua.Close();
    EngineMode = mode;
    gGamePackageHooks.EngineMode = &EngineMode;
    gLua.Start(0);
    TakeLines();
  }
  int EngineMode = 0;
};

TEST_F(EditorPackageTest, TheTableExistsOnlyInTheEditorsStartMode) {
  const struct {
    const char* name;
    const char* value;
  } constants[] = {{"MB_OK", "0"},   {"MB_OKCANCEL", "1"}, {"MB_RETRYCANCEL", "5"},
                   {"MB_YESNO", "4"}, {"MB_YESNOCANCEL", "3"}, {"IDABORT", "3"},
                   {"IDCANCEL", "2"}, {"IDIGNORE", "5"},  {"IDNO", "7"},
                   {"IDOK", "1"},    {"IDRETRY", "4"},    {"IDYES", "6"}};
  for (const auto& c : constants)
    EXPECT_EQ(Eval(std::string("Editor.") + c.name), c.value) << c.name;
  EXPECT_EQ(Eval("gEngineMode == ENGINE_LOCAL_EDITOR"), "true");
  EXPECT_EQ(Eval("MB_OK"), "nil") << "the constants live in the table only";

  StartInMode(2);
  EXPECT_EQ(Eval("Editor"), "nil");
  EXPECT_EQ(Eval("gEngineMode == ENGINE_LOCAL_GAME"), "true");
}

TEST_F(EditorPackageTest, TheMessageBoxLogsItsTextAndAnswersWithoutADialog) {
  // The tests run with DUNVARROW_NO_DIALOGS set: no dialog, the default answer.
  testing::internal::CaptureStderr();
  EXPECT_EQ(Eval("Editor.MessageBox('x')"), "1");
  // With no buttons named the answer is 1, which is IDOK; with MB_YESNO it is 6, which is IDYES.
  EXPECT_EQ(Eval("Editor.MessageBox('y', 'Title', Editor.MB_YESNO)"), "6");
  std::string log = testing::internal::GetCapturedStderr();
  // The captured stderr and the console lines are joined, so the text is found whichever way it
  // was written.
  for (const auto& line : TakeLines()) log += line.second + "\n";
  EXPECT_NE(log.find("Skeinlight Editor Script: x"), std::string::npos) << log;
  EXPECT_NE(log.find("Title: y"), std::string::npos) << log;
  ExpectRaises("Editor.MessageBox({})", "error in function 'MessageBox'.");
  ExpectRaises("Editor.ObjectProperties(1)", "error in function 'ObjectProperties'.");
}

TEST_F(EditorPackageTest, CommandsWithNothingToActOnDoNothing) {
  EXPECT_EQ(Run("Editor.AutoFillAnimations('no_such_template') Editor.RedrawAllViewports() "
                "Editor.Debug() Editor.Properties('x') Editor.ObjectProperties(nil) "
                "Editor.RemoveEditorObjects()"),
            "");
  EXPECT_TRUE(gSceneCalls.empty());
}

TEST_F(EditorPackageTest, SceneNamesStayInsideTheScenesFolder) {
  const std::string scenes = gMainFeel->GetScenesDirectory();
  ASSERT_EQ(Run("Editor.SaveScene('town') Editor.LoadScene('town.scene')"), "");
  ASSERT_EQ(gSceneCalls.size(), 2u);
  // A bare name gains the extension and a name that has it keeps it, so 'town' and 'town.scene'
  // give the same file.
  EXPECT_EQ(gSceneCalls[0], "save " + scenes + "\\town.scene 0");
  EXPECT_EQ(gSceneCalls[1], "load " + scenes + "\\town.scene 0");

  gSceneCalls.clear();
  TakeLines();
  // Lua's long brackets take backslashes as they are, so each name reaches the command unchanged.
  // A refused name raises nothing in the script.
  for (const char* name : {"..\\town", "/tmp/x", "c:\\scenes\\x", "a/../../b", ""})
    EXPECT_EQ(Run(std::string("Editor.SaveScene([[") + name + "]]) Editor.LoadScene([[" + name +
                  "]])"),
              "")
        << name;
  EXPECT_EQ(Run("Editor.LoadScene(nil)"), "");
  EXPECT_TRUE(gSceneCalls.empty());
  int errors = 0;
  for (const auto& line : TakeLines()) errors += line.first == 1;
  // Five names, each tried by a save and a load, give 10 error lines; LoadScene(nil) adds the
  // eleventh.
  EXPECT_EQ(errors, 11);
}

}  // namespace
