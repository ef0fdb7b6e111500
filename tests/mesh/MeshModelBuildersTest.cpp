// The model builders: the merge of placed models (shared materials, mirrored models), single
// objects of dotXSI and ".xs" scenes through the one-scene caches, and the generated humanoid
// read as a whole skinned model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "XsTestFiles.h"
#include "XsiTestScenes.h"
#include "core/Console.h"
#include "core/FileTestSupport.h"
#include "core/TextReader.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "mesh/MeshModelFixtures.h"
#include "mesh/ProceduralBone.h"
#include "mesh/xsi/XsFile.h"
#include "render/TextureManager.h"

namespace {

using mesh_fixtures::AddMaterial;
using mesh_fixtures::Vertex;

// The translation sits in elements 12 to 14: the placement test below sets m[12] to 100 and finds
// x moved by 100.
const Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One triangle in material slot `slot` per three vertices along x from x0.
void OneMaterialModel(CMeshModel& model, int32_t slot, float x0, int triangles = 1) {
  for (int t = 0; t < triangles; ++t) {
    const float x = x0 + float(t) * 3;
    for (float dx : {0.0f, 1.0f, 2.0f}) model.vertices.push_back(Vertex(x + dx, dx, 0));
    // The first index is taken from the vertex count after the three pushes, so the triangle is
    // right in a model that already holds vertices: with six there before, its corners are 6, 7
    // and 8.
    const int32_t first = int32_t(model.vertices.size()) - 3;
    model.triangles.insert(model.triangles.end(), {first, first + 1, first + 2});
  }
  // The range ends at the model's whole triangle count, so the material covers everything built so
  // far. The texture name is fixed and only the slot is the caller's choice.
  AddMaterial(model, "wood.tga", model.TriangleCount())->textureSlot = slot;
}

// A material stores only where its triangles end; its range starts where the one before it ended.
// Ends of 2 and 3 mean triangles 0 and 1 for the first material and triangle 2 for the second.
std::vector<int32_t> Ends(const CMeshModel& model) {
  std::vector<int32_t> ends;
  for (const CMeshMaterial* m = model.materials; m; m = m->next) ends.push_back(m->triangleEnd);
  return ends;
}

// Runs the step and returns what reached stderr meanwhile. The console gets its code before the
// capture is closed, so that anything it writes in answer is part of the returned text; without a
// console that part is skipped.
std::string Printed(const std::function<void()>& step) {
  testing::internal::CaptureStderr();
  step();
  if (gConsole) gConsole->SendCode(27);
  return testing::internal::GetCapturedStderr();
}

// The first append gives ends 1 and 2, for slots 3 and 4. The second model brings one more
// triangle for slot 3, so that range grows to end at 2 and the end of slot 4 moves from 2 to 3.
// The new triangle goes in front, which shifts the older ones back without changing their corners.
TEST(ModelMergeTest, MaterialsDrawnAlikeShareOneRangeTheLaterObjectFirst) {
  CMeshModel first, second, merged;
  OneMaterialModel(first, 3, 0);
  OneMaterialModel(second, 3, 10);
  // A second material of its own behind the first object's shared one.
  first.vertices.push_back(Vertex(5, 0, 0));
  first.vertices.push_back(Vertex(6, 0, 0));
  first.vertices.push_back(Vertex(5, 1, 0));
  // Corners 3 to 5 are the vertices just added. The material that follows ends at 2, so it covers
  // this triangle alone, the wood material having ended at 1.
  first.triangles.insert(first.triangles.end(), {3, 4, 5});
  AddMaterial(first, "stone.tga", 2)->textureSlot = 4;

  merged.AppendModel(kIdentity, first, false, true);
  merged.AppendModel(kIdentity, second, false, true);
  EXPECT_EQ(merged.materialCount, 2);
  EXPECT_EQ(Ends(merged), (std::vector<int32_t>{2, 3}));
  // The second object's triangle (vertices 6 to 8) leads the shared range.
  EXPECT_EQ(merged.triangles, (std::vector<int32_t>{6, 7, 8, 0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(merged.materials->textureSlot, 3);
  // Six vertices of the first model and three of the second: sharing a material joins triangle
  // ranges but merges no vertices.
  EXPECT_EQ(merged.VertexCount(), 9);
}

// Negating x turns a triangle's winding round, so the merge must reverse the corners, 0, 1, 2
// becoming 2, 1, 0, to keep the same side facing out.
TEST(ModelMergeTest, PlacementMovesVerticesAndAMirrorReversesTriangles) {
  CMeshModel source, merged;
  OneMaterialModel(source, 1, 1);
  Matrix mirror = kIdentity;
  mirror.m[0] = -1;
  mirror.m[12] = 100;
  merged.AppendModel(mirror, source, true, true);
  EXPECT_EQ(merged.triangles, (std::vector<int32_t>{2, 1, 0}));
  // Vertex 1 lies at x = 1 + 1 = 2, which the mirror takes to -2 and the translation to 98. The y
  // part of its normal stays 1, as the mirror acts on x alone and a direction is not translated.
  EXPECT_FLOAT_EQ(merged.vertices[1].position[0], 98.0f);
  EXPECT_FLOAT_EQ(merged.vertices[1].normal[1], 1.0f);
  EXPECT_EQ(merged.materials->obstacle, 0) << "an object that is no obstacle gives none";
}

TEST(ModelMergeTest, DisabledMaterialsAreLeftOutOnRequest) {
  CMeshModel source;
  OneMaterialModel(source, 1, 0);
  source.materials->enabled = false;
  CMeshModel skipping, keeping;
  // The two calls differ only in the last argument: true drops the disabled material together with
  // its triangle, false keeps both.
  skipping.AppendModel(kIdentity, source, false, true);
  keeping.AppendModel(kIdentity, source, false, false);
  EXPECT_EQ(skipping.TriangleCount(), 0);
  EXPECT_EQ(keeping.TriangleCount(), 1);
}

// Scenes in a scratch data folder, loaded through the template manager's caches, with a texture
// manager that registers what the builders name.
class SceneObjectTest : public filetest::ScratchTest {
 protected:
  // The builders reach the texture manager and the file mode through globals, so both are swapped
  // here and put back in TearDown. The dummy is registered before a scene is loaded, so that it
  // takes slot 0, which TextureOf reads as no texture.
  void SetUp() override {
    ScratchTest::SetUp();
    savedTextures = gTextureManager;
    gTextureManager = &textures;
    textures.Register("dummy.tga", 0);  // slot 0 stands for no texture
    savedMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);  // sources are read, as in the editor
  }
  void TearDown() override {
    gFileSystem.SetGameMode(savedMode);
    // The global must stop pointing at this fixture's own manager before the fixture is destroyed.
    gTextureManager = savedTextures;
    ScratchTest::TearDown();
  }
  // The name is a scene file with, for a single object, a dot and the object's name behind it.
  // Stderr is returned and stdout is left in printedOut, which the next call overwrites; the two
  // captures can nest because gtest keeps one for each stream.
  std::string Load(CMeshModel& model, const std::string& name) {
    return Printed([&] {
      testing::internal::CaptureStdout();
      model.LoadCached((Data() + "\\" + name).c_str());
      printedOut = testing::internal::GetCapturedStdout();
    });
  }
  // A null material and slot 0 both give an empty name, so a test can compare the result without
  // checking first.
  std::string TextureOf(const CMeshMaterial* material) const {
    return material && material->textureSlot > 0
               ? textures.Slots[size_t(material->textureSlot)].FileName
               : "";
  }

  mesh_fixtures::CTestSceneCache scenes;
  CTextureManager textures;
  CTextureManager* savedTextures = nullptr;
  bool savedMode = true;
  std::string printedOut;
};

TEST_F(SceneObjectTest, XsiObjectsBuildFromOneCachedScene) {
  using namespace xsitest;
  // Box is a square of two triangles that share the side from 0 to 2. Lid is one triangle whose
  // material, "gone", is missing from a library that holds only m0.
  const std::string models =
      "SI_Model MDL-Box { " + Srt("Box", 0, 0, 0) + Mesh("Box", 4, "0, 1, 2, 0, 2, 3,", 2) +
      " } SI_Model MDL-Lid { " + Srt("Lid", 0, 0, 0) + Mesh("Lid", 3, "0, 1, 2,", 1, "gone") +
      " } ";
  filetest::WriteText(Root / "data" / "scene.xsi",
                      SceneText(350, "SECONDS", 30, Material("m0", "wood.pic"), 1, models));
  CMeshModel box, lid;
  // Appending printedOut in the same expression works because it is bound by reference: its text
  // is read when the strings are joined, after Load has filled it.
  std::string printed = Load(box, "scene.xsi.MSH-Box") + printedOut;
  printed += Load(lid, "scene.xsi.MSH-Lid") + printedOut;
  EXPECT_EQ(box.kind, uint32_t(MESH_XSI_IMPORT));
  EXPECT_EQ(box.TriangleCount(), 2);
  EXPECT_EQ(box.VectorCount(), 4);  // the light-map layout may split vertices sharing one
  ASSERT_EQ(box.materialCount, 1);
  EXPECT_EQ(box.materials->triangleEnd, 2);
  EXPECT_EQ(TextureOf(box.materials), Data() + "\\wood.pic");
  EXPECT_EQ(textures.Slots[size_t(box.materials->textureSlot)].Category, int(TEXTURE_ABSPATH));
  // The scene was read once for both objects.
  const size_t loading = printed.find("Loading XSI:");
  ASSERT_NE(loading, std::string::npos) << printed;
  EXPECT_EQ(printed.find("Loading XSI:", loading + 1), std::string::npos) << printed;
  // The cache is keyed by the scene file alone, without the object's name, which is what lets the
  // second object find it.
  EXPECT_EQ(scenes.cache.xsiName, Data() + "\\scene.xsi");
  // A material the library lacks draws untextured.
  EXPECT_EQ(lid.kind, uint32_t(MESH_XSI_IMPORT));
  // The missing material still yields an entry in the list, so the triangle keeps a range to be
  // drawn from.
  ASSERT_EQ(lid.materialCount, 1);
  EXPECT_EQ(lid.materials->textureSlot, 0);
  EXPECT_NE(printed.find("material gone is not in the library"), std::string::npos) << printed;
}

TEST_F(SceneObjectTest, MissingScenesAndObjectsAreReportedAndLeaveTheModel) {
  using namespace xsitest;
  filetest::WriteText(Root / "data" / "scene.xsi", OneTriangleScene());
  filetest::WriteText(Root / "data" / "bones.xsi",
                      SceneText(350, "SECONDS", 30, "", 0, "SI_Model MDL-a { }"));
  filetest::WriteBytes(Root / "data" / "scene.xs", xstest::CXsWriter().Mesh(xstest::Quad("Box")).bytes);
  struct sCase {
    const char* path;
    std::string said;
  };
  // For each of the two formats there is one path with a missing object in a readable scene and
  // one with a missing scene; the messages must tell these apart.
  const std::vector<sCase> cases = {
      {"scene.xsi.MSH-None", "mesh MSH-None not found"},
      {"none.xsi.MSH-Box", "xsi reader: cannot load " + Data() + "\\none.xsi"},
      // A scene whose models hold no triangles is refused as a whole.
      {"bones.xsi.MSH-a", "xsi reader: cannot load " + Data() + "\\bones.xsi"},
      {"scene.xs.None", "mesh None not found"},
      {"none.xs.Box", "xs reader: cannot load " + Data() + "\\none.xs"},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.path);
    // A new model for each case, so that the kind checked below is its starting value and not left
    // over from an earlier path.
    CMeshModel model;
    const std::string printed = Load(model, c.path);
    EXPECT_NE(printed.find(c.said), std::string::npos) << printed;
    EXPECT_EQ(model.kind, uint32_t(MESH_NOT_LOADED));
  }
}

TEST_F(SceneObjectTest, XsObjectsTakeTheirMaterialsAndLightMapFromTheRecord) {
  // The object's own name holds a dot, so "scene.xs.Box.lid" must be split behind the scene's
  // extension and not at the last dot.
  xstest::sMesh box = xstest::Quad("Box.lid");
  box.flags = CXsMeshRecord::FLAG_MATERIALS | CXsMeshRecord::FLAG_LIGHTMAP;
  // One triangle for each material gives the ends 1 and 2. The empty texture name must give slot 0
  // and still keep its range.
  box.materials = {{"wood.tga", 1}, {"", 1}};
  box.coordinates = {0, 0, 1, 0, 1, 1, 0, 1};
  box.lightmap = "box_lm.tga";
  box.lightmapCoordinates = {.5f, .5f, .5f, .5f, .5f, .5f, .5f, .5f};
  xstest::sMesh escape = xstest::Quad("Escape");
  escape.flags = CXsMeshRecord::FLAG_ONE_MATERIAL | CXsMeshRecord::FLAG_LIGHTMAP;
  // One path climbs out of the scene's folder and the other starts at a drive. Both are to be
  // dropped with a message, leaving slot 0 and an empty light-map name while the object itself
  // still loads.
  escape.texture = "..\\..\\secret.tga";
  escape.lightmap = "C:\\lm.tga";
  filetest::WriteBytes(Root / "data" / "scene.xs",
                       xstest::CXsWriter().Mesh(box).Mesh(xstest::Quad("Plain")).Mesh(escape).bytes);
  CMeshModel model, plain, outside;
  Load(model, "scene.xs.Box.lid");
  EXPECT_EQ(model.kind, uint32_t(MESH_XS_OBJECT));
  EXPECT_EQ(model.VertexCount(), 4);
  EXPECT_EQ(Ends(model), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(TextureOf(model.materials), Data() + "\\wood.tga");
  EXPECT_EQ(model.materials->next->textureSlot, 0);
  // Texture coordinates are stored in pairs, so vertex 2 takes values 4 and 5 of the list, which
  // are 1 and 1.
  EXPECT_FLOAT_EQ(model.vertices[2].uv[0], 1.0f);
  EXPECT_FLOAT_EQ(model.vertices[2].position[3], 1.0f);
  EXPECT_EQ(model.lightmapName, Data() + "\\box_lm.tga");
  EXPECT_FALSE(model.edges.empty());

  Load(plain, "scene.xs.Plain");
  // A record with no flags still gets one material, reaching over both triangles of the quad.
  ASSERT_EQ(plain.materialCount, 1);
  EXPECT_EQ(plain.materials->triangleEnd, 2);
  EXPECT_TRUE(plain.lightmapName.empty());

  const std::string printed = Load(outside, "scene.xs.Escape");
  EXPECT_EQ(outside.materials->textureSlot, 0);
  EXPECT_TRUE(outside.lightmapName.empty());
  EXPECT_NE(printed.find("lies outside the scene's folder"), std::string::npos) << printed;
}

TEST_F(SceneObjectTest, ALongLightMapPathIsCutToItsLimit) {
  xstest::sMesh box = xstest::Quad("Box");
  box.flags = CXsMeshRecord::FLAG_LIGHTMAP;
  // The folder given below has 26 characters, so the joined path would have 276 and must lose its
  // last 16.
  box.lightmap = std::string(250, 'l');
  CXsFile file;
  const std::vector<uint8_t> bytes = xstest::CXsWriter().Mesh(box).bytes;
  ASSERT_TRUE(file.Read(bytes.data(), bytes.size()));
  CMeshModel model;
  model.BuildFromXsMesh(*file.FindMesh("Box"), "", "folder_of_the_scene_files\\");
  EXPECT_EQ(model.lightmapName.size(), 260u);
}

TEST_F(SceneObjectTest, TheGeneratedHumanoidIsASkinnedModelOfTheGamesRig) {
  const char* generator = std::getenv("DUNVARROW_XSI");
  ASSERT_NE(generator, nullptr) << "the tests' environment names the dotXSI generator";
  // The generator gets the scratch data folder as its argument and must exit with 0; the scene
  // loaded next is its output. The quotes keep a folder name with spaces in one piece for the
  // shell.
  ASSERT_EQ(std::system((std::string(generator) + " '" + Data() + "' > /dev/null").c_str()), 0);
  CMeshModel model;
  const std::string printed = Load(model, "templates\\characters\\humanoid.xsi");
  // The path names no object behind the scene, so the whole scene becomes one skinned model
  // instead of a single import.
  EXPECT_EQ(model.kind, uint32_t(MESH_XSI_MODEL));
  EXPECT_GE(model.FindNode("Body"), 0);
  EXPECT_GE(model.FindNode("Legs"), 0);
  for (int bone : {PROC_BODY, PROC_LEGS, PROC_HEAD, PROC_LEFT_EYE, PROC_JAWS_UP})
    EXPECT_NE(model.proceduralBones[bone], nullptr) << gProceduralBoneNames[bone].controller;
  int mounts = 0;
  // Unfilled mount slots are null, so the sum counts the slots that found a node.
  for (Matrix* mount : model.mountMatrices) mounts += mount != nullptr;
  EXPECT_GE(mounts, 2);
  ASSERT_GT(model.VertexCount(), 0);
  // A vertex's influences lie next to each other from its first index on, with the weight in w.
  // The weights must add up to 1, or the blended position would be scaled towards or away from the
  // origin.
  for (int32_t v = 0; v < model.VertexCount(); ++v) {
    float sum = 0;
    for (int32_t i = 0; i < model.vertexInfluenceCount[size_t(v)]; ++i)
      sum += model.influencePositions[size_t(model.vertexFirstInfluence[size_t(v)] + i)].w;
    ASSERT_NEAR(sum, 1.0f, 0.001f) << "vertex " << v;
  }
  EXPECT_EQ(printed.find("invalid weight"), std::string::npos) << printed;
  ASSERT_GT(model.materialCount, 0);
  for (const CMeshMaterial* m = model.materials; m; m = m->next) {
    EXPECT_EQ(m->name.substr(m->name.size() - 4), ".tga") << m->name;
    EXPECT_EQ(m->textureType, 1);
  }
}

// The name is matched without regard to case, and marking turns the plain bone into a tracked one
// that points at the caller's matrix. The last argument acts inversely: 1 clears blendEnabled and
// 0 sets it. A node already tracked can be marked again, while an unknown name gives false.
TEST(MountNodeTest, MarkingANodeMakesItATrackedBoneOfTheSlot) {
  CMeshModel model;
  mesh_fixtures::AddNode(model, "root", sHierarchyNode::KIND_NULL, 1);
  mesh_fixtures::AddNode(model, "Hand_R", sHierarchyNode::KIND_BONE, 0);
  Matrix slot;
  EXPECT_TRUE(model.MarkMountNode("hand_r", &slot, 1));
  EXPECT_EQ(model.nodes[1].kind, sHierarchyNode::KIND_TRACKED_BONE);
  EXPECT_EQ(model.nodes[1].attachedMatrix, &slot);
  EXPECT_EQ(model.nodes[1].blendEnabled, 0);
  EXPECT_TRUE(model.MarkMountNode("Hand_R", &slot, 0));
  EXPECT_EQ(model.nodes[1].blendEnabled, 1);
  EXPECT_FALSE(model.MarkMountNode("foot", &slot, 0));
}

}  // namespace
