// The field tables of cameras, templates and world objects: the 67 described classes with their
// parents and field counts, the text forms that the tables give, and the choices and category
// values that the objects and templates refuse because code indexes tables with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "characters/BaseCharacterObject.h"
#include "core/TextReader.h"
#include "properties/CategoryTable.h"
#include "properties/Item.h"
#include "properties/PropertySchema.h"
#include "render/Camera.h"
#include "render/SchematicCamera.h"
#include "visuals/BillboardObject.h"
#include "characters/BaseCharacterTemplate.h"
#include "visuals/BillboardSystemTemplate.h"
#include "world/objects/GroupObject.h"
#include "world/templates/GroupTemplate.h"
#include "world/templates/ItemTemplate.h"
#include "world/templates/LensFlareTemplate.h"
#include "world/objects/MeshObject.h"
#include "world/templates/PathTemplate.h"
#include "world/templates/TestBoxTemplate.h"
#include "characters/WeaponModuleTemplate.h"
#include "characters/WeaponTemplate.h"

namespace {

// Counts a class's own fields and not its parents': CLightTemplate is expected at 0 although its
// parent CBaseTemplate has 19. Block markers and headings count as well, so the number can be
// higher than the lines the class adds to the text form.
int FieldCount(const CPropertySchema& schema) {
  int count = 0;
  for (const CPropertyField* field = schema.FirstField; field; field = field->Next) ++count;
  return count;
}

// The schema comes from the item itself, so a reference to a base type still writes the fields of
// the real class, with the parents' keys before its own.
std::string Written(const CItem& item) {
  std::string text;
  item.GetSchema()->WriteFields(&item, text);
  return text;
}

// Fields that the text does not mention keep their values, so a test can set a start value first
// and see whether a line changed it. Each caller ends the text with an end-variables line.
void Read(CItem& item, const std::string& text) {
  CTextReader reader(text);
  CPropertySchema::ReadFields(&item, reader);
}

// What the console printed to stderr while the step ran.
std::string Printed(const std::function<void()>& step) {
  // Only one stderr capture can be open at a time in gtest, so a step must not call Printed
  // itself. Captured text no longer reaches the test output, which is why several checks print it
  // again on failure.
  testing::internal::CaptureStderr();
  step();
  return testing::internal::GetCapturedStderr();
}

// Counts newline characters, so a last line without one would not be counted. Both the written
// fields and the refusal messages are measured this way.
int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// The schemas and the category table are global to the process. They are filled before the first
// test because the items made in the tests are written, read and sized through them.
class FieldTablesTest : public testing::Test {
 protected:
  // Runs once for the whole suite, so the tests share one set of tables and must leave them as
  // they found them.
  static void SetUpTestSuite() {
    BuildAllPropertySchemas();
    // The rows as the game has them before the globals folder adds names: 16 weapon types, 138
    // standard animations, 11 damage effect types.
    gCategoryTable.FillDefaultRows();
  }
};

// Compares the described classes position by position with a fixed table. A class that is added,
// moved or given another parent, or a field that is added or removed, must be entered here too.
TEST_F(FieldTablesTest, SixtySevenClassesWithTheirParentsAndFieldCounts) {
  struct Expected {
    const char* name;
    // Null only for the root, CItem. The other rows name a class that must itself be in the table.
    const char* parent;
    // The class's own fields, without those it inherits.
    int fields;
  };
  // In table order.
  const Expected table[] = {
      {"CItem", nullptr, 0},
      {"CCamera", "CItem", 10},
      {"CTemplatePlug", "CItem", 3},
      {"CBaseTemplate", "CTemplatePlug", 19},
      {"CBaseObject", "CItem", 25},
      {"CLightTemplate", "CBaseTemplate", 0},
      {"CLightObject", "CBaseObject", 35},
      {"CGroupTemplate", "CBaseTemplate", 0},
      {"CGroupObject", "CBaseObject", 1},
      {"CScene", "CGroupObject", 0},
      {"CMeshTemplate", "CBaseTemplate", 33},
      {"CMeshObject", "CBaseObject", 9},
      {"CFeel", "CItem", 1},
      {"CMainFeel", "CFeel", 24},
      {"CEngineFeel", "CFeel", 18},
      {"CRenderingFeel", "CFeel", 79},
      {"CEditFeel", "CFeel", 37},
      {"CSceneMainFeel", "CFeel", 79},
      {"OrthoCamera", "CCamera", 0},
      {"AlignedCamera", "OrthoCamera", 0},
      {"PerspectiveCamera", "CCamera", 1},
      {"SchematicCamera", "AlignedCamera", 0},
      {"GameCamera", "PerspectiveCamera", 0},
      {"TPPGameCamera", "GameCamera", 0},
      {"CGameFeel", "CFeel", 86},
      {"CGameDebugFeel", "CFeel", 67},
      {"CBaseCharacterTemplate", "CMeshTemplate", 78},
      {"CBaseCharacterObject", "CMeshObject", 0},
      {"CPointLightObject", "CLightObject", 0},
      {"CSpotLightObject", "CLightObject", 3},
      {"CDirectionalLightObject", "CLightObject", 0},
      {"CPointLightTemplate", "CLightTemplate", 0},
      {"CSpotLightTemplate", "CLightTemplate", 0},
      {"CDirectionalLightTemplate", "CLightTemplate", 0},
      {"CTestBoxTemplate", "CBaseTemplate", 1},
      {"CTestBoxObject", "CBaseObject", 13},
      {"CTestSphereTemplate", "CTestBoxTemplate", 0},
      {"CTestSphereObject", "CTestBoxObject", 0},
      {"CFlagTemplate", "CGroupTemplate", 0},
      {"CFlagObject", "CGroupObject", 3},
      {"CPathTemplate", "CGroupTemplate", 2},
      {"CPathObject", "CGroupObject", 7},
      {"CParticleSystemTemplate", "CBaseTemplate", 54},
      {"CParticleSystemObject", "CBaseObject", 0},
      {"CGlobalFeel", "CFeel", 145},
      {"CItemTemplate", "CMeshTemplate", 17},
      {"CItemObject", "CMeshObject", 3},
      {"CCameraTemplate", "CGroupTemplate", 0},
      {"CCameraObject", "CGroupObject", 2},
      {"CClothTemplate", "CBaseTemplate", 6},
      {"CClothObject", "CBaseObject", 0},
      {"CBillboardSystem", "CItem", 31},
      {"CBillboardTemplate", "CBaseTemplate", 0},
      {"CBillboardObject", "CBaseObject", 1},
      {"CBillboardSystemTemplate", "CGroupTemplate", 1},
      {"CBillboardSystemObject", "CBaseObject", 0},
      {"CLensFlareTemplate", "CGroupTemplate", 25},
      {"CLensFlareObject", "CGroupObject", 0},
      {"CVehicleTemplate", "CBaseCharacterTemplate", 9},
      {"CVehicleObject", "CBaseCharacterObject", 0},
      {"CWeaponTemplate", "CItemTemplate", 62},
      {"CWeaponObject", "CItemObject", 0},
      {"CPatchTemplate", "CBaseTemplate", 0},
      {"CPatchObject", "CBaseObject", 0},
      {"CWeaponModuleTemplate", "CItemTemplate", 23},
      {"CWeaponModuleObject", "CItemObject", 0},
      {"CUserInterfaceFeel", "CFeel", 5},
  };
  int count = 0;
  const sDescribedClass* classes = GetDescribedClasses(&count);
  // The two size checks stop the test on failure, because the loop below indexes both arrays up to
  // count and would run past the end of the shorter one.
  ASSERT_EQ(67, count);
  ASSERT_EQ(67, int(sizeof table / sizeof table[0]));
  // Finds a schema by the text of its class name, so that parents can be compared as pointers to
  // the one schema object of each class.
  auto schemaOf = [&](const char* name) -> const CPropertySchema* {
    for (int i = 0; i < count; ++i)
      if (std::strcmp(classes[i].ClassName, name) == 0) return classes[i].Schema;
    // A misspelt parent name gives null here. It cannot pass unnoticed, since no table entry has a
    // null schema and the search for an earlier parent then fails.
    return nullptr;
  };
  for (int i = 0; i < count; ++i) {
    const Expected& expected = table[i];
    SCOPED_TRACE(expected.name);
    EXPECT_STREQ(expected.name, classes[i].ClassName);
    // Stops the test at an unbuilt schema, because its parent and its field list would say
    // nothing.
    ASSERT_TRUE(classes[i].Schema->Built);
    EXPECT_EQ(expected.parent ? schemaOf(expected.parent) : nullptr, classes[i].Schema->Parent);
    EXPECT_EQ(expected.fields, FieldCount(*classes[i].Schema));
    // Every schema is its own, and a parent stands earlier in the table.
    for (int j = 0; j < i; ++j) EXPECT_NE(classes[j].Schema, classes[i].Schema);
    // The parent has to stand before the child, not merely somewhere in the table: CScene at index
    // 9 is fine because CGroupObject is at index 8. The root has no parent and skips this.
    if (expected.parent) {
      const CPropertySchema* parent = schemaOf(expected.parent);
      bool earlier = false;
      for (int j = 0; j < i; ++j) earlier = earlier || classes[j].Schema == parent;
      EXPECT_TRUE(earlier);
    }
  }
}

// The block markers and the values the system itself keeps are the same few names across all the
// tables; markers are integers that the text form leaves out.
TEST_F(FieldTablesTest, BlockMarkersAndSystemFieldsAcrossAllTables) {
  // Sets drop repeats and ignore order, so the same name used by several classes counts once.
  std::set<std::string> markers, system;
  int count = 0;
  const sDescribedClass* classes = GetDescribedClasses(&count);
  for (int i = 0; i < count; ++i) {
    // Walking only each class's own fields misses nothing, because the parents are entries of the
    // same table and get their own turn.
    for (const CPropertyField* f = classes[i].Schema->FirstField; f; f = f->Next) {
      if (f->Flag == FIELD_BLOCK_MARKER) {
        EXPECT_EQ(PT_INT, f->GetType()) << f->Name;
        markers.insert(f->Name);
      }
      // Flag holds one value, so a field is either a block marker or a system field, never both.
      if (f->Flag == FIELD_SYSTEM) system.insert(f->Name);
    }
  }
  // The comparison is exact in both directions: an unexpected marker fails as well as a lost one.
  // Markers need not come in pairs; the light object, for example, has a begin and no end.
  EXPECT_EQ((std::set<std::string>{"s_baseobject_blk1_begin", "s_baseobject_blk1_end",
                                   "s_lightobject_blk1_begin", "s_meshobject_blk1_begin",
                                   "s_testboxobject_blk1_begin", "s_testboxobject_blk1_end",
                                   "s_itemobject_blk1_begin", "s_pathobject_blk1_begin",
                                   "s_pathobject_blk1_end", "s_billboardsystem_blk1_begin"}),
            markers);
  EXPECT_EQ((std::set<std::string>{"Type", "Name", "Version", "Format_version", "Last_modified",
                                   "ImportedFromFile", "Pak_lightmap_offset", "Pak_texture_offset",
                                   "Pak_colors_offset"}),
            system);
}

// An item is described by its class name, its schema and its item type. The three are checked on
// objects, a template, a camera and an embedded record, since the reading and writing code relies
// on what the item answers.
TEST_F(FieldTablesTest, ObjectsAndTemplatesAnswerTheirClassAndSchema) {
  CBillboardObject billboard;
  EXPECT_STREQ("CBillboardObject", billboard.GetClassName());
  EXPECT_EQ(&CBillboardObject::Schema, billboard.GetSchema());
  EXPECT_EQ(ITEM_OBJECT, billboard.GetItemType());
  // The embedded system is an item in its own right: it answers with its own class name and is
  // plain, although the billboard that holds it is an object.
  EXPECT_STREQ("CBillboardSystem", billboard.billboardSystem.GetClassName());
  EXPECT_EQ(ITEM_PLAIN, billboard.billboardSystem.GetItemType());
  // The local class describes nothing of its own, so it must answer with the name and schema it
  // inherits from CBaseCharacterObject.
  struct CTestCharacter : CBaseCharacterObject {
    void Draw(int) override {}
  } character;
  EXPECT_STREQ("CBaseCharacterObject", character.GetClassName());
  EXPECT_EQ(&CBaseCharacterObject::Schema, character.GetSchema());
  CWeaponTemplate weapon;
  EXPECT_STREQ("CWeaponTemplate", weapon.GetClassName());
  EXPECT_EQ(ITEM_TEMPLATE, weapon.GetItemType());
  SchematicCamera schematic(0, 0);
  EXPECT_STREQ("SchematicCamera", schematic.GetClassName());
  EXPECT_EQ(ITEM_PLAIN, schematic.GetItemType());
  EXPECT_EQ(3, schematic.cameraType);
}

// A round trip through the text form. Vectors are written with enough digits to come back exactly,
// while single floats are rounded to six decimals, so the two are compared differently below.
TEST_F(FieldTablesTest, CameraKeepsItsTenFieldsAndThePerspectiveItsFieldOfView) {
  PerspectiveCamera camera(640, 480);
  camera.cameraKind = 9;
  // 0.1 has no exact float form. The text shows the stored value, 0.1000000014901161, which proves
  // that the vector was not rounded to six decimals.
  camera.camPosition[0] = 0.1f;
  camera.camPosition[1] = -1234.5f;
  camera.camRotation[1] = 33.333333f;
  camera.camZoom = 0.1234567f;
  camera.renderMode = 10;
  camera.drawMode = 7;
  camera.camFOV = 0.7777777f;
  const std::string text = Written(camera);
  // Ten lines from CCamera and one, camFOV, from PerspectiveCamera.
  EXPECT_EQ(11, Lines(text));
  // Position 0 means that the text starts with these lines. The 4000 and the 1 were not set above;
  // they are what the new camera starts with.
  EXPECT_EQ(0u, text.find("    cameraType 4\n    cameraKind 9\n    camPosition 0.1000000014901161 -1234.5 "
                          "4000 1\n"));
  EXPECT_NE(std::string::npos, text.find("    camZoom 0.123457\n"));
  EXPECT_NE(std::string::npos, text.find("    aspect 1.333333\n"));
  EXPECT_NE(std::string::npos, text.find("    camFOV 0.777778\n"));

  // Starts with another size than the saved camera, so 640, 480 and the aspect can only come from
  // the text.
  PerspectiveCamera back(1, 1);
  Read(back, text + "end-variables\n");
  EXPECT_EQ(4, back.cameraType);
  EXPECT_EQ(9, back.cameraKind);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(camera.camPosition[i], back.camPosition[i]);
    EXPECT_EQ(camera.camRotation[i], back.camRotation[i]);
  }
  // 0.1234567 was written as 0.123457, so the rounded number is what returns.
  EXPECT_FLOAT_EQ(0.123457f, back.camZoom);
  EXPECT_EQ(640, back.width);
  EXPECT_EQ(480, back.height);
  EXPECT_FLOAT_EQ(1.333333f, back.aspect);
  EXPECT_EQ(10, back.renderMode);
  EXPECT_EQ(7, back.drawMode);
  EXPECT_FLOAT_EQ(0.777778f, back.camFOV);
  // Writing again gives the same text, because a number already rounded to six decimals rounds to
  // itself.
  EXPECT_EQ(text, Written(back));

  // The plain base has no field of view.
  CCamera base(2, 0);
  const std::string baseText = Written(base);
  EXPECT_EQ(10, Lines(baseText));
  EXPECT_EQ(std::string::npos, baseText.find("camFOV"));
  EXPECT_NE(std::string::npos, baseText.find("    aspect 1.000000\n"));
}

// The embedded record's keys stand in the text as if they were the owner's own, with no key for
// the record itself. The same must hold when reading.
TEST_F(FieldTablesTest, BillboardObjectCarriesTheEmbeddedSystemsKeysDirectly) {
  CBillboardObject billboard;
  std::snprintf(billboard.Name, sizeof billboard.Name, "Glow");
  billboard.billboardSystem.Texture_file = "glow.tga";
  // A choice is written as its number, so this one appears as 2 in the text below.
  billboard.billboardSystem.Face_camera = CBillboardSystem::FACE_ROTATE_Y;
  const std::string text = Written(billboard);

  std::string base;
  // Writes the same object through the parent's schema alone. That gives the exact part that must
  // come first, and its length marks where the embedded system's keys start.
  CBaseObject::Schema.WriteFields(&billboard, base);
  EXPECT_NE(std::string::npos, base.find("    Name Glow\n"));
  // Must hold before the next check, since compare throws if the offset lies past the end of the
  // text.
  ASSERT_EQ(0u, text.find(base)) << "the base object's keys come first";
  // Compares everything up to the end of the text, so an extra line fails like a missing one. The
  // 31 fields of CBillboardSystem less its marker and two headings make these 28 lines.
  EXPECT_EQ(0u, text.compare(base.size(), std::string::npos,
                             "    Texture_file glow.tga\n"
                             "    Face_camera 2\n"
                             "    Two_sided 0\n"
                             "    Rnd_pos_around_camera 0\n"
                             "    Color 1 1 1 1\n"
                             "    Tiles 1.000000\n"
                             "    Size 10.000000\n"
                             "    Aspect 1.000000\n"
                             "    Offset 0.000000\n"
                             "    Alpha_test 0\n"
                             "    Fogged 1\n"
                             "    Clamp_texture 0\n"
                             "    Blend_function 2\n"
                             "    Texture_center_U 0.500000\n"
                             "    Texture_center_V 0.500000\n"
                             "    Flare_animation_mode 0\n"
                             "    Flare_animation_square_fill 0.500000\n"
                             "    Flare_animation_cycle_time 1.000000\n"
                             "    Delay_time_after_cycle 0.000000\n"
                             "    Delay_time_after_cycle_rnd 0.000000\n"
                             "    Flare_animation_time_offset 0.000000\n"
                             "    Flare_secondary_color 1 1 1 0.1000000014901161\n"
                             "    Texture_U_drift 0.000000\n"
                             "    Texture_V_drift 0.000000\n"
                             "    Texture_rotation 0.000000\n"
                             "    Texture_U_repeat 0\n"
                             "    Texture_V_repeat 0\n"
                             "    Texture_animation_cycles 0.000000\n"));
  // Search is by substring, so the short s_baseobject covers both the begin and the end marker.
  for (const char* never : {"billboardSystem", "s_billboardsystem_blk1_begin",
                            "Billboard_properties", "Animation_properties", "s_baseobject"})
    EXPECT_EQ(std::string::npos, text.find(never)) << never;

  CBillboardObject back;
  // Keys are found by name and not by position: here two keys of the embedded system come before
  // Name, which belongs to the base object, and a double space follows the first key.
  Read(back, "    Texture_file  fire.tga\n    Size 2.5\n    Name Torch\nend-variables\n");
  EXPECT_EQ("fire.tga", back.billboardSystem.Texture_file);
  EXPECT_FLOAT_EQ(2.5f, back.billboardSystem.Size);
  EXPECT_STREQ("Torch", back.Name);

  // The template embeds the same record after the group template's keys.
  CBillboardSystemTemplate t;
  t.billboardSystem.Texture_file = "sparks.tga";
  const std::string templateText = Written(t);
  // Both lines are searched as one string, which proves that nothing stands between the last
  // inherited key and the first embedded one.
  EXPECT_NE(std::string::npos,
            templateText.find("    Pickup_distance 0.000000\n    Texture_file sparks.tga\n"));
  EXPECT_EQ(std::string::npos, templateText.find("billboardSystem"));
}

TEST_F(FieldTablesTest, BaseObjectTextHasEditorFieldsButNoMarkersOrHeaders) {
  CGroupObject object;
  object.Layer = 3;
  object.Fixed = 1;
  object.Object_movable = 2;
  const std::string text = Written(object);
  EXPECT_NE(std::string::npos, text.find("    Layer 3\n"));
  EXPECT_NE(std::string::npos, text.find("    Fixed 1\n"));
  EXPECT_NE(std::string::npos, text.find("    Object_movable 2\n"));
  // An empty name still gets its line, with the key and a space but no value.
  EXPECT_EQ(0u, text.find("    Rendered 0\n    Name \n"));
  for (const char* never : {"s_baseobject_blk1_begin", "s_baseobject_blk1_end",
                            "Object_properties"})
    EXPECT_EQ(std::string::npos, text.find(never)) << never;
  // 25 fields less the header and the two markers, and the group's one.
  EXPECT_EQ(22 + 1, Lines(text));

  // A mesh object writes its system-kept pak offsets but not its block marker.
  struct CTestMesh : CMeshObject {
    void Draw(int) override {}
  };
  CTestMesh mesh;
  const std::string meshText = Written(mesh);
  // The test sets nothing on the mesh, so the -1 and the 2 below are the values a new object
  // starts with.
  EXPECT_NE(std::string::npos, meshText.find("    Pak_lightmap_offset -1\n"));
  EXPECT_NE(std::string::npos, meshText.find("    Obstacle 2\n"));
  EXPECT_EQ(std::string::npos, meshText.find("s_meshobject_blk1_begin"));
}

// A refused choice leaves the field as it was, prints one line that names the field, and lets
// reading go on with the next key.
TEST_F(FieldTablesTest, ChoicesOutsideTheirNamesAreRefusedWithOneLine) {
  // A base object's "Rendered" has four names: 7 names none.
  CGroupObject object;
  // A start value other than 0 shows that a refusal keeps the old value and does not reset it.
  object.Rendered = 2;
  std::string printed = Printed([&] { Read(object, "    Rendered 7\nend-variables\n"); });
  EXPECT_EQ(2, object.Rendered);
  EXPECT_EQ(1, Lines(printed));
  EXPECT_NE(std::string::npos, printed.find("Rendered"));
  // The refused -1 does not block the same key further on: the 3 is the last of the four names, 0
  // to 3, and is stored. Only the first line prints.
  printed = Printed([&] { Read(object, "    Rendered -1\n    Rendered 3\nend-variables\n"); });
  EXPECT_EQ(3, object.Rendered);
  EXPECT_EQ(1, Lines(printed));

  // A weapon's "Category" picks a row of the character's animation grid: 99 is past the 16
  // weapon types, 15 is the last of them.
  CWeaponTemplate weapon;
  weapon.Category = 4;
  printed = Printed([&] { Read(weapon, "    Category 99\nend-variables\n"); });
  EXPECT_EQ(4u, weapon.Category);
  EXPECT_EQ(1, Lines(printed));
  // Both values are the last allowed ones, rows 0 to 15 and names 0 to 2, so nothing may be
  // printed.
  printed = Printed([&] { Read(weapon, "    Category 15\n    Tease_type 2\nend-variables\n"); });
  EXPECT_EQ(15u, weapon.Category);
  EXPECT_EQ(2u, weapon.Tease_type);
  EXPECT_TRUE(printed.empty()) << printed;
  // One step past each end: 3 is above the last name and -1 is below the first row. Each refusal
  // prints its own line, hence two.
  printed = Printed([&] { Read(weapon, "    Tease_type 3\n    Category -1\nend-variables\n"); });
  EXPECT_EQ(2u, weapon.Tease_type) << "row 10 has three names";
  EXPECT_EQ(15u, weapon.Category);
  EXPECT_EQ(2, Lines(printed));

  // The ammunition choices of the weapon module and the particle emitter's are checked too.
  CWeaponModuleTemplate module;
  // Trajectories run from 0 to 4, so 5 is refused and the field stays at its initial 0, while the
  // following Splash_damage is still read. The messages are captured only to keep them out of the
  // test output.
  Printed([&] { Read(module, "    Ammo_trajectory 5\n    Splash_damage 2\nend-variables\n"); });
  EXPECT_EQ(0, module.Ammo_trajectory);
  EXPECT_EQ(2, module.Splash_damage);
}

// Unlike an object's Rendered with its four names, a template's has three, so 2 is the highest
// number it takes from a file.
TEST_F(FieldTablesTest, TemplateRenderedIsANumberAndANameReadsAsZero) {
  CPathTemplate t;
  t.Rendered = 1;
  EXPECT_NE(std::string::npos, Written(t).find("    Rendered 1\n"));
  // The value is read as a number, and a word gives 0. That is a valid choice, so the field
  // changes from 1 to 0 without a message.
  const std::string printed = Printed([&] { Read(t, "    Rendered Above terrain\nend-variables\n"); });
  EXPECT_EQ(0, t.Rendered);
  EXPECT_TRUE(printed.empty()) << printed;
  Printed([&] { Read(t, "    Rendered 3\n    Unique 3\nend-variables\n"); });
  EXPECT_EQ(0, t.Rendered) << "the template's Rendered has three names";
  EXPECT_EQ(0, t.Unique);

  // A lens flare's own default lies past the names; a file that gives it back keeps it.
  CLensFlareTemplate flare;
  // SetDefaults stores 3 directly, without the check that a value from a file goes through.
  flare.SetDefaults();
  EXPECT_EQ(3, flare.Rendered);
  // The field already holds 3, so the result is 3 even if the line is refused.
  Printed([&] { Read(flare, "    Rendered 3\nend-variables\n"); });
  EXPECT_EQ(3, flare.Rendered);
}

// The grid has a row for each weapon type and a column for each standard animation. Cells outside
// it must be skipped when read and must give null when asked for.
TEST_F(FieldTablesTest, CharacterGridIsSizedByTheCategoryRows) {
  CBaseCharacterTemplate character;
  EXPECT_EQ(16, character.AnimationTypes.GetRows());
  EXPECT_EQ(138, character.AnimationTypes.GetColumns());
  // After the leading number come groups of row, column, count and that many values: 15 137 2 4 5
  // puts 4 and 5 into the last cell. The groups at row 16, column 200 and column -1 lie outside,
  // but their values must still be consumed, or the next group would start in the wrong place.
  Read(character,
       "    AnimationTypes -2561  15 137 2 4 5  16 0 3 7 8 9  2 200 1 6  0 -1 1 6  3 1 1 11\n"
       "    Allow_pickup 0\nend-variables\n");
  ASSERT_NE(nullptr, character.GetAnimationTypes(15, 137));
  EXPECT_EQ(2, character.GetAnimationTypes(15, 137)->count);
  EXPECT_EQ(5, character.GetAnimationTypes(15, 137)->data[1]);
  ASSERT_NE(nullptr, character.GetAnimationTypes(3, 1));
  EXPECT_EQ(11, character.GetAnimationTypes(3, 1)->data[0]);
  EXPECT_EQ(0, character.Allow_pickup) << "the cells outside were consumed";
  EXPECT_EQ(nullptr, character.GetAnimationTypes(16, 0));
  // This is what -1 becomes as an unsigned number, so a negative row is caught by the same upper
  // limit.
  EXPECT_EQ(nullptr, character.GetAnimationTypes(0xFFFFFFFFu, 0));
  EXPECT_EQ(nullptr, character.GetAnimationTypes(2, 200));

  const std::string text = Written(character);
  // Cells are written by row and then by column, whatever their order in the file: 3 1 comes
  // before 15 137. Empty cells and the refused groups leave no trace.
  EXPECT_NE(std::string::npos, text.find("    AnimationTypes -2561  3 1 1 11 15 137 2 4 5\n"));
}

// The arrays have one element for each of the 11 damage effect types. Reading changes elements but
// must not change the count, since code indexes them by effect type.
TEST_F(FieldTablesTest, ItemArmourArraysKeepTheirElevenElements) {
  CItemTemplate item;
  item.SetDefaults();
  // Checked first, because the lines below read element 10, the last one.
  ASSERT_EQ(11, item.Armor_multipliers_value.count);
  EXPECT_EQ(1.0f, item.Armor_multipliers_value.data[10]);
  EXPECT_EQ(0.0f, item.Armor_modifiers_time.data[10]);
  // The numbers are pairs of index and value: 0 0.5 1 1.5 sets elements 0 and 1. The second array
  // gets 13 pairs, and those for 11 and 12 lie past its end.
  Read(item, "    Armor_modifiers_time 0 0.5 1 1.5\n"
             "    Armor_multipliers_value 0 2 1 2 2 2 3 2 4 2 5 2 6 2 7 2 8 2 9 2 10 2 11 2 12 2\n"
             "end-variables\n");
  EXPECT_EQ(11, item.Armor_modifiers_time.count);
  EXPECT_EQ(1.5f, item.Armor_modifiers_time.data[1]);
  // Not named in the text, so it keeps its default.
  EXPECT_EQ(0.0f, item.Armor_modifiers_time.data[2]);
  EXPECT_EQ(11, item.Armor_multipliers_value.count);
  EXPECT_EQ(2.0f, item.Armor_multipliers_value.data[10]);
  EXPECT_EQ(0x2008u, item.GetFlags());
}

// The weapon and the weapon module must use the same list of names for these choices, so that a
// number means the same in both.
TEST_F(FieldTablesTest, SharedChoicesKeepOneNumbering) {
  CWeaponTemplate weapon;
  CWeaponModuleTemplate module;
  for (const char* name : {"Detonation_trigger", "Additional_effect_type", "Splash_damage",
                           "Ammo_trajectory"}) {
    CItem* a = &weapon;
    CItem* b = &module;
    // The cast is not checked at run time, so only names of choice fields may be added to the list
    // above.
    const auto* first = static_cast<const CEnumField*>(
        weapon.GetSchema()->FindFieldInChain(name, a));
    const auto* second = static_cast<const CEnumField*>(
        module.GetSchema()->FindFieldInChain(name, b));
    ASSERT_NE(nullptr, first) << name;
    ASSERT_NE(nullptr, second) << name;
    EXPECT_EQ(first->ValueNames, second->ValueNames) << name;
  }
  CItem* record = &weapon;
  const auto* trajectory = static_cast<const CEnumField*>(
      weapon.GetSchema()->FindFieldInChain("Ammo_trajectory", record));
  // The names run from 0 to 4, and a number on either side gives null. This is why the module
  // refuses an Ammo_trajectory of 5.
  EXPECT_STREQ("Throwed", trajectory->GetValueName(4));
  EXPECT_EQ(nullptr, trajectory->GetValueName(5));
  EXPECT_EQ(nullptr, trajectory->GetValueName(-1));
}

}  // namespace

namespace {

// The demo's own template files read through these tables without a refused value and write
// their field lines back as they stand in the files.
TEST_F(FieldTablesTest, DemoTemplatesReadThroughTheTables) {
  const char* source = std::getenv("DUNVARROW_SOURCE");
  // The variable must name the folder that contains data. Without it the test fails here, before
  // the null pointer would reach std::string.
  ASSERT_NE(nullptr, source);
  struct Demo {
    const char* path;
    // Points to one of the templates declared below, which outlive the loop so that their fields
    // can be checked after it.
    CBaseTemplate* t;
  };
  CGroupTemplate post, house;
  CTestBoxTemplate trigger;
  for (const Demo& demo : {Demo{"data/templates/objects/mooring_post.tmpdata", &post},
                           Demo{"data/templates/groups/riverside_house.tmpdata", &house},
                           Demo{"data/templates/triggers/gate_trigger.tmpdata", &trigger}}) {
    SCOPED_TRACE(demo.path);
    std::ifstream file(std::string(source) + "/" + demo.path);
    ASSERT_TRUE(file.good());
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    // The house's grouping side file is the file system's business, not the tables'.
    const std::string printed = Printed([&] { demo.t->LoadTemplateText(text); });
    EXPECT_EQ(std::string::npos, printed.find("Field ")) << printed;
    const std::string written = Written(*demo.t);
    // Two stretches are compared with the file: from the start up to Sound_range, and from
    // Object_usable to the end. The lines between them are not compared. Both keys must be in the
    // written text, since substr throws when its start is npos.
    EXPECT_NE(std::string::npos, text.find(written.substr(0, written.find("    Sound_range"))));
    EXPECT_NE(std::string::npos, text.find(written.substr(written.find("    Object_usable"))));
  }
  EXPECT_STREQ("GateTrigger", trigger.Name);
  EXPECT_EQ(CBaseTemplate::UNIQUE_ONE_INSTANCE, trigger.Unique);
  EXPECT_EQ("GateTrigger", trigger.LUA_class);
  EXPECT_EQ("house", house.Object_class);
  EXPECT_EQ(2, post.Rendered);
}

}  // namespace
