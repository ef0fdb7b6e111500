// A world with a running script host: the host test bed (console lines readable), a template
// registry with probe templates whose objects record their start-up calls, an object manager,
// and script helpers to record, find and delete objects as the binding packages will.
#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "WorldFixture.h"
#include "characters/BaseCharacterObject.h"
#include "script/BindingRuntime.h"
#include "script/ScriptFixture.h"
#include "world/manager/TimedEventManager.h"

namespace test_support {

// What the probes and scripts did, in order.
inline std::vector<std::string> gLife;

class CProbeObject : public CBaseObject {
 public:
  void Draw(int) override {}
  void OnStatus(int64_t time, int status, int transferred) override {
    gLife.push_back(std::string(Name) + " status " + std::to_string(status));
    CBaseObject::OnStatus(time, status, transferred);
  }
  void PostInit(int64_t time) override { gLife.push_back(std::string(Name) + " PostInit"); }
};

class CProbeCharacter : public CBaseCharacterObject {
 public:
  void Draw(int) override {}
  void ResetFrameFlags() override { gLife.push_back(std::string(Name) + " reset"); }
  void UpdateFrame(const CGameTime&) override { gLife.push_back(std::string(Name) + " frame"); }
};

// Makes probes of the script class "Probe" (so they need the Update list).
class CProbeTemplate : public CBaseTemplate {
 public:
  explicit CProbeTemplate(const char* name, const char* scriptClass = "Probe")
      : CBaseTemplate(-1, name, nullptr) {
    Loaded = 1;
    if (scriptClass) LUA_class = scriptClass;
  }
  CBaseObject* CreateObject() override {
    auto* object = new CProbeObject;
    object->BindTemplate(this);
    return object;
  }
};

// Makes objects of T from a template file of its own, found by the file's base name.
template <class T>
class CFileTemplate : public CBaseTemplate {
 public:
  CFileTemplate(const char* name, const char* path, int32_t unique = UNIQUE_NONE,
                const char* scriptClass = "Probe")
      : CBaseTemplate(-1, name, path) {
    Loaded = 1;
    Unique = unique;
    if (scriptClass) LUA_class = scriptClass;
  }
  CBaseObject* CreateObject() override {
    auto* object = new T;
    object->BindTemplate(this);
    return object;
  }
};

// The scripts see no Name field yet (the bindings come later): the probes record their names
// through a field the test stores on them.
inline void NameForScripts(CBaseObject* object) {
  lua_State* L = gLua.State;
  PushScriptObject(L, object, object->GetScriptClassName());
  lua_pushstring(L, object->Name);
  lua_setfield(L, -2, "Name");
  lua_pop(L, 1);
}

class WorldScriptFixture : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    BuildAllPropertySchemas();
    gLife.clear();
    SavedTemplates = gTemplateManager;
    SavedSettings = gSceneMainFeel;
    SavedCounter = CObjectManager::GetNextObjectID();
    gTemplateManager = &Templates;
    gSceneMainFeel = &Settings;
    Templates.PutTemplate(new CFakeTemplate("Null"), -1);
    Manager = new CObjectManager;
    Manager->Init();
    lua_State* L = gLua.State;
    lua_register(L, "Record", [](lua_State* L) -> int {
      gLife.push_back(luaL_checkstring(L, 1));
      return 0;
    });
    lua_register(L, "DeleteObject", [](lua_State* L) -> int {
      sScriptValue* value = ToScriptValue(L, 1);
      if (value && value->Pointer) {
        auto* object = static_cast<CBaseObject*>(value->Pointer);
        object->DeleteChildrenAndDetach();
        delete object;
      }
      return 0;
    });
    lua_register(L, "Find", [](lua_State* L) -> int {
      CBaseObject* o = gObjectManager->FindObjectByName(luaL_checkstring(L, 1));
      PushScriptObject(L, o, o ? o->GetScriptClassName() : nullptr);
      return 1;
    });
    gLua.DoString("function CObjectManager:GameClose() end");
    TakeLines();
  }

  void TearDown() override {
    if (gLua.State) gLua.Close();
    gTimedEventManager.Clear();
    gTimedEventManager.DeleteDueTicks();
    // Tests move the events' clock, which the objects' traces and timers read.
    gTimedEventManager.SetFrameTime(CGameTime(0));
    delete Manager;
    gTemplateManager = SavedTemplates;
    gSceneMainFeel = SavedSettings;
    CObjectManager::SetNextObjectID(SavedCounter);
    ScriptFixture::TearDown();
  }

  template <class T>
  T& Keep(T* t) {
    Templates.PutTemplate(t, -1);
    return *t;
  }

  // A probe of the template hung under the root with a name of the test's choice.
  CBaseObject* Spawn(CBaseTemplate& t, const char* name) {
    CBaseObject* o = Manager->SpawnObjectByTemplate(&t, nullptr);
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    return o;
  }

  // The console lines since the last call, texts only.
  std::vector<std::string> Lines() {
    std::vector<std::string> texts;
    for (auto& line : TakeLines()) texts.push_back(line.second);
    return texts;
  }
  int CountLines(const std::string& text) {
    int n = 0;
    for (const std::string& line : Lines()) n += line == text;
    return n;
  }

  CTemplateManager Templates;
  CSceneMainFeel Settings;
  CObjectManager* Manager = nullptr;

 private:
  CTemplateManager* SavedTemplates = nullptr;
  CSceneMainFeel* SavedSettings = nullptr;
  uint32_t SavedCounter = 0;
};

}  // namespace test_support
