// The two model caches: ".meshbin" (a chunk file) and ".xbn" (plain fields), read back equal,
// their layout where the format fixes it, and the files they refuse.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "core/FileSystem.h"
#include "core/LittleEndian.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "mesh/MeshModelFixtures.h"
#include "support/TestFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace mesh_fixtures;

// Each test works in a folder of its own with game mode off. Reading and writing ".meshbin" go
// through one method, TransferMeshbin, whose direction follows from the mode the chunk file was
// opened in.
class ModelCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    Root = test_support::UniqueTestFolder("dunvarrow-modelcache");
    fs::create_directories(Root);
    SavedMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
  }
  void TearDown() override {
    gFileSystem.SetGameMode(SavedMode);
    std::error_code ignored;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    fs::remove_all(Root, ignored);
  }

  std::string PathOf(const char* name) const { return (Root / name).string(); }

  bool WriteMeshbin(CMeshModel& model, const std::string& path) {
    CChunkFile file;
    if (!file.Open(CChunkFile::MODE_WRITE, path.c_str())) return false;
    const bool transferred = model.TransferMeshbin(file);
    // Close comes first in the condition so that it runs even after a failed transfer; the file
    // counts as written only if both succeed.
    return file.Close() && transferred;
  }
  // A text-form model of the kind written to its cache and read back into read.
  bool RoundTrip(uint32_t kind, CMeshModel& written, CMeshModel& read) {
    BuildTextModel(written, kind);
    const std::string path = PathOf("raft.meshbin");
    return WriteMeshbin(written, path) && ReadMeshbin(read, path);
  }
  // Returns the reader's verdict and leaves its messages in Printed. Stderr is captured around the
  // transfer alone, and closing a file that was only read does not affect the result.
  bool ReadMeshbin(CMeshModel& model, const std::string& path) {
    CChunkFile file;
    if (!file.Open(CChunkFile::MODE_READ, path.c_str())) return false;
    testing::internal::CaptureStderr();
    const bool read = model.TransferMeshbin(file);
    Printed = testing::internal::GetCapturedStderr();
    file.Close();
    return read;
  }
  static std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take the bytes as they are, without skipping white space. A file
    // that cannot be opened gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Opening for output truncates, so a shorter content leaves no tail of the previous file
    // behind.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  fs::path Root;
  bool SavedMode = true;
  std::string Printed;
};

// Positions of a are multiplied by scale before they are compared, for a model read back at
// another size than it was written. Texture coordinates and normals do not depend on the scale and
// must match exactly. A differing vertex count ends only this helper, not the calling test.
void ExpectSameVertices(const CMeshModel& a, const CMeshModel& b, float scale = 1) {
  ASSERT_EQ(a.vertices.size(), b.vertices.size());
  for (size_t i = 0; i < a.vertices.size(); ++i) {
    const sMeshVertex& x = a.vertices[i];
    const sMeshVertex& y = b.vertices[i];
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(x.position[c] * scale, y.position[c]) << i;
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(x.uv[c], y.uv[c]) << i;
      EXPECT_EQ(x.lightmapUV[c], y.lightmapUV[c]) << i;
    }
    for (int c = 0; c < 3; ++c) EXPECT_EQ(x.normal[c], y.normal[c]) << i;
    EXPECT_EQ(x.vectorIndex, y.vectorIndex) << i;
  }
}

void ExpectSameEdges(const CMeshModel& a, const CMeshModel& b) {
  ASSERT_EQ(a.edges.size(), b.edges.size());
  EXPECT_EQ(a.triangleEdgeSlots, b.triangleEdgeSlots);
  EXPECT_EQ(a.triangleWords, b.triangleWords);
  for (size_t i = 0; i < a.edges.size(); ++i) {
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(a.edges[i].triangles[k], b.edges[i].triangles[k]) << i;
      EXPECT_EQ(a.edges[i].vertexIndices[k], b.edges[i].vertexIndices[k]) << i;
      // An edge holds pointers to its vertices beside their indices. Pointers cannot come from a
      // file, so the reader has to set them from the indices, and they must lead into the vertex
      // array of b, not of a.
      EXPECT_EQ(b.edges[i].vertices[k], &b.vertices[size_t(b.edges[i].vertexIndices[k])]) << i;
    }
  }
}

// The file keeps the triangles in the written order, and the reader derives the grouped list from
// them, with a range of triangles for the nodes. The original list must stay untouched, since the
// material ranges refer to it.
TEST_F(ModelCacheTest, MeshbinReadsBackEqualAndRegroupsHierarchicalModels) {
  CMeshModel written, read;
  ASSERT_TRUE(RoundTrip(MESH_HIERARCHICAL, written, read)) << read.cacheFault;
  EXPECT_EQ(read.kind, MESH_HIERARCHICAL);
  EXPECT_EQ(read.name, "raft");
  EXPECT_TRUE(read.hasLightmapUVs);
  ASSERT_EQ(read.NodeCount(), 4);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(read.nodes[i].name, written.nodes[i].name);
    EXPECT_EQ(read.nodes[i].childCount, written.nodes[i].childCount);
    EXPECT_EQ(read.nodes[i].verticesLast, written.nodes[i].verticesLast);
  }
  EXPECT_EQ(read.nodes[1].restMatrix.m[12], 5);
  EXPECT_EQ(read.nodes[3].kind, sHierarchyNode::KIND_TRACKED_BONE) << "a mount node again";
  EXPECT_NE(read.mountMatrices[1], nullptr);
  EXPECT_EQ(read.namedNodes[NODE_BODY_UP], 2);
  ASSERT_EQ(read.materialCount, 2);
  ASSERT_NE(read.materials, nullptr);
  ASSERT_NE(read.materials->next, nullptr);
  EXPECT_EQ(read.materials->name, "planks.tga");
  // The ends 1 and 4 give the first material triangle 0 and the second triangles 1 to 3.
  EXPECT_EQ(read.materials->triangleEnd, 1);
  EXPECT_EQ(read.materials->textureType, 1);
  EXPECT_EQ(read.materials->next->triangleEnd, 4);
  EXPECT_EQ(read.materials->next->shaderKind, 2) << "the name's suffix rules apply";
  EXPECT_EQ(read.restVectors.size(), 5u);
  EXPECT_EQ(read.restVectors[4].y, 16);
  EXPECT_EQ(read.vectors[4].w, 1);
  ExpectSameVertices(written, read);
  EXPECT_EQ(read.wireIndices, written.wireIndices);
  EXPECT_EQ(read.triangles, written.triangles);
  ExpectSameEdges(written, read);
  // The last two triangles start at vertices 3 and 4, which belong to the sub-object with vertices
  // 3 to 5. They therefore form node 2's range from 2 up to, but not including, 4, though their
  // other corners may lie in another sub-object.
  const std::vector<int32_t> grouped = {0, 1, 2, 2, 1, 0, 3, 4, 0, 4, 3, 2};
  EXPECT_EQ(read.groupedTriangles, grouped);
  EXPECT_EQ(read.nodes[2].trianglesFirst, 2);
  EXPECT_EQ(read.nodes[2].trianglesEnd, 4);
}

// For this kind there is nothing to regroup: the grouped list is a plain copy of the triangles in
// their written order.
TEST_F(ModelCacheTest, MeshbinOfAnObjectListKeepsTheTriangleOrder) {
  CMeshModel written, read;
  ASSERT_TRUE(RoundTrip(MESH_OPTIMISED_LIST, written, read));
  EXPECT_EQ(read.groupedTriangles, read.triangles);
  EXPECT_EQ(read.triangles, written.triangles);
}

TEST_F(ModelCacheTest, MeshbinWithoutTrianglesHasNoEdgeArrays) {
  CMeshModel written;
  written.kind = MESH_HIERARCHICAL;
  written.restVectors = {Vector(1, 2, 3, 1)};
  written.vectors = written.restVectors;
  const std::string path = PathOf("empty.meshbin");
  ASSERT_TRUE(WriteMeshbin(written, path));
  const std::vector<uint8_t> bytes = Bytes(path);
  // Built from iterators, the string keeps zero bytes, so an offset found in it is valid in the
  // byte vector too.
  const std::string text(bytes.begin(), bytes.end());
  // "tria" holds only its count item, "tedg" only its "tedn": a 12-byte payload each, count 0.
  for (const char* tag : {"tria", "tedg"}) {
    // A chunk starts with its tag and its size, four bytes each, so the size is at 4 and the
    // payload begins at 8. The item inside repeats that layout with its tag at 8, size at 12 and
    // value at 16, which makes the 12 bytes of payload.
    const size_t at = text.find(tag);
    ASSERT_NE(at, std::string::npos) << tag;
    EXPECT_EQ(LoadU32(&bytes[at + 4]), 12u) << tag;
    EXPECT_EQ(LoadU32(&bytes[at + 16]), 0u) << tag;
  }
  CMeshModel read;
  ASSERT_TRUE(ReadMeshbin(read, path));
  EXPECT_EQ(read.TriangleCount(), 0);
  EXPECT_TRUE(read.edges.empty());
  EXPECT_TRUE(read.triangleEdgeSlots.empty());
  EXPECT_TRUE(read.triangleWords.empty());
}

TEST_F(ModelCacheTest, OnlyMaterialsMarkLightMapCoordinates) {
  const std::string path = PathOf("bare.meshbin");
  {
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, path.c_str()));
    int32_t kind = MESH_HIERARCHICAL;
    // The file holds the model's kind and nothing else, which is enough for a successful read.
    file.BeginChunk("mshb").ItemI32("mshT", &kind).EndChunk("mshb");
    ASSERT_TRUE(file.Close());
  }
  // Both starting values are tried, because a reader that set the flag to a constant would pass
  // with one of them.
  for (bool before : {false, true}) {
    CMeshModel read;
    read.hasLightmapUVs = before;
    ASSERT_TRUE(ReadMeshbin(read, path));
    EXPECT_EQ(read.hasLightmapUVs, before);
    EXPECT_EQ(read.materials, nullptr);
  }
}

// Each spoils a sound model before it is written: the reader must refuse what it then finds.
TEST_F(ModelCacheTest, MeshbinRefusesCountsAndIndicesThatDoNotFit) {
  struct Case {
    const char* what;
    std::function<void(CMeshModel&)> spoil;
  };
  // The unspoilt model has five vectors, five vertices, four triangles and four nodes, so 5 is the
  // first index out of range. The material ends are 1 and 4: raising the first to 5 makes them
  // fall back, lowering the second to 3 leaves a triangle without a material. Four children for
  // the root are too many, as only three other nodes exist.
  const Case cases[] = {
      {"a triangle corner equal to the vertex count", [](CMeshModel& m) { m.triangles[5] = 5; }},
      {"a negative triangle corner", [](CMeshModel& m) { m.triangles[0] = -1; }},
      {"a wire index past the vectors", [](CMeshModel& m) { m.wireIndices[3] = 5; }},
      {"a vertex's vector past the vectors", [](CMeshModel& m) { m.vertices[4].vectorIndex = 5; }},
      {"an edge vertex past the vertices", [](CMeshModel& m) { m.edges[0].vertexIndices[1] = 9; }},
      {"triangle ends that fall back", [](CMeshModel& m) { m.materials->triangleEnd = 5; }},
      {"triangle ends short of the count", [](CMeshModel& m) { m.materials->next->triangleEnd = 3; }},
      {"child counts that are no tree", [](CMeshModel& m) { m.nodes[0].childCount = 4; }},
      {"more than three edges a triangle",
       [](CMeshModel& m) { m.edges.resize(size_t(m.TriangleCount()) * 3 + 1, m.edges[0]); }},
      // The sub-objects' ranges (deck 0-3 and mast 3-5 of five vectors and vertices).
      {"a node's vectors past the vectors", [](CMeshModel& m) { m.nodes[2].vectorsEnd = 6; }},
      {"a negative vector range start", [](CMeshModel& m) { m.nodes[1].vectorsFirst = -1; }},
      {"a vector range that runs backwards",
       [](CMeshModel& m) {
         // Both 5 and 4 fit the five vectors when taken alone, so only a comparison of start and
         // end can refuse this range.
         m.nodes[2].vectorsFirst = 5;
         m.nodes[2].vectorsEnd = 4;
       }},
      {"a node's vertices past the vertices", [](CMeshModel& m) { m.nodes[2].verticesLast = 6; }},
      {"a negative vertex range start", [](CMeshModel& m) { m.nodes[1].verticesFirst = -1; }},
      {"a vertex range that runs backwards",
       [](CMeshModel& m) {
         // Here too 3 and 2 are each in range, and only their order is wrong.
         m.nodes[1].verticesFirst = 3;
         m.nodes[1].verticesLast = 2;
       }},
      {"a model kind no cache is written of", [](CMeshModel& m) { m.kind = 99; }},
      {"a skeleton, which has no cache", [](CMeshModel& m) { m.kind = MESH_SKELETON; }},
  };
  for (const Case& c : cases) {
    CMeshModel written;
    // The model is built anew for each case, as the spoiling step changes it in place and faults
    // would otherwise add up.
    BuildTextModel(written, MESH_HIERARCHICAL);
    c.spoil(written);
    const std::string path = PathOf("spoilt.meshbin");
    // Writing must succeed: the writer passes the spoilt values on, so the refusal below is the
    // reader's own.
    ASSERT_TRUE(WriteMeshbin(written, path)) << c.what;
    CMeshModel read;
    EXPECT_FALSE(ReadMeshbin(read, path)) << c.what;
    EXPECT_EQ(read.kind, MESH_NOT_LOADED) << c.what;
    // A refused read must leave an empty model and not a half-filled one, with the reason in
    // cacheFault.
    EXPECT_TRUE(read.vertices.empty() && read.nodes.empty() && !read.materials) << c.what;
    EXPECT_STRNE(read.cacheFault, "") << c.what;
  }
}

// A count far beyond the file must be refused before anything is allocated for it.
TEST_F(ModelCacheTest, MeshbinCountsAreCheckedBeforeAllocation) {
  CMeshModel written;
  BuildTextModel(written, MESH_HIERARCHICAL);
  const std::string path = PathOf("huge.meshbin");
  ASSERT_TRUE(WriteMeshbin(written, path));
  const std::vector<uint8_t> sound = Bytes(path);
  const std::string text(sound.begin(), sound.end());
  // These tags belong to items that hold a count. The count follows the item's tag and size, hence
  // the offset of 8 below.
  for (const char* tag : {"sbON", "tnum", "vnum", "enum", "tedn"}) {
    std::vector<uint8_t> bytes = sound;
    const size_t at = text.find(tag);
    ASSERT_NE(at, std::string::npos) << tag;
    // The number is still positive as a signed 32-bit value, so a test for negative counts lets it
    // through and only a comparison with the file's size can stop it.
    StoreU32(&bytes[at + 8], 0x7FFFFFF0u);
    WriteBytes(path, bytes);
    CMeshModel read;
    EXPECT_FALSE(ReadMeshbin(read, path)) << tag;
    EXPECT_EQ(read.kind, MESH_NOT_LOADED) << tag;
  }
}

// ---------------------------------------------------------------------------------------------
// ".xbn"

TEST_F(ModelCacheTest, XbnReadsBackAtTheOwnersScale) {
  mesh_fixtures::CTestModelOwner owner("guard_template");
  // Positions are written with the owner's scale divided out and multiplied again by the reader's
  // owner. A coordinate of 6 is stored as 3, comes back as 6 under this owner and as 3 in a model
  // without one.
  owner.scale = 2;
  CMeshModel written;
  written.SetOwner(&owner);
  BuildSkinnedModel(written);
  const std::string path = PathOf("guard.xbn");
  ASSERT_TRUE(written.WriteXbn(path.c_str()));

  CMeshModel read;
  read.SetOwner(&owner);
  ASSERT_TRUE(read.ReadXbn(path.c_str())) << read.cacheFault;
  EXPECT_EQ(read.kind, MESH_XSI_MODEL);
  EXPECT_TRUE(read.hasLightmapUVs);
  ExpectSameVertices(written, read);
  EXPECT_EQ(read.triangles, written.triangles);
  // A skinned model is not regrouped, so the grouped list equals the written triangles.
  EXPECT_EQ(read.groupedTriangles, written.triangles);
  ExpectSameEdges(written, read);
  ASSERT_EQ(read.NodeCount(), 3);
  EXPECT_EQ(read.nodes[1].name, "Body");
  EXPECT_EQ(read.nodes[1].restMatrix.m[13], 3);
  EXPECT_EQ(read.nodes[1].parentIndex, 0);
  EXPECT_EQ(read.nodes[2].kind, sHierarchyNode::KIND_TRACKED_BONE);
  // A tracked node takes part in the skeleton without weights of its own, so it has no bone data,
  // unlike the body node before it.
  EXPECT_EQ(read.nodes[2].boneData, nullptr);
  ASSERT_NE(read.nodes[1].boneData, nullptr);
  EXPECT_EQ(read.nodes[1].boneData->weights[3].extra, 9);
  // The skin tables: one influence a vertex, from bone 0; the mount is bone 1.
  EXPECT_EQ(read.influenceCount, 4);
  EXPECT_EQ(read.boneMatrices.size(), 2u);
  EXPECT_EQ(read.vertexInfluenceCount, (std::vector<int32_t>{1, 1, 1, 1}));
  EXPECT_EQ(read.influencePositions[3].x, 3);
  EXPECT_EQ(read.influenceNormals[2].y, 1);
  ASSERT_NE(read.materials, nullptr);
  const CMeshMaterial& skin = *read.materials;
  EXPECT_EQ(skin.name, "skin");
  EXPECT_EQ(skin.triangleEnd, 2);
  EXPECT_TRUE(skin.fullbright);
  EXPECT_FALSE(skin.twoSided);
  EXPECT_EQ(skin.obstacle, 3);
  EXPECT_TRUE(skin.alphaTest);
  EXPECT_EQ(skin.shaderKind, 4);
  EXPECT_TRUE(skin.hasStages);
  EXPECT_EQ(skin.textureType, 1);
  EXPECT_FLOAT_EQ(read.bounds.max.y, 6);

  // With no owner set the stored size is used as it is, half of what was written at scale 2.
  CMeshModel unscaled;
  ASSERT_TRUE(unscaled.ReadXbn(path.c_str()));
  ExpectSameVertices(written, unscaled, 0.5f);
}

TEST_F(ModelCacheTest, XbnStoresNothingAfterAMissingBoneData) {
  CMeshModel model;
  // One vertex, one node and no triangles, edges or materials keep the file small enough to
  // account for each byte: 24 for the header, 48 for the vertex and 114 for the node with its
  // six-letter name, 186 in all.
  model.vertices.push_back(Vertex(1, 2, 3));
  AddNode(model, "lonely", sHierarchyNode::KIND_BONE, 0);
  const std::string path = PathOf("lonely.xbn");
  ASSERT_TRUE(model.WriteXbn(path.c_str()));
  const std::vector<uint8_t> bytes = Bytes(path);
  // Six counts, one vertex, then the node: kind, name, parent, matrix, child count, three
  // ranges, and a has-bone-data of 0 closing the file.
  ASSERT_EQ(bytes.size(), 24u + 48u + (4 + 4 + 6 + 4 + 64 + 4 + 24 + 4));
  // The final field is the zero flag itself: no weight count may follow it.
  EXPECT_EQ(LoadU32(&bytes[bytes.size() - 4]), 0u);
  CMeshModel read;
  testing::internal::CaptureStderr();  // the lone vertex has no weights: reported
  ASSERT_TRUE(read.ReadXbn(path.c_str()));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(read.nodes[0].boneData, nullptr);
}

// Fields appended little-endian, for hand-made files.
struct sBytes {
  sBytes& I32(int32_t v) {
    bytes.resize(bytes.size() + 4);
    // The address is taken after the resize, which may have moved the array. Negative numbers are
    // stored in two's complement.
    StoreU32(&bytes[bytes.size() - 4], uint32_t(v));
    return *this;
  }
  sBytes& F32(float v) {
    bytes.resize(bytes.size() + 4);
    StoreF32(&bytes[bytes.size() - 4], v);
    return *this;
  }
  sBytes& U8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  std::vector<uint8_t> bytes;
};

TEST_F(ModelCacheTest, AVersionOneXbnBuildsItsEdgesFromItsTriangles) {
  sBytes b;
  // Version, four vertices, two triangles, one node and one material. A version 2 header has a
  // sixth number here, the edge count.
  b.I32(1).I32(4).I32(2).I32(1).I32(1);  // no edge count
  const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (const auto& c : corners) {
    b.F32(c[0]).F32(c[1]).F32(0).F32(1);  // position
    b.F32(0).F32(0).F32(0).F32(0);        // light-map and texture coordinates
    b.F32(0).F32(0).F32(1).I32(-1);       // normal, vector
  }
  // The triangles 0, 1, 2 and 2, 1, 3 share the side between vertices 1 and 2. Six sides with one
  // of them shared give the five edges expected below.
  b.I32(0).I32(1).I32(2).I32(2).I32(1).I32(3);
  // The node starts with its kind and the length of its name; the letters follow without a closing
  // zero.
  b.I32(0).I32(4);
  for (char c : std::string("root")) b.U8(uint8_t(c));
  // A parent of -1 marks the root.
  b.I32(-1);
  // Elements 0, 5, 10 and 15 form the diagonal, so this writes an identity matrix.
  for (int i = 0; i < 16; ++i) b.F32(i % 5 == 0 ? 1.0f : 0.0f);
  // In order: no children, an empty vector range, vertices 0 to 4, triangles 0 to 2, and 0 for no
  // bone data.
  b.I32(0).I32(0).I32(0).I32(0).I32(4).I32(0).I32(2).I32(0);
  // The material has its name's length and letters first, then 16 bytes of fixed fields that begin
  // with the triangle end, here 2 for both triangles.
  b.I32(3).U8('m').U8('a').U8('t').I32(2).U8(0).U8(1).I32(1).U8(0).I32(0).U8(0);
  const std::string path = PathOf("old.xbn");
  WriteBytes(path, b.bytes);

  CMeshModel read;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(read.ReadXbn(path.c_str())) << read.cacheFault;
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("Old version xsibin: " + path), std::string::npos) << printed;
  ASSERT_EQ(read.edges.size(), 5u) << "a square's four sides and its diagonal";
  EXPECT_EQ(read.materials->name, "mat");
  EXPECT_TRUE(read.materials->twoSided);
}

TEST_F(ModelCacheTest, XbnRefusesWhatDoesNotFit) {
  CMeshModel written;
  BuildSkinnedModel(written);
  const std::string path = PathOf("spoilt.xbn");
  ASSERT_TRUE(written.WriteXbn(path.c_str()));
  const std::vector<uint8_t> sound = Bytes(path);
  // The offsets follow the file's layout. The 24-byte header is followed by four vertices of 48
  // bytes, so the triangles start at 216. Each triangle takes 12 bytes of corners and 16 bytes of
  // further data, so the edges start at 272.
  const size_t vertices = 24, triangles = vertices + 4 * 48;
  const size_t edges = triangles + 2 * 12 + 2 * 16;
  const size_t root = edges + written.edges.size() * 24;
  // A node with a four-letter name takes 112 bytes up to and including its bone-data flag. The
  // body node has bone data, so a weight count follows its flag and the weights start 116 bytes
  // after the node.
  const size_t body = root + 4 + 4 + 4 + 4 + 64 + 4 + 24 + 4;
  const size_t weights = body + 4 + 4 + 4 + 4 + 64 + 4 + 24 + 4 + 4;
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  };
  // The vertex count 0x10000000 is chosen with care: times 48 bytes it is exactly three times 2 to
  // the 32nd, so a size computed in 32 bits would wrap to 0 and seem to fit. Two triangles have at
  // most six edges, and a root with three children would need more than the three nodes there are.
  const Case cases[] = {
      {"version 3", 0, 3},
      {"a negative vertex count", 4, 0xFFFFFFFFu},
      {"a vertex count beyond the file", 4, 0x10000000u},
      {"seven edges for two triangles", 20, 7},
      {"a triangle corner equal to the vertex count", triangles + 8, 4},
      {"an edge vertex past the vertices", edges + 8, 4},
      {"a root with three children", root + 4 + 4 + 4 + 4 + 64, 3},
      {"a node name beyond the file", root + 4, 0x7FFFFFFFu},
      {"a weight count beyond the file", weights - 4, 0x7FFFFFFFu},
      {"a weight on a vertex past the vertices", weights, 4},
      {"a triangle end past the triangles", sound.size() - 16, 3},
      // The root's ranges: the cache holds no vectors, and four vertices.
      {"a node's vectors past the vectors", root + 88, 1},
      {"a node's vertices past the vertices", root + 96, 5},
      {"a negative vertex range start", root + 92, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = sound;
    // Guards the table itself: if the layout changed, an offset beyond the file would stop the
    // test here instead of writing past the array.
    ASSERT_LT(c.at + 4, bytes.size()) << c.what;
    StoreU32(&bytes[c.at], c.value);
    WriteBytes(path, bytes);
    CMeshModel read;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(read.ReadXbn(path.c_str())) << c.what;
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Refused the model cache '" + path + "'"), std::string::npos)
        << c.what << ": " << printed;
    EXPECT_EQ(read.kind, MESH_NOT_LOADED) << c.what;
    EXPECT_TRUE(read.vertices.empty() && read.nodes.empty()) << c.what;
  }
  std::vector<uint8_t> cut = sound;
  // The last byte belongs to the last field of the last material, so the reader must check the
  // length right up to the end.
  cut.resize(cut.size() - 1);
  WriteBytes(path, cut);
  CMeshModel read;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(read.ReadXbn(path.c_str())) << "a file one byte short";
  testing::internal::GetCapturedStderr();

  // The counter-check: the same path with the untouched bytes must read, which shows that the
  // refusals above came from the changed values.
  CMeshModel sane;
  WriteBytes(path, sound);
  EXPECT_TRUE(sane.ReadXbn(path.c_str())) << "the unspoilt file reads: " << sane.cacheFault;
}

TEST_F(ModelCacheTest, AFailedXbnWriteLeavesNoFile) {
  CMeshModel model;
  BuildSkinnedModel(model);
  const std::string blocker = PathOf("blocker");
  WriteBytes(blocker, {1});
  // A plain file stands where a folder would have to be, so the cache cannot be created at this
  // path.
  const std::string inside = blocker + "/guard.xbn";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(model.WriteXbn(inside.c_str()));
  testing::internal::GetCapturedStderr();

  const std::string path = PathOf("count.xbn");
  // Unlike the first attempt, this path can be written to, so the failure comes from the model
  // itself, and a partly written file must not remain.
  model.materialCount = 2;  // a count the list does not hold
  EXPECT_FALSE(model.WriteXbn(path.c_str()));
  EXPECT_FALSE(fs::exists(path));
  // The whole folder is searched because a temporary may have another name than the cache; only
  // the blocker made above may be there.
  for (const fs::directory_entry& entry : fs::directory_iterator(Root))
    EXPECT_EQ(entry.path().filename(), "blocker") << "no temporary is left behind";
}

}  // namespace
