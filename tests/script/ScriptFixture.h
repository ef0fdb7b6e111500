// A script host test bed: the settings sections with a data folder of their own (globals in
// "data/globals", a scene folder "data/scenes/town"), the file system reading the data tree, a
// console thread whose lines and kinds the test reads, and the host started in mode 0. Everything
// is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "properties/MainFeel.h"
#include "script/BindingRuntime.h"
#include "script/LuaSystem.h"
// A test program of a floor below the binding packages does not see them: its host runs bare,
// without the engine's packages, as that floor's own code knows it.
#if __has_include("script/packages/ScriptHostHooks.h")
#include "script/packages/ScriptHostHooks.h"
#define SCRIPT_FIXTURE_WITH_PACKAGES 1
#endif
#include "support/FeelSandbox.h"

namespace test_support {

using ConsoleLines = std::vector<std::pair<int, std::string>>;

// A plain script text compiled the way luac5.1 writes it (string.dump of the loaded chunk).
inline std::string CompileChunk(const std::string& source) {
  lua_State* L = luaL_newstate();
  std::string out;
  if (luaL_loadbuffer(L, source.data(), source.size(), "=chunk") == 0) {
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t size, void* ud) -> int {
          static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
          return 0;
        },
        &out);
  }
  lua_close(L);
  return out;
}

class ScriptFixture : public FeelSandbox {
 protected:
  void SetUp() override {
    FeelSandbox::SetUp();
    SavedGameMode = gFileSystem.IsGameMode();
    SavedRoot = gFileSystem.GetDataRoot();
    SavedConsole = gConsole;
    gFileSystem.SetGameMode(false);
    std::filesystem::create_directories(Data() / "globals/scripts");
    std::filesystem::create_directories(Data() / "scenes/town");
    std::snprintf(gMainFeel->Main_data_directory, sizeof gMainFeel->Main_data_directory, "%s",
                  Data().c_str());
    std::snprintf(gMainFeel->Globals_directory, sizeof gMainFeel->Globals_directory, "globals");
    gMainFeel->UpdateProperties();
    SetCurrentSceneFolder(SceneFolder().c_str());

    Console = new CConsole;
    Console->LogFolder = (Root / "log").string();
    std::filesystem::create_directories(Console->LogFolder);
    Console->Start(nullptr);
    gConsole = Console;
#ifdef SCRIPT_FIXTURE_WITH_PACKAGES
    InstallScriptHostHooks();
#endif
    gLua.Start(0);
    TakeLines();
  }

  void TearDown() override {
    if (gLua.State) gLua.Close();
    gLua.Enabled = 0;
    gLua.Mode = 0;
    gConsole = SavedConsole;
    delete Console;
    SetCurrentSceneFolder("");
    gFileSystem.SetGameMode(SavedGameMode);
    gFileSystem.SetDataRoot(SavedRoot.c_str());
    FeelSandbox::TearDown();
  }

  std::filesystem::path Data() const { return Root / "data"; }
  std::string SceneFolder() const { return (Data() / "scenes\\town").string(); }

  // The console lines printed since the last call, with their kinds.
  ConsoleLines TakeLines() {
    Console->SendCode(27);
    ConsoleLines lines;
    for (const sConsoleLine& line : Console->CopyLines(Seen, &Seen))
      lines.emplace_back(line.kind, line.text);
    return lines;
  }

  // The script's global as text ("nil" when unset).
  std::string Global(const char* name) {
    lua_State* L = gLua.State;
    lua_getglobal(L, name);
    std::string text = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_pop(L, 1);
    return text;
  }

  // Runs script text in the host's state; the error message, or "" when it ran.
  std::string Run(const std::string& code) {
    return gLua.State ? Outcome(luaL_dostring(gLua.State, code.c_str())) : "no script state";
  }

  // Runs a script file the test names by its real path (the demo's, outside the test's data
  // folder), loaded by the test itself as the host loads its own scripts; the error message, or
  // "" when it ran.
  std::string RunFile(const std::string& path) {
    return gLua.State ? Outcome(luaL_dofile(gLua.State, path.c_str())) : "no script state";
  }

  // A run's result code as Run tells it: "", or the message (popped).
  std::string Outcome(int code) {
    if (code == 0) return "";
    lua_State* L = gLua.State;
    std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_pop(L, 1);
    return message;
  }

  // The value of a script expression as tostring shows it (nil for a call giving nothing).
  std::string Eval(const std::string& expression) {
    const std::string error = Run("eval_result = tostring((" + expression + "))");
    return error.empty() ? Global("eval_result") : "error: " + error;
  }

  // Expects the script text to fail with a message holding `part`.
  void ExpectRaises(const std::string& code, const std::string& part) {
    const std::string error = Run(code);
    EXPECT_NE(error.find(part), std::string::npos) << code << ": " << error;
  }

  // The engine value a script expression gives, for values with no script members to read them.
  template <class T>
  T* ValueOf(const std::string& expression) {
    if (!Run("result_value = " + expression).empty()) return nullptr;
    lua_getglobal(gLua.State, "result_value");
    const sScriptValue* value = ToScriptValue(gLua.State, -1);
    lua_pop(gLua.State, 1);
    return value ? static_cast<T*>(value->Pointer) : nullptr;
  }

  // Makes the object the script global `global`, shown as the type.
  void Hand(const char* global, void* object, const char* type) {
    PushScriptObject(gLua.State, object, type);
    lua_setglobal(gLua.State, global);
  }

  CConsole* Console = nullptr;

 private:
  uint64_t Seen = 0;
  bool SavedGameMode = true;
  std::string SavedRoot;
  CConsole* SavedConsole = nullptr;
};

}  // namespace test_support
