// dotXSI 3.6 texts as the modelling package lays them out (tests/mesh/data/xsi36_*.xsi, written
// by hand): a nameless scene with CRLF line ends, a material library with a shader material
// before the models, a light and an image library between the templates the reader takes,
// numbered coordinate sets with their projections, an envelope list at the end, and an action's
// curves named by parameter path; scenes that give nothing to draw; and both through the binary
// caches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "XsiTestScenes.h"
#include "core/FileTestSupport.h"
#include "mesh/HierarchyNode.h"
#include "mesh/MeshModel.h"
#include "mesh/animation/AnimPose.h"
#include "mesh/animation/AnimationManager.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/animation/AnimationTrack.h"
#include "mesh/xsi/XsiMesh.h"
#include "mesh/xsi/XsiNode.h"
#include "mesh/xsi/XsiScene.h"
#include "render/MeshVertex.h"

namespace {

using xsitest::ReadScene;

std::string Fixture(const char* name) {
  const char* source = std::getenv("DUNVARROW_SOURCE");
  if (!source) return "";
  std::ifstream in(std::string(source) + "/tests/mesh/data/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The scene of a fixture and what its read printed.
struct ReadFixture {
  ReadFixture(const char* name, bool animationOnly) {
    text = Fixture(name);
    testing::internal::CaptureStderr();
    read = std::make_unique<ReadScene>(text, animationOnly);
    printed = testing::internal::GetCapturedStderr();
  }
  std::string text;
  std::unique_ptr<ReadScene> read;
  std::string printed;
};

TEST(XsiWrittenFilesTest, AFigureWithItsLibraryLightImagesAndEnvelopesReadsWhole) {
  ReadFixture figure("xsi36_figure.xsi", false);
  ASSERT_FALSE(figure.text.empty()) << "the tests' environment names the source folder";
  ASSERT_NE(figure.text.find("\r\n"), std::string::npos) << "the fixture keeps its CRLF ends";
  const CXsiScene& scene = figure.read->scene;
  ASSERT_TRUE(figure.read->ok) << figure.printed;

  // The nameless scene and its timing.
  EXPECT_EQ(scene.name, "");
  EXPECT_TRUE(scene.timingInFrames);
  EXPECT_EQ(scene.end, 40.0f);
  EXPECT_EQ(scene.frameRate, 25.0f);

  // The library: the plain material with its texture, the shader material by name with a line.
  ASSERT_EQ(scene.libraryMaterials.size(), 2u);
  EXPECT_EQ(scene.libraryMaterials[0].name, "Scene.Skin");
  EXPECT_EQ(scene.libraryMaterials[0].textureFileName, "skin.pic");
  EXPECT_EQ(scene.libraryMaterials[0].ambient[2], 0.3f);
  EXPECT_EQ(scene.libraryMaterials[1].name, "Scene.Cloth");
  EXPECT_EQ(scene.libraryMaterials[1].textureFileName, "");
  EXPECT_NE(figure.printed.find("material Scene.Cloth is a shader material"), std::string::npos)
      << figure.printed;

  // Both models around the light, the light on the root.
  CXsiNode& root = figure.read->scene.root;
  EXPECT_EQ(root.CountNodes(), 4);  // the root, hips, chest and body
  ASSERT_NE(root.Find("MDL-chest"), nullptr);
  ASSERT_NE(root.Find("MDL-hips"), nullptr);
  EXPECT_EQ(root.Find("MDL-chest")->parent, root.Find("MDL-hips"));
  ASSERT_NE(root.lights, nullptr);
  EXPECT_EQ(root.lights->name, "Key_Light");
  EXPECT_EQ(root.lights->values[13], 40.0f);

  // The mesh: set 0 gives the coordinates, set 1 is read over; the skin list (skin.pic) builds
  // before the cloth list (dummy.pic), whose corners 0 and 2 weld onto the skin's.
  const CXsiMesh* body = figure.read->scene.FindMesh("MSH-body");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->shape.CoordinateCount(), 4);
  ASSERT_EQ(body->lists.size(), 2u);
  EXPECT_EQ(body->VertexCount(), 4);
  EXPECT_EQ(body->triangles, (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(body->vertices[2].uv[0], 0.25f);
  EXPECT_EQ(body->vertices[2].uv[1], 0.5f);
  EXPECT_EQ(body->vertices[3].uv[1], 0.5f);

  // The envelopes after everything else: two positions each on the hips and the chest, and the
  // bind pose gives the shape back.
  EXPECT_EQ(body->enveloped, 1);
  EXPECT_EQ(root.Find("MDL-hips")->weights.size(), 2u);
  EXPECT_EQ(root.Find("MDL-chest")->weights.size(), 2u);
  std::vector<sMeshVertex> vertices;
  ASSERT_EQ(scene.BuildVertices(vertices), 4);
  for (size_t i = 0; i < vertices.size(); ++i) {
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(vertices[i].position[j], body->shape.positions[i * 4 + size_t(j)], 1e-5) << i;
  }
  std::vector<int32_t> triangles;
  EXPECT_EQ(scene.BuildTriangles(triangles), 2);
  std::vector<sHierarchyNode> nodes;
  ASSERT_EQ(scene.BuildHierarchy(nodes), 4);
  EXPECT_EQ(nodes[1].name, "MDL-hips");
  EXPECT_EQ(nodes[1].kind, sHierarchyNode::KIND_BONE);
}

TEST(XsiWrittenFilesTest, AnActionsCurvesReachTheModelsTheirPathsName) {
  ReadFixture wave("xsi36_wave.xsi", true);
  ASSERT_FALSE(wave.text.empty()) << "the tests' environment names the source folder";
  ASSERT_TRUE(wave.read->ok);
  const CXsiScene& scene = wave.read->scene;
  CXsiNode& root = wave.read->scene.root;
  // The curves of parameters the reader does not take and of absent models are dropped, each
  // kind with its line.
  EXPECT_NE(wave.printed.find("action Wave: 1 curves animate what this reader does not take "
                              "(the first is RShoulder.visibility.viewvis)"),
            std::string::npos)
      << wave.printed;
  EXPECT_NE(wave.printed.find("action Wave: 1 curves animate models the scene lacks (the first "
                              "is LWrist)"),
            std::string::npos)
      << wave.printed;
  ASSERT_NE(root.Find("MDL-Scene_Root"), nullptr);
  EXPECT_TRUE(root.Find("MDL-Scene_Root")->curves.Empty());

  // The shoulder: rotation x by its curve, y and z from its transform; translation y by its
  // curve (named by the template alone), x and z from its transform. The first key starts the
  // curve at 0; frames 11 and 21 at 30 frames a second are 11/30 and 21/30 s.
  const CXsiNode* shoulder = root.Find("MDL-RShoulder");
  ASSERT_NE(shoulder, nullptr);
  ASSERT_EQ(shoulder->curves.curves.size(), 2u);
  const CXsiFCurve& rotation = shoulder->curves.curves[0];
  EXPECT_EQ(rotation.kind, CXsiFCurve::KIND_ROTATION_XYZ);
  ASSERT_EQ(rotation.keys.size(), 3u);
  const float times[] = {0, 11.0f / 30, 21.0f / 30};
  const float x[] = {0, 45, 0};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(rotation.keys[k].time, times[k], 1e-6) << k;
    EXPECT_NEAR(rotation.keys[k].value[0], x[k], 1e-4) << k;
    EXPECT_NEAR(rotation.keys[k].value[1], 0, 1e-3) << k;
    EXPECT_NEAR(rotation.keys[k].value[2], 10, 1e-3) << k;
  }
  const CXsiFCurve& translation = shoulder->curves.curves[1];
  EXPECT_EQ(translation.kind, CXsiFCurve::KIND_TRANSLATION_XYZ);
  ASSERT_EQ(translation.keys.size(), 2u);
  EXPECT_NEAR(translation.keys[1].time, 21.0f / 30, 1e-6);
  EXPECT_NEAR(translation.keys[0].value[0], 0.5f, 1e-6);
  EXPECT_NEAR(translation.keys[0].value[1], 1.5f, 1e-6);
  EXPECT_NEAR(translation.keys[1].value[1], 2.5f, 1e-6);

  // The elbow's curve names its model in its path only.
  const CXsiNode* elbow = root.Find("MDL-RElbow");
  ASSERT_NE(elbow, nullptr);
  ASSERT_EQ(elbow->curves.curves.size(), 1u);
  ASSERT_EQ(elbow->curves.curves[0].keys.size(), 2u);
  EXPECT_NEAR(elbow->curves.curves[0].keys[1].value[2], 90, 1e-4);

  const std::unique_ptr<CAnimationSet> set = scene.BuildAnimationSet();
  EXPECT_EQ(set->GetTrackCount(), 4);  // the root, Scene_Root, RShoulder and RElbow
  EXPECT_NEAR(set->length, 21.0f / 30, 1e-6);
  const CAnimationTrack* track = set->FindTrack("RShoulder");
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->GetRotationKeyCount(), 3);
}

// A nameless scene with one model whose mesh holds only a list of material m0.
std::string NamelessScene(const std::string& list) {
  return "xsi 0360txt 0032\r\nSI_Scene {\r\n\"FRAMES\",\r\n1.0,\r\n30.0,\r\n30.0,\r\n}\r\n"
         "SI_Model MDL-box {\r\nSI_Mesh MSH-box {\r\nSI_Shape SHP-box {\r\n2,\r\n\"ORDERED\",\r\n"
         "3,\r\n\"POSITION\",\r\n0,0,0,\r\n1,0,0,\r\n0,1,0,\r\n2,\r\n\"TEX_COORD_UV0\",\r\n"
         "\"Texture_Projection\",\r\n0,0,\r\n1,1,\r\n}\r\n" + list + "}\r\n}\r\n";
}

TEST(XsiWrittenFilesTest, AScenesWhoseModelsGiveNoTrianglesIsRefusedWithItsLine) {
  const struct {
    std::string text;
    bool ok;
  } cases[] = {
      {NamelessScene("SI_TriangleList {\r\n1,\r\n\"POSITION|TEX_COORD_UV0\",\r\n\"m0\",\r\n"
                     "0,1,2,\r\n0,1,1,\r\n}\r\n"),
       true},
      // Coordinate index 2 lies past the set's two entries: the list is dropped, nothing is left.
      {NamelessScene("SI_TriangleList {\r\n1,\r\n\"POSITION|TEX_COORD_UV0\",\r\n\"m0\",\r\n"
                     "0,1,2,\r\n0,1,2,\r\n}\r\n"),
       false},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    ReadScene read(c.text);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read.ok, c.ok) << printed;
    EXPECT_EQ(printed.find("scene : its 1 models hold no triangles; it is refused") !=
                  std::string::npos,
              !c.ok)
        << printed;
    EXPECT_EQ(read.scene.frameRate, 30.0f);
    EXPECT_NE(read.scene.root.Find("MDL-box"), nullptr);
  }
}

class XsiWrittenFilesCacheTest : public xsitest::DataFolderTest {
 protected:
  // The fixture as a data file; its path in the data folder's spelling.
  std::string Place(const char* fixture) {
    const std::string text = Fixture(fixture);
    EXPECT_FALSE(text.empty()) << "the tests' environment names the source folder: " << fixture;
    filetest::WriteText(Root / "data" / fixture, text);
    return Data() + "\\" + fixture;
  }
};

TEST_F(XsiWrittenFilesCacheTest, TheFigureReadsBackFromItsModelCache) {
  const std::string path = Place("xsi36_figure.xsi");
  CMeshModel model;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  model.LoadCached(path.c_str());
  const std::string printed =
      testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  ASSERT_NE(printed.find("Compressing XSI to XBN"), std::string::npos) << printed;
  ASSERT_EQ(model.vertices.size(), 4u);
  ASSERT_EQ(model.triangles.size(), 6u);

  CMeshModel cached;
  const std::string xbn = (Root / "data" / "xsi36_figure.xbn").string();
  ASSERT_TRUE(cached.ReadXbn(xbn.c_str())) << cached.cacheFault;
  ASSERT_EQ(cached.vertices.size(), model.vertices.size());
  EXPECT_EQ(cached.triangles, model.triangles);
  for (size_t i = 0; i < model.vertices.size(); ++i) {
    for (int j = 0; j < 3; ++j)
      EXPECT_EQ(cached.vertices[i].position[j], model.vertices[i].position[j]) << i;
    EXPECT_EQ(cached.vertices[i].uv[0], model.vertices[i].uv[0]) << i;
    EXPECT_EQ(cached.vertices[i].uv[1], model.vertices[i].uv[1]) << i;
  }
  ASSERT_EQ(cached.nodes.size(), model.nodes.size());
  int32_t weights = 0;
  for (const sHierarchyNode& node : cached.nodes)
    if (node.boneData) weights += int32_t(node.boneData->weights.size());
  EXPECT_EQ(weights, 4);
}

TEST_F(XsiWrittenFilesCacheTest, TheActionReadsBackFromItsAnimationCache) {
  const std::string path = Place("xsi36_wave.xsi");
  CAnimationManager manager;
  SetAnimationLoadFlag(true);
  CAnimationSet* set = nullptr;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const bool acquired = manager.Acquire(path.c_str(), &set, false);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(acquired);
  ASSERT_NE(set, nullptr);
  const std::vector<uint8_t> bytes = filetest::ReadBytes(Root / "data" / "xsi36_wave.xsi.bin");
  CAnimationSet cached;
  ASSERT_TRUE(cached.ReadXsibin(bytes.data(), bytes.size()));
  ASSERT_EQ(cached.GetTrackCount(), 4);
  const CAnimationTrack* shoulder = cached.FindTrack("RShoulder");
  ASSERT_NE(shoulder, nullptr);
  EXPECT_EQ(shoulder->GetRotationKeyCount(), 3);
  // At the middle key the shoulder has turned 45 degrees about x and keeps its 10 about z.
  EXPECT_NEAR(shoulder->EvaluateChannel(CAnimationTrack::CHANNEL_ROTATION_X, 11.0f / 30), 45,
              1e-3);
  EXPECT_NEAR(shoulder->EvaluateChannel(CAnimationTrack::CHANNEL_ROTATION_X + 2, 11.0f / 30), 10,
              1e-3);
  // The cache poses every track as the set read from the text does.
  for (int t = 0; t < set->GetTrackCount(); ++t) {
    for (const float time : {0.0f, 1.0f / 6, 0.5f, 2.0f / 3}) {
      sAnimPoseEntry a, b;
      set->GetTrack(t)->Evaluate(a, time);
      cached.GetTrack(t)->Evaluate(b, time);
      for (int j = 0; j < 4; ++j) EXPECT_EQ(a.rotation[j], b.rotation[j]) << t << " " << time;
      for (int j = 0; j < 3; ++j) EXPECT_EQ(a.translation[j], b.translation[j]) << t << " " << time;
    }
  }
  EXPECT_TRUE(manager.Release(set));
}

TEST_F(XsiWrittenFilesCacheTest, AnAnimationReadWithItsMeshesNeedsNone) {
  // A template with shape animations reads its animations whole; a scene of bones alone still
  // gives its tracks, and no refusal.
  const std::string path = Place("xsi36_wave.xsi");
  SetAnimationLoadFlag(false);
  std::unique_ptr<CAnimationSet> set;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const bool loaded = LoadXsiAnimationSet(path.c_str(), set);
  const std::string printed = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(printed.find("refused"), std::string::npos) << printed;
  EXPECT_EQ(set->GetTrackCount(), 4);
}

}  // namespace
