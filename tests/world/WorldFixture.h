// A world of its own for object tests: a fresh template registry with the "Null" template, a
// fresh object manager with its scene root, and recording stand-ins for the subsystems an object
// tells when it moves or dies. Everything is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "properties/PropertySchema.h"
#include "properties/SceneMainFeel.h"
#include "script/LuaSystem.h"
#include "sound/SoundStub.h"
#include "terrain/Terrain.h"
#include "world/templates/BaseTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"
#include "world/scene/Sector.h"
#include "world/templates/TemplateManager.h"
#include "world/manager/TimedEventManager.h"

namespace test_support {

class CTestObject : public CBaseObject {
 public:
  void Draw(int pass) override {}
};

// Makes plain test objects, bound to itself; it has no file, so it is born loaded.
class CFakeTemplate : public CBaseTemplate {
 public:
  explicit CFakeTemplate(const char* name, int32_t unique = UNIQUE_NONE)
      : CBaseTemplate(-1, name, nullptr) {
    Unique = unique;
    Loaded = 1;
  }
  CBaseObject* CreateObject() override {
    auto* object = new CTestObject;
    object->BindTemplate(this);
    return object;
  }
};

// Every call that reaches a stand-in, as "<who> <object name>".
inline std::vector<std::string> gDepartures;

class CRecordingLua : public CLuaSystem {
 public:
  void RemoveMate(const void* object, const char* typeName) override {
    gDepartures.push_back(std::string("mate ") + typeName);
  }
};
class CRecordingTerrain : public CTerrain {
 public:
  void RemoveObjectFromBlocks(CBaseObject* object) override {
    gDepartures.push_back(std::string("terrain ") + object->Name);
  }
};
class CRecordingSector : public CSector {
 public:
  CRecordingSector() : CSector(nullptr, false) {}
  void RemoveObject(CBaseObject* object) override {
    gDepartures.push_back(std::string("sector ") + object->Name);
  }
};
class CRecordingTimedEvents : public CTimedEventManager {
 public:
  void RemoveObjectTicks(const CBaseObject* object, const eventtype& event) override {
    gDepartures.push_back(std::string("events ") + object->Name);
  }
};
class CRecordingStub : public CSoundStub {
 public:
  ~CRecordingStub() override { gDepartures.push_back("stub released"); }
};

class WorldFixture : public testing::Test {
 protected:
  void SetUp() override {
    BuildAllPropertySchemas();
    gDepartures.clear();
    SavedTemplates = gTemplateManager;
    SavedManager = gObjectManager;
    SavedSettings = gSceneMainFeel;
    SavedCounter = CObjectManager::GetNextObjectID();
    gTemplateManager = &Templates;
    gSceneMainFeel = &Settings;
    Manager = new CObjectManager;
    Manager->Init();
  }

  void TearDown() override {
    delete Manager;
    gObjectManager = SavedManager;
    gTemplateManager = SavedTemplates;
    gSceneMainFeel = SavedSettings;
    CObjectManager::SetNextObjectID(SavedCounter);
  }

  // A new object of the template under the parent (the root when none).
  CBaseObject* Make(CBaseTemplate& t, CBaseObject* parent = nullptr) {
    return Manager->CreateObjectFromTemplateIndex(t.SlotIndex, parent, false);
  }

  // A template the registry keeps, and so owns: it outlives the objects made from it, as the
  // fixture deletes the world first.
  CFakeTemplate& Keep(CFakeTemplate* t) {
    Templates.PutTemplate(t, -1);
    return *t;
  }

  CBaseObject* Root() const { return Manager->GetScene(); }

  CTemplateManager Templates;
  CFakeTemplate& NullTemplate = Keep(new CFakeTemplate("Null"));
  CFakeTemplate& Box = Keep(new CFakeTemplate("Box"));
  CFakeTemplate& Crate = Keep(new CFakeTemplate("Crate"));
  CFakeTemplate& Solo = Keep(new CFakeTemplate("Solo", CBaseTemplate::UNIQUE_ONE_INSTANCE));
  CSceneMainFeel Settings;
  CObjectManager* Manager = nullptr;

 private:
  CTemplateManager* SavedTemplates = nullptr;
  CObjectManager* SavedManager = nullptr;
  CSceneMainFeel* SavedSettings = nullptr;
  uint32_t SavedCounter = 0;
};

}  // namespace test_support
