// The character and vehicle templates' own operations: their defaults, the neutral dialog-bone
// keys, the objects they make and the fatal stop of an unbuilt template, the dialog mesh's
// import and new split-body slots.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <memory>
#include <set>
#include <string>

#include "characters/BaseCharacterObject.h"
#include "characters/VehicleObject.h"
#include "core/Random.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModelFixtures.h"
#include "mesh/XsiTestScenes.h"
#include "characters/BaseCharacterTemplate.h"
#include "world/objects/BaseObject.h"
#include "world/TemplateFilesFixture.h"
#include "characters/VehicleTemplate.h"

namespace {

using test_support::TemplateFilesTest;

// Exact comparison with a default-built entry: three scale, three translation and four rotation
// components. A key that had been through arithmetic could miss by a rounding step and count as
// not neutral.
bool IsNeutral(const sAnimPoseEntry& key) {
  const sAnimPoseEntry neutral;
  for (int i = 0; i < 3; ++i)
    if (key.scale[i] != neutral.scale[i] || key.translation[i] != neutral.translation[i])
      return false;
  for (int i = 0; i < 4; ++i)
    if (key.rotation[i] != neutral.rotation[i]) return false;
  return true;
}

// The grid and two flags are dirtied before SetDefaults, so the checks show that it overwrites old
// values and does not merely leave a new object as the constructor made it.
TEST(BaseCharacterTemplateTest, DefaultsGiveTheKindsAndAnEmptyGrid) {
  CBaseCharacterTemplate character(0, "guard", nullptr);
  character.AnimationTypes.Resize(2, 2);
  character.AnimationTypes.MakeCell(1, 1).Add(7);
  character.Is_tile = 1;
  character.Has_static_collisions = 1;
  character.SetDefaults();
  EXPECT_EQ(uint32_t(character.Type), 0x48u);
  EXPECT_EQ(character.Never_blend_automatically, 1);
  EXPECT_EQ(character.Is_tile, 0);
  EXPECT_EQ(character.Has_static_collisions, 0);
  EXPECT_EQ(character.Has_dynamic_collisions, 0);
  // The loop takes the grid's own size, so it passes both when SetDefaults shrinks the grid to
  // nothing and when it keeps the 2 by 2 shape with empty cells.
  for (int row = 0; row < character.AnimationTypes.GetRows(); ++row)
    for (int column = 0; column < character.AnimationTypes.GetColumns(); ++column)
      EXPECT_EQ(character.AnimationTypes.GetCell(row, column), nullptr);
  // The priority is drawn at random, so the test can hold it to a range but not to one value.
  EXPECT_GE(character.Player_priority, 0);
  EXPECT_LE(character.Player_priority, 256);
  for (const sAnimPoseEntry& key : character.dialogBoneKeys) EXPECT_TRUE(IsNeutral(key));

  CVehicleTemplate vehicle(1, "boat", nullptr);
  vehicle.SetDefaults();
  // 0x40048 is the character's 0x48 with the bit 0x40000 added, so a test for the character bits
  // also matches a vehicle.
  EXPECT_EQ(uint32_t(vehicle.Type), 0x40048u);
  // The class name stays the character's, although CreateObject on this template makes a
  // CVehicleObject.
  EXPECT_STREQ(vehicle.GetObjectClassName(), "CBaseCharacterObject");
}

TEST(BaseCharacterTemplateTest, TemplatesMadeInARowDrawTheirPriorities) {
  // A fixed seed gives the same eight draws in each run, whatever earlier tests took from the
  // stream.
  RandomSetSeed(RANDOM_VISUAL, 1234);
  std::set<int32_t> priorities;
  for (int i = 0; i < 8; ++i) {
    CBaseCharacterTemplate t(i, "guard", nullptr);
    t.SetDefaults();
    priorities.insert(t.Player_priority);
  }
  // Repeats among the eight are allowed; a set of size one would mean that the priority is a
  // constant.
  EXPECT_GT(priorities.size(), 1u);
}

TEST(BaseCharacterTemplateTest, EachKindMakesItsObjectOnceLoaded) {
  CBaseCharacterTemplate character(0, "guard", "templates\\missing.tmpdata");
  character.SetDefaults();
  EXPECT_EQ(character.CreateObject(), nullptr) << "a file without a model block gives no object";
  // Setting the flag by hand takes the place of reading the file, which need not exist.
  // CreateObject gave null while the flag was still 0.
  character.Loaded = 1;
  std::unique_ptr<CBaseObject> object(character.CreateObject());
  ASSERT_NE(dynamic_cast<CBaseCharacterObject*>(object.get()), nullptr);
  EXPECT_EQ(dynamic_cast<CVehicleObject*>(object.get()), nullptr);
  EXPECT_EQ(object->GetTemplate(), &character);
  EXPECT_EQ(character.UseCount, 1);
  // The count goes up when an object is made and down when it is destroyed, so the object has to
  // go while its template is still alive.
  object.reset();
  EXPECT_EQ(character.UseCount, 0);

  CVehicleTemplate vehicle(1, "boat", "templates\\missing.tmpdata");
  vehicle.SetDefaults();
  vehicle.Loaded = 1;
  // Declared after the template, the boat is destroyed before it at the end of the scope, as the
  // use count needs.
  std::unique_ptr<CBaseObject> boat(vehicle.CreateObject());
  ASSERT_NE(dynamic_cast<CVehicleObject*>(boat.get()), nullptr);
  EXPECT_EQ(boat->GetTemplate(), &vehicle);
}

// Nothing catches the exception: as in the program, it ends the process.
TEST(BaseCharacterTemplateDeathTest, UninitialisedTemplatesEndTheProgramWithTheirText) {
  // Accepts an end by signal as well as a non-zero exit code; a normal exit with code 0 is the one
  // result that fails.
  const auto failed = [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); };
  CBaseCharacterTemplate character;
  character.initialised = false;
  // The noexcept matters: an exception leaving the lambda calls std::terminate. Without it the
  // death test would catch the exception itself and report a failure in place of a dead process.
  const auto makeCharacter = [&]() noexcept { character.CreateObject(); };
  EXPECT_EXIT(makeCharacter(), failed, "Not initialised base-character template used");
  CVehicleTemplate vehicle;
  vehicle.initialised = false;
  const auto makeVehicle = [&]() noexcept { vehicle.CreateObject(); };
  EXPECT_EXIT(makeVehicle(), failed, "Not initialised vehicle template used");
}

TEST(BaseCharacterTemplateTest, NewSplitBodySlotsTakeTheFirstFreeSlot) {
  CBaseCharacterTemplate t(0, "guard", nullptr);
  t.SetDefaults();
  // With slot 0 taken, the first free slot is 1, which tells a real search apart from a function
  // that just returns 0.
  t.animationSlots[0] = std::make_unique<CAnimationDefinition>(0);
  EXPECT_EQ(t.AddAnimationSlot("run and shoot"), 1);
  // The new slot holds the legs kind of definition, unlike the plain ones the test puts in by
  // hand.
  ASSERT_NE(dynamic_cast<CLegsAnimationDefinition*>(t.animationSlots[1].get()), nullptr);
  EXPECT_EQ(t.animationSlots[1]->name, "run and shoot");
  EXPECT_EQ(t.animationSlots[1]->slot, 1);
  // Fills the rest so that no gap remains; the next request then has nowhere to go and returns -1.
  for (int slot = 2; slot < CMeshTemplate::kAnimationSlots; ++slot)
    t.animationSlots[slot] = std::make_unique<CAnimationDefinition>(slot);
  EXPECT_EQ(t.AddAnimationSlot("one too many"), -1);
}

// Binding needs no GL to show: a material without a texture slot binds nothing (-1).
TEST(BaseCharacterTemplateTest, TextureStepsReachTheDialogMeshOnlyWhileItIsInUse) {
  CBaseCharacterTemplate t(0, "guard", nullptr);
  t.SetDefaults();
  t.dialogMesh = std::make_unique<CMeshModel>();
  mesh_fixtures::BuildTextModel(*t.dialogMesh, MESH_OBJECT_LIST);
  ASSERT_NE(t.dialogMesh->materials, nullptr);
  // The 5 is a marker that differs from the -1 a binding would leave, so its survival shows that
  // the mesh was skipped.
  t.dialogMesh->materials->boundTexture = 5;
  t.UploadTextures();
  EXPECT_EQ(t.dialogMesh->materials->boundTexture, 5) << "not imported: left alone";
  // The mesh exists in both calls; this flag alone decides whether UploadTextures reaches it.
  t.Dialog_mesh_imported = 1;
  t.UploadTextures();
  EXPECT_EQ(t.dialogMesh->materials->boundTexture, -1);
}

class CharacterDialogMeshTest : public TemplateFilesTest {};

TEST_F(CharacterDialogMeshTest, ImportTakesTheModelAndCopiesItBesideTheTemplate) {
  const std::string scene = xsitest::OneTriangleScene();
  // Declared before the templates, so it is still there when their meshes are destroyed.
  const xsitest::ScopedTextureManager textures;
  Write("sources\\head.xsi", scene);
  CBaseCharacterTemplate t(0, "guard", DataPath("templates\\guard.tmpdata").c_str());
  t.SetDefaults();
  ASSERT_EQ(t.ImportDialogMesh(DataPath("sources\\head.xsi").c_str()), 0);
  ASSERT_NE(t.dialogMesh, nullptr);
  const CMeshModel* imported = t.dialogMesh.get();
  EXPECT_EQ(t.Dialog_mesh_imported, 1);
  // The copy's name comes from the template's file: guard.tmpdata gives guard.dlg.xsi in the same
  // folder, byte for byte the source.
  EXPECT_EQ(Read("templates\\guard.dlg.xsi"), scene);
  // Importing the copy itself, spelt otherwise, keeps it whole.
  ASSERT_EQ(t.ImportDialogMesh(DataPath("TEMPLATES/Guard.dlg.xsi").c_str()), 0);
  EXPECT_EQ(Read("templates\\guard.dlg.xsi"), scene);
  // The second import may have replaced the mesh, so the pointer is taken again before it serves
  // to show that the failed import changes nothing.
  imported = t.dialogMesh.get();

  // A file the importer cannot read leaves the template as it was.
  Write("sources\\head.hrc", "HIER_END\n");
  const std::string printed = Printed([&] {
    EXPECT_EQ(t.ImportDialogMesh(DataPath("sources\\head.hrc").c_str()), -1);
  });
  EXPECT_NE(printed.find("Unable to load model"), std::string::npos) << printed;
  EXPECT_EQ(t.dialogMesh.get(), imported);
  EXPECT_EQ(Read("templates\\guard.dlg.xsi"), scene);

  // A template with no mesh yet shows the other half of the failure rule: no mesh, no flag and no
  // copied file are left behind.
  CBaseCharacterTemplate fresh(1, "scout", DataPath("templates\\scout.tmpdata").c_str());
  fresh.SetDefaults();
  Printed([&] { EXPECT_EQ(fresh.ImportDialogMesh(DataPath("sources\\head.hrc").c_str()), -1); });
  EXPECT_EQ(fresh.dialogMesh, nullptr);
  EXPECT_EQ(fresh.Dialog_mesh_imported, 0);
  EXPECT_FALSE(filetest::fs::exists(RealPath("templates\\scout.dlg.xsi")));
}

}  // namespace
