// A character of a template of its own for the animation choice and the movement modes: a grid
// of clip lists by weapon category and standard animation over animation slots of known lengths,
// a clock the test sets, settings sections of the test's own, and a character that records what
// it hands to the operations of the other character code (actions, items, sight, weapons).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/BaseCharacterObject.h"
#include "characters/MovementModes.h"
#include "characters/WeaponObject.h"
#include "properties/GameDebugFeel.h"
#include "properties/GlobalFeel.h"
#include "script/KindTemplates.h"
#include "ui/DialogManager.h"
#include "characters/BaseCharacterTemplate.h"
#include "world/MeshObjectFixture.h"
#include "characters/WeaponTemplate.h"

namespace test_support {

// What the character handed on, in order.
inline std::vector<std::string> gCharacterCalls;

class CTestCharacter : public CBaseCharacterObject {
 public:
  void Draw(int) override {}
  void StartAction(int mode) override {
    gCharacterCalls.push_back("action " + std::to_string(mode));
    // Hiding puts the weapon away at once, drawing takes the stashed one back in hand.
    if (mode == AM_HIDE_WEAPON) CurrentWeapon = CurrentActionModeWeapon;
  }
  bool TakeItem(CItemObject* item, bool separate, float amount,
                ItemTakenCallback callback) override {
    gCharacterCalls.push_back("take " + std::string(item->Name) + " " +
                              std::to_string(int(amount)));
    LastTakenItem = item;
    return true;
  }
  void UseItem(CItemObject* item) override {
    gCharacterCalls.push_back("use " + std::string(item->Name));
  }
  void DropItem(CItemObject* item, float unused, float forward, float left) override {
    gCharacterCalls.push_back("drop " + std::string(item->Name));
  }
  void SetCurrentWeapon(CBaseObject* weapon) override {
    gCharacterCalls.push_back(std::string("weapon ") + (weapon ? weapon->Name : "none"));
    CurrentWeapon = weapon;
  }
  void ResolveSee(bool flag) override { gCharacterCalls.push_back(std::string(Name) + " looks"); }
  float GetMovementSpeed(int kind, int flags) const override { return 10.0f; }
  int MoveAndRotateCharacter(const CVector3& move, float a, int flags, float turn,
                             float unused) override {
    gCharacterCalls.push_back("settle");
    return 0;
  }
  bool IsAttackForbidden() const override { return AttackForbidden; }
  bool AttackForbidden = false;
};

// The standard animations the tests give clips, with the clips' lengths in seconds.
class CTestCharacterTemplate : public CBaseCharacterTemplate {
 public:
  static constexpr int kCategories = 3;
  explicit CTestCharacterTemplate(const char* name) : CBaseCharacterTemplate(-1, name, nullptr) {
    SetDefaults();
    Loaded = 1;
    LUA_class = "Guard";
    for (int& n : model.namedNodes) n = -1;
    model.nodes.resize(4);
    AnimationTypes.Resize(kCategories, MAX_CATEG_A);
  }
  CMeshModel* GetMainModel() override { return &model; }
  CBaseObject* CreateObject() override {
    auto* object = new CTestCharacter;
    object->BindTemplate(this);
    return object;
  }
  // A clip of the length in the next free slot, listed for the standard animation and category.
  int AddClip(int uniid, int category, const char* name, float length) {
    const int slot = int(sets.size());
    auto set = std::make_unique<CAnimationSet>();
    set->SetName(name);
    set->length = length;
    auto& d = animationSlots[slot];
    d = std::make_unique<CAnimationDefinition>(slot);
    d->name = name;
    d->set = set.get();
    d->time = length;
    sets.push_back(std::move(set));
    if (uniid >= 0) AnimationTypes.MakeCell(category, uniid).Add(slot);
    return slot;
  }
  CRecordingMeshModel model;
  std::vector<std::unique_ptr<CAnimationSet>> sets;
};

// A weapon of category 1 that shows the targetting idle.
class CTestSwordTemplate : public CKindTemplate<CWeaponObject, CWeaponTemplate> {
 public:
  CTestSwordTemplate() : CKindTemplate("Sword", "CWeaponObject") {
    Category = 1;
    Uses_idle_targetting = 1;
  }
};

class MovementModesFixture : public WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    gCharacterCalls.clear();
    SavedGlobals = gGlobalFeel;
    SavedDebug = gGameDebugFeel;
    gGlobalFeel = &Globals;
    gGameDebugFeel = &Debug;
    gDialogManager.DialogRunning = false;
    gLua.DoString(
        "Guard = {}"
        " function Guard:ApplyDamageWrp(kind, amount, b, attacker, text, n)"
        "   Record(string.format('ApplyDamageWrp %g %g %g %s %s %g', kind, amount, b,"
        "                        tostring(attacker), text, n))"
        " end"
        " function Guard:OnModeLeft() Record('OnModeLeft') end"
        " Button = {}"
        " function Button:OnUse() Record('OnUse') end");
    Now(10);
    Lines();
  }
  void TearDown() override {
    gGlobalTimer.SetMode(TIMER_RUNNING);
    gGlobalTimer.SetGamePause(true, CGameTime());
    gGlobalFeel = SavedGlobals;
    gGameDebugFeel = SavedDebug;
    gDialogManager.DialogRunning = false;
    WorldScriptFixture::TearDown();
  }
  // The game time stands at the second given.
  static void Now(double seconds) {
    gGlobalTimer.SetMode(TIMER_PAUSED);
    gGlobalTimer.SetGamePause(true, Seconds(seconds));
  }
  CTestCharacter* MakeCharacter(CTestCharacterTemplate& t, const char* name = "guard") {
    auto* c = static_cast<CTestCharacter*>(Spawn(t, name));
    Manager->AddObjectToCharactersList(c);
    return c;
  }
  CGlobalFeel Globals;
  CGameDebugFeel Debug;
  CGlobalFeel* SavedGlobals = nullptr;
  CGameDebugFeel* SavedDebug = nullptr;
};

}  // namespace test_support
