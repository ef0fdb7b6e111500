// The mesh template's own operations: the model transform, levels of detail, animation slots and
// their names, scene sub-objects, the companion files, the fatal path of an unbuilt template,
// the environment map and the associated cameras.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <memory>
#include <regex>
#include <string>

#include "core/Console.h"
#include "mesh/animation/AnimationManager.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "mesh/XsiTestScenes.h"
#include "mesh/xsi/XsFile.h"
#include "mesh/xsi/XsiMesh.h"
#include "mesh/xsi/XsiScene.h"
#include "render/Image.h"
#include "render/TextureManager.h"
#include "sound/SoundKeyBlock.h"
#include "characters/BaseCharacterTemplate.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/TemplateFilesFixture.h"

namespace {

using test_support::TemplateFilesTest;

TEST(MeshTemplateTest, BlankTemplateTakesTheMeshDefaults) {
  CMeshTemplate t;
  // The fields are first moved off their defaults, because a fresh template could pass these
  // checks without SetDefaults doing anything.
  t.Type = 0;
  t.Rendered = 0;
  t.Scale = 3;
  t.lodDistances[2] = 7;
  t.meshFile = "x.mesh";
  t.AppendAssociatedCamera({});
  t.SetDefaults();
  EXPECT_EQ(t.Type & OBJ_MESH, uint32_t(OBJ_MESH));
  EXPECT_EQ(t.Rendered, 1) << "above terrain";
  EXPECT_EQ(t.Scale, 1.0f);
  EXPECT_EQ(t.lodDistances[2], 250.0f);
  EXPECT_TRUE(t.meshFile.empty());
  EXPECT_TRUE(t.associatedCameras.empty());
  // SetDefaults resets the properties but does not make the template usable. The constructor that
  // takes a name sets this flag, even without a file.
  EXPECT_FALSE(t.initialised) << "nothing built its model";
  EXPECT_TRUE(CMeshTemplate(0, "named", nullptr).initialised);
}

TEST(MeshTemplateTest, ScaleAndPivotPlaceTheModel) {
  CMeshTemplate t(0, "pivoted", nullptr);
  t.Scale = 2;
  t.PivotPosition = Vector(1, 0, 0, 1);
  t.ApplyModelTransform();
  // The pivot is added before scaling: (0 + 1) x 2 gives 2. Scaling first would give 0 x 2 + 1,
  // which is 1.
  const Vector origin = t.modelMatrix * Vector(0, 0, 0, 1);
  EXPECT_FLOAT_EQ(origin.x, 2) << "(v + pivot) x scale";
  EXPECT_FLOAT_EQ(origin.y, 0);
  const Vector placed = t.mainModel.GetOwnerMatrix() * Vector(0, 0, 0, 1);
  EXPECT_FLOAT_EQ(placed.x, 2) << "the model is placed by the same matrix";

  // Both arguments are added to the present values: the scale becomes 2 + 1 = 3 and the pivot (1,
  // 1, 0). The point (1, 0, 0) then lands at x = (1 + 1) x 3 = 6 and y = (0 + 1) x 3 = 3. The
  // matrix is rebuilt by the call itself.
  t.AdjustScaleAndPivot(1, Vector(0, 1, 0, 0));
  const Vector moved = t.modelMatrix * Vector(1, 0, 0, 1);
  EXPECT_FLOAT_EQ(moved.x, 6);
  EXPECT_FLOAT_EQ(moved.y, 3);
}

// Its models ask the template whether they get a light-map layout (CMeshModel::BuildUVMap).
TEST(MeshTemplateTest, CharacterOrUnlitTemplatesLayOutNoLightmaps) {
  struct Case {
    const char* what;
    int32_t type;
    int32_t disabled;
    bool laysOut;
  };
  // Either condition is enough to turn the layout off, so each one is tried without the other.
  const Case cases[] = {{"plain", 0, 0, true},
                        {"character", int32_t(OBJ_CHARACTER), 0, false},
                        {"Disable_lightmaps", 0, 1, false}};
  for (const Case& c : cases) {
    CMeshTemplate t(-1, "Wall", nullptr);
    // The type is a set of bits, so the case's bit is added to what the constructor put there.
    t.Type |= c.type;
    t.Disable_lightmaps = c.disabled;
    EXPECT_EQ(t.LaysOutLightmaps(), c.laysOut) << c.what;
  }
}

TEST(MeshTemplateTest, LevelOfDetailQueriesKeepToLevelsOneToFour) {
  CMeshTemplate t(0, "lod", nullptr);
  t.lodModels[0] = std::make_unique<CMeshModel>();
  // Level n is lodModels[n - 1], so 0 and 5 lie outside the range. Level 2 is inside it but has no
  // model, and its distance reads as 0 even though a default distance is stored for it.
  struct {
    int level;
    bool present;
    float distance;
  } const cases[] = {{0, false, 0}, {1, true, 50}, {2, false, 0}, {5, false, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(t.HasLod(c.level), c.present) << "level " << c.level;
    EXPECT_EQ(t.GetLodDistance(c.level), c.distance) << "level " << c.level;
    // Setting comes after the two queries of the same round, so those still see the default. For a
    // level without a model it is refused.
    EXPECT_EQ(t.SetLodDistance(c.level, 75), c.present) << "level " << c.level;
  }
  EXPECT_EQ(t.GetLodDistance(1), 75);
  // This call takes the array index and not the level number: index 0 removes what HasLod knows as
  // level 1.
  t.DeleteLodMesh(0);
  EXPECT_FALSE(t.HasLod(1));
}

// Animation sets come from a stand-in parser: every ".xsi" file is a set 2.5 seconds long.
class MeshTemplateSlotsTest : public testing::Test {
 protected:
  void SetUp() override {
    SavedParser = CAnimationManager::ParseXsiAnimation;
    // The path is ignored, so no animation file has to exist. The lambda captures nothing, which
    // is what lets it convert to the plain function pointer.
    CAnimationManager::ParseXsiAnimation = [](const char*, std::unique_ptr<CAnimationSet>& set) {
      set = std::make_unique<CAnimationSet>();
      set->length = 2.5f;
      return true;
    };
    SavedMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
    Template.Has_shape_animation = 1;  // no animation cache is written
  }
  void TearDown() override {
    CAnimationManager::ParseXsiAnimation = SavedParser;
    gFileSystem.SetGameMode(SavedMode);
  }
  // Builds the path with the template's own rule, so LoadAnimation can cut the same folder off
  // again to get the slot's name.
  std::string AnimationPath(const char* name) const {
    std::string path;
    EXPECT_TRUE(Template.MakeAnimationPath(path, name));
    return path;
  }

  // The file is not read in these tests. Its path matters because plain animation names are built
  // from it, as in "templates\door!open".
  CMeshTemplate Template{0, "slots", "templates\\door.tmpdata"};
  bool (*SavedParser)(const char*, std::unique_ptr<CAnimationSet>&) = nullptr;
  bool SavedMode = false;
};

TEST_F(MeshTemplateSlotsTest, LoadIntoTheFirstFreeSlot) {
  Template.animationSlots[0] = std::make_unique<CAnimationDefinition>(0);
  // Slot -1 asks for the first free one. Slot 0 is taken above, so the answer must be 1.
  const int slot = Template.LoadAnimation(AnimationPath("walk.xsi").c_str(), -1, 0);
  ASSERT_EQ(slot, 1);
  const CAnimationDefinition& definition = *Template.animationSlots[1];
  EXPECT_EQ(definition.time, 2.5f) << "the set's length";
  EXPECT_EQ(definition.name, "walk.xsi") << "the path below the animations folder";
  EXPECT_EQ(definition.start, 0);
  EXPECT_EQ(definition.end, 100);
  ASSERT_TRUE(Template.soundBlocks[1]);
  EXPECT_NE(Template.soundBlocks[1]->FindBlock("_default_"), nullptr);
  EXPECT_EQ(Template.FindAnimationSlot("WALK.XSI"), 1) << "names compare ignoring case";
  EXPECT_EQ(Template.FindAnimationSlot("run"), -1);
  EXPECT_EQ(Template.FindAnimationSlot(nullptr), -1);

  // The number of sets in use is compared before and after, so the check does not depend on what
  // other tests left in the manager.
  const int used = gAnimationManager.UsedStubCount();
  EXPECT_TRUE(Template.DeleteAnimation(1));
  EXPECT_EQ(gAnimationManager.UsedStubCount(), used - 1) << "the set is released";
  // kAnimationSlots is one past the last slot, the nearest number that must be refused.
  EXPECT_FALSE(Template.DeleteAnimation(CMeshTemplate::kAnimationSlots));
  EXPECT_FALSE(Template.DeleteAnimation(-1));
}

TEST_F(MeshTemplateSlotsTest, FullSlotsReleaseTheSet) {
  // Definitions without a set are enough to count a slot as taken, and they leave the manager's
  // count alone.
  for (int slot = 0; slot < CMeshTemplate::kAnimationSlots; ++slot)
    Template.animationSlots[slot] = std::make_unique<CAnimationDefinition>(slot);
  const int used = gAnimationManager.UsedStubCount();
  EXPECT_EQ(Template.LoadAnimation(AnimationPath("walk.xsi").c_str(), -1, 0), -1);
  EXPECT_EQ(gAnimationManager.UsedStubCount(), used) << "the set acquired is let go again";
}

TEST_F(MeshTemplateSlotsTest, ReloadingASlotSwapsItsSet) {
  const int slot = Template.LoadAnimation(AnimationPath("walk.xsi").c_str(), -1, 0);
  ASSERT_EQ(slot, 0);
  // Taken after the first load, so the count already includes "walk.xsi". The swap adds one set
  // and drops one; if the old set were kept, the count would be one higher.
  const int used = gAnimationManager.UsedStubCount();
  EXPECT_EQ(Template.LoadAnimation(AnimationPath("run.xsi").c_str(), 0, 0), 0);
  EXPECT_EQ(gAnimationManager.UsedStubCount(), used) << "the old set is released";
  EXPECT_STREQ(Template.GetAnimationSet(0)->name, "run.xsi");
}

TEST_F(MeshTemplateSlotsTest, AnimationPathsAndNames) {
  std::string animations;
  ASSERT_TRUE(Template.MakeAnimationPath(animations, "x.xsi"));
  // "x.xsi" and the separator before it make six characters, so cutting them leaves the folder
  // without a trailing separator.
  animations.resize(animations.size() - 6);  // the folder alone
  struct {
    const char* name;
    bool made;
    std::string path;
  } const paths[] = {
      {"hero\\walk.xsi", true, animations + "\\hero\\walk.xsi"},
      {"open", true, "templates\\door!open"},
      {nullptr, false, ""},
      {"..\\walk.xsi", false, ""},  // out of the animations folder
      {"c:\\walk.xsi", false, ""},  // a drive path
      {"sub\\open", false, ""},     // a plain name is meant
      {"..", false, ""},
  };
  for (const auto& c : paths) {
    std::string out;
    EXPECT_EQ(Template.MakeAnimationPath(out, c.name), c.made) << (c.name ? c.name : "none");
    // The path is compared when one was made; a refused name promises nothing about the output
    // string.
    if (c.made) {
      EXPECT_EQ(out, c.path);
    }
  }
  // The way back from a path to a name. Below the animations folder the rest of the path is the
  // name; elsewhere it is what follows the last "!", so "door!a!b.ani" gives "b.ani". A path with
  // neither has no name.
  struct {
    std::string path;
    bool made;
    const char* name;
  } const names[] = {
      {animations + "\\hero\\walk.xsi", true, "hero\\walk.xsi"},
      {"templates\\door!open", true, "open"},
      {"templates\\door!a!b.ani", true, "b.ani"},
      {"elsewhere\\walk.xsi", false, ""},
      {"templates\\plain", false, ""},
  };
  for (const auto& c : names) {
    std::string out;
    EXPECT_EQ(MakeAnimationName(out, c.path.c_str()), c.made) << c.path;
    if (c.made) {
      EXPECT_EQ(out, c.name);
    }
  }
}

class MeshTemplateFilesTest : public TemplateFilesTest {
 protected:
  // A template loaded from templates\door.tmpdata with its model file and one animation set
  // named setName.
  std::unique_ptr<CMeshTemplate> MakeDoor(const std::string& setName, bool character = false) {
    // The three files have different contents, so a test that reads one at its new place also sees
    // that the right one arrived there.
    Write("templates\\door.tmpdata", "template\n  end-variables\n");
    Write("templates\\door.mesh", "model");
    Write("templates\\door!" + setName + ".ani", "animation");
    const std::string path = DataPath("templates\\door.tmpdata");
    std::unique_ptr<CMeshTemplate> t;
    if (character) {
      t = std::make_unique<CBaseCharacterTemplate>(0, "door", path.c_str());
    } else {
      t = std::make_unique<CMeshTemplate>(0, "door", path.c_str());
    }
    t->SetDefaults();
    // This text has no model block and would leave the template unloaded, so the flag and the
    // model path are filled in by hand.
    t->Loaded = 1;
    t->meshFile = DataPath("templates\\door.mesh");
    Set.SetName(setName.c_str());
    t->animationSlots[3] = std::make_unique<CAnimationDefinition>(3);
    // The slot borrows the fixture's set. A test has to put null back here before its template is
    // destroyed, or the template would release a set that the manager did not give out.
    t->animationSlots[3]->set = &Set;
    return t;
  }
  // Not from the manager: the slot lets go of it before the template is deleted.
  CAnimationSet Set;
};

TEST_F(MeshTemplateFilesTest, RenamingMovesTheCompanions) {
  Write("templates\\door.dlg.xsi", "dialog");
  std::unique_ptr<CMeshTemplate> t = MakeDoor("open", true);
  // The dialog model belongs to character templates, so this test asks for one and marks the
  // dialog as imported; its file then has to move along too.
  static_cast<CBaseCharacterTemplate&>(*t).Dialog_mesh_imported = 1;
  ASSERT_TRUE(t->RenameTemplateFile(DataPath("moved\\gate.tmpdata").c_str()));
  t->animationSlots[3]->set = nullptr;
  EXPECT_EQ(Read("moved\\gate.mesh"), "model");
  EXPECT_EQ(t->meshFile, DataPath("moved\\gate.mesh"));
  EXPECT_EQ(Read("moved\\gate!open.ani"), "animation");
  EXPECT_EQ(Read("moved\\gate.dlg.xsi"), "dialog");
  // The old names must be gone, which tells a move from a copy.
  EXPECT_FALSE(filetest::fs::exists(RealPath("templates\\door!open.ani")));
  EXPECT_FALSE(filetest::fs::exists(RealPath("templates\\door.mesh")));
}

TEST_F(MeshTemplateFilesTest, CopyingCopiesTheCompanions) {
  std::unique_ptr<CMeshTemplate> t = MakeDoor("open");
  // The template itself changes over to the new place: its own path and its model path point to
  // the copies afterwards, while the source files stay where they were.
  t->CopyNeededFiles(DataPath("moved\\gate.tmpdata").c_str());
  t->animationSlots[3]->set = nullptr;
  EXPECT_EQ(t->FilePath, DataPath("moved\\gate.tmpdata"));
  EXPECT_EQ(Read("moved\\gate.mesh"), "model");
  EXPECT_EQ(t->meshFile, DataPath("moved\\gate.mesh"));
  EXPECT_EQ(Read("moved\\gate!open.ani"), "animation");
  EXPECT_EQ(Read("templates\\door!open.ani"), "animation") << "the source stays";
}

// A set name from data that climbs out of the folder: neither move nor copy touches a file.
TEST_F(MeshTemplateFilesTest, SetNamesLeavingTheFolderAreRefused) {
  // A file outside the template's folder with known contents, which shows afterwards whether it
  // was moved or overwritten.
  Write("outside!x.ani", "secret");
  for (const char* operation : {"rename", "copy"}) {
    SCOPED_TRACE(operation);
    std::unique_ptr<CMeshTemplate> t = MakeDoor("..\\..\\outside!x");
    const std::string printed = Printed([&] {
      if (std::string(operation) == "rename") {
        // The rename as a whole still succeeds; it is the one animation with the bad name that is
        // left behind.
        ASSERT_TRUE(t->RenameTemplateFile(DataPath("moved\\gate.tmpdata").c_str()));
      } else {
        t->CopyNeededFiles(DataPath("moved\\gate.tmpdata").c_str());
      }
    });
    t->animationSlots[3]->set = nullptr;
    EXPECT_NE(printed.find("is not a plain file name"), std::string::npos) << printed;
    EXPECT_EQ(Read("outside!x.ani"), "secret");
    // Companion animations carry a "!" in their names, so a name with one in the target folder
    // would mean that an animation got through.
    for (const std::string& name : filetest::FolderNames(RealPath("moved")))
      EXPECT_EQ(name.find('!'), std::string::npos) << name;
    // What the rename left in the target folder must not be there when the copy is tried.
    filetest::fs::remove_all(RealPath("moved"));
    Write("templates\\door.mesh", "model");
  }
}

TEST_F(MeshTemplateFilesTest, ImportNamesTheTemplateAndCopiesItsModel) {
  const std::string scene = xsitest::OneTriangleScene();
  const xsitest::ScopedTextureManager textures;
  Write("sources\\Barrel Big.xsi", scene);
  CMeshTemplate t;
  const std::string folder = DataPath("props");
  ASSERT_EQ(t.ImportFromFile(DataPath("sources\\Barrel Big.xsi").c_str(), folder.c_str()), 0);
  // The mesh keeps the name with its blank. The template's name has an underscore instead and ":1"
  // to make it unique, and the files use the underscored name without that number.
  EXPECT_STREQ(t.GetMeshName(), "Barrel Big");
  EXPECT_STREQ(t.Name, "Barrel_Big:1") << "a unique name from the model's";
  EXPECT_EQ(t.FilePath, folder + "\\Barrel_Big.tmpdata");
  EXPECT_EQ(t.meshFile, folder + "\\Barrel_Big.xsi");
  EXPECT_EQ(Read("props\\Barrel_Big.xsi"), scene) << "the source beside the template";
  EXPECT_TRUE(t.initialised && t.Loaded);

  // The importer reads dotXSI only: any other file is refused, not thrown through the editor.
  CMeshTemplate other;
  const std::string printed = Printed([&] {
    EXPECT_EQ(other.ImportFromFile(DataPath("sources\\barrel.hrc").c_str(), folder.c_str()), -1);
  });
  EXPECT_NE(printed.find("Unable to load model"), std::string::npos) << printed;
  // A failed import leaves the template unusable, yet the source path is recorded all the same, as
  // the next check shows.
  EXPECT_FALSE(other.initialised);
  EXPECT_EQ(other.ImportedFromFile, DataPath("sources\\barrel.hrc"));
}

TEST_F(MeshTemplateFilesTest, XsObjectNamesAndPaths) {
  CXsFile scene;
  CXsMeshRecord mesh(0);
  // With the 30 letters of the scene name and "#" the template's name would have 66 characters. It
  // is too long to keep, so the object's part is replaced by "fix" and seven digits. The model
  // path still holds the full name.
  mesh.name = std::string(35, 'm');
  mesh.vertexCount = 3;
  mesh.positions.assign(9, 0.0f);
  mesh.normals.assign(9, 0.0f);
  mesh.triangleCount = 2;
  // With three vertices the valid indices are 0 to 2. The triangle with index 9 is dropped at
  // import, which leaves a count of 1.
  mesh.triangles = {0, 1, 2, 0, 1, 9};  // the second triangle names no vertex
  const std::string scene30(30, 's');
  CMeshTemplate t;
  ASSERT_EQ(t.LoadXsSubObject(mesh, scene, "", "objects\\", scene30.c_str(), ".xs"), 0);
  // The digits cannot be foreseen, so a pattern checks their number and place.
  EXPECT_TRUE(std::regex_match(std::string(t.Name), std::regex(scene30 + "#fix[0-9]{7}")))
      << t.Name;
  EXPECT_EQ(t.meshFile, Data() + "\\xs_files\\" + scene30 + "\\" + scene30 + ".xs." + mesh.name);
  EXPECT_EQ(t.mainModel.kind, uint32_t(MESH_XS_OBJECT));
  EXPECT_EQ(t.mainModel.TriangleCount(), 1);
  EXPECT_TRUE(t.initialised && t.Loaded);
  EXPECT_TRUE(t.IsTemporary());

  mesh.name = "lid";
  CMeshTemplate shortName;
  ASSERT_EQ(shortName.LoadXsSubObject(mesh, scene, "", "", "chest", ".xs"), 0);
  EXPECT_STREQ(shortName.Name, "chest#lid");

  // The scene name goes into the path twice, as folder and as file: 150 letters make 300
  // characters before anything else is added.
  const std::string longName(150, 'l');
  CMeshTemplate tooLong;
  const std::string printed = Printed([&] {
    EXPECT_EQ(tooLong.LoadXsSubObject(mesh, scene, "", "", longName.c_str(), ".xs"), -1);
  });
  EXPECT_NE(printed.find("PATH TOO LONG"), std::string::npos) << printed;
  EXPECT_FALSE(tooLong.initialised) << "the object is not imported";
}

TEST(MeshTemplateTest, XsiObjectsDropTheirMeshPrefix) {
  CXsiScene scene;
  CXsiMesh mesh;
  mesh.name = "MSH-lid";
  CMeshTemplate t;
  ASSERT_EQ(t.LoadXsiSubObject(mesh, scene, "", "objects\\", "chest", ".xsi"), 0);
  // The prefix "MSH-" is dropped from the template's name but stays in the model path, which has
  // to name the object as the scene does. Unlike the other scene kind, this path starts with the
  // folder passed in.
  EXPECT_STREQ(t.Name, "chest#lid");
  EXPECT_EQ(t.meshFile, "objects\\chest.xsi.MSH-lid") << "names an object of a dotXSI scene";
  EXPECT_EQ(t.ImportedFromFile, "chest");
  EXPECT_EQ(t.mainModel.kind, uint32_t(MESH_XSI_IMPORT));
}

TEST(MeshTemplateTest, CreateObjectNeedsALoadedTemplate) {
  CMeshTemplate t(0, "crate", "templates\\missing.tmpdata");
  // The file does not exist, so the template cannot become loaded and the caller gets null, which
  // it has to check for.
  EXPECT_EQ(t.CreateObject(), nullptr) << "a file without a model block gives no object";
  // Setting the flag by hand is enough for an object to be made, even though the model is empty.
  t.Loaded = 1;
  std::unique_ptr<CBaseObject> object(t.CreateObject());
  ASSERT_NE(dynamic_cast<CMeshObject*>(object.get()), nullptr);
  EXPECT_EQ(object->GetTemplate(), &t);
  // The count follows the object's life: taking up the template adds one, and deleting the object
  // takes it off again.
  EXPECT_EQ(t.UseCount, 1);
  object.reset();
  EXPECT_EQ(t.UseCount, 0);
}

// Nothing catches the exception: as in the program, it ends the process.
TEST(MeshTemplateDeathTest, UninitialisedTemplateEndsTheProgram) {
  // The constructor without arguments leaves the template uninitialised, which is the state that
  // must end the program.
  CMeshTemplate t;
  // An exception that leaves a noexcept function calls std::terminate. Without it the test
  // framework could catch the exception, and the process would not end.
  const auto uncaught = [&]() noexcept { t.CreateObject(); };
  // The statement runs in a child process. Ending by a signal or with a code other than 0 counts,
  // as the way a process terminates differs between platforms; the message is looked for in its
  // error output.
  EXPECT_EXIT(
      uncaught(), [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); },
      "Not initialised mesh template used");
}

// Textures in memory already and no GL: the start mode of the agent.
class MeshTemplateTexturesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The manager is reached through a global pointer, so the test swaps in its own and puts the
    // old one back in TearDown, before the fixture's manager is destroyed.
    SavedTextures = gTextureManager;
    gTextureManager = &Textures;
    SavedStartMode = CConsole::GetStartMode();
    CConsole::SetStartMode(1);
    Textures.Register("dummy.tga", TEXTURE_SYSTEM);
    for (const char* name : {"chrome.tga", "gold.tga"}) {
      auto* picture = new CImage;
      picture->CreateBlank(4, 4, 24);
      // Register returns the index of the slot, which is used at once to attach the picture. The
      // picture counts as one load reference, the base for the counts checked below.
      Textures.Slots[size_t(Textures.Register(name, 0))].AttachImage(picture);
    }
  }
  void TearDown() override {
    gTextureManager = SavedTextures;
    CConsole::SetStartMode(SavedStartMode);
  }
  // Looks the slot up anew on each call. The result of Find is used as an index without a check,
  // so the name must have been registered in category 0.
  const CTextureSlot& Slot(const char* name) const {
    return Textures.Slots[size_t(Textures.Find(name, 0))];
  }

  CTextureManager Textures;
  CTextureManager* SavedTextures = nullptr;
  int SavedStartMode = 0;
};

TEST_F(MeshTemplateTexturesTest, EnvironmentMapIsBoundOnceAndFollowsItsFile) {
  {
    // The template lives in an inner block so that its destruction can be checked after the block.
    CMeshTemplate t(0, "mirror", nullptr);
    t.Environment_map_texture_file = "chrome.tga";
    t.UpdateProperties();
    EXPECT_EQ(t.environmentSlot, Textures.Find("chrome.tga", 0)) << "registered in category 0";
    EXPECT_EQ(Slot("chrome.tga").BindReferences, 1);
    EXPECT_EQ(Slot("chrome.tga").LoadReferences, 2) << "the picture's own and the template's";
    // Updating again with the same file must not take more references, since a single release
    // could not give them back.
    t.UpdateProperties();
    EXPECT_EQ(Slot("chrome.tga").BindReferences, 1) << "bound once however often it is updated";

    t.Environment_map_texture_file = "gold.tga";
    t.UpdateProperties();
    EXPECT_EQ(Slot("chrome.tga").BindReferences, 0) << "the old file's references are dropped";
    EXPECT_EQ(Slot("chrome.tga").LoadReferences, 1);
    EXPECT_EQ(Slot("gold.tga").BindReferences, 1);

    t.Environment_map_texture_file.clear();
    t.UpdateEnvironmentMap();
    // Slot 0 stands for no environment map.
    EXPECT_EQ(t.environmentSlot, 0);
    EXPECT_EQ(Slot("gold.tga").BindReferences, 0);
    // The map is bound once more just before the block ends, so the destructor has a reference to
    // give back.
    t.Environment_map_texture_file = "gold.tga";
    t.UpdateEnvironmentMap();
  }
  EXPECT_EQ(Slot("gold.tga").BindReferences, 0) << "the template lets go when it is deleted";
}

// An object taking up a mesh template loads and binds the template's material textures: the
// drawing binds each material's GL texture, and without it the model shows its bare colour.
TEST_F(MeshTemplateTexturesTest, AnObjectTakingUpTheTemplateBindsItsMaterialTextures) {
  CMeshTemplate t(0, "crate", nullptr);
  auto* material = new CMeshMaterial("gold.tga");
  // No loader has filled in the slot, so the material is tied to its texture by hand.
  material->textureSlot = Textures.Find("gold.tga", 0);
  t.GetMainModel()->AppendMaterial(material);
  // Nothing is bound before an object takes up the template, so a binding found later comes from
  // BindTemplate.
  ASSERT_EQ(material->boundTexture, 0);
  {
    // The object is declared after the template and in an inner block, so it goes first and can
    // still reach the template while it lets go.
    CMeshObject crate;
    crate.BindTemplate(&t);
    EXPECT_EQ(Slot("gold.tga").BindReferences, 1);
    EXPECT_EQ(material->boundTexture, int32_t(Slot("gold.tga").GLName));
    EXPECT_GE(Slot("gold.tga").LoadReferences, 2) << "the picture's own and the template's";
  }
}

TEST(MeshTemplateTest, AssociatedCameraList) {
  CMeshTemplate t(0, "raft", nullptr);
  // One local camera is reused for both entries. The list keeps copies: "Stern" is still found
  // after the local has been renamed.
  CMeshTemplate::sAssociatedCamera camera;
  camera.name = "Stern";
  camera.tag = 4;
  t.AppendAssociatedCamera(camera);
  camera.name = "bow";
  camera.tag = 7;
  // Returns the address of the stored copy, not of the argument. Unlinking takes this address.
  const CMeshTemplate::sAssociatedCamera* bow = t.InsertAssociatedCamera(camera);
  EXPECT_EQ(&t.associatedCameras.front(), bow) << "inserted at the head";
  EXPECT_EQ(t.FindAssociatedCamera("STERN"), &t.associatedCameras.back());
  EXPECT_EQ(t.FindAssociatedCameraByTag(7), bow);
  EXPECT_EQ(t.FindAssociatedCameraByTag(-1), nullptr);
  EXPECT_TRUE(t.UnlinkAssociatedCamera(bow));
  EXPECT_FALSE(t.UnlinkAssociatedCamera(&camera)) << "not in the list";
  // The unlinked camera is looked for by its tag, because the pointer to it must not be used any
  // more.
  EXPECT_EQ(t.FindAssociatedCameraByTag(7), nullptr);
  t.DeleteAssociatedCameras();
  EXPECT_TRUE(t.associatedCameras.empty());
}

}  // namespace
