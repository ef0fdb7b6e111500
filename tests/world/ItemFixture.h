// A world with a running script host for item tests: item, weapon and weapon-module templates
// whose model is a bare node list (so they count as initialised), a character to carry items,
// special effects whose starts and stops are recorded, and ground of a chosen shape.
#pragma once

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "characters/WeaponObject.h"
#include "effects/CombatEffect.h"
#include "mesh/MeshModel.h"
#include "world/manager/EffectHooks.h"
#include "navigation/FreeSpaceMap.h"
#include "world/objects/ItemObject.h"
#include "world/templates/ItemTemplate.h"
#include "characters/WeaponModuleObject.h"
#include "characters/WeaponModuleTemplate.h"
#include "characters/WeaponTemplate.h"
#include "world/WorldScriptFixture.h"

namespace test_support {

// What the items' special effects did, as "<common effect name> <object name>" and "stop".
inline std::vector<std::string> gEffectCalls;

// Records the items' StartCommon and Stop calls on the way to the special effects.
struct sRecordingEffectHooks {
  sRecordingEffectHooks() : saved(gEffectHooks) {
    gEffectHooks.StartCommon = [](CCombatEffect* effect, CBaseObject* object, int index,
                                  double seconds, float shift) {
      gEffectCalls.push_back(std::string(CSpecialEffect::GetCommonName(index)) + " " +
                             object->Name);
      static_cast<CSpecialEffect*>(effect)->StartCommon(object, index, seconds, shift);
    };
    gEffectHooks.StopSpecialEffect = [](CCombatEffect* effect) {
      gEffectCalls.push_back("stop");
      static_cast<CSpecialEffect*>(effect)->Stop();
    };
  }
  ~sRecordingEffectHooks() { gEffectHooks = saved; }
  sEffectHooks saved;
};

// An item template of the class T whose model is ready, of the script class "Potion".
template <class T>
class CTestItemTemplateOf : public T {
 public:
  explicit CTestItemTemplateOf(const char* name) : T(-1, name, nullptr) {
    this->SetDefaults();
    this->Loaded = 1;
    this->initialised = true;
    this->LUA_class = "Potion";
    for (int& n : model.namedNodes) n = -1;
    model.nodes.resize(1);
  }
  CMeshModel* GetMainModel() override { return &model; }
  CMeshModel model;
};

// The ground's height rises with x (a tenth of it) and ends at x 6000: no ground beyond.
class CSlopedGround : public CFreeSpaceMap {
 public:
  float GetHeightAt(const Vector& point, Vector*, int, const CBaseCharacterObject*) const override {
    asked.push_back(point);
    return point.x < 6000 ? point.x / 10 : -FLT_MAX;
  }
  bool Fits_TileOnly(const COctBox&, int, const CBaseCharacterObject*, const CBaseObject*,
                     const CBaseObject*) const override {
    return true;
  }
  mutable std::vector<Vector> asked;
};

class ItemFixture : public WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    gEffectCalls.clear();
    recording = std::make_unique<sRecordingEffectHooks>();
    gLua.DoString(
        "Potion = {}"
        " function Potion:OnItemInit() Record('OnItemInit') end"
        " function Potion:OnPickedUp(who) Record('OnPickedUp') end"
        " function Potion:OnDropped(who) Record('OnDropped') end");
    Lines();
  }
  void TearDown() override {
    Manager->FreeSpaceMap = Manager->OwnFreeSpaceMap;
    WorldScriptFixture::TearDown();
    recording.reset();
  }
  std::unique_ptr<sRecordingEffectHooks> recording;

  template <class T = CItemObject>
  T* MakeItem(CBaseTemplate& t, const char* name, CBaseObject* parent = nullptr) {
    CBaseObject* o = Manager->SpawnObjectByTemplate(&t, parent);
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    return dynamic_cast<T*>(o);
  }
  CBaseCharacterObject* MakeCharacter(const char* name) {
    auto* c = static_cast<CBaseCharacterObject*>(Spawn(Hero, name));
    return c;
  }

  CTestItemTemplateOf<CItemTemplate>& Potion = Keep(new CTestItemTemplateOf<CItemTemplate>("potion"));
  CTestItemTemplateOf<CWeaponTemplate>& Crossbow =
      Keep(new CTestItemTemplateOf<CWeaponTemplate>("crossbow"));
  CTestItemTemplateOf<CWeaponModuleTemplate>& Bolts =
      Keep(new CTestItemTemplateOf<CWeaponModuleTemplate>("bolts"));
  CFileTemplate<CProbeCharacter>& Hero =
      Keep(new CFileTemplate<CProbeCharacter>("hero", nullptr, CBaseTemplate::UNIQUE_NONE, nullptr));
};

}  // namespace test_support
