// dotXSI scenes: the header and timing, the material library, envelopes, the body groups and
// rules, scenes that end early, loading files, the animation manager's dotXSI path with its
// cache, and the demo's generated files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "XsiTestScenes.h"
#include "core/FileTestSupport.h"
#include "mesh/animation/AnimPose.h"
#include "mesh/animation/AnimationManager.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/HierarchyNode.h"
#include "mesh/MeshMaterial.h"
#include "mesh/xsi/XsiMesh.h"
#include "mesh/xsi/XsiNode.h"
#include "mesh/xsi/XsiScene.h"
#include "render/MeshVertex.h"

namespace {

using xsitest::Material;
using xsitest::ReadScene;
using xsitest::SceneText;
using xsitest::Srt;

// The names come in sibling order, each followed by a space, so one string comparison checks the
// order of the children and that there are no others.
std::string ChildNames(const CXsiNode& node) {
  std::string names;
  for (const CXsiNode* child = node.firstChild; child; child = child->nextSibling)
    names += child->name + " ";
  return names;
}

TEST(XsiSceneTest, TheHeaderSelectsTheVersionRules) {
  // A non-SRT transform is a scene-space base pose only in version 300: the child's base pose
  // is then made relative to its parent's.
  const std::string models = "SI_Model MDL-p { SI_Transform BP-p { 1, 1, 1, 0, 0, 0, 2, 0, 0, } "
                             "SI_Model MDL-c { SI_Transform BP-c { 1, 1, 1, 0, 0, 0, 3, 0, 0, } "
                             "} }";
  // The parent stands at x 2 and the child at x 3. Version 300 takes both as scene positions and
  // stores 3 - 2 = 1 for the child; version 350 keeps the 3 as it was read.
  const struct {
    int version;
    float childBasePoseX;
  } cases[] = {{300, 1}, {350, 3}};
  for (const auto& c : cases) {
    ReadScene read(SceneText(c.version, "SECONDS", 30, "", 0, models));
    EXPECT_EQ(read.scene.version, c.version);
    // The version is also held outside the scene, where this free function returns it. Each read
    // has to replace the value left by the one before, here 300 and then 350.
    EXPECT_EQ(GetXsiFileVersion(), c.version);
    const CXsiNode* child = read.scene.root.Find("MDL-c");
    ASSERT_NE(child, nullptr);
    EXPECT_NEAR(child->mBasePose[12], c.childBasePoseX, 1e-5) << c.version;
  }
}

TEST(XsiSceneTest, SceneTimingAndLibraryAreRead) {
  const std::string library = Material("skin", "skin.pic") + Material("plain", "");
  ReadScene read(SceneText(350, "FRAMES", 25, library, 2,
                           "SI_Model MDL-a { " + xsitest::Mesh("a", 3, "0,1,2,", 1) + "}", 90));
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(read.scene.name, "sc");
  EXPECT_TRUE(read.scene.timingInFrames);
  EXPECT_EQ(read.scene.start, 1.0f);
  EXPECT_EQ(read.scene.end, 90.0f);
  EXPECT_EQ(read.scene.frameRate, 25.0f);
  ASSERT_EQ(read.scene.libraryMaterials.size(), 2u);
  // This refers to an element inside the scene's own vector, so the lookup below can be compared
  // by address: it must return the stored material and not a copy.
  const CXsiLibraryMaterial& skin = read.scene.libraryMaterials[0];
  EXPECT_EQ(skin.name, "skin");
  EXPECT_EQ(skin.textureFileName, "skin.pic");
  EXPECT_EQ(skin.diffuse[3], 1.0f);
  EXPECT_EQ(skin.power, 10.0f);
  EXPECT_EQ(skin.shadingModel, 2);
  EXPECT_EQ(skin.ambient[0], 0.2f);
  EXPECT_EQ(read.scene.libraryMaterials[1].name, "plain");
  EXPECT_EQ(read.scene.libraryMaterials[1].textureFileName, "");
  EXPECT_EQ(read.scene.FindLibraryMaterial("skin_1"), &skin);  // by model name
  // Names are matched with their case, so a capital letter is enough to miss.
  EXPECT_EQ(read.scene.FindLibraryMaterial("Skin"), nullptr);
}

TEST(XsiSceneTest, AFileEndingOrHoldingNothingToDrawIsRefusedWithWhatWasRead) {
  const std::string header = "xsi 0350txt 0032\nSI_Scene sc { \"FRAMES\", 1, 30, 30, }\n";
  // Each text stops a little later than the last or leaves out something else. The last two differ
  // only in whether the final block is closed, and in both the library read before it must survive
  // the refusal.
  const struct {
    std::string text;
    size_t materials;
    bool model;
    const char* line;
  } cases[] = {
      {"", 0, false, "no SI_Scene"},
      {header, 0, false, "holds no model"},
      {header + "SI_Angle { 0, } SI_Model MDL-a { }", 0, true, "hold no triangles"},
      {header + "SI_MaterialLibrary lib { 1, " + Material("m", "m.pic") + "} SI_Angle { 0 }", 1,
       false, "holds no model"},
      {header + "SI_MaterialLibrary lib { 1, " + Material("m", "m.pic") + "} SI_Angle { 0 ", 1,
       false, "holds no model"},
  };
  for (const auto& c : cases) {
    // ReadScene reads while it is being constructed, so the capture has to begin before the object
    // exists.
    testing::internal::CaptureStderr();
    ReadScene read(c.text);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(read.ok) << c.text;
    EXPECT_NE(printed.find(c.line), std::string::npos) << c.text << ": " << printed;
    EXPECT_EQ(read.scene.libraryMaterials.size(), c.materials) << c.text;
    // A refused scene still keeps the nodes it got, as in the case whose only model has no mesh.
    EXPECT_EQ(read.scene.root.Find("MDL-a") != nullptr, c.model) << c.text;
    EXPECT_EQ(read.scene.root.name, "Null-model");
  }
}

// A mesh "MDL-skin" of three positions whose first position is shared by two vertex records
// (two normals), and a bone "MDL-bone" at (0, 2, 0); the envelope's entries follow.
std::string EnvelopeScene(const std::string& entries, int count) {
  // The corner lists pair positions 0, 1, 2 and 0, 2, 1 with normals 0, 0, 0 and 1, 0, 0. Position
  // 0 thus occurs with both normals while 1 and 2 keep normal 0, which makes four records from
  // three positions.
  const std::string mesh =
      "SI_Mesh MSH-skin { SI_Shape SHP-skin { 2, \"ORDERED\", 3, \"POSITION\", 1,0,0, 0,1,0, "
      "0,0,1, 2, \"NORMAL\", 0,1,0, 1,0,0, } SI_TriangleList { 2, \"POSITION|NORMAL\", \"m0\", "
      "0,1,2, 0,2,1, 0,0,0, 1,0,0, } }";
  // The second envelope names a bone that the scene does not have. It must be passed over without
  // harm to the first one.
  return SceneText(350, "SECONDS", 30, Material("m0", "m.pic"), 1,
                   "SI_Model MDL-bone { " + Srt("bone", 0, 2, 0) + " } "
                   "SI_Model MDL-skin { " + Srt("skin", 0, 0, 0) + mesh + " } "
                   "SI_EnvelopeList { 2, "
                   "SI_Envelope { \"MDL-skin\", \"MDL-bone\", " + std::to_string(count) + ", " +
                   entries + " } "
                   "SI_Envelope { \"MDL-skin\", \"MDL-missing\", 1, 0, 100, } }");
}

TEST(XsiSceneTest, EnvelopeWeightsReachEveryRecordOfTheirPosition) {
  ReadScene read(EnvelopeScene("0, 50,", 1));
  const CXsiNode* bone = read.scene.root.Find("MDL-bone");
  const CXsiNode* skin = read.scene.root.Find("MDL-skin");
  ASSERT_NE(bone, nullptr);
  ASSERT_NE(skin, nullptr);
  ASSERT_TRUE(skin->mesh);
  EXPECT_EQ(skin->mesh->enveloped, 1);
  EXPECT_TRUE(skin->weights.empty());  // an enveloped mesh gets no rigid weights
  // The envelope names one position, but position 0 has two records, so its single entry becomes
  // two weights.
  ASSERT_EQ(bone->weights.size(), 2u);
  // Position 0 is (1, 0, 0) and the bone stands at (0, 2, 0), so in the bone's space it is (1, -2,
  // 0) with w 1. Half of that is (0.5, -1, 0) with w 0.5, the same for both records.
  for (const sXsiEnvelopeWeight& weight : bone->weights) {
    EXPECT_EQ(skin->mesh->sourcePositionIndex[size_t(weight.vertexIndex)], 0);
    EXPECT_FLOAT_EQ(weight.position[3], 0.5f);
    EXPECT_FLOAT_EQ(weight.position[0], 0.5f);
    EXPECT_FLOAT_EQ(weight.position[1], -1.0f);  // into the bone's space, weighted
  }
  EXPECT_NE(bone->weights[0].vertexIndex, bone->weights[1].vertexIndex);
}

TEST(XsiSceneTest, RepeatedAndOutsidePositionsInAnEnvelope) {
  // Position 0 twice grows the weights; positions 7 and -1 lie outside the shape.
  ReadScene read(EnvelopeScene("0, 50, 0, 50, 7, 100, -1, 100, 2, 100,", 5));
  const CXsiNode* bone = read.scene.root.Find("MDL-bone");
  ASSERT_NE(bone, nullptr);
  // Position 0 has two records and is named twice, which gives 4 weights, and position 2 adds 1.
  // Positions 7 and -1 add none, so the total is 5.
  EXPECT_EQ(bone->weights.size(), 5u);
  // A position named again and again adds weights only up to a bound.
  std::string many;
  // Without a bound, 100 entries on a position of two records would give 200 weights. Any smaller
  // count shows that the reader stopped early.
  for (int i = 0; i < 100; ++i) many += "0, 10, ";
  testing::internal::CaptureStderr();
  ReadScene flood(EnvelopeScene(many, 100));
  const std::string printed = testing::internal::GetCapturedStderr();
  bone = flood.scene.root.Find("MDL-bone");
  ASSERT_NE(bone, nullptr);
  EXPECT_LT(bone->weights.size(), 200u);
  EXPECT_NE(printed.find("the rest of it is passed over"), std::string::npos) << printed;
}

// The old rig's nodes: "MDL-ojciec" above the being, the old body nodes beside the current.
std::string Rig(bool withFather, const std::string& fatherMesh = "") {
  // Each body node carries one limb, so the tests can tell by the arm and the leg what became of
  // the node that held them.
  const std::string being =
      "SI_Model MDL-being { " + Srt("being", 0, 0, 0) +
      "SI_Model MDL-body_up { " + Srt("up", 0, 1, 0) +
      "SI_Model MDL-arm { " + Srt("arm", 1, 0, 0) + " } } "
      "SI_Model MDL-old_body_down3 { " + Srt("old3", 0, 1, 0) + " } "
      "SI_Model MDL-body_down { " + Srt("down", 0, 1, 0) +
      "SI_Model MDL-leg { " + Srt("leg", 0, -1, 0) + " } } "
      "SI_Model MDL-old_body_down1 { " + Srt("old1", 0, 1, 0) + " } } ";
  // The father stands at z 5 and the being at 0, so a being that is lifted out of it must show
  // that 5 in its own translation.
  const std::string top =
      withFather ? "SI_Model MDL-ojciec { " + Srt("ojciec", 0, 0, 5) + fatherMesh + being + " } "
                 : being;
  return SceneText(350, "SECONDS", 30, Material("m0", "m.pic"), 1, top);
}

TEST(XsiSceneTest, TheBodyRulesCollapseTheOldRig) {
  ReadScene read(Rig(true));
  CXsiNode& root = read.scene.root;
  EXPECT_EQ(root.Find("MDL-ojciec"), nullptr);
  EXPECT_EQ(root.Find("MDL-old_body_down3"), nullptr);
  EXPECT_EQ(root.Find("MDL-old_body_down1"), nullptr);
  const CXsiNode* being = root.Find("MDL-being");
  ASSERT_NE(being, nullptr);
  // With the father gone its child moves up one level, directly below the root.
  EXPECT_EQ(being->parent, &root);
  EXPECT_NEAR(being->translation[2], 5, 1e-5);  // the father's place is baked in
  // Neither group is in the rig's text; the rules create both below the being.
  const CXsiNode* body = root.Find("Body");
  const CXsiNode* legs = root.Find("Legs");
  ASSERT_NE(body, nullptr);
  ASSERT_NE(legs, nullptr);
  EXPECT_EQ(body->parent, being);
  EXPECT_EQ(legs->parent, being);
  // The collapsed "MDL-body_up"'s arm hangs below "Body"; the old node took over the name.
  EXPECT_EQ(ChildNames(*body), "MDL-arm ");
  EXPECT_EQ(ChildNames(*legs), "MDL-leg ");
  // The name still exists, but on another node: this one lies directly below the being and not in
  // "Body". Code that looks up the name gets the former old node.
  EXPECT_NE(root.Find("MDL-body_up"), nullptr);
  EXPECT_EQ(root.Find("MDL-body_up")->parent, being);
  EXPECT_EQ(root.Find("MDL-body_down")->parent, being);
  // The arm was at y 0 below a node at y 1. When that node is collapsed its transform goes into
  // the child, so 1 + 0 = 1 remains.
  EXPECT_NEAR(root.Find("MDL-arm")->translation[1], 1, 1e-5);
}

TEST(XsiSceneTest, WithoutTheFatherOnlyTheGroupsAreAdded) {
  // The same old nodes are present, but the rules that collapse nodes wait for the father, so here
  // they must be left alone.
  ReadScene read(Rig(false));
  CXsiNode& root = read.scene.root;
  for (const char* name : {"MDL-old_body_down3", "MDL-old_body_down1", "MDL-arm", "MDL-leg"})
    EXPECT_NE(root.Find(name), nullptr) << name;
  const CXsiNode* body = root.Find("Body");
  const CXsiNode* legs = root.Find("Legs");
  ASSERT_NE(body, nullptr);
  ASSERT_NE(legs, nullptr);
  // The body node itself is moved into the group and keeps its name, whereas in the collapsed rig
  // only its arm arrives there.
  EXPECT_EQ(ChildNames(*body), "MDL-body_up ");
  EXPECT_EQ(ChildNames(*legs), "MDL-body_down ");
  // The order is part of the check: the groups stand in front, and the two old nodes follow in the
  // reverse of their order in the text.
  EXPECT_EQ(ChildNames(*root.Find("MDL-being")),
            "Legs Body MDL-old_body_down1 MDL-old_body_down3 ");
}

TEST(XsiSceneTest, AFatherCarryingAMeshStopsTheRules) {
  // Collapsing it would drop vertices the model has already numbered.
  testing::internal::CaptureStderr();
  ReadScene read(Rig(true, xsitest::Mesh("ojciec", 3, "0, 1, 2,", 1)));
  const std::string printed = testing::internal::GetCapturedStderr();
  CXsiNode& root = read.scene.root;
  // The old nodes must remain as well: a father that cannot be collapsed stops the whole set of
  // collapse rules, not only its own removal.
  for (const char* name : {"MDL-ojciec", "MDL-old_body_down3", "MDL-old_body_down1"})
    EXPECT_NE(root.Find(name), nullptr) << name;
  EXPECT_NE(printed.find("MDL-ojciec carries a mesh and is not collapsed"), std::string::npos)
      << printed;
  // The three vertices belong to the father's mesh, so they can be built only while that node is
  // still in the tree.
  std::vector<sMeshVertex> vertices;
  EXPECT_EQ(read.scene.BuildVertices(vertices), 3);
}

TEST(XsiSceneTest, AnimationReadsSkipMeshesAndLibrary) {
  // The second argument asks for an animation read. The text is the one that gives two weights and
  // a material in a normal read, so what is absent below was skipped and not missing from the
  // file.
  ReadScene read(EnvelopeScene("0, 50,", 1), true);
  const CXsiNode* skin = read.scene.root.Find("MDL-skin");
  ASSERT_NE(skin, nullptr);
  ASSERT_TRUE(skin->mesh);
  // The mesh object is still created but has no records. As weights refer to records, the bone
  // ends without any.
  EXPECT_EQ(skin->mesh->VertexCount(), 0);
  EXPECT_TRUE(read.scene.libraryMaterials.empty());
  EXPECT_TRUE(read.scene.root.Find("MDL-bone")->weights.empty());
}

class XsiSceneFileTest : public xsitest::DataFolderTest {
 protected:
  // The generator's files below a scratch data folder.
  void Generate() {
    const char* generator = std::getenv("DUNVARROW_XSI");
    // A failed ASSERT in a helper leaves only the helper, so the tests call Generate inside
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_NE(generator, nullptr) << "the tests' environment names the dotXSI generator";
    // The quotes keep a folder name with spaces in one piece for the shell. Only standard output
    // is dropped, so the generator's error messages still reach the test log.
    const std::string command =
        std::string(generator) + " '" + (Root / "data").string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // The separator is a backslash, as in the paths the tests write out. One test also passes names
  // with forward slashes, so the loader has to accept both in one path.
  std::string Path(const std::string& name) const { return Data() + "\\" + name; }
};

TEST_F(XsiSceneFileTest, LoadPrintsThePathAndFailsOnlyWithoutAFile) {
  filetest::WriteText(Root / "data" / "box.xsi",
                      SceneText(350, "SECONDS", 30, "", 0,
                                "SI_Model MDL-a { " + xsitest::Mesh("a", 3, "0,1,2,", 1) + "}"));
  CXsiScene scene;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(scene.Load(Path("box.xsi").c_str()));
  CXsiScene missing;
  EXPECT_FALSE(missing.Load(Path("none.xsi").c_str()));
  // The two streams are joined so that the checks do not depend on which of them carries a line.
  const std::string printed =
      testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("Loading XSI: " + Path("box.xsi")), std::string::npos) << printed;
  // A missing file is reported by the return value alone; the loader must not announce a path it
  // could not open.
  EXPECT_EQ(printed.find("none.xsi"), std::string::npos) << printed;
  EXPECT_NE(scene.root.Find("MDL-a"), nullptr);
}

TEST_F(XsiSceneFileTest, TheMeshNameScanPrintsEveryMeshAndItsTime) {
  // The text has neither a header nor an SI_Scene, so a full read would refuse it. The scan needs
  // only the mesh blocks, nested ones included.
  filetest::WriteText(Root / "data" / "two.xsi",
                      "SI_Model MDL-a { SI_Mesh MSH-a { } SI_Model MDL-b { SI_Mesh MSH-b { } } }");
  testing::internal::CaptureStderr();
  CXsiScene::ScanMeshNames(Path("two.xsi").c_str());
  const std::string printed = testing::internal::GetCapturedStderr();
  const size_t a = printed.find("[MSH-a]"), b = printed.find("[MSH-b]");
  ASSERT_NE(a, std::string::npos) << printed;
  ASSERT_NE(b, std::string::npos) << printed;
  // The names must come out in file order, with the outer model's mesh first.
  EXPECT_LT(a, b);
  EXPECT_NE(printed.find("scan took "), std::string::npos) << printed;
}

TEST_F(XsiSceneFileTest, EveryGeneratedFileReads) {
  ASSERT_NO_FATAL_FAILURE(Generate());
  int files = 0;
  for (const auto& entry : filetest::fs::recursive_directory_iterator(Root / "data")) {
    if (entry.path().extension() != ".xsi") continue;
    ++files;
    const std::string relative =
        filetest::fs::relative(entry.path(), Root / "data").generic_string();
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix and not for a folder of that name deeper down.
    const bool animation = relative.rfind("animations/", 0) == 0;
    // The flag outlives a load and the directory walk has no fixed order. It is therefore set both
    // ways in every round; a model read after an animation would otherwise lose its mesh.
    SetAnimationLoadFlag(animation);
    CXsiScene scene;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool loaded = scene.Load(Path(relative).c_str());
    const std::string printed = testing::internal::GetCapturedStderr();
    // The text is not needed, but the call ends the capture. A second capture of the same stream
    // cannot begin while one is open, so the next round depends on it.
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded) << relative;
    // Load can succeed and still complain about parts of a file, so its return value is not enough
    // for the generated files.
    EXPECT_EQ(printed.find("xsi reader"), std::string::npos) << relative << ": " << printed;
    ASSERT_NE(scene.root.firstChild, nullptr) << relative;
    if (animation) {
      const std::unique_ptr<CAnimationSet> set = scene.BuildAnimationSet();
      EXPECT_GT(set->GetLength(), 0.9f) << relative;
      // The humanoid's animations move its rig from the top, the village's pieces their one
      // node.
      const std::string& top = scene.root.firstChild->name;
      EXPECT_TRUE(top == "MDL-being" || top == "MDL-door" || top == "MDL-lift") << relative;
      // Track names lack the four characters "MDL-" of the node's name: the node "MDL-door" has
      // the track "door".
      EXPECT_NE(set->FindTrack(top.c_str() + 4), nullptr) << relative;
      continue;
    }
    std::vector<sMeshVertex> vertices;
    std::vector<int32_t> triangles;
    std::vector<sHierarchyNode> nodes;
    CMeshMaterial* materials = nullptr;
    EXPECT_GT(scene.BuildVertices(vertices), 0) << relative;
    EXPECT_GT(scene.BuildTriangles(triangles), 0) << relative;
    // The root alone already gives one node, so more than 1 means that at least one model was
    // read.
    EXPECT_GT(scene.BuildHierarchy(nodes), 1) << relative;
    EXPECT_GT(scene.BuildMaterials(materials), 0) << relative;
    for (const CMeshMaterial* m = materials; m; m = m->next)
      EXPECT_NE(m->name, "dummy.pic") << relative;
    delete materials;
  }
  // The village's ten models (three of them the cottage and its levels of detail), the chest's
  // four items, the humanoid and its dialog head, its six animations and the dialog bones' one,
  // its ten movement clips, five weapon actions and its stride onto a deck, the door's and the
  // lift's four, the Toll House hall's four and its save point's stone, the flying bolt, the
  // banana and the toll collector's staff.
  EXPECT_EQ(files, 10 + 4 + 2 + 7 + 16 + 4 + 4 + 1 + 3);
}

TEST_F(XsiSceneFileTest, TheHumanoidHasTheGamesRigAndStandsInItsBindPose) {
  ASSERT_NO_FATAL_FAILURE(Generate());
  CXsiScene scene;
  testing::internal::CaptureStderr();
  const bool loaded = scene.Load(Path("templates\\characters\\humanoid.xsi").c_str());
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(loaded);
  for (const char* name : {"MDL-being", "Body", "Legs", "MDL-body_up", "MDL-body_down",
                           "MDL-head", "MDL-eye_l", "MDL-eye_r", "MDL-Szczeka_up",
                           "MDL-Szczeka_down", "MDL-Lpowieka_up", "MDL-Rpowieka_down",
                           "MDL-weap_mount_r", "MDL-jnt_dlon_l"})
    EXPECT_NE(scene.root.Find(name), nullptr) << name;
  std::vector<sMeshVertex> vertices;
  ASSERT_EQ(scene.BuildVertices(vertices), 6 * 24);
  // Every box corner is enveloped 100 % by its bone, so the bind pose gives back the shape.
  const CXsiMesh* skin = scene.FindMesh("MSH-humanoid_skin");
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->enveloped, 1);
  // Each record is compared with the position it came from, so the order in which the records were
  // made does not matter.
  for (size_t i = 0; i < vertices.size(); ++i) {
    const float* shape = &skin->shape.positions[size_t(skin->sourcePositionIndex[i]) * 4];
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(vertices[i].position[j], shape[j], 1e-4) << i;
  }
  float top = 0;
  // Height runs along y, and the greatest y of all records is the top of the standing figure.
  for (const sMeshVertex& v : vertices) top = std::max(top, v.position[1]);
  EXPECT_NEAR(top, 1.85f, 1e-4);
}

TEST_F(XsiSceneFileTest, BothAnimationLayoutsGiveTheSameTracks) {
  ASSERT_NO_FATAL_FAILURE(Generate());
  // The flag has to be set before the files are read, because it decides what a read keeps.
  SetAnimationLoadFlag(true);
  for (const char* name : {"idle", "walk", "wave"}) {
    std::unique_ptr<CAnimationSet> sets[2];
    testing::internal::CaptureStderr();
    // The second file is read only if the first one succeeded. The capture is closed before the
    // result is asserted, so a failure here does not leave it open.
    const bool loaded =
        LoadXsiAnimationSet(Path(std::string("animations\\") + name + ".xsi").c_str(),
                            sets[0]) &&
        LoadXsiAnimationSet(Path(std::string("animations\\") + name + "_axes.xsi").c_str(),
                            sets[1]);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << name;
    // The loop below uses one index for both sets, so the counts must agree first. The tracks must
    // also come in the same order, since their names are compared pair by pair.
    ASSERT_EQ(sets[0]->GetTrackCount(), sets[1]->GetTrackCount()) << name;
    EXPECT_FLOAT_EQ(sets[0]->length, sets[1]->length);
    for (int t = 0; t < sets[0]->GetTrackCount(); ++t) {
      const CAnimationTrack* a = sets[0]->GetTrack(t);
      const CAnimationTrack* b = sets[1]->GetTrack(t);
      ASSERT_STREQ(a->name, b->name);
      // The 21 samples include both ends: sample 0 is time 0 and sample 20 is the full length. Two
      // files may place their keys differently, so the curves are compared and not the keys.
      for (int s = 0; s <= 20; ++s) {
        const float time = sets[0]->length * float(s) / 20;
        for (int c = 0; c < CAnimationTrack::kChannelCount; ++c)
          EXPECT_NEAR(a->EvaluateChannel(c, time), b->EvaluateChannel(c, time), 1e-3)
              << name << " " << a->name << " channel " << c << " at " << time;
      }
    }
  }
}

TEST_F(XsiSceneFileTest, TheManagerBuildsAnAnimationAndItsCacheEvaluatesTheSame) {
  ASSERT_NO_FATAL_FAILURE(Generate());
  CAnimationManager manager;
  SetAnimationLoadFlag(true);
  CAnimationSet* set = nullptr;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const bool acquired = manager.Acquire(Path("animations\\walk.xsi").c_str(), &set, false);
  const std::string printed =
      testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  ASSERT_TRUE(acquired);
  ASSERT_NE(set, nullptr);
  // The set is named after the file without its folder and extension.
  EXPECT_STREQ(set->name, "walk");
  // The cache lies beside its source, with ".bin" added to the full file name, so walk.xsi becomes
  // walk.xsi.bin.
  EXPECT_NE(printed.find("Compressing XSI to XSI.BIN '" + Path("animations\\walk.xsi.bin") + "'"),
            std::string::npos) << printed;
  const std::vector<uint8_t> bytes =
      filetest::ReadBytes(Root / "data" / "animations" / "walk.xsi.bin");
  CAnimationSet cached;
  // The set is read straight from the bytes on disk and not through the manager, which could hand
  // back the set it already holds.
  ASSERT_TRUE(cached.ReadXsibin(bytes.data(), bytes.size()));
  ASSERT_EQ(cached.GetTrackCount(), set->GetTrackCount());
  EXPECT_FLOAT_EQ(cached.length, set->length);
  const CAnimationTrack* leg = set->FindTrack("leg_l");
  ASSERT_NE(leg, nullptr);
  // More than one key shows that the leg really turns. If no track moved, the comparison below
  // would pass without testing any interpolation.
  EXPECT_GT(leg->GetRotationKeyCount(), 1);
  for (int t = 0; t < set->GetTrackCount(); ++t) {
    // Dividing by 49 puts the last of the 50 samples exactly at the end of the set.
    for (int s = 0; s < 50; ++s) {
      const float time = set->length * float(s) / 49;
      sAnimPoseEntry a, b;
      set->GetTrack(t)->Evaluate(a, time);
      cached.GetTrack(t)->Evaluate(b, time);
      // The values must be equal and not merely close. An animation has to play the same on the
      // run that writes the cache as on a later run that reads it.
      for (int j = 0; j < 4; ++j) EXPECT_EQ(a.rotation[j], b.rotation[j]) << t << " " << time;
      for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(a.translation[j], b.translation[j]) << t << " " << time;
        EXPECT_EQ(a.scale[j], b.scale[j]) << t << " " << time;
      }
    }
  }
  // The set came from the manager and goes back to it; the test does not delete it.
  EXPECT_TRUE(manager.Release(set));
}

}  // namespace
