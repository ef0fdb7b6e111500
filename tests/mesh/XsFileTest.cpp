// ".xs" scene files: records read to the end of the file, other kinds passed over by their body
// size, mesh bodies with their materials and light-map data, and the bodies that are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XsTestFiles.h"
#include "core/FileTestSupport.h"
#include "mesh/xsi/XsFile.h"

namespace {

using xstest::CXsWriter;
using xstest::Quad;
using xstest::sMesh;

// The marker is tested before the cast, as only a record marked 0 is a mesh record. An index
// without a record and a record of another kind both give null, so callers check the result before
// they use it.
const CXsMeshRecord* MeshAt(const CXsFile& file, int32_t index) {
  const CXsRecord* record = file.GetRecord(index);
  return record && record->kindMarker == 0 ? static_cast<const CXsMeshRecord*>(record) : nullptr;
}

class XsFileTest : public filetest::ScratchTest {
 protected:
  // Creates the file below the scratch root and returns the path to pass to Load, joined with a
  // backslash.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    filetest::WriteBytes(Root / "data" / name, bytes);
    return Data() + "\\" + name;
  }
};

TEST_F(XsFileTest, AnEmptyFileLoadsWithNoRecordsAndAMissingOneFails) {
  CXsFile file;
  EXPECT_TRUE(file.Load(Write("empty.xs", {}).c_str()));
  EXPECT_EQ(file.RecordCount(), 0);
  EXPECT_FALSE(file.Load((Data() + "\\none.xs").c_str()));
}

TEST_F(XsFileTest, AFileEndingInsideARecordFailsAndKeepsTheRecordsBeforeIt) {
  const std::vector<uint8_t> whole = CXsWriter().Mesh(Quad("A")).Mesh(Quad("B")).bytes;
  // The length of a file that holds only the first mesh is also the offset at which the second
  // record starts.
  const size_t second = CXsWriter().Mesh(Quad("A")).bytes.size();
  // Inside the body size, after the kind byte, and one byte short of the body's end.
  for (size_t cut : {second + 2, second + 5, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    CXsFile file;
    const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
    // The load reports failure, yet the first record stays readable: a caller that goes on after a
    // failure finds the records finished before the cut.
    EXPECT_FALSE(file.Load(Write("cut.xs", bytes).c_str()));
    ASSERT_EQ(file.RecordCount(), 1);
    EXPECT_EQ(MeshAt(file, 0)->name, "A");
  }
  CXsFile file;
  EXPECT_TRUE(file.Load(Write("whole.xs", whole).c_str()));
  EXPECT_EQ(file.RecordCount(), 2);
  // The same object is loaded again, so a count of 0 means that the two records from the load
  // before are gone.
  EXPECT_TRUE(file.Load(Write("empty.xs", {}).c_str()));
  EXPECT_EQ(file.RecordCount(), 0) << "a load drops the records held";
}

TEST_F(XsFileTest, ARecordOfAnotherKindIsSkippedByItsBodySize) {
  CXsFile file;
  ASSERT_TRUE(file.Load(Write("s.xs", CXsWriter().Other(7, 20).Mesh(Quad("Box")).bytes).c_str()));
  ASSERT_EQ(file.RecordCount(), 2);
  // A skipped record still takes its place in the list, so the mesh behind it has index 1. Its
  // marker is -1 and not the 7 written to the file.
  EXPECT_EQ(file.GetRecord(0)->kindMarker, -1);
  EXPECT_EQ(file.GetRecord(0)->bodySize, 20);
  ASSERT_NE(MeshAt(file, 1), nullptr);
  EXPECT_EQ(MeshAt(file, 1)->name, "Box");
  EXPECT_EQ(MeshAt(file, 1)->vertexCount, 4);
}

TEST_F(XsFileTest, FindMeshGivesTheFirstOfEqualNamesAndMatchesExactly) {
  sMesh second = Quad("Box", 5);
  CXsFile file;
  ASSERT_TRUE(file.Load(
      Write("s.xs", CXsWriter().Other(3, 4).Mesh(Quad("Box")).Mesh(second).bytes).c_str()));
  ASSERT_NE(file.FindMesh("Box"), nullptr);
  // Index 1 is the first of the two meshes named alike, as the skipped record holds index 0.
  EXPECT_EQ(file.FindMesh("Box"), MeshAt(file, 1));
  EXPECT_EQ(file.FindMesh("box"), nullptr);
  EXPECT_EQ(file.FindMesh("Bo"), nullptr);
  // A name ends at a zero byte inside it, as the text it is looked up by does.
  ASSERT_TRUE(file.Load(Write("z.xs", CXsWriter().Mesh(Quad(std::string("Lid\0x", 5))).bytes).c_str()));
  EXPECT_EQ(file.FindMesh("Lid"), MeshAt(file, 0));
}

TEST_F(XsFileTest, OneMaterialWithLightMapDataCoversEveryTriangle) {
  sMesh mesh = Quad("Lit");
  mesh.flags = CXsMeshRecord::FLAG_ONE_MATERIAL | CXsMeshRecord::FLAG_LIGHTMAP;
  mesh.texture = "wood.tga";
  // Two floats for each of the quad's four vertices. The light map has its own set of the same
  // length.
  mesh.coordinates = {0, 0, 1, 0, 1, 1, 0, 1};
  mesh.lightmap = "lit_lm.tga";
  mesh.lightmapCoordinates = {.1f, .2f, .3f, .4f, .5f, .6f, .7f, .8f};
  CXsFile file;
  ASSERT_TRUE(file.Load(Write("s.xs", CXsWriter().Mesh(mesh).bytes).c_str()));
  const CXsMeshRecord* read = file.FindMesh("Lit");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->materialTextures, std::vector<std::string>{"wood.tga"});
  // Only a texture name is given for the single material, with no triangle count. The record
  // reports 2, all the triangles of the quad.
  EXPECT_EQ(read->materialTriangleCounts, std::vector<int32_t>{2});
  EXPECT_EQ(read->coordinates, mesh.coordinates);
  EXPECT_EQ(read->lightmapName, "lit_lm.tga");
  EXPECT_EQ(read->lightmapCoordinates, mesh.lightmapCoordinates);
  EXPECT_EQ(read->positions, mesh.positions);
  EXPECT_EQ(read->triangles, mesh.triangles);
  EXPECT_FLOAT_EQ(read->vectorC[2], 1.0f);
}

TEST_F(XsFileTest, SeveralMaterialsReplaceTheOneMaterial) {
  sMesh mesh = Quad("Two");
  mesh.flags = CXsMeshRecord::FLAG_ONE_MATERIAL | CXsMeshRecord::FLAG_MATERIALS;
  mesh.texture = "one.tga";
  // The counts add up to the quad's two triangles. The empty texture name is kept as an entry, so
  // that names and counts stay in step.
  mesh.materials = {{"a.tga", 1}, {"", 1}};
  CXsFile file;
  ASSERT_TRUE(file.Load(Write("s.xs", CXsWriter().Mesh(mesh).bytes).c_str()));
  const CXsMeshRecord* read = file.FindMesh("Two");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->materialTextures, (std::vector<std::string>{"a.tga", ""}));
  EXPECT_EQ(read->materialTriangleCounts, (std::vector<int32_t>{1, 1}));
}

// Each body is whole in the file and would read without the check that refuses it; the record
// before it stays.
TEST_F(XsFileTest, MeshBodiesThatDoNotHoldTogetherEndTheLoad) {
  struct sCase {
    const char* what;
    sMesh mesh;
    // The size to write in place of the real one; -1 stands for the cases in which the body's own
    // size is kept.
    int32_t bodySize;
  };
  // Taking off the 5 bytes of the record's head, four for the body size and one for the kind,
  // leaves the body alone.
  const size_t quadBody = CXsWriter().Mesh(Quad("Bad")).bytes.size() - 5;
  sMesh outside = Quad("Bad");
  // The quad's vertices are 0 to 3, so 4 is the first index past them.
  outside.triangles[4] = 4;
  sMesh negative = Quad("Bad");
  negative.triangles[0] = -1;
  sMesh shortMaterials = Quad("Bad");
  shortMaterials.flags = CXsMeshRecord::FLAG_MATERIALS;
  // One triangle of the quad's two is covered here; the longer list below claims three.
  shortMaterials.materials = {{"a.tga", 1}};
  sMesh longMaterials = shortMaterials;
  longMaterials.materials = {{"a.tga", 2}, {"b.tga", 1}};
  sMesh hugeCount = Quad("Bad");
  // This is 268,435,456 vertices, so even one byte for each would go far past the body.
  hugeCount.vertexCount = 0x10000000;
  const std::vector<sCase> cases = {
      {"a body shorter than its mesh", Quad("Bad"), int32_t(quadBody - 4)},
      {"a corner past the vertices", outside, -1},
      {"a negative corner", negative, -1},
      {"materials covering fewer triangles", shortMaterials, -1},
      {"materials covering more triangles", longMaterials, -1},
      {"a vertex count larger than the body", hugeCount, -1},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The record behind gives a body too short for its size the bytes it would need.
    const std::vector<uint8_t> bytes =
        CXsWriter().Mesh(Quad("Good")).Mesh(c.mesh, c.bodySize).Other(1, 64).bytes;
    CXsFile file;
    // Read takes the bytes from memory, with no file involved. The count of 1 checked next shows
    // that reading ends at the refused mesh and does not go on to the record behind it.
    EXPECT_FALSE(file.Read(bytes.data(), bytes.size()));
    ASSERT_EQ(file.RecordCount(), 1);
    EXPECT_NE(file.FindMesh("Good"), nullptr);
  }
}

TEST_F(XsFileTest, ABodySizePastTheFileOrNegativeEndsTheLoad) {
  for (int32_t size : {-5, 1000}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> bytes = CXsWriter().Other(2, 8).bytes;
    // The body size is the first field of a record, so storing at the start of the bytes replaces
    // it. A size of -5 would cancel the 5 bytes of the head and bring a reader back to the same
    // record, while 1000 goes past the 13 bytes there are.
    StoreI32(bytes.data(), size);
    CXsFile file;
    EXPECT_FALSE(file.Read(bytes.data(), bytes.size()));
    EXPECT_EQ(file.RecordCount(), 0);
  }
}

}  // namespace
