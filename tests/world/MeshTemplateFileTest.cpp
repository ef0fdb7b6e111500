// The mesh template's file sections: what a saved template reads back as, the old model block,
// files without models, model names that would leave their folder, the camera count and the
// animation slots with their sound blocks. Models come from ".meshbin" caches written here.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModelFixtures.h"
#include "sound/SoundKeyBlock.h"
#include "world/templates/MeshTemplate.h"
#include "world/TemplateFilesFixture.h"

namespace {

using test_support::TemplateFilesTest;

// Load writes a template's text, reads it through a real CMeshTemplate and keeps the console
// output in printed. A model named "barrel.mesh" is found through the "barrel.meshbin" cache
// beside it, so most tests write just that cache.
class MeshTemplateFileTest : public TemplateFilesTest {
 protected:
  // A model cache below the data folder: the object-list model of the mesh fixtures.
  void WriteModel(const std::string& relative) {
    CMeshModel model;
    mesh_fixtures::BuildTextModel(model, MESH_OBJECT_LIST);
    filetest::fs::create_directories(RealPath(relative).parent_path());
    CChunkFile file;
    // A failing ASSERT leaves this helper, not the test that called it: the test is marked as
    // failed but runs on.
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, DataPath(relative).c_str()));
    ASSERT_TRUE(model.TransferMeshbin(file));
    ASSERT_TRUE(file.Close());
  }
  // A template of templates\<name>.tmpdata with the text after its property block, read.
  std::unique_ptr<CMeshTemplate> Load(const std::string& sections, int version = 5,
                                      const char* name = "barrel") {
    const std::string relative = std::string("templates\\") + name + ".tmpdata";
    // The property block holds nothing but the version, so the sections passed in start right
    // after "end-variables", where the reader looks for animations and models.
    Write(relative, "template\n    Format_version " + std::to_string(version) +
                        "\n  end-variables\n" + sections);
    auto t = std::make_unique<CMeshTemplate>(0, name, DataPath(relative).c_str());
    // Defaults go in before the text is read, so a property the text leaves out keeps its default.
    t->SetDefaults();
    printed = Printed([&] { t->LoadText(); });
    return t;
  }
  // Slot 0 is the main model. Slot n above it is the level of detail kept in lodModels[n - 1].
  static std::string MainModelBlock(const std::string& file) {
    return "meshes\n  slot 0\n    file " + file + "\n    dist 0\n  end-slot\nmeshes-end\n";
  }

  // Replaced by the next Load, so a test must look at it before loading again.
  std::string printed;
};

TEST_F(MeshTemplateFileTest, ASavedTemplateReadsBackWithItsModelsMaterialsSlotsAndCameras) {
  // Saving moves an existing file into the Backup folder, so there has to be one for the backup
  // check further down.
  Write("templates\\barrel.tmpdata", "the file before\n");
  CMeshTemplate t(0, "barrel", DataPath("templates\\barrel.tmpdata").c_str());
  t.SetDefaults();
  t.Scale = 2.5f;
  mesh_fixtures::BuildTextModel(t.mainModel, MESH_OBJECT_LIST);
  t.mainModel.SetOwner(&t);
  t.meshFile = DataPath("models\\barrel.mesh");  // an object list is kept beside its template
  t.mainModel.materials->twoSided = true;
  t.mainModel.materials->obstacle = 3;
  t.lodModels[0] = std::make_unique<CMeshModel>();
  mesh_fixtures::BuildTextModel(*t.lodModels[0], MESH_OBJECT_LIST);
  t.lodModels[0]->materials->next->fullbright = true;
  // Distances are written as whole numbers with the fraction cut off, not rounded: 75.9 becomes
  // "dist 75" and reads back as 75.
  t.lodDistances[0] = 75.9f;
  // lodModels[1] stays empty on purpose. The gap must survive the round trip: the file gets slots
  // 0, 1 and 3, and the last model must not slide down into slot 2.
  t.lodModels[2] = std::make_unique<CMeshModel>();
  mesh_fixtures::BuildTextModel(*t.lodModels[2], MESH_OBJECT_LIST);
  t.lodDistances[2] = 300;

  t.animationSlots[3] = std::make_unique<CAnimationDefinition>(3);
  t.animationSlots[3]->name = "open";
  t.animationSlots[3]->looped = 1;
  t.animationSlots[3]->bounds.min = Vector(-1.25f, 0, -0.5f, 1);
  // The six numbers of bbox02 carry no w, so the w of 1 found after reading is supplied by the
  // reader.
  t.animationSlots[3]->bounds.max = Vector(1.25f, 2.123456f, 0.5f, 1);
  t.soundBlocks[3] = std::make_unique<CSoundKeyBlockList>();
  // A block added later starts with the keys of the first one, which is why key 0 of "wood" can be
  // used below without adding it.
  t.soundBlocks[3]->AddBlock("_default_")->AddKey("creak", 0.5)->script = "OnCreak";
  // A later block fires what the first one does once read back.
  t.soundBlocks[3]->AddBlock("wood")->keys[0]->script = "OnCreak";

  CMeshTemplate::sAssociatedCamera camera;
  camera.name = "raft_view";
  // Values that a float cannot hold exactly are chosen here. 0.1f is written as
  // 0.1000000014901161, with enough digits to give the same float again, so the checks after
  // reading can ask for exact equality.
  camera.position = Vector(0.1f, -2.5f, 1e-7f, 1);
  camera.rotation = Vector(10, 20.123456789f, -30, 1);
  camera.size = 3.3f;
  camera.tag = 7;
  t.associatedCameras.push_back(camera);
  camera.name = "second";
  camera.tag = -1;
  t.associatedCameras.push_back(camera);
  t.SaveText();

  EXPECT_EQ(t.Format_version, 5);
  EXPECT_EQ(Read("Backup\\templates\\barrel.bak"), "the file before\n");
  const std::string text = Read("templates\\barrel.tmpdata");
  // Some fragments span several lines to pin what follows what. Numbering differs between
  // sections: lodModels[2] is "slot 3" among the meshes, but its file is "barrel.2.mesh" and its
  // materials stand under "material-params-lod 2".
  for (const char* line :
       {"    Format_version 5\n", "  end-variables\nanimations\n  slot\t3\n",
        "    bbox02 -1.25000000 0.00000000 -0.50000000 1.25000000 2.12345600 0.50000000\n",
        "  slot 0\n    file barrel.mesh\n    dist 0\n  end-slot\n",
        "  slot 1\n    file barrel.0.mesh\n    dist 75\n  end-slot\n",
        "  slot 3\n    file barrel.2.mesh\n    dist 300\n  end-slot\nmeshes-end\n",
        "\nmaterial-params-lod 2\n  material\n",
        "num-of-associated-cameras 2\n  associated_camera raft_view 0.1000000014901161 -2.5 "
        "1.000000011686097e-07 10 20.12345695495605 -30 3.299999952316284 7\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  // The object-list models are written beside the template, each with its cache.
  for (const char* file : {"templates\\barrel.meshbin", "templates\\barrel.0.meshbin",
                           "templates\\barrel.2.meshbin"})
    EXPECT_TRUE(filetest::fs::exists(RealPath(file))) << file;

  // A second template reads the same path, so what is checked below comes from the file and not
  // from the first object's memory.
  CMeshTemplate back(0, "barrel", DataPath("templates\\barrel.tmpdata").c_str());
  back.SetDefaults();
  printed = Printed([&] { back.LoadText(); });
  ASSERT_TRUE(back.Loaded) << printed;
  EXPECT_EQ(back.Format_version, 5);
  EXPECT_EQ(back.Scale, 2.5f);
  // The model path was in "models" before saving. The file holds a bare name, which reads back as
  // a path in the template's folder.
  EXPECT_EQ(back.meshFile, DataPath("templates\\barrel.mesh"));
  EXPECT_EQ(back.mainModel.TriangleCount(), 4);
  ASSERT_NE(back.lodModels[0], nullptr);
  EXPECT_EQ(back.lodModels[0]->TriangleCount(), 4);
  EXPECT_EQ(back.lodModels[1], nullptr);
  ASSERT_NE(back.lodModels[2], nullptr);
  EXPECT_EQ(back.lodModels[3], nullptr);
  EXPECT_EQ(back.lodDistances[0], 75.0f);
  EXPECT_EQ(back.lodDistances[2], 300.0f);
  EXPECT_TRUE(back.mainModel.materials->twoSided);
  EXPECT_EQ(back.mainModel.materials->obstacle, 3);
  EXPECT_TRUE(back.lodModels[0]->materials->next->fullbright);

  ASSERT_NE(back.animationSlots[3], nullptr);
  const CAnimationDefinition& slot = *back.animationSlots[3];
  EXPECT_EQ(slot.name, "open");
  EXPECT_EQ(slot.looped, 1);
  EXPECT_EQ(slot.bounds.min.x, -1.25f);
  EXPECT_EQ(slot.bounds.max.y, 2.123456f);
  EXPECT_EQ(slot.bounds.max.w, 1.0f);
  ASSERT_NE(back.soundBlocks[3], nullptr);
  ASSERT_EQ(back.soundBlocks[3]->BlockCount(), 2);
  ASSERT_NE(back.soundBlocks[3]->blocks[0]->FindKey("creak"), nullptr);
  EXPECT_EQ(back.soundBlocks[3]->blocks[0]->FindKey("creak")->script, "OnCreak");
  EXPECT_EQ(back.soundBlocks[3]->blocks[1]->name, "wood");
  // No key was added to "wood" by name; the one it has came over from the first block.
  EXPECT_EQ(back.soundBlocks[3]->blocks[1]->keys.size(), 1u);
  // The remaining slots must stay empty in both arrays, so reading slot 3 made no definition or
  // sound block elsewhere.
  for (int i = 0; i < CMeshTemplate::kAnimationSlots; ++i) {
    if (i != 3) {
      EXPECT_FALSE(back.animationSlots[i] || back.soundBlocks[i]) << i;
    }
  }

  ASSERT_EQ(back.associatedCameras.size(), 2u);
  const CMeshTemplate::sAssociatedCamera& read = back.associatedCameras.front();
  EXPECT_EQ(read.name, "raft_view");
  EXPECT_EQ(read.position.x, 0.1f);
  EXPECT_EQ(read.position.z, 1e-7f);
  EXPECT_EQ(read.rotation.y, 20.123456789f);
  EXPECT_EQ(read.size, 3.3f);
  EXPECT_EQ(read.tag, 7);
  EXPECT_EQ(back.associatedCameras.back().tag, -1);

  // Written again unchanged, the file is the same text.
  back.SaveText();
  // Rounding happens on the first save at the latest: back already holds 75 instead of 75.9, so a
  // second save has nothing left to change.
  EXPECT_EQ(Read("templates\\barrel.tmpdata"), text);
}

TEST_F(MeshTemplateFileTest, AModelThatWasNeverReadIsNotWrittenOverItsFile) {
  Write("templates\\barrel.mesh", "the model's text\n");
  CMeshTemplate t(0, "barrel", DataPath("templates\\barrel.tmpdata").c_str());
  // The defaults build no model, so the template has nothing of its own to put into the model
  // file. Writing it out anyway would replace good model text with an empty model.
  t.SetDefaults();
  t.SaveText();
  EXPECT_EQ(Read("templates\\barrel.mesh"), "the model's text\n");
  // The template still names its model, by a file name made from its own, although meshFile is
  // empty.
  EXPECT_NE(Read("templates\\barrel.tmpdata").find("    file barrel.mesh\n"), std::string::npos);
}

TEST_F(MeshTemplateFileTest, TheOldModelBlockLoadsItsLodEntriesAtTheirDefaultDistances) {
  WriteModel("templates\\barrel.meshbin");
  WriteModel("templates\\barrel_far.meshbin");
  // Version 4 names its models one by one, without distances. The number after "lod" is the index
  // in lodModels, and 7 lies beyond the last level, so that entry is passed over without ending
  // the block.
  auto t = Load("Mesh-file barrel.mesh\nMesh-file-lod0 barrel_far.mesh\n"
                "Mesh-file-lod7 barrel_far.mesh\nmaterial-params\n  material\n"
                "    two-sided 1\n  end-material\nend-material-params\n",
                4);
  ASSERT_TRUE(t->Loaded) << printed;
  EXPECT_EQ(t->meshFile, DataPath("templates\\barrel.mesh"));
  EXPECT_EQ(t->mainModel.TriangleCount(), 4);
  ASSERT_NE(t->lodModels[0], nullptr);
  EXPECT_EQ(t->lodModels[0]->TriangleCount(), 4);
  // The old block has no distance to give, so the first level keeps its default of 50.
  EXPECT_EQ(t->lodDistances[0], 50.0f);
  for (int i = 1; i < CMeshTemplate::kLodLevels; ++i) EXPECT_EQ(t->lodModels[i], nullptr);
  // The word after the old block is the material block's.
  EXPECT_TRUE(t->mainModel.materials->twoSided);
}

TEST_F(MeshTemplateFileTest, AFileWithoutTheModelBlockOfItsVersionStaysUnloaded) {
  // The model cache exists, so a template that stays unloaded does so because of its text and not
  // because a model is absent.
  WriteModel("templates\\barrel.meshbin");
  struct sCase {
    const char* what;
    int version;
    std::string sections;
  };
  // The version decides which block is looked for. Naming the other version's block counts the
  // same as having none, even when the model it names could be read.
  const sCase cases[] = {
      {"version 4 naming the current block", 4, MainModelBlock("barrel.mesh")},
      {"version 5 naming the old block", 5, "Mesh-file barrel.mesh\n"},
      {"no model block", 5, "material-params\nend-material-params\n"},
      {"nothing after the properties", 5, ""},
  };
  for (const sCase& c : cases) {
    auto t = Load(c.sections, c.version);
    EXPECT_FALSE(t->Loaded) << c.what;
    EXPECT_EQ(t->mainModel.kind, uint32_t(MESH_NOT_LOADED)) << c.what;
    EXPECT_TRUE(t->meshFile.empty()) << c.what;
  }
}

TEST_F(MeshTemplateFileTest, MaterialBlocksGoToTheirModelsInOrderAndSkipWhatIsNotThere) {
  WriteModel("templates\\barrel.meshbin");
  // Materials are matched by position. The model has two, so the third entry is skipped, and its
  // shader name, the word "material", must not be taken for the start of another entry. The blocks
  // for the absent level 2 and for a level without a number are skipped up to their end line,
  // which leaves the camera list readable.
  auto t = Load(MainModelBlock("barrel.mesh") +
                "material-params\n  material\n    alpha-test 1\n  end-material\n"
                "  material\n    two-sided 1\n  end-material\n"
                "  material\n    shader-name material\n  end-material\nend-material-params\n"
                "material-params\n  material\n    obstacle 4\n    fullbright 1\n"
                "  end-material\nend-material-params\n"
                "material-params-lod 2\n  material\n    obstacle 9\n  end-material\n"
                "end-material-params\n"
                "material-params-lod\nend-material-params\n"
                "num-of-associated-cameras 1\n  associated_camera c 1 2 3 4 5 6 7 8\n");
  ASSERT_TRUE(t->Loaded) << printed;
  const CMeshMaterial* first = t->mainModel.materials;
  const CMeshMaterial* second = first->next;
  // A second block starts again at the first material.
  EXPECT_TRUE(first->alphaTest);
  // Both blocks reach the first material: alphaTest came from the first block and is still set
  // after the second added its own values.
  EXPECT_TRUE(first->fullbright);
  EXPECT_EQ(first->obstacle, 4);
  EXPECT_TRUE(second->twoSided);
  // The third entry's shader name must not land on the last material there is.
  EXPECT_EQ(second->shaderName, "default");
  EXPECT_EQ(second->next, nullptr);
  // A material block fills a model that exists; it does not create the level it names.
  EXPECT_EQ(t->lodModels[2], nullptr);
  // A block without its number ends at its own end.
  EXPECT_EQ(t->associatedCameras.size(), 1u);
}

// A model beside the template named with folder parts (or a drive) is read by its file name from
// the template's own folder, which it cannot leave: the template keeps its model.
TEST_F(MeshTemplateFileTest, ModelNamesWithFolderPartsReadTheFileBesideTheTemplate) {
  // A cache where each name points, so that only the dropped folder part reads the one beside.
  WriteModel("barrel.meshbin");
  WriteModel("templates\\sub\\barrel.meshbin");
  WriteModel("templates\\barrel.meshbin");
  for (const char* name : {"..\\barrel.mesh", "sub\\barrel.mesh", "sub/barrel.mesh",
                           "c:barrel.mesh", "\\barrel.mesh", "..\\..\\other\\barrel.mesh"}) {
    // The name rule holds for the main model and for the levels of detail, so each name goes
    // through slot 0 and slot 1.
    for (bool lod : {false, true}) {
      SCOPED_TRACE(std::string(name) + (lod ? " as level 1" : ""));
      std::string block = "meshes\n  slot " + std::string(lod ? "1" : "0") + "\n    file " +
                          name + "\n  end-slot\nmeshes-end\n";
      auto t = Load(block);
      EXPECT_NE(printed.find(std::string("the model file name \"") + name +
                             "\" has folder parts; \"barrel.mesh\" beside the template is read"),
                std::string::npos) << printed;
      if (lod) {
        ASSERT_NE(t->lodModels[0], nullptr);
        // Slot 1 fills lodModels[0]. Its kind shows that the cache beside the template was really
        // read.
        EXPECT_EQ(t->lodModels[0]->kind, uint32_t(MESH_OBJECT_LIST));
      } else {
        EXPECT_EQ(t->meshFile, DataPath("templates\\barrel.mesh"));
        EXPECT_EQ(t->mainModel.kind, uint32_t(MESH_OBJECT_LIST));
      }
    }
  }
}

TEST_F(MeshTemplateFileTest, ModelNamesThatAreNoFileNameOrLeaveTheDataFolderAreRefused) {
  // The names end in "..", end in a separator and so leave no file name, or start like a scene
  // object's path but climb out of the data folder or begin with a slash.
  for (const char* name : {"..", "sub\\..", "sub\\", "xs_files\\..\\..\\a.xs.b",
                           "/xs_files/a.xs.b"}) {
    for (bool lod : {false, true}) {
      std::string block = "meshes\n  slot " + std::string(lod ? "1" : "0") + "\n    file " +
                          name + "\n  end-slot\nmeshes-end\n";
      auto t = Load(block);
      EXPECT_NE(printed.find(std::string("the model file name \"") + name +
                             "\" is not a file name inside its folder"),
                std::string::npos)
          << name << ": " << printed;
      EXPECT_TRUE(t->meshFile.empty()) << name;
      EXPECT_EQ(t->mainModel.kind, uint32_t(MESH_NOT_LOADED)) << name;
      // Whichever slot held the name, neither the main model nor the first level may be filled.
      EXPECT_EQ(t->lodModels[0], nullptr) << name;
    }
  }
  // A sub-object's path lies below the data folder, where its scene's objects are kept.
  auto t = Load(MainModelBlock("xs_files\\a\\a.xs.box"));
  // No such file is written here, so the check is on the name alone: it is kept with its folders,
  // below the data folder instead of the template's.
  EXPECT_EQ(t->meshFile, DataPath("xs_files\\a\\a.xs.box"));
  EXPECT_EQ(printed.find("the model file name"), std::string::npos) << printed;
}

TEST_F(MeshTemplateFileTest, OnlyTheWholeCameraLinesThatAreThereAreRead) {
  WriteModel("templates\\barrel.meshbin");
  // The blank line between the two cameras must be skipped, not taken for the end of the list.
  const std::string cameras =
      "  associated_camera a 1 2 3 4 5 6 7 8\n"
      "\n"
      "  associated_camera b 1 2 3 4 5 6 7 -2\n";
  struct sCase {
    std::string tail;
    std::vector<std::string> names;
  };
  const std::string longName(70, 'n');
  // The number is an upper limit, not a promise. With 2000000000 the reading ends with the text,
  // with 1 it stops after "a", and with -3 it does not begin. A line with seven numbers instead of
  // eight, or with "x" for one, ends the list there: the cameras before it are kept and the good
  // ones after it are not read. A name of 70 letters is cut to 59.
  const sCase cases[] = {
      {"num-of-associated-cameras 2000000000\n" + cameras, {"a", "b"}},
      {"num-of-associated-cameras 1\n" + cameras, {"a"}},
      {"num-of-associated-cameras -3\n" + cameras, {}},
      {"num-of-associated-cameras 3\n  associated_camera a 1 2 3 4 5 6 7\n" + cameras, {}},
      {"num-of-associated-cameras 3\n" + cameras + "  associated_camera c 1 2 x 4 5 6 7 8\n" +
           "  associated_camera d 1 2 3 4 5 6 7 8\n",
       {"a", "b"}},
      {"num-of-associated-cameras 1\n  associated_camera " + longName + " 1 2 3 4 5 6 7 8\n",
       {std::string(59, 'n')}},
  };
  for (const sCase& c : cases) {
    auto t = Load(MainModelBlock("barrel.mesh") + c.tail);
    // A broken camera list does not undo the load, since the model block before it was read.
    ASSERT_TRUE(t->Loaded) << c.tail;
    std::vector<std::string> names;
    for (const auto& camera : t->associatedCameras) names.push_back(camera.name);
    EXPECT_EQ(names, c.names) << c.tail;
  }
}

TEST_F(MeshTemplateFileTest, AnimationSlotsGetTheirBoxesAndADefaultSoundBlock) {
  WriteModel("templates\\barrel.meshbin");
  // Slots run from 0 to 599, so 600 and -1 are skipped together with their contents, and the stray
  // line is passed over. In slot 599 the name comes after the sound block, which shows that
  // reading goes on in the slot after "*end".
  auto t = Load(
      "animations\n"
      "  slot 600\n    Name far\n  end-slot\n"
      "  slot -1\n    Name below\n  end-slot\n"
      "  stray words\n"
      "  slot 2\n    Name open\n    Time 1.5\n    bbox02 -1 -2 -3 1 2 3\n  end-slot\n"
      "  slot 599\n    Sounds\n*block wood\n  *key k 0.25\n*endblock\n*end\n"
      "    Name last\n  end-slot\n"
      "end-animations\n" +
      MainModelBlock("barrel.mesh"));
  ASSERT_TRUE(t->Loaded) << printed;
  ASSERT_NE(t->animationSlots[2], nullptr);
  EXPECT_EQ(t->animationSlots[2]->name, "open");
  EXPECT_EQ(t->animationSlots[2]->time, 1.5f);
  EXPECT_EQ(t->animationSlots[2]->bounds.min.z, -3.0f);
  EXPECT_EQ(t->animationSlots[2]->bounds.max.z, 3.0f);
  ASSERT_NE(t->soundBlocks[2], nullptr);
  ASSERT_EQ(t->soundBlocks[2]->BlockCount(), 1);
  // Slot 2 has no sounds in the text and still gets a list with the default block.
  EXPECT_EQ(t->soundBlocks[2]->blocks[0]->name, "_default_");
  ASSERT_NE(t->animationSlots[599], nullptr);
  EXPECT_EQ(t->animationSlots[599]->name, "last");
  // The text gave just "wood". The default block is added behind it, and the text written below
  // shows that it took over the key "k".
  ASSERT_EQ(t->soundBlocks[599]->BlockCount(), 2);
  EXPECT_EQ(t->soundBlocks[599]->blocks[0]->name, "wood");
  EXPECT_EQ(t->soundBlocks[599]->blocks[1]->name, "_default_");
  EXPECT_EQ(t->FindAnimationSlot("far"), -1);
  EXPECT_EQ(t->FindAnimationSlot("below"), -1);

  std::string written;
  t->WriteAnimations(written);
  // Slot 2 must follow directly after the heading, so nothing is written for the empty slots 0 and
  // 1.
  EXPECT_EQ(written.find("  slot\t2\n"), std::string("animations\n").size());
  // The key was read without an "*endkey" and is written with one. The sound block stands before
  // the box of its slot.
  EXPECT_NE(written.find("    Sounds\n*block wood\n  *key k 0.25\n  *endkey\n*endblock\n"
                         "*block _default_\n  *key k 0.25\n  *endkey\n*endblock\n*end\n"
                         "    bbox02 "),
            std::string::npos)
      << written;
}

}  // namespace

namespace {

TEST_F(MeshTemplateFileTest, ASlotTakesItsSoundKeysFromAFileBesideTheTemplate) {
  WriteModel("templates\\barrel.meshbin");
  Write("templates\\barrel_open.soundkeys", "*block _default_\n  *key creak 0.5\n  *endkey\n"
                                            "*endblock\n*end\n");
  // One slot names a file that exists, one a name with a folder part and one a file that is
  // missing. The last two must not stop the slots or the model block after them from being read.
  auto t = Load(
      "animations\n"
      "  slot 1\n    Name open\n    SoundsFile barrel_open.soundkeys\n  end-slot\n"
      "  slot 2\n    Name shut\n    SoundsFile ..\\barrel_open.soundkeys\n  end-slot\n"
      "  slot 3\n    Name lift\n    SoundsFile missing.soundkeys\n  end-slot\n"
      "end-animations\n" +
      MainModelBlock("barrel.mesh"));
  ASSERT_TRUE(t->Loaded) << printed;
  ASSERT_NE(t->soundBlocks[1], nullptr);
  ASSERT_NE(t->soundBlocks[1]->FindBlock("_default_"), nullptr);
  EXPECT_NE(t->soundBlocks[1]->blocks[0]->FindKey("creak"), nullptr);
  // The slot keeps its default block but gets no keys, so code that uses the block still finds
  // one.
  EXPECT_TRUE(t->soundBlocks[2]->blocks[0]->keys.empty()) << "a name that leaves the folder";
  EXPECT_TRUE(t->soundBlocks[3]->blocks[0]->keys.empty());
  // The two failures print different messages, so a refused name can be told from a missing file.
  EXPECT_NE(printed.find("is not a plain file name"), std::string::npos) << printed;
  EXPECT_NE(printed.find("no sound keys file"), std::string::npos) << printed;
  EXPECT_EQ(t->FindAnimationSlot("lift"), 3) << "the slot reads on after the file";
}

}  // namespace
