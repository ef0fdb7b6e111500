// The model text form: what the writer prints (against a golden file), what the reader takes of
// every version, the bounds it keeps to, and the loading dispatch over real text models.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/TextReader.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "mesh/MeshModelFixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace mesh_fixtures;

// Starts from an empty string, so that two results can be compared whole.
std::string Write(const CMeshModel& model) {
  std::string text;
  model.WriteText(text);
  return text;
}

// Each call makes its own reader, which starts at the beginning of the text. On failure the reason
// is left in the model's cacheFault, which the tests print.
bool Read(CMeshModel& model, const std::string& text) {
  CTextReader reader(text);
  return model.ReadText(reader);
}

// Binary mode keeps the line ends as they are, since the golden comparison is byte for byte. A
// file that cannot be opened gives an empty string, so a caller has to check for that.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The small model of the golden file: the fixture's two sub-objects with their mount node, the
// light-map coordinates of the first vertices set apart.
void BuildGoldenModel(CMeshModel& model) {
  BuildTextModel(model, MESH_HIERARCHICAL);
  model.hasLightmapUVs = true;
  // Vertex 1 gets values of its own, so that reading back can tell its light-map coordinates from
  // defaults. The same goes for the matrix element below.
  model.vertices[1].lightmapUV[0] = 0.25f;
  model.vertices[1].position[3] = 1;
  model.nodes[1].restMatrix.m[13] = -1.5f;
}

TEST(MeshModelTextTest, ASmallModelWritesTheGoldenText) {
  // The golden file is found from the source tree's root, which the test run has to supply in this
  // variable.
  const char* source = std::getenv("DUNVARROW_SOURCE");
  ASSERT_NE(source, nullptr);
  CMeshModel model;
  BuildGoldenModel(model);
  const std::string golden = ReadFile(fs::path(source) / "tests/mesh/data/small_model.txt");
  // Tells a missing golden file apart from a writer that prints something different.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(Write(model), golden);

  // Read back, the text is the same again, and the mount node is one again.
  CMeshModel again;
  ASSERT_TRUE(Read(again, golden)) << again.cacheFault;
  // Writing, reading and writing again must reach the same text, so a field the reader loses shows
  // up here if the writer prints it. The checks below cover what the text does not show directly.
  EXPECT_EQ(Write(again), golden);
  EXPECT_EQ(again.kind, MESH_HIERARCHICAL);
  EXPECT_EQ(again.name, "raft");
  ASSERT_EQ(again.NodeCount(), 4);
  EXPECT_EQ(again.nodes[3].kind, sHierarchyNode::KIND_TRACKED_BONE) << "the mount node";
  EXPECT_NE(again.nodes[3].attachedMatrix, nullptr);
  // Nodes are written with child counts, and the parent is worked out from them on reading.
  EXPECT_EQ(again.nodes[2].parentIndex, 0);
  EXPECT_EQ(again.nodes[1].restMatrix.m[13], -1.5f);
  EXPECT_TRUE(again.hasLightmapUVs);
  EXPECT_EQ(again.vertices[1].lightmapUV[0], 0.25f);
  ASSERT_EQ(again.materialCount, 2);
  EXPECT_EQ(again.materials->textureType, 1);
  EXPECT_EQ(again.materials->next->shaderKind, 2) << "the name's suffix picks the shader";
  EXPECT_EQ(again.wireIndices, model.wireIndices);
  // Grouping the triangles is part of reading, and the grouped copy is complete.
  EXPECT_EQ(again.groupedTriangles.size(), again.triangles.size());
}

TEST(MeshModelTextTest, OlderVersionsReadTheirMaterialLines) {
  // Version 1: no version line, material counts in indices, no vertex range in sub-objects.
  CMeshModel v1;
  // In this version a material line has a number and a name, with no flags between them. The
  // number under Edges counts indices, so 2 is a single line from 0 to 1.
  ASSERT_TRUE(Read(v1,
                   "HierarchicalMesh:\tboat\nSubobjects:\t1\nSubobject hull\n"
                   " 1 0 0 0\n 0 1 0 0\n 0 0 1 0\n 0 0 0 1\n"
                   " TransformingVectors 0 3\n Children 0\n\n"
                   "\nTextures: 1\n6\thull wood.tga\n"
                   "\nVectors: 3\n0\t0\t0\n1\t0\t0\n0\t1\t0\n"
                   "\nVertices: 3\n0\t0\t0\t0\t0\t1\n1\t1\t0\t0\t0\t1\n2\t0\t1\t0\t0\t1\n"
                   "\nEdges: 2\n0\t1\t\n\nTriangles: 2\n0\t1\t2\n2\t1\t0\n"))
      << v1.cacheFault;
  EXPECT_EQ(v1.name, "boat");
  ASSERT_EQ(v1.materialCount, 1);
  EXPECT_EQ(v1.materials->triangleEnd, 2) << "six indices are two triangles";
  EXPECT_EQ(v1.materials->name, "hull wood.tga") << "the rest of the line, blanks and all";
  // Comes from the TransformingVectors line of the sub-object.
  EXPECT_EQ(v1.nodes[0].vectorsEnd, 3);

  // Version 5: fullbright and two-sided after the first number.
  CMeshModel v5;
  // The material below ends at triangle 12, and an end above the triangle count is refused, so the
  // text needs twelve triangles. All of them use vertex 0, the only one there is.
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += "0\t0\t0\n";
  ASSERT_TRUE(Read(v5, "Version:\t5\nNoMesh:\tlamp\n\nTextures: 1\n12 1 0\tglow.tga\n"
                       "\nVectors: 1\n0 0 0\n\nVertices: 1\n0 0 0 0 0 1\n\nEdges: 0\n\n\n"
                       "Triangles: 12\n" + twelve))
      << v5.cacheFault;
  EXPECT_EQ(v5.kind, MESH_NO_MESH);
  ASSERT_EQ(v5.materialCount, 1);
  // Taken as triangles here; read as indices, as in version 1, the 12 would give 4.
  EXPECT_EQ(v5.materials->triangleEnd, 12);
  EXPECT_TRUE(v5.materials->fullbright);
  EXPECT_FALSE(v5.materials->twoSided);
  EXPECT_EQ(v5.materials->name, "glow.tga");

  // Version 7: the texture type after the first number.
  CMeshModel v7;
  ASSERT_TRUE(Read(v7, "Version:\t7\nSkeleton:\tbones\nSubobjects:\t1\nBone root\n"
                       " 1 0 0 0\n 0 1 0 0\n 0 0 1 0\n 0 0 0 1\n Children 0\n\n"
                       "\nTextures: 0\n\nVectors: 0\n\nVertices: 0\n\nEdges: 0\n\n\nTriangles: 0\n"))
      << v7.cacheFault;
  EXPECT_EQ(v7.kind, MESH_SKELETON);
  ASSERT_EQ(v7.NodeCount(), 1);
  EXPECT_EQ(v7.nodes[0].kind, sHierarchyNode::KIND_BONE);
  // A bone gets its data record even though the text lists no weights for it.
  EXPECT_NE(v7.nodes[0].boneData, nullptr);
  CMeshModel typed;
  // The same version with a material on it: the line holds the end 0, the type 1 and the name. An
  // end of 0 fits a model without triangles.
  ASSERT_TRUE(Read(typed, "Version:\t7\nobjlst_import\tlist\nSubobjects:\t0\n\nTextures: 1\n"
                          "0\t1\tface.tga\n\nVectors: 0\n\nVertices: 0\n\nEdges: 0\n\n\nTriangles: 0\n"));
  EXPECT_EQ(typed.kind, MESH_OBJECT_LIST);
  EXPECT_EQ(typed.materials->textureType, 1);
}

TEST(MeshModelTextTest, ASixNumberVertexLineHasNoLightmapCoordinates) {
  CMeshModel model;
  // The six numbers are the vector's index, two texture coordinates and three normal components.
  ASSERT_TRUE(Read(model, "Version:\t7\nNoMesh:\tdot\n\nTextures: 0\n\nVectors: 1\n1 2 3\n"
                          "\nVertices: 1\n0\t0.5\t0.25\t0\t1\t0\n\nEdges: 0\n\n\nTriangles: 0\n"))
      << model.cacheFault;
  ASSERT_EQ(model.VertexCount(), 1);
  const sMeshVertex& v = model.vertices[0];
  EXPECT_FALSE(model.hasLightmapUVs);
  EXPECT_EQ(v.uv[1], 0.25f);
  EXPECT_EQ(v.normal[1], 1);
  for (float c : v.lightmapUV) EXPECT_EQ(c, 0);
  // Reading a vertex does not copy its vector into position: vector 0 is (1, 2, 3), and these stay
  // 0.
  for (float c : v.position) EXPECT_EQ(c, 0);
  EXPECT_EQ(model.restVectors[0].z, 3);
  EXPECT_EQ(model.restVectors[0].w, 1);
}

TEST(MeshModelTextTest, ANamelessModelReadsBackWithoutAName) {
  CMeshModel model;
  // The name is left empty. The reader must accept the header line without one and not take the
  // next word of the text in its place.
  model.kind = MESH_NO_MESH;
  const std::string text = Write(model);
  CMeshModel again;
  ASSERT_TRUE(Read(again, text)) << again.cacheFault;
  EXPECT_EQ(again.name, "");
  EXPECT_EQ(again.kind, MESH_NO_MESH);
}

// Each text is refused and leaves the model empty; each is refused by one check only.
TEST(MeshModelTextTest, BrokenTextsLeaveTheModelEmpty) {
  // A correct beginning and, in tail, a correct ending with one triangle over corners 0, 1 and 2.
  // What each case puts between them is therefore its one fault: with 2 vertices, for instance,
  // corner 2 does not exist, and with 3 vertices it does.
  const std::string head = "Version:\t7\nHierarchicalMesh:\tbad\nSubobjects:\t0\n";
  const std::string tail = "\nEdges: 0\n\n\nTriangles: 1\n0 1 2\n";
  const struct {
    const char* why;
    std::string text;
  } cases[] = {
      {"a vertex count beyond the text",
       head + "\nTextures: 0\n\nVectors: 1\n0 0 0\n\nVertices: 2000000000\n0 0 0 0 0 1\n"},
      {"a triangle corner outside the vertices",
       head + "\nTextures: 0\n\nVectors: 1\n0 0 0\n\nVertices: 2\n0\n0\n" + tail},
      {"a vertex naming a vector it lacks",
       head + "\nTextures: 0\n\nVectors: 1\n0 0 0\n\nVertices: 3\n0\n5\n0\n" + tail},
      {"material ends above the triangles",
       head + "\nTextures: 1\n9\t0\tx.tga\n\nVectors: 1\n0 0 0\n\nVertices: 3\n0\n0\n0\n" + tail},
      {"child counts that are no tree",
       "Version:\t7\nHierarchicalMesh:\tbad\nSubobjects:\t1\nNull a\n 1 0 0 0\n 0 1 0 0\n"
       " 0 0 1 0\n 0 0 0 1\n Children 4\n\n\nTextures: 0\n\nVectors: 0\n\nVertices: 0\n"
       "\nEdges: 0\n\n\nTriangles: 0\n"},
      {"a negative count", head + "\nTextures: -1\n"},
      {"nothing at all", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    CMeshModel model;
    // Keeps the messages of the expected failures out of the test output; their text is dropped,
    // as the reason is checked in cacheFault.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Read(model, c.text));
    testing::internal::GetCapturedStderr();
    EXPECT_STRNE(model.cacheFault, "");
    // Header and counts may have been read before the fault was met, so a refusal has to undo them
    // as well.
    EXPECT_EQ(model.kind, MESH_NOT_LOADED);
    EXPECT_EQ(model.VertexCount(), 0);
    EXPECT_EQ(model.materialCount, 0);
    EXPECT_EQ(model.NodeCount(), 0);
  }
}

TEST(MeshModelTextTest, ReadsKeepToTheirBounds) {
  // Both are longer than what the reader keeps. The read still has to succeed, so the letters cut
  // off must not be taken for the next field.
  const std::string longWord(200, 'k');
  const std::string longName(200, 'n');
  CMeshModel model;
  ASSERT_TRUE(Read(model, "Version:\t7\n" + longWord + "\t" + longName +
                              "\n\nTextures: 1\n0\t0\t" + longName +
                              "\n\nVectors: 0\n\nVertices: 0\n\nEdges: 0\n\n\nTriangles: 0\n"))
      << model.cacheFault;
  EXPECT_EQ(model.kind, MESH_NO_MESH) << "an unknown kind word";
  EXPECT_EQ(model.name.size(), 79u);
  ASSERT_EQ(model.materialCount, 1);
  EXPECT_EQ(model.materials->name.size(), 77u) << "78 read, the last taken for the line break";

  // A name ends at a zero byte and keeps no carriage return, so it writes and reads back alike.
  CMeshModel odd;
  // The text holds a zero byte, where a plain C string would end, so its length of 90 is given
  // outright. Any change to the text needs a new count.
  ASSERT_TRUE(Read(odd, std::string("NoMesh:\tx\n\nTextures: 1\n0\tbark.tga\r\0tail\n\nVectors: 0\n"
                                    "\nVertices: 0\n\nEdges: 0\n\n\nTriangles: 0\n", 90)))
      << odd.cacheFault;
  // The carriage return before the zero byte and the letters after it are both gone.
  EXPECT_EQ(odd.materials->name, "bark.tga");
}

}  // namespace
