// The members of the other object kinds, the scene and the scene iterator as scripts see them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/WeaponObject.h"
#include "script/KindTemplates.h"
#include "visuals/ParticleSystemObject.h"
#include "world/objects/CameraObject.h"
#include "world/objects/FlagObject.h"
#include "world/objects/ItemObject.h"
#include "world/templates/ItemTemplate.h"
#include "world/objects/LightObject.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/PathObject.h"
#include "world/scene/Scene.h"
#include "world/scene/Sector.h"
#include "world/objects/TestBoxObject.h"
#include "characters/WeaponModuleObject.h"
#include "characters/WeaponModuleTemplate.h"
#include "characters/WeaponTemplate.h"
#include "world/WorldScriptFixture.h"

namespace {

using test_support::CKindTemplate;

// Spawns real engine objects of several kinds and checks what scripts can read, change and call on
// them. Make does the common work: it creates a template of the wanted kind, spawns the object,
// names and places it, and hands it to Lua under that same name, so the C++ pointer and the script
// global refer to one object. Tests then change it on one side and look on the other. After a move
// from C++, UpdateLocation has to be called before a script asks about positions.
class ObjectKindsBindingsTest : public test_support::WorldScriptFixture {
 protected:
  // Base is the template class behind the object; pass it when a test later casts Template to that
  // class, as the weapon and item tests do. The cast to T is unchecked. A position is relative to
  // the parent: x = -10 under a path at 100 ends up at 90.
  template <class T, class Base = CBaseTemplate>
  T* Make(const char* name, const char* scriptClass, CBaseObject* parent = nullptr,
          const Vector& position = Vector(0, 0, 0, 1)) {
    auto& t = Keep(new CKindTemplate<T, Base>(name, scriptClass));
    auto* o = static_cast<T*>(Manager->SpawnObjectByTemplate(&t, parent));
    // A name too long for the field is cut and stays terminated, while the script global keeps the
    // full name.
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    o->SetPosition(position);
    // Brings the world matrix up to date with the position just set.
    o->UpdateLocation();
    Hand(name, o, scriptClass);
    return o;
  }
};

TEST_F(ObjectKindsBindingsTest, PathsFindTheirFlags) {
  auto* path = Make<CPathObject>("path", "CPathObject", nullptr, Vector(100, 0, 100, 1));
  // A path without children answers nil, with no error.
  EXPECT_EQ(Eval("path:GetClosestFlag(Vector:instance(100, 0, 100, 1))"), "nil");
  EXPECT_EQ(Eval("path:GetFirstFlag()"), "nil");
  // Children at world x 110, 101 and 90.
  Make<CFlagObject>("a", "CFlagObject", path, Vector(10, 0, 0, 1));
  Make<CCameraObject>("cam", "CCameraObject", path, Vector(1, 0, 0, 1));
  auto* b = Make<CFlagObject>("b", "CFlagObject", path, Vector(-10, 0, 0, 1));
  // Confirms the children really sit at world positions, which the distance checks below depend
  // on.
  ASSERT_EQ(b->renderMatrix[3].x, 90);
  // Flags a at 110 and b at 90 are both 10 away, and the tie goes to the first. The camera at 101
  // is nearer but isn't a flag, so it must be passed over.
  EXPECT_EQ(Eval("path:GetClosestFlag(Vector:instance(100, 0, 100, 1)) == a"), "true");
  EXPECT_EQ(Eval("path:GetClosestFlag(Vector:instance(92, 0, 100, 1)) == b"), "true");
  EXPECT_EQ(Eval("path:GetFirstFlag() == a and path:GetLastFlag() == b"), "true");
  EXPECT_EQ(Eval("path:GetClosestCamera(Vector:instance(109, 0, 100, 1)) == cam"), "true");
  EXPECT_EQ(Eval("path:GetFirstCamera() == cam and path:GetLastCamera() == cam"), "true");
  // The camera was added between the two flags, and GetNextFlag steps past it.
  EXPECT_EQ(Eval("a:GetNextFlag() == b and b:GetMyPath() == path"), "true");
  EXPECT_EQ(Eval("b:GetNextFlag()"), "nil");
  EXPECT_EQ(Eval("path.Camera_path"), "nil");
  ExpectRaises("path:GetClosestFlag(nil)", "nil passed as reference");
  ExpectRaises("CPathObject.GetFirstFlag(nil)", "invalid 'self' in function 'GetFirstFlag'");
}

TEST_F(ObjectKindsBindingsTest, TestBoxShapes) {
  auto* box = Make<CTestBoxObject>("box", "CTestBoxObject");  // Size 20, 10, 20
  // Size is the full extent, so the limits are 10, 5 and 10 from the centre. A point exactly on a
  // face is outside: 9.9 is in, 10 isn't.
  const struct {
    const char* point;
    const char* in;
  } cases[] = {
      {"0, 0, 0", "1"},   {"9.9, 4.9, -9.9", "1"}, {"10, 0, 0", "nil"},
      {"0, -5, 0", "nil"}, {"0, 0, 10.5", "nil"},
  };
  for (const auto& c : cases) {
    const std::string p = std::string("Vector:instance(") + c.point + ", 1)";
    EXPECT_EQ(Eval("box:In(" + p + ")"), c.in) << c.point;
    // Out must be the exact opposite of In for the same point, faces included.
    EXPECT_EQ(Eval("box:Out(" + p + ")"), std::string(c.in) == "1" ? "nil" : "1") << c.point;
  }
  // Rotated and moved: an object at its centre is inside.
  box->SetRotation(Vector(0, 45, 30, 1));
  // The centre goes to 50, 5, 50, where the probe will stand, so the answer doesn't depend on the
  // angles.
  box->SetPosition(Vector(50, 5, 50, 1));
  box->UpdateLocation();
  auto* probe = Make<CFlagObject>("probe", "CFlagObject", nullptr, Vector(50, 5, 50, 1));
  EXPECT_EQ(Eval("box:IsInside(probe)"), "1");
  // A nil object is simply not inside, without an error.
  EXPECT_EQ(Eval("box:IsInside(nil)"), "nil");
  probe->SetPosition(Vector(0, 0, 0, 1));
  probe->UpdateLocation();
  EXPECT_EQ(Eval("box:IsInside(probe)"), "nil");

  auto* sphere = Make<CTestSphereObject>("sphere", "CTestSphereObject");
  // For a sphere the x of Size acts as the radius, not the diameter: 3.9 is inside. The point 3,
  // 3, 0 is about 4.24 from the centre and so outside, though a box reaching 4 each way would hold
  // it.
  sphere->Size = Vector(4, 4, 4, 1);
  EXPECT_EQ(Eval("sphere:In(Vector:instance(3.9, 0, 0, 1))"), "1");
  EXPECT_EQ(Eval("sphere:In(Vector:instance(3, 3, 0, 1))"), "nil");
  // The two errors name different functions: a missing self is reported as IsInside, a wrong
  // argument as IsInsideV.
  ExpectRaises("CTestBoxObject.IsInsideV(nil, CVector3:instance(0, 0, 0))",
               "invalid 'self' in function 'IsInside'");
  ExpectRaises("box:IsInsideV(1)", "error in function 'IsInsideV'.");
}

TEST_F(ObjectKindsBindingsTest, IntegratedChildBoxesExtendTheirParent) {
  auto* parent = Make<CTestBoxObject>("parent", "CTestBoxObject");
  auto* child = Make<CTestBoxObject>("child", "CTestBoxObject", parent, Vector(30, 0, 0, 1));
  Make<CFlagObject>("probe", "CFlagObject", nullptr, Vector(30, 0, 0, 1));
  // The parent reaches only to x = 10, so the hit at 30 comes from the child. In tests the
  // parent's own shape alone and still says no.
  EXPECT_EQ(Eval("parent:IsInsideV(CVector3:instance(30, 0, 0))"), "1");
  EXPECT_EQ(Eval("parent:IsInside(probe)"), "1");
  EXPECT_EQ(Eval("parent:In(Vector:instance(30, 0, 0, 1))"), "nil");
  // Takes effect at the next query, with no update call in between.
  child->Integrate_with_parent = 0;
  EXPECT_EQ(Eval("parent:IsInsideV(CVector3:instance(30, 0, 0))"), "nil");
  EXPECT_EQ(Eval("parent:IsInside(probe)"), "nil");
}

TEST_F(ObjectKindsBindingsTest, SectorsAreSwitchedOnlyForSectorBoxes) {
  auto* plain = Make<CTestBoxObject>("plain", "CTestBoxObject");
  auto* sectorBox = Make<CTestBoxObject>("sectorbox", "CTestBoxObject");
  // Both boxes get a sector of their own, but only this one is marked as a sector box.
  sectorBox->Sector_box = 1;
  auto* sector = new CSector(nullptr, false);
  sector->BoxObject = sectorBox;
  auto* other = new CSector(nullptr, false);
  other->BoxObject = plain;
  // The manager walks its sectors through Next, so both must be linked before the list is put in
  // place.
  sector->Next = other;
  Manager->Sectors = sector;
  ASSERT_EQ(Run("plain:EnableSector(0)  sectorbox:EnableSector(0)"), "");
  // Without the mark, EnableSector leaves both the box and its sector as they were.
  EXPECT_EQ(plain->sectorEnabled, 1);
  EXPECT_EQ(other->Enabled, 1);
  EXPECT_EQ(sectorBox->sectorEnabled, 0);
  EXPECT_EQ(sector->Enabled, 0);
  EXPECT_EQ(Eval("plain.Check_for_player_only"), "1");
  ASSERT_EQ(Run("plain.Check_for_player_only = 0"), "");
  EXPECT_EQ(plain->Check_for_player_only, 0);
}

TEST_F(ObjectKindsBindingsTest, WeaponsAndAmmunition) {
  auto* weapon =
      Make<CWeaponObject, CWeaponTemplate>("crossbow", "CWeaponObject");  // names no ammunition
  // A weapon whose template names no ammunition needs none, so it counts as loaded.
  EXPECT_EQ(Eval("crossbow:HasAmmo(nil)"), "1");
  auto* weaponTemplate = static_cast<CWeaponTemplate*>(weapon->Template);
  // From here on the weapon needs a module, and none is loaded yet.
  std::snprintf(weaponTemplate->Ammo_types, sizeof weaponTemplate->Ammo_types, "AB");
  weaponTemplate->Accuracy = 80;
  weaponTemplate->Minimal_accuracy = 40;
  EXPECT_EQ(Eval("crossbow:HasAmmo(nil)"), "nil");
  auto* bolts = Make<CWeaponModuleObject, CWeaponModuleTemplate>("bolts", "CWeaponModuleObject");
  static_cast<CWeaponModuleTemplate*>(bolts->Template)->Accuracy_decrease_per_distance_unit = 0.5f;
  ASSERT_EQ(Run("crossbow.CurrentAmmo = bolts"), "");
  // A loaded module isn't enough; it has to hold bullets too.
  EXPECT_EQ(Eval("crossbow:HasAmmo(nil)"), "nil");
  ASSERT_EQ(Run("bolts.CurrentBullets = 3"), "");
  EXPECT_EQ(Eval("crossbow:HasAmmo(nil)"), "1");
  // Accuracy falls by 0.5 per unit: 80 - 20 * 0.5 is 70. At distance 100 the sum would be 30, so
  // the template's minimum of 40 applies.
  EXPECT_EQ(Eval("crossbow:GetAccuracy(20)"), "70");
  EXPECT_EQ(Eval("crossbow:GetAccuracy(100)"), "40");
  // A module of the same holder is loaded at once when no types are given.
  auto* spare = Make<CWeaponModuleObject, CWeaponModuleTemplate>("spare", "CWeaponModuleObject");
  EXPECT_EQ(Eval("crossbow:ReloadAmmoWithModule(nil, spare)"), "1");
  EXPECT_EQ(weapon->CurrentAmmo, spare);
  // A weapon is a valid object but not a module, so the setter must check the kind.
  ExpectRaises("crossbow.CurrentAmmo = crossbow", "invalid type in variable assignment.");
}

TEST_F(ObjectKindsBindingsTest, ItemsAndParticles) {
  auto* item = Make<CItemObject, CItemTemplate>("potion", "CItemObject");
  static_cast<CItemTemplate*>(item->Template)->Item_inventory_priority = 3;
  ASSERT_EQ(Run("potion.flags = 2  potion.CurrentBaseValue = 1.5"), "");
  EXPECT_EQ(item->flags, 2u);
  EXPECT_EQ(item->CurrentBaseValue, 1.5f);
  EXPECT_EQ(Eval("potion:InventoryPriority()"), "3");
  ASSERT_EQ(Run("potion:GoToHand()"), "");  // not held by a character: nothing
  EXPECT_EQ(item->CarryPlace, 0);

  auto* fire = Make<CParticleSystemObject>("fire", "CParticleSystemObject");
  // The handlers go on the class table, which the object looks in for its events. spawning is read
  // between the two calls, because afterwards it would be off again.
  ASSERT_EQ(Run("function CParticleSystemObject:OnStart() Record('start') end"
                "  function CParticleSystemObject:OnStop() Record('stop') end"
                "  fire:StartSpawning()  spawning = fire:IsSpawning()  fire:StopSpawning()"),
            "");
  EXPECT_EQ(Global("spawning"), "1");
  EXPECT_FALSE(fire->particleSystem.Spawning);
  EXPECT_EQ(test_support::gLife, (std::vector<std::string>{"start", "stop"}));
}

TEST_F(ObjectKindsBindingsTest, LightFades) {
  auto* torch = Make<CLightObject>("torch", "CLightObject");
  ASSERT_EQ(Run("t = CGameTime.ZERO"), "");
  // Colour parts are divided by 256, so 128 becomes 0.5. The light goes off only when the result
  // is exactly 0, 0, 0, 1: a fourth part of 255 falls just short of 1 and leaves it on.
  const struct {
    const char* colour;
    bool on;
  } cases[] = {{"0, 0, 0, 256", false}, {"0, 0, 0, 255", true}, {"128, 0, 0, 256", true}};
  for (const auto& c : cases) {
    // A previous case may have switched the light off, so each one starts from on.
    torch->Enable(true);
    ASSERT_EQ(Run(std::string("torch:FadeV(t, 0, Vector:instance(") + c.colour + "))"), "");
    EXPECT_EQ(torch->DynamicLight.isEnabled != 0, c.on) << c.colour;
    // A fade of no duration is done at once and needs no place on the list.
    EXPECT_FALSE(Manager->IsOnAnimatedList(torch));
  }
  EXPECT_FLOAT_EQ(torch->currentColor.x, 0.5f);

  // A fade with a duration runs on the Animated list; the next fade ends it at its target first.
  torch->Color = Vector(1, 1, 1, 1);
  ASSERT_EQ(Run("torch:Fade(t, 2, 0)"), "");
  EXPECT_TRUE(Manager->IsOnAnimatedList(torch));
  // The fade to black has only begun, so the light must still be on.
  EXPECT_TRUE(torch->DynamicLight.isEnabled);
  // The running fade ends in black, which switches the light off; a fade without a duration
  // sets the colour and switches nothing on.
  ASSERT_EQ(Run("torch:Fade(t, 0, 1)"), "");
  EXPECT_FALSE(Manager->IsOnAnimatedList(torch));
  EXPECT_FLOAT_EQ(torch->currentColor.x, 1);
  EXPECT_FALSE(torch->DynamicLight.isEnabled);

  // As with the test box, a missing self is reported under the shorter name, a wrong argument
  // under the longer.
  ExpectRaises("CLightObject.FadeV(nil, t, 0, Vector:instance(0, 0, 0, 1))",
               "invalid 'self' in function 'Fade'");
  ExpectRaises("torch:FadeV(t, 0, 'red')", "error in function 'FadeV'.");
  ASSERT_EQ(Run("torch:Enable(1)  torch:EnableAnimation(0)"), "");
  EXPECT_TRUE(torch->DynamicLight.isEnabled);
  EXPECT_EQ(torch->animationEnabled, 0);
}

TEST_F(ObjectKindsBindingsTest, SceneBackgroundAndSky) {
  CScene* scene = Manager->GetScene();
  Hand("scene", scene, "CScene");
  scene->BackgroundColor = Vector(0.1f, 0.2f, 0.3f, 1);
  // The field is a float, and Lua prints it as a double with 14 digits, so 0.2 shows its rounding.
  EXPECT_EQ(Eval("scene.BackgroundColor.y"), "0.20000000298023");
  // Reading the colour gives a view: writing to bg changes the scene.
  ASSERT_EQ(Run("bg = scene.BackgroundColor  bg.x = 0.5"), "");
  EXPECT_EQ(scene->BackgroundColor.x, 0.5f);
  // Assigning copies the values, so the later change to v doesn't reach the scene.
  ASSERT_EQ(Run("v = Vector:instance(1, 1, 1, 1)  scene.BackgroundColor = v  v.x = 0"), "");
  EXPECT_EQ(scene->BackgroundColor.x, 1);
  ASSERT_EQ(Run("scene.SkyEnabled = nil"), "");
  EXPECT_EQ(scene->SkyEnabled, 0);
  ExpectRaises("scene.BackgroundColor = nil", "invalid type in variable assignment.");

  // A scene gone from under a kept reference.
  auto* other = Make<CScene>("other", "CScene");
  // The scene has to leave the tree before it is deleted, or its parent would keep a pointer to
  // freed memory.
  other->DeleteChildrenAndDetach();
  delete other;
  ExpectRaises("x = other.SkyEnabled", "invalid 'self' in accessing variable 'SkyEnabled'");
}

TEST_F(ObjectKindsBindingsTest, SceneIteratorVisitsEveryObjectOnce) {
  auto* path = Make<CPathObject>("path", "CPathObject");
  Make<CFlagObject>("a", "CFlagObject", path);
  Make<CFlagObject>("b", "CFlagObject", path);
  auto* box = Make<CTestBoxObject>("box", "CTestBoxObject");
  Make<CTestBoxObject>("inner", "CTestBoxObject", box);
  Make<CLightObject>("torch", "CLightObject");
  // seen is keyed by the object itself, which works only if one object comes back as the same
  // script value each time.
  ASSERT_EQ(Run("seen = {}  count = 0  it = CSceneIterator:instance(GS_ALLNODES)"
                "  local o = it:Next()"
                "  while o do seen[o] = (seen[o] or 0) + 1  count = count + 1  o = it:Next() end"
                "  twice = 0  for _, n in pairs(seen) do if n > 1 then twice = twice + 1 end end"),
            "");
  EXPECT_EQ(Global("count"), std::to_string(Manager->GetScene()->CountAllDowntree()));
  // The scene itself, path, a, b, box, inner and torch make 7, so the walk includes the root and
  // nested children.
  EXPECT_EQ(Global("count"), "7");
  EXPECT_EQ(Global("twice"), "0");
  // Asking again after the end gives nil again.
  EXPECT_EQ(Eval("it:Next()"), "nil");
  // The walk begins with the scene itself, and Restart makes a finished iterator usable again.
  ASSERT_EQ(Run("it:Restart(GS_ALLNODES)  first = it:Next()"), "");
  EXPECT_EQ(Eval("first.Name"), "#SCENE#");
  ExpectRaises("CSceneIterator:instance('x')", "error in function 'instance'.");
  ExpectRaises("CSceneIterator.Next(nil)", "invalid 'self' in function 'Next'");

  // Collected iterators are freed by the clone registry; a deleted one is gone at once.
  ASSERT_EQ(Run("it = nil  for i = 1, 50 do CSceneIterator:instance(GS_ALLNODES) end"
                "  collectgarbage('collect')"),
            "");
  // Both calls run in turn without an error, although they act on the same iterator; after them it
  // can't be used.
  ASSERT_EQ(Run("kept = CSceneIterator:instance(GS_UPDATE)  deleteclone(kept)  kept:delete()"), "");
  ExpectRaises("kept:Next()", "invalid 'self' in function 'Next'");
}

}  // namespace
