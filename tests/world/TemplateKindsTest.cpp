// The template kinds outside the mesh family: what each makes, its kind, colour and object class
// name, when it counts as loaded and whether it may be unloaded, the sector boxes, the cloth's
// read-first rule and the use count a patch gives back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "world/objects/BaseObject.h"
#include "world/templates/ClothTemplate.h"
#include "world/templates/LensFlareTemplate.h"
#include "world/TemplateFilesFixture.h"
#include "world/objects/TestBoxObject.h"

namespace {

// Registers templates by kind number in the fixture's own registry and checks what comes back:
// class, colour, loaded flag and the objects made from it. Most checks follow one path, from
// AddTemplate to a template, then CreateObject to an object that points back to it. A live object
// holds one use of its template and gives it back when destroyed, so objects sit in local
// unique_ptrs that end before TearDown swaps the registry back. Only the cloth test writes a
// template file; the others work from a kind and a name alone.
class TemplateKinds : public test_support::TemplateFilesTest {};

// The C++ class of an object and the name its template reports for it are separate columns because
// they can differ: kind 0x600 makes a CTestSphereObject but reports CTestBoxObject, and the three
// lights report CLightObject.
TEST_F(TemplateKinds, EachKindMakesItsObjectWithItsColourAndClassName) {
  const struct {
    uint32_t kind;
    const char* templateClass;
    const char* objectClass;
    const char* scriptClass;
    float r, g, b;
    bool unloadable;  // with a file
  } cases[] = {
      {0x4002, "CPathTemplate", "CPathObject", "CPathObject", 1, 0, 0, true},
      {0x8002, "CCameraTemplate", "CCameraObject", "CCameraObject", 0.7f, 0, 0.7f, true},
      {0x802, "CFlagTemplate", "CFlagObject", "CFlagObject", 0, 0.5f, 0.7f, true},
      {0x2000002, "CLensFlareTemplate", "CLensFlareObject", "CBaseObject", 0.1f, 1, 1, true},
      {0x4000002, "CBillboardSystemTemplate", "CBillboardSystemObject", "CBaseObject", 0.75f,
       0.75f, 1, true},
      {0x200, "CTestBoxTemplate", "CTestBoxObject", "CTestBoxObject", 0, 0.5f, 0, true},
      {0x600, "CTestSphereTemplate", "CTestSphereObject", "CTestBoxObject", 0, 0.5f, 0, true},
      {0x20000, "CBillboardTemplate", "CBillboardObject", "CBaseObject", 0.1f, 0.1f, 1, true},
      {0x200000, "CPatchTemplate", "CPatchObject", "CBaseObject", 0, 0, 0, true},
      {0x81, "CPointLightTemplate", "CPointLightObject", "CLightObject", 0.7f, 0, 0, true},
      {0x101, "CSpotLightTemplate", "CSpotLightObject", "CLightObject", 0.7f, 0, 0, true},
      {0x1000001, "CDirectionalLightTemplate", "CDirectionalLightObject", "CLightObject", 0.7f, 0,
       0, true},
  };
  for (const auto& c : cases) {
    // Adding 1 skips the leading C, so CPathTemplate is registered under the name PathTemplate.
    // The null path means the template has no file.
    CBaseTemplate* t = Registry.AddTemplate(c.kind, c.templateClass + 1, nullptr);
    ASSERT_NE(t, nullptr) << c.templateClass;
    EXPECT_STREQ(t->GetClassName(), c.templateClass);
    EXPECT_EQ(uint32_t(t->Type), c.kind) << c.templateClass;
    EXPECT_STREQ(t->GetObjectClassName(), c.scriptClass);
    EXPECT_FLOAT_EQ(t->Wireframe_color.x, c.r) << c.templateClass;
    EXPECT_FLOAT_EQ(t->Wireframe_color.y, c.g) << c.templateClass;
    EXPECT_FLOAT_EQ(t->Wireframe_color.z, c.b) << c.templateClass;
    EXPECT_TRUE(t->Loaded) << "no file: born loaded, " << c.templateClass;
    std::unique_ptr<CBaseObject> object(t->CreateObject());
    ASSERT_NE(object, nullptr) << c.templateClass;
    EXPECT_STREQ(object->GetClassName(), c.objectClass);
    EXPECT_EQ(object->GetTemplate(), t);
    EXPECT_EQ(t->UseCount, 1);
    // The object is destroyed here, not at the end of the loop body, so that the next line can see
    // the use count fall from 1 to 0.
    object.reset();
    EXPECT_EQ(t->UseCount, 0) << "given back by " << c.objectClass;
  }
}

// Every kind the factory has a class for makes that class, whichever file registered it; a kind
// that is a registered kind's part or sum makes nothing.
TEST_F(TemplateKinds, TheFactoryMakesTheClassOfEachKindExactly) {
  // The last four rows are the refusals: no bits at all, a light without its sort, a weapon
  // without the item bit, and flag and path joined in one group. They show that a kind must match
  // as a whole, not by the bits it contains.
  const struct {
    uint32_t kind;
    const char* templateClass;  // null: the kind makes nothing
  } cases[] = {
      {OBJ_GROUP, "CGroupTemplate"},
      {OBJ_LIGHT | OBJ_POINT_LIGHT, "CPointLightTemplate"},
      {OBJ_LIGHT | OBJ_SPOT_LIGHT, "CSpotLightTemplate"},
      {OBJ_LIGHT | OBJ_DIRECTIONAL_LIGHT, "CDirectionalLightTemplate"},
      {OBJ_TEST_BOX, "CTestBoxTemplate"},
      {OBJ_TEST_BOX | OBJ_SPHERE, "CTestSphereTemplate"},
      {OBJ_GROUP | OBJ_FLAG, "CFlagTemplate"},
      {OBJ_GROUP | OBJ_PATH, "CPathTemplate"},
      {OBJ_GROUP | OBJ_CAMERA, "CCameraTemplate"},
      {OBJ_BILLBOARD, "CBillboardTemplate"},
      {OBJ_GROUP | OBJ_LENS_FLARE, "CLensFlareTemplate"},
      {OBJ_GROUP | OBJ_BILLBOARD_SYSTEM, "CBillboardSystemTemplate"},
      {OBJ_PATCH, "CPatchTemplate"},
      {OBJ_CLOTH, "CClothTemplate"},
      {OBJ_MESH, "CMeshTemplate"},
      {OBJ_MESH | OBJ_ITEM, "CItemTemplate"},
      {OBJ_MESH | OBJ_ITEM | OBJ_WEAPON, "CWeaponTemplate"},
      {OBJ_MESH | OBJ_ITEM | OBJ_WEAPON_MODULE, "CWeaponModuleTemplate"},
      {OBJ_PARTICLE_SYSTEM, "CParticleSystemTemplate"},
      {OBJ_MESH | OBJ_CHARACTER, "CBaseCharacterTemplate"},
      {OBJ_MESH | OBJ_CHARACTER | OBJ_VEHICLE, "CVehicleTemplate"},
      {0, nullptr},
      {OBJ_LIGHT, nullptr},
      {OBJ_MESH | OBJ_WEAPON, nullptr},
      {OBJ_GROUP | OBJ_FLAG | OBJ_PATH, nullptr},
  };
  for (const auto& c : cases) {
    // Adds the kind, in decimal, to failures in this pass, since several rows would otherwise
    // print the same message.
    SCOPED_TRACE(c.kind);
    CBaseTemplate* t = Registry.AddTemplate(c.kind, "Kind", nullptr);
    // A row without a class ends here, before the checks below would use the null pointer.
    if (!c.templateClass) {
      EXPECT_EQ(t, nullptr);
      continue;
    }
    ASSERT_NE(t, nullptr) << c.templateClass;
    EXPECT_STREQ(t->GetClassName(), c.templateClass);
  }
}

// Being loaded and being unloadable are independent. A billboard (0x20000) counts as loaded even
// with a file still unread, while a lens flare (0x2000002) may be unloaded even without a file.
TEST_F(TemplateKinds, WhatALoadedFlagAndAnUnloadMeanPerKind) {
  const struct {
    uint32_t kind;
    bool loadedWithFile, unloadableWithoutFile;
  } cases[] = {{0x4002, false, false},   {0x2000002, false, true}, {0x4000002, false, true},
               {0x200, false, false},    {0x600, false, false},    {0x20000, true, false},
               {0x200000, true, false},  {0x10000, false, true}};
  for (const auto& c : cases) {
    // No file is written under this path, so the Loaded value seen below comes from the kind and
    // not from a successful read.
    CBaseTemplate* filed = Registry.AddTemplate(c.kind, "Filed", "templates\\x.tmpdata");
    CBaseTemplate* bare = Registry.AddTemplate(c.kind, "Bare", nullptr);
    ASSERT_TRUE(filed && bare) << c.kind;
    EXPECT_EQ(bool(filed->Loaded), c.loadedWithFile) << std::hex << c.kind;
    EXPECT_TRUE(filed->CanBeUnloaded()) << std::hex << c.kind;
    EXPECT_EQ(bare->CanBeUnloaded(), c.unloadableWithoutFile) << std::hex << c.kind;
  }
  // Unlike the kinds in the first test, which are born loaded when they have no file, a cloth
  // template stays unloaded.
  CBaseTemplate* cloth = Registry.AddTemplate(0x10000, "Sail", nullptr);
  ASSERT_NE(cloth, nullptr);
  EXPECT_FALSE(cloth->Loaded) << "a cloth template is loaded only by its file";
}

TEST_F(TemplateKinds, LensFlareDefaultsSpreadTheElementsAlongTheLine) {
  // The cast yields null both for a refused kind and for a wrong class, so the one assertion below
  // covers the two.
  auto* flare = dynamic_cast<CLensFlareTemplate*>(Registry.AddTemplate(0x2000002, "Sun", nullptr));
  ASSERT_NE(flare, nullptr);
  // The template keeps its elements in separately named fields; copying them into arrays lets one
  // loop check all eight.
  const float scales[] = {flare->Scale_0, flare->Scale_1, flare->Scale_2, flare->Scale_3,
                          flare->Scale_4, flare->Scale_5, flare->Scale_6, flare->Scale_7};
  const float distances[] = {flare->Distance_0, flare->Distance_1, flare->Distance_2,
                             flare->Distance_3, flare->Distance_4, flare->Distance_5,
                             flare->Distance_6, flare->Distance_7};
  for (int i = 0; i < 8; i++) {
    EXPECT_FLOAT_EQ(scales[i], 1) << i;
    // The steps are eighths of the line: element 0 sits at 0, element 3 at 0.375 and element 7 at
    // 0.875, so none reaches 1.
    EXPECT_FLOAT_EQ(distances[i], 0.125f * float(i)) << i;
  }
  EXPECT_EQ(flare->Rendered, 3);
}

TEST_F(TemplateKinds, SectorBoxTemplatesMakeSectorBoxes) {
  const int builtin = Registry.FindTemplateByInternalName("SectorBox");
  ASSERT_GE(builtin, 0);
  // GetSlot gives the base plug type. The downcast holds because a built-in slot has a full
  // template from the start, not a placeholder.
  auto* t = static_cast<CBaseTemplate*>(Registry.GetSlot(builtin));
  std::unique_ptr<CBaseObject> fromBuiltin(t->CreateObject());
  auto* box = dynamic_cast<CTestBoxObject*>(fromBuiltin.get());
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->sectorBox);

  // This has the same kind, 0x200, as the built-in SectorBox, yet its boxes are plain, so the kind
  // alone does not decide the flag.
  CBaseTemplate* plain = Registry.AddTemplate(0x200, "Zone", nullptr);
  ASSERT_NE(plain, nullptr);
  std::unique_ptr<CBaseObject> zone(plain->CreateObject());
  EXPECT_FALSE(static_cast<CTestBoxObject*>(zone.get())->sectorBox);
}

TEST_F(TemplateKinds, AClothObjectIsMadeOnlyFromATemplateItCouldRead) {
  // Header ends with a newline, so the variable lands on its own line after the version. The kind
  // is written in decimal, as 65536.
  Write("templates\\sail.tmpdata", Header(0x10000, "Sail") + "    Stiffness 0.5\n  end-variables\n");
  auto* sail = dynamic_cast<CClothTemplate*>(
      Registry.AddTemplate(0x10000, "Sail", DataPath("templates\\sail.tmpdata").c_str()));
  ASSERT_NE(sail, nullptr);
  // AddTemplate has only noted the path. Without this check the later Loaded test could pass even
  // if CreateObject read nothing.
  ASSERT_FALSE(sail->Loaded);
  std::unique_ptr<CBaseObject> cloth(sail->CreateObject());
  ASSERT_NE(cloth, nullptr);
  EXPECT_TRUE(sail->Loaded) << "read first";
  EXPECT_FLOAT_EQ(sail->Stiffness, 0.5f);
  cloth.reset();

  CBaseTemplate* lost = Registry.AddTemplate(0x10000, "Lost", DataPath("templates\\no.tmpdata").c_str());
  ASSERT_NE(lost, nullptr);
  std::unique_ptr<CBaseObject> none;
  // The read fails because no.tmpdata was never written. Printed keeps the error text out of the
  // test output, and reset carries the result out of the lambda.
  Printed([&] { none.reset(lost->CreateObject()); });
  EXPECT_EQ(none, nullptr);
  // A failed creation must not leave a use behind, or the template would look occupied with no
  // object to release it.
  EXPECT_EQ(lost->UseCount, 0);
}

}  // namespace
