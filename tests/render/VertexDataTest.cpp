// The vertex data: its start values, the writers and the model records, the interleaved layout
// and its copies, transforms and their winding, preparation in and outside the fill phase, the
// per-frame refresh, instances, and the welding of duplicate vertices. Fast vertex memory is a
// plain buffer attached to the allocator, so that the fill-phase, animated and per-frame paths
// all run.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "render/IndexList.h"
#include "render/MeshVertex.h"
#include "render/VertexData.h"
#include "render/VertexMemory.h"

namespace {

// A new object has no centre and no refresh yet, which the frame stamp -2 marks. Allocating zero
// vertices after three must also drop the earlier arrays, so that the count and the pointers
// agree.
TEST(VertexDataTest, StartsResetAndAllocatesNothingForZeroVertices) {
  CVertexData data;
  EXPECT_EQ(data.uploadMode, 2);
  EXPECT_EQ(data.frameStamp, -2);
  EXPECT_EQ(data.positionComponents, 3);
  EXPECT_FALSE(data.CentreIsSet());
  data.Allocate(3, VERTEX_ALL);
  data.Allocate(0, VERTEX_ALL);
  EXPECT_EQ(data.vertexCount, 0);
  EXPECT_EQ(data.positions, nullptr);
  // A mean over zero vertices would divide by zero, so the centre has to stay unset.
  data.ComputeCentre();
  EXPECT_FALSE(data.CentreIsSet()) << "no vertices, no centre";
}

TEST(VertexDataTest, CentreIsTheMeanOfThePositionsComputedOnce) {
  CVertexData data;
  data.Allocate(3, VERTEX_POSITIONS);
  // Positions take four floats a vertex, x, y, z and w, and start on a 16-byte boundary. Code that
  // walks them has to step by 4, as the loop below does.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data.positions) % 16, 0u);
  const float xs[3] = {1, 2, 6};
  for (int i = 0; i < 3; ++i) {
    data.positions[i * 4] = xs[i];
    data.positions[i * 4 + 1] = -xs[i];
    data.positions[i * 4 + 2] = 0;
  }
  data.ComputeCentre();
  EXPECT_FLOAT_EQ(data.centre.x, 3);
  EXPECT_FLOAT_EQ(data.centre.y, -3);
  // A new mean would be (100 + 2 + 6) / 3 = 36. The centre stays at 3, so whoever edits positions
  // by hand cannot count on ComputeCentre to follow.
  data.positions[0] = 100;
  data.ComputeCentre();
  EXPECT_FLOAT_EQ(data.centre.x, 3) << "a set centre stays";
}

// Lends the allocator 4096 bytes as its fast vertex memory. The allocator is global and the bytes
// belong to the fixture, so TearDown detaches them before the vector goes; otherwise the next test
// would find a pointer to freed memory.
class VertexDataFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { VarAttachBuffer(buffer.data(), buffer.size()); }
  void TearDown() override { VarAttachBuffer(nullptr, 0); }
  std::vector<unsigned char> buffer = std::vector<unsigned char>(4096);
};

// New data is in upload mode 2, per-frame data: a call with a new stamp takes a new block and
// copies all the arrays into it, and a repeated stamp returns success without copying.
TEST_F(VertexDataFrameTest, PerFrameCopyIsMadeOncePerStampWithEveryAttribute) {
  CVertexData data;
  data.Allocate(2, VERTEX_POSITIONS | VERTEX_COLORS);
  for (int i = 0; i < 8; ++i) data.positions[i] = float(i);
  data.colors[0] = 0x11223344u;
  data.colors[1] = 0x55667788u;

  ASSERT_TRUE(data.UpdateForFrame(5));
  // Strides count floats, not bytes: three for the position, whose w is left out, and one for the
  // colour word. The second vertex therefore starts at index 4 and the colours at index 3.
  EXPECT_EQ(data.stride, 4);
  ASSERT_NE(data.interleavedBlock, nullptr);
  EXPECT_FLOAT_EQ(data.interleavedBlock[4], 4.0f);  // second vertex's x
  EXPECT_EQ(data.interleavedColors, data.interleavedBlock + 3);
  const size_t used = VarGetUsed();
  ASSERT_TRUE(data.UpdateForFrame(5));
  EXPECT_EQ(VarGetUsed(), used) << "the same stamp refreshes nothing";
  ASSERT_TRUE(data.UpdateForFrame(6));
  // A second stamp takes another block instead of writing over the first, so the use grows with
  // the number of frames until the memory is handed out afresh.
  EXPECT_GT(VarGetUsed(), used);
}

TEST_F(VertexDataFrameTest, PerFrameCopyWithoutRoomKeepsThePointersAndFails) {
  CVertexData data;
  // 1000 vertices of three floats need 12000 bytes, well past the 4096 attached.
  data.Allocate(1000, VERTEX_POSITIONS);
  EXPECT_FALSE(data.UpdateForFrame(1));
  EXPECT_EQ(data.interleavedBlock, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Helpers

CIndexList* Triangles(CVertexData& data, std::initializer_list<int> indices) {
  // The list is tied to its vertex data when it is made, and the tests then hand it to that data
  // with AddIndexGroup.
  auto* list = new CIndexList(&data);
  list->Allocate(int(indices.size()));
  for (int index : indices) list->Push(uint16_t(index));
  return list;
}

std::vector<int> Indices(const CIndexList* list) {
  // A missing list, or one without an index array, gives an empty vector, so a comparison fails
  // cleanly instead of reading through a null pointer.
  return list && list->indices ? std::vector<int>(list->indices, list->indices + list->count)
                               : std::vector<int>{};
}

// Positions from x, y, z triples (w 1).
void FillPositions(CVertexData& data, std::initializer_list<float> xyz) {
  // Begin allocates the arrays and puts the cursor at the start; the loop then adds one vertex for
  // each whole triple, and a leftover one or two numbers would be passed over.
  data.Begin(int(xyz.size() / 3), VERTEX_POSITIONS);
  const float* p = xyz.begin();
  for (size_t i = 0; i + 3 <= xyz.size(); i += 3) data.AddPositionXYZW(p[i], p[i + 1], p[i + 2], 1);
}

Matrix Scaling(float x, float y, float z) {
  Matrix m;
  // All sixteen elements are cleared first, so the result does not depend on what a new Matrix
  // holds. Elements 0, 5, 10 and 15 are the diagonal.
  for (float& value : m.m) value = 0;
  m.m[0] = x;
  m.m[5] = y;
  m.m[10] = z;
  m.m[15] = 1;
  return m;
}

// ---------------------------------------------------------------------------------------------
// Filling

TEST(VertexDataTest, WritersFillAtTheCursorAndStopAtTheCount) {
  CVertexData data;
  data.Begin(2, VERTEX_POSITIONS | VERTEX_NORMALS | VERTEX_TEXCOORDS0 | VERTEX_COLORS);
  // The setters write at the cursor and leave it there; adding a position is what moves it on. The
  // normal, coordinates and colour of a vertex must therefore be set before its position, or they
  // land on the next one.
  data.SetNormalXYZ(0, 1, 0);
  data.SetTexCoord0UV(0.25f, 0.75f);
  data.SetColor(1, 2, 3, 4);
  data.AddPositionXYZW(1, 2, 3, 1);
  data.SetTexCoord1UV(9, 9);  // no second set: ignored
  data.AddPosition(Vector(4, 5, 6, 1));
  const float extra[4] = {7, 8, 9, 1};
  data.AddPosition(extra);  // past the count
  data.SetColor(9, 9, 9, 9);

  // The third position and the colour after it find the cursor at the count and are dropped, so a
  // writer given too much data does not run past its arrays.
  EXPECT_EQ(data.writeCursor, 2);
  EXPECT_EQ(std::vector<float>(data.positions, data.positions + 8),
            (std::vector<float>{1, 2, 3, 1, 4, 5, 6, 1}));
  EXPECT_EQ(std::vector<float>(data.normals, data.normals + 4), (std::vector<float>{0, 1, 0, 1}));
  EXPECT_FLOAT_EQ(data.texCoords0[1], 0.75f);
  // Read as bytes, because the order in memory is what counts for a colour array: red first and
  // alpha last, whatever the machine's byte order makes of the word.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.colors);
  EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{1, 2, 3, 4}));
}

TEST(VertexDataTest, ModelRecordsGiveTextureAndLightMapCoordinatesTheirOwnSets) {
  // Just a few fields of the second record are set; the rest keep their defaults, among them a
  // normal z of 1, which shows up in the normals expected below.
  sMeshVertex records[2];
  records[1].position[0] = 5;
  records[1].uv[0] = 0.5f;
  records[1].lightmapUV[0] = 0.125f;
  records[1].normal[1] = -1;
  records[1].vectorIndex = 12;
  CVertexData data;
  data.SetFromVertexRecords(2, records);

  ASSERT_EQ(data.vertexCount, 2);
  ASSERT_NE(data.texCoords1, nullptr);
  EXPECT_EQ(data.colors, nullptr);
  // The record has three floats for a position and the data four; the fourth is filled with 1. The
  // normals are widened in the same way.
  EXPECT_EQ(std::vector<float>(data.positions + 4, data.positions + 8),
            (std::vector<float>{5, 0, 0, 1}));
  // Coordinates take two floats a vertex, so index 2 is the u of the second vertex. The texture's
  // pair goes to the first set and the light map's to the second.
  EXPECT_FLOAT_EQ(data.texCoords0[2], 0.5f);
  EXPECT_FLOAT_EQ(data.texCoords1[2], 0.125f);
  EXPECT_EQ(std::vector<float>(data.normals + 4, data.normals + 8),
            (std::vector<float>{0, -1, 1, 1}));
}

TEST(VertexDataTest, TrianglesAreFoundAcrossTheIndexGroups) {
  CVertexData data;
  FillPositions(data, {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5});
  EXPECT_EQ(data.GetTriangleCount(), 0);
  data.AddIndexGroup(Triangles(data, {0, 1, 2}));
  data.AddIndexGroup(Triangles(data, {3, 2, 1, 0, 1, 3}));
  EXPECT_EQ(data.GetTriangleCount(), 3);

  float corners[9];
  // Triangles are numbered through the groups in the order they were added. Number 0 is the first
  // group's, 1 and 2 the second's, so 2 means the indices 0, 1, 3. The corners come out as nine
  // floats, without w.
  data.GetTriangle(2, corners);
  EXPECT_EQ(std::vector<float>(corners, corners + 9),
            (std::vector<float>{0, 0, 0, 1, 0, 0, 5, 5, 5}));
  float untouched[9] = {42, 42, 42, 42, 42, 42, 42, 42, 42};
  // The numbers run from 0 to 2, so 3 is past the end: the call leaves the output as it was, and a
  // caller has to check the count beforehand.
  data.GetTriangle(3, untouched);
  EXPECT_EQ(untouched[0], 42);
}

// ---------------------------------------------------------------------------------------------
// Layout

TEST(VertexDataTest, StrideCountsThePresentArrays) {
  struct Case {
    int32_t flags;
    int stride;
  };
  // Positions and normals count 3 floats, each coordinate set 2 and the colour 1, so all of them
  // together make 3 + 3 + 2 + 2 + 1 = 11.
  const Case cases[] = {{VERTEX_POSITIONS | VERTEX_COLORS, 4},
                        {VERTEX_POSITIONS | VERTEX_NORMALS, 6},
                        {VERTEX_POSITIONS | VERTEX_TEXCOORDS1, 5},
                        {VERTEX_ALL, 11}};
  std::vector<unsigned char> buffer(4096);
  for (const Case& c : cases) {
    // Attaching the buffer anew for each case puts the used count back to zero, so the size below
    // is that of one block.
    VarAttachBuffer(buffer.data(), buffer.size());
    CVertexData data;
    data.Allocate(3, c.flags);
    ASSERT_TRUE(data.AllocateInterleaved());
    EXPECT_EQ(data.stride, c.stride) << "flags " << c.flags;
    // Blocks are rounded up to 32 bytes. Three vertices of stride 4 need 48 bytes and take 64; of
    // stride 11 they need 132 and take 160.
    EXPECT_EQ(VarGetUsed(), (size_t(3 * c.stride * 4) + 31) / 32 * 32) << "flags " << c.flags;
  }
  VarAttachBuffer(nullptr, 0);
}

TEST_F(VertexDataFrameTest, CopyOfPositionsAndNormalsLeavesTheOtherPlacesByteForByte) {
  CVertexData data;
  data.Allocate(2, VERTEX_ALL);
  for (int i = 0; i < 8; ++i) {
    data.positions[i] = float(i);
    data.normals[i] = float(10 + i);
  }
  for (int i = 0; i < 4; ++i) data.texCoords0[i] = data.texCoords1[i] = 0.5f;
  data.colors[0] = data.colors[1] = 0x01020304u;
  ASSERT_TRUE(data.AllocateInterleaved());
  // The copy returns the place just past the last vertex, here 2 * 11 = 22 floats on.
  ASSERT_EQ(data.CopyToInterleaved(VERTEX_ALL), data.interleavedBlock + 22);
  // Distinct bytes in the untouched places; new positions and normals to copy.
  for (int v = 0; v < 2; ++v) std::memset(data.interleavedBlock + v * 11 + 6, 0xA5, 5 * 4);
  for (int i = 0; i < 8; ++i) {
    data.positions[i] = float(100 + i);
    data.normals[i] = float(200 + i);
  }
  std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(data.interleavedBlock),
                                    reinterpret_cast<unsigned char*>(data.interleavedBlock + 22));

  EXPECT_EQ(data.CopyToInterleaved(VERTEX_POSITIONS | VERTEX_NORMALS), data.interleavedBlock + 22);
  for (int v = 0; v < 2; ++v) {
    const float* vertex = data.interleavedBlock + v * 11;
    EXPECT_EQ(std::vector<float>(vertex, vertex + 6),
              (std::vector<float>{float(100 + v * 4), float(101 + v * 4), float(102 + v * 4),
                                  float(200 + v * 4), float(201 + v * 4), float(202 + v * 4)}));
    EXPECT_EQ(std::memcmp(vertex + 6, before.data() + (v * 11 + 6) * 4, 20), 0) << "vertex " << v;
  }
}

TEST_F(VertexDataFrameTest, CopyFollowsTheLayoutItWasMadeWith) {
  CVertexData data;
  data.Allocate(2, VERTEX_POSITIONS);
  ASSERT_TRUE(data.AllocateInterleaved());
  float* block = data.interleavedBlock;
  // Arrays that appear after the copy was laid out have no place in it.
  data.normals = new (std::align_val_t(16)) float[8]();
  EXPECT_EQ(data.CopyToInterleaved(VERTEX_ALL), block + 6);
  ::operator delete[](data.normals, std::align_val_t(16));
  // Cleared so that the data does not go on holding a pointer to the freed array.
  data.normals = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Transforms

TEST(VertexDataTest, MirroringReversesEveryIndexGroupEvenWithoutMovingPositions) {
  // A permutation that swaps x with w has determinant -1 and a zero in element 15: the expansion
  // must use the whole bottom row.
  Matrix swap = Scaling(0, 1, 1);
  swap.m[15] = 0;
  swap.m[3] = 1;
  swap.m[12] = 1;
  struct Case {
    const char* name;
    Matrix matrix;
    bool flipped;
  };
  // The sign of the determinant decides. One mirrored axis makes it negative and turns the
  // triangles inside out; two cancel, as -1 * -1 = 1. A zero determinant has no side to turn to
  // and leaves the order alone.
  const Case cases[] = {{"mirror on x", Scaling(-1, 1, 1), true},
                        {"uniform scale", Scaling(2, 2, 2), false},
                        {"mirror on two axes", Scaling(-1, -1, 1), false},
                        {"swap of x and w", swap, true},
                        {"zero matrix", Scaling(0, 0, 0) * 0.0f, false}};
  for (const Case& c : cases) {
    CVertexData data;
    FillPositions(data, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    data.AddIndexGroup(Triangles(data, {0, 1, 2}));
    data.AddIndexGroup(Triangles(data, {2, 1, 0}));
    // False keeps the positions as they are, yet the winding still has to change: the matrix is
    // remembered, and a mirroring one would otherwise show the back faces.
    data.ApplyTransform(false, &c.matrix);
    // Swapping the first two indices of a triangle reverses it: 0, 1, 2 becomes 1, 0, 2. The
    // second group must be turned as well, or half the model would face the wrong way.
    EXPECT_EQ(Indices(data.indexGroups), c.flipped ? (std::vector<int>{1, 0, 2})
                                                   : (std::vector<int>{0, 1, 2}))
        << c.name;
    EXPECT_EQ(Indices(data.indexGroups->continuation),
              c.flipped ? (std::vector<int>{1, 2, 0}) : (std::vector<int>{2, 1, 0}))
        << c.name;
    EXPECT_EQ(data.positions[4], 1.0f) << c.name << ": positions stay";
    // The data keeps the caller's pointer, not a copy, so the matrix has to last as long as the
    // data may use it.
    EXPECT_EQ(data.transform, &c.matrix);
  }
}

TEST(VertexDataTest, TransformMovesPositionsColumnMajorAndRecomputesTheCentre) {
  CVertexData data;
  FillPositions(data, {1, 2, 3, 3, 2, 1});
  data.ComputeCentre();
  ASSERT_FLOAT_EQ(data.centre.x, 2);
  Matrix m = Scaling(2, 1, 1);
  // Column-major: element 4 is row 0 of the second column, so it multiplies y and adds to x.
  // Elements 12 and 13 are the translation.
  m.m[4] = 1;  // x gains y
  m.m[12] = 10;
  m.m[13] = 20;
  data.ApplyTransform(true, &m);
  EXPECT_TRUE(data.transformPositions);
  // x' = 2x + y + 10, y' = y + 20, z' = z.
  EXPECT_EQ(std::vector<float>(data.positions, data.positions + 8),
            (std::vector<float>{14, 22, 3, 1, 18, 22, 1, 1}));
  // The centre was already set to 2, and a set centre normally stays. Moving the positions has to
  // compute it again: (14 + 18) / 2 = 16.
  EXPECT_FLOAT_EQ(data.centre.x, 16);
  EXPECT_FLOAT_EQ(data.centre.y, 22);
}

// An instance uses its source's arrays, so moving positions through it would move the original and
// its other instances too. Even with true passed, the flag stays false and the winding is kept,
// although this matrix mirrors.
TEST(VertexDataTest, TransformOfAnInstanceOnlyRemembersTheMatrix) {
  CVertexData original;
  FillPositions(original, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  original.ComputeCentre();
  CVertexData instance;
  instance.ShareFrom(&original);
  instance.AddIndexGroup(Triangles(instance, {0, 1, 2}));
  const Matrix mirror = Scaling(-1, 1, 1);
  instance.ApplyTransform(true, &mirror);
  EXPECT_EQ(instance.transform, &mirror);
  EXPECT_FALSE(instance.transformPositions);
  EXPECT_EQ(Indices(instance.indexGroups), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(original.positions[0], 1.0f);
  EXPECT_FLOAT_EQ(instance.centre.x, 1.0f / 3);
}

// ---------------------------------------------------------------------------------------------
// Preparation and refresh

TEST_F(VertexDataFrameTest, PrepareInTheFillPhaseMakesStaticOrAnimatedCopies) {
  // Both rounds share one buffer, the second taking its block after the first. Upload mode 0 means
  // static, 1 animated and 2 per-frame.
  for (bool isStatic : {true, false}) {
    CVertexData data;
    FillPositions(data, {1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(data.Prepare(isStatic));
    EXPECT_EQ(data.uploadMode, isStatic ? 0 : 1);
    // A prepared copy carries the stamp -1, which sets it apart from fresh data at -2 and from a
    // refresh under a real frame number.
    EXPECT_EQ(data.frameStamp, -1);
    ASSERT_NE(data.interleavedBlock, nullptr);
    EXPECT_EQ(std::vector<float>(data.interleavedBlock, data.interleavedBlock + 6),
              (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(data.positions == nullptr, isStatic) << "static data keeps only the copy";
    // Prepare computes the centre itself, (1 + 4) / 2 = 2.5. For static data this has to happen
    // before the positions are released, as they are the source of the mean.
    EXPECT_FLOAT_EQ(data.centre.x, 2.5f);
  }
}

TEST_F(VertexDataFrameTest, PrepareOutsideTheFillPhaseMakesPerFrameData) {
  // The last argument false puts the allocator outside the fill phase, when no lasting block can
  // be taken.
  VarAttachBuffer(buffer.data(), buffer.size(), 0, 0, false);
  for (bool isStatic : {true, false}) {
    CVertexData data;
    FillPositions(data, {1, 2, 3});
    data.uploadMode = 0;
    ASSERT_TRUE(data.Prepare(isStatic));
    // Prepare overrides the mode set by hand: without a lasting copy even static data has to be
    // refreshed frame by frame. That needs the arrays, so they are kept and no memory is taken
    // yet.
    EXPECT_EQ(data.uploadMode, 2);
    EXPECT_EQ(data.interleavedBlock, nullptr);
    EXPECT_NE(data.positions, nullptr);
    EXPECT_EQ(VarGetUsed(), 0u);
  }
}

TEST_F(VertexDataFrameTest, StaticInstanceDrawsFromItsSourceAndBuildsNothing) {
  CVertexData original;
  FillPositions(original, {1, 2, 3});
  // The source must be prepared before it is shared. Its own positions are gone by then, so the
  // block is all an instance can draw from.
  ASSERT_TRUE(original.Prepare(true));
  const size_t used = VarGetUsed();
  CVertexData instance;
  instance.ShareFrom(&original);
  ASSERT_TRUE(instance.Prepare(true));
  EXPECT_EQ(VarGetUsed(), used);
  EXPECT_EQ(instance.interleavedBlock, original.interleavedBlock);
}

TEST_F(VertexDataFrameTest, PrepareWithoutRoomFails) {
  CVertexData data;
  data.Allocate(1000, VERTEX_POSITIONS);
  EXPECT_FALSE(data.Prepare(true));
  // The arrays may be released only after the copy has been made. On failure they are still the
  // one place that holds the vertices.
  EXPECT_NE(data.positions, nullptr);
}

TEST_F(VertexDataFrameTest, EmptyDataPreparesWithoutABlock) {
  CVertexData data;
  // A zero size must not be asked of the allocator and then read as a failure, so empty data
  // succeeds here and in the refresh without touching the memory.
  EXPECT_TRUE(data.Prepare(true)) << "nothing to copy is no lack of room";
  EXPECT_EQ(data.interleavedBlock, nullptr);
  data.uploadMode = 2;
  EXPECT_TRUE(data.UpdateForFrame(1));
  EXPECT_EQ(VarGetUsed(), 0u);
}

TEST(VertexDataTest, WithoutFastMemoryTheArraysStay) {
  // The game's case: no fast vertex memory, fill phase or not. Even data marked static keeps the
  // arrays the queue draws from, since no copy was made.
  VarAttachBuffer(nullptr, 0);
  CVertexData data;
  FillPositions(data, {1, 2, 3});
  data.uploadMode = 0;
  // Having no fast memory counts as success, unlike fast memory that is too small, which makes
  // Prepare fail.
  ASSERT_TRUE(data.Prepare(true));
  EXPECT_NE(data.positions, nullptr);
  EXPECT_EQ(data.interleavedBlock, nullptr);
}

TEST_F(VertexDataFrameTest, AnimatedRefreshCopiesPositionsAndNormalsOncePerFrame) {
  CVertexData data;
  data.Allocate(1, VERTEX_POSITIONS | VERTEX_NORMALS | VERTEX_TEXCOORDS0);
  data.texCoords0[0] = data.texCoords0[1] = 0.5f;
  // Preparing as not static makes the lasting copy with all the arrays in it, so the coordinate
  // 0.5 is already in the block before the source is changed.
  ASSERT_TRUE(data.Prepare(false));
  data.positions[0] = 7;
  data.texCoords0[0] = 9;
  // An animated refresh writes positions and normals over the same block. The new coordinate 9
  // stays in the source array, and the stamp 3 keeps the second call from copying the 8.
  ASSERT_TRUE(data.UpdateForFrame(3));
  EXPECT_EQ(data.interleavedBlock[0], 7);
  EXPECT_EQ(data.interleavedTexCoords0[0], 0.5f) << "coordinates are not animated";
  data.positions[0] = 8;
  ASSERT_TRUE(data.UpdateForFrame(3));
  EXPECT_EQ(data.interleavedBlock[0], 7) << "one refresh per frame number";
}

TEST_F(VertexDataFrameTest, PerFrameRefreshWithoutABlockKeepsThePreviousCopy) {
  CVertexData data;
  data.Allocate(10, VERTEX_POSITIONS | VERTEX_NORMALS);
  // Ten vertices of six floats take 240 bytes, which fit easily the first time.
  ASSERT_TRUE(data.UpdateForFrame(1));
  float* block = data.interleavedBlock;
  // Only static data is left in place while locked: the next block does not fit.
  VarAttachBuffer(buffer.data(), buffer.size(), buffer.size() - 32, 0, true);
  EXPECT_FALSE(data.UpdateForFrame(2));
  // The pointers and the stride must change together or not at all. A failed refresh that had
  // already moved some of them would leave the draw with a mixed layout.
  EXPECT_EQ(data.interleavedBlock, block);
  EXPECT_EQ(data.interleavedNormals, block + 3);
  EXPECT_EQ(data.stride, 6);
}

TEST_F(VertexDataFrameTest, InstanceOfAnimatedDataWithoutACopyIsPerFrameData) {
  CVertexData original;
  FillPositions(original, {1, 2, 3});
  // Marked animated but not prepared, so there is no block yet for an instance to share. The
  // instance falls back to mode 2 and reads the source's arrays.
  original.uploadMode = 1;
  CVertexData instance;
  instance.ShareFrom(&original);
  EXPECT_EQ(instance.uploadMode, 2);
  EXPECT_EQ(instance.positions, original.positions);
  EXPECT_EQ(instance.source, &original);

  ASSERT_TRUE(original.Prepare(false));
  CVertexData copied;
  // Sharing takes the source's state at the time of the call. With a block in place the instance
  // gets the same block, mode and stride, so the order of Prepare and ShareFrom decides how it is
  // drawn.
  copied.ShareFrom(&original);
  EXPECT_EQ(copied.uploadMode, 1);
  EXPECT_EQ(copied.interleavedBlock, original.interleavedBlock);
  EXPECT_EQ(copied.stride, 3);
}

// ---------------------------------------------------------------------------------------------
// Welding

struct WeldCase {
  const char* name;
  std::vector<float> xyz;
  std::vector<int> indices;
  // How far ahead a vertex is compared: 0 means all the others, and 2 reaches just the next one.
  int window;
  int count;                  // vertices after the weld
  std::vector<int> remapped;  // the indices after the weld
};

TEST(VertexDataTest, WeldingMergesEqualVerticesWithinTheWindow) {
  // The first two cases bracket the tolerance, which lies between 0.00005 and 0.0002. With window
  // 2 the equal vertices 0 and 2 stay apart, being two places from each other. In the last case 3
  // merges into 2 and 2 into 1, so the remapping has to follow the chain to its first vertex:
  // indices 2 and 3 both become 1.
  const WeldCase cases[] = {
      {"0.00005 apart merge", {0, 0, 0, 0.00005f, 0, 0, 1, 0, 0}, {0, 1, 2}, 0, 2, {0, 0, 1}},
      {"0.0002 apart stay", {0, 0, 0, 0, 0.0002f, 0, 1, 0, 0}, {0, 1, 2}, 0, 3, {0, 1, 2}},
      {"window 2 compares neighbours", {0, 0, 0, 1, 0, 0, 0, 0, 0}, {0, 1, 2}, 2, 3, {0, 1, 2}},
      {"window 0 compares all", {0, 0, 0, 1, 0, 0, 0, 0, 0}, {0, 1, 2}, 0, 2, {0, 1, 0}},
      {"unused vertex dropped", {5, 5, 5, 0, 0, 0, 1, 0, 0, 2, 0, 0}, {1, 2, 3}, 0, 3, {0, 1, 2}},
      {"three equal end on the first",
       {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0},
       {0, 1, 2, 0, 2, 3},
       2,
       2,
       {0, 1, 1, 0, 1, 1}},
  };
  for (const WeldCase& c : cases) {
    CVertexData data;
    data.Begin(int(c.xyz.size() / 3), VERTEX_POSITIONS);
    for (size_t i = 0; i < c.xyz.size(); i += 3)
      data.AddPositionXYZW(c.xyz[i], c.xyz[i + 1], c.xyz[i + 2], 1);
    // Built by hand because the Triangles helper takes an initializer list and the case holds a
    // vector.
    auto* list = new CIndexList(&data);
    list->Allocate(int(c.indices.size()));
    for (int index : c.indices) list->Push(uint16_t(index));
    data.AddIndexGroup(list);
    data.WeldVertices(c.window);
    EXPECT_EQ(data.vertexCount, c.count) << c.name;
    EXPECT_EQ(Indices(data.indexGroups), c.remapped) << c.name;
  }
}

TEST(VertexDataTest, WeldingComparesEveryPresentAttribute) {
  // Equal positions; the vertices differ in one other attribute each time.
  struct Case {
    const char* name;
    int32_t flags;
    bool merged;
  };
  const Case cases[] = {{"normals", VERTEX_NORMALS, false},
                        {"first coordinates", VERTEX_TEXCOORDS0, false},
                        {"second coordinates", VERTEX_TEXCOORDS1, false},
                        {"colours", VERTEX_COLORS, false},
                        {"positions only", 0, true}};
  // The setters are called in each case, and those whose array was not asked for do nothing. That
  // is why the last case, with positions alone, sees two equal vertices.
  for (const Case& c : cases) {
    CVertexData data;
    data.Begin(2, VERTEX_POSITIONS | c.flags);
    for (int v = 0; v < 2; ++v) {
      // The differences of 0.0002 lie beyond the tolerance, while the colours differ by a single
      // step of alpha, which already keeps two vertices apart.
      data.SetNormalXYZ(0, 0, v ? 1.0002f : 1.0f);
      data.SetTexCoord0UV(v ? 0.0002f : 0, 0);
      data.SetTexCoord1UV(0, v ? 0.0002f : 0);
      data.SetColor(0, 0, 0, uint8_t(v));
      data.AddPositionXYZW(1, 1, 1, 1);
    }
    // Both vertices are used, so a count of 1 can come only from merging and not from dropping an
    // unused one.
    data.AddIndexGroup(Triangles(data, {0, 1, 1}));
    data.WeldVertices(0);
    EXPECT_EQ(data.vertexCount, c.merged ? 1 : 2) << c.name;
  }
}

TEST(VertexDataTest, WeldedTrianglesKeepTheirCornersAcrossGroups) {
  CVertexData data;
  data.Begin(6, VERTEX_POSITIONS | VERTEX_COLORS);
  // Vertices 3 and 4 repeat 1 and 2, so the two triangles share an edge once welded.
  const float xyz[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  for (int i = 0; i < 6; ++i) {
    data.SetColor(1, 2, 3, 4);
    data.AddPositionXYZW(xyz[i][0], xyz[i][1], xyz[i][2], 1);
  }
  data.AddIndexGroup(Triangles(data, {0, 1, 2}));
  data.AddIndexGroup(Triangles(data, {3, 5, 4}));
  std::vector<float> before;
  for (int t = 0; t < 2; ++t) {
    float corners[9];
    data.GetTriangle(t, corners);
    before.insert(before.end(), corners, corners + 9);
  }
  data.WeldVertices(0);
  EXPECT_EQ(data.vertexCount, 4);
  // Vertices 0, 1, 2 and 5 remain, and 5 moves down to place 3. The second group's 3, 5, 4
  // therefore becomes 1, 3, 2: all groups must be renumbered with the same table.
  EXPECT_EQ(Indices(data.indexGroups->continuation), (std::vector<int>{1, 3, 2}));
  std::vector<float> after;
  for (int t = 0; t < 2; ++t) {
    float corners[9];
    data.GetTriangle(t, corners);
    after.insert(after.end(), corners, corners + 9);
  }
  // An exact comparison works because the merged vertices were equal to the last bit; the weld
  // renumbers them and computes no new positions.
  EXPECT_EQ(after, before);
  // Place 3 now holds the colour that was at place 5, so the colours have to be moved along with
  // the positions.
  EXPECT_EQ(data.colors[3], data.colors[0]) << "the whole colour word is copied";
}

TEST(VertexDataTest, WeldingLeavesInstancesAndBareRangesAlone) {
  CVertexData original;
  // Three equal vertices, which would weld into one if nothing held them back.
  FillPositions(original, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  original.AddIndexGroup(Triangles(original, {0, 1, 2}));
  CVertexData instance;
  instance.ShareFrom(&original);
  // The arrays belong to the original, whose own indices would no longer fit if an instance packed
  // them.
  instance.WeldVertices(0);
  EXPECT_EQ(instance.vertexCount, 3);

  auto* range = new CIndexList(&original);
  // A range names a first vertex and a count and has no indices to rewrite. One such group is
  // enough to leave the whole data unwelded, including the indexed group beside it, and the reason
  // is printed.
  range->SetVertexRange(0, 3);
  original.AddIndexGroup(range);
  testing::internal::CaptureStderr();
  original.WeldVertices(0);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(original.vertexCount, 3) << "a range cannot follow a renumbering";
  EXPECT_NE(printed.find("vertex range"), std::string::npos) << printed;
}

}  // namespace
