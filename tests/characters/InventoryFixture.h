// A world with a running script host for weapon, inventory and carried-item tests: item, weapon
// and module templates found by their file names, a character that records the action modes it
// is asked for, and item scripts that record their events as "<name> <event>".
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/BaseCharacterObject.h"
#include "characters/WeaponObject.h"
#include "world/ItemFixture.h"

namespace test_support {

// What the character was asked of its action modes, as "can <mode>" and "start <mode>".
inline std::vector<std::string> gActions;

class CInventoryCharacter : public CBaseCharacterObject {
 public:
  void Draw(int) override {}
  bool CanChangeAction(int mode) const override {
    gActions.push_back("can " + std::to_string(mode));
    return AllowActions;
  }
  void StartAction(int mode) override { gActions.push_back("start " + std::to_string(mode)); }
  bool AllowActions = true;
};

// An item template of class T born loaded, with a model, a file name and the script class "Gear".
template <class T>
class CGearTemplate : public CTestItemTemplateOf<T> {
 public:
  CGearTemplate(const char* name, const char* path) : CTestItemTemplateOf<T>(name) {
    this->FilePath = path;
    this->LUA_class = "Gear";
  }
};

class InventoryFixture : public ItemFixture {
 protected:
  void SetUp() override {
    ItemFixture::SetUp();
    gActions.clear();
    gLua.DoString(
        "Gear = {}"
        " local function note(self, what) Record((self.Name or '?') .. ' ' .. what) end"
        " function Gear:OnPickedUp() note(self, 'OnPickedUp') end"
        " function Gear:OnDropped() note(self, 'OnDropped') end"
        " function Gear:OnUse() note(self, 'OnUse') end"
        " function Gear:OnEnable() note(self, 'OnEnable') end"
        " function Gear:OnDisable() note(self, 'OnDisable') end"
        " function Gear:OnInit() note(self, 'OnInit') end"
        " function Gear:OnInitInGame(n) note(self, 'OnInitInGame ' .. n) end");
    Sword.Weapon_type = 0;
    Sword.Category = 1;
    Sword.Range = 2;
    Bow.Weapon_type = 1;
    Bow.Category = 2;
    std::snprintf(Bow.Ammo_types, sizeof Bow.Ammo_types, "AB");
    Bow.Range = 60;
    for (CWeaponModuleTemplate* t : {&Quiver, &FireQuiver}) {
      std::snprintf(t->Ammo_type, sizeof t->Ammo_type, "B");
      t->Size = 10;
    }
    Flask.Item_countable = 1;
    Lines();
    gLife.clear();
  }

  CInventoryCharacter* MakeGuard(const char* name = "guard") {
    auto* c = static_cast<CInventoryCharacter*>(Spawn(Guard, name));
    NameForScripts(c);
    return c;
  }
  // An item of the template under the parent (the root when none), named for scripts too.
  template <class T = CItemObject>
  T* Make(CBaseTemplate& t, const char* name, CBaseObject* parent = nullptr) {
    T* item = MakeItem<T>(t, name, parent);
    if (item) NameForScripts(item);
    return item;
  }
  CWeaponModuleObject* MakeModule(CBaseTemplate& t, const char* name, CBaseObject* parent,
                                  int bullets) {
    auto* module = Make<CWeaponModuleObject>(t, name, parent);
    if (module) module->CurrentBullets = bullets;
    return module;
  }
  // The script notes since the last call.
  std::vector<std::string> Notes() {
    std::vector<std::string> notes;
    notes.swap(gLife);
    return notes;
  }
  bool Alive(const CBaseObject* object, uint64_t stamp) const {
    return Manager->Registry.IsAlive(object, stamp);
  }

  CGearTemplate<CWeaponTemplate>& Sword =
      Keep(new CGearTemplate<CWeaponTemplate>("Sword", "templates\\objects\\sword.tmpdata"));
  CGearTemplate<CWeaponTemplate>& Bow =
      Keep(new CGearTemplate<CWeaponTemplate>("Crossbow", "templates\\objects\\crossbow.tmpdata"));
  CGearTemplate<CWeaponModuleTemplate>& Quiver = Keep(new CGearTemplate<CWeaponModuleTemplate>(
      "Bolts", "templates\\objects\\crossbow_bolts.tmpdata"));
  CGearTemplate<CWeaponModuleTemplate>& FireQuiver = Keep(
      new CGearTemplate<CWeaponModuleTemplate>("FireBolts", "templates\\objects\\fire_bolts.tmpdata"));
  CGearTemplate<CItemTemplate>& Flask =
      Keep(new CGearTemplate<CItemTemplate>("Potion", "templates\\objects\\potion.tmpdata"));
  CFakeTemplate& Chest = Keep(new CFakeTemplate("Chest"));
  CFileTemplate<CInventoryCharacter>& Guard = Keep(new CFileTemplate<CInventoryCharacter>(
      "Guard", "templates\\characters\\guard.tmpdata", CBaseTemplate::UNIQUE_NONE, "Gear"));
};

}  // namespace test_support
