// dotXSI meshes: shapes, triangle and polygon lists, key shapes, corner welding, the texture
// order of the lists, and the bounds that drop a list or skip an entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TextReader.h"
#include "mesh/animation/AnimPose.h"
#include "mesh/xsi/XsiMesh.h"
#include "mesh/xsi/XsiNode.h"
#include "mesh/xsi/XsiScene.h"
#include "mesh/xsi/XsiTokens.h"

namespace {

// A mesh read from the body text of an SI_Mesh and built against a library of materials
// m0, m1, ... with the given texture file names.
struct BuiltMesh {
  BuiltMesh(const std::string& body, const std::vector<std::string>& textures = {}) {
    for (size_t i = 0; i < textures.size(); ++i) {
      scene.libraryMaterials.emplace_back();
      scene.libraryMaterials.back().name = "m" + std::to_string(i);
      scene.libraryMaterials.back().textureFileName = textures[i];
    }
    CTextReader reader(text = "mesh { " + body + " }");
    mesh.Read(reader);
    mesh.BuildVertices(scene);
  }
  std::string text;
  CXsiScene scene;
  CXsiMesh mesh;
};

// Four positions of a square, one normal, four coordinates.
const std::string kSquare =
    "SI_Shape s { 3 \"ORDERED\" "
    "4 \"POSITION\" 0 0 0 1 0 0 1 1 0 0 1 0 "
    "2 \"NORMAL\" 0 0 1 0 1 0 "
    "4 \"TEX_COORD_UV\" 0 0 1 0 1 1 0 1 } ";

std::string TriangleList(const std::string& material, const std::string& layout,
                         const std::string& indices, int count = 1) {
  return "SI_TriangleList { " + std::to_string(count) + " \"" + layout + "\" \"" + material +
         "\" " + indices + " } ";
}

TEST(XsiMeshTest, SharedEdgeCornersWeld) {
  BuiltMesh built(kSquare + TriangleList("m0", "POSITION|NORMAL|TEX_COORD_UV",
                                         "0 1 2 0 2 3  0 0 0 0 0 0  0 1 2 0 2 3", 2));
  EXPECT_EQ(built.mesh.VertexCount(), 4);
  EXPECT_EQ(built.mesh.triangles, (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(built.mesh.vertices[2].uv[0], 1.0f);
  EXPECT_EQ(built.mesh.vertices[2].uv[1], 1.0f);
}

TEST(XsiMeshTest, OnePositionWithTwoNormalsMakesTwoRecords) {
  BuiltMesh built(kSquare + TriangleList("m0", "POSITION|NORMAL", "0 1 0 0 0 1", 1));
  ASSERT_EQ(built.mesh.VertexCount(), 3);
  EXPECT_EQ(built.mesh.sourcePositionIndex, (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(built.mesh.sourceNormalIndex, (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(built.mesh.vertices[2].normal[1], 1.0f);
  // Without coordinate indices every corner has (0, 0).
  for (const sMeshVertex& v : built.mesh.vertices) {
    EXPECT_EQ(v.uv[0], 0.0f);
    EXPECT_EQ(v.uv[1], 0.0f);
  }
}

TEST(XsiMeshTest, PolygonsFanFromTheirFirstCorner) {
  std::string positions;
  for (int i = 0; i < 15; ++i) positions += std::to_string(i) + " 0 0 ";
  // A pentagon, then a two-corner polygon that takes its own indices and makes no triangle,
  // then a triangle; the colour block is read past.
  BuiltMesh built("SI_Shape s { 1 \"ORDERED\" 15 \"POSITION\" " + positions +
                  "} SI_PolygonList { 3 \"POSITION|COLOR\" \"m0\" 10 5 2 3 "
                  "10 11 12 13 14  7 8  1 2 3  0 0 0 0 0 0 0 0 0 0 }");
  ASSERT_EQ(built.mesh.lists.size(), 1u);
  EXPECT_EQ(built.mesh.lists[0]->positionIndices,
            (std::vector<int32_t>{10, 11, 12, 10, 12, 13, 10, 13, 14, 1, 2, 3}));
}

TEST(XsiMeshTest, ListsBuildInDescendingTextureOrder) {
  const std::string corners = "0 1 2";
  BuiltMesh built(kSquare + TriangleList("m0", "POSITION", corners) +
                      TriangleList("m1", "POSITION", corners) +
                      TriangleList("m2", "POSITION", corners) +
                      TriangleList("absent", "POSITION", corners),
                  {"b.pic", "a.pic", "c.pic"});
  // A material the library lacks sorts as "dummy.pic".
  EXPECT_EQ(built.mesh.listOrder, (std::vector<int32_t>{3, 2, 0, 1}));
  EXPECT_EQ(CompareListTextures(*built.mesh.lists[0], *built.mesh.lists[1], built.scene), 1);
}

TEST(XsiMeshTest, IndexedKeyShapeKeepsUnlistedPositions) {
  BuiltMesh built(kSquare + TriangleList("m0", "POSITION", "0 1 2 0 2 3", 2) +
                  "SI_ShapeAnimation anim { \"LINEAR\" 1 "
                  "SI_Shape key { 2 \"INDEXED\" 2 \"POSITION\" 1 5 5 5 9 7 7 7 "
                  "1 \"NORMAL\" 0 0 0 1 } "
                  "SI_FCurve curve { anim SHPANIM-1 CUBIC 1 2 0 0 } }");
  ASSERT_EQ(built.mesh.shapeAnimation.keyShapes.size(), 1u);
  const CXsiShape& key = built.mesh.shapeAnimation.keyShapes[0];
  // One entry per vertex record; index 9 lies outside the array and is skipped.
  ASSERT_EQ(key.PositionCount(), 4);
  const float expected[4][3] = {{0, 0, 0}, {5, 5, 5}, {1, 1, 0}, {0, 1, 0}};
  for (int k = 0; k < 4; ++k) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(key.positions[size_t(k) * 4 + c], expected[k][c]);
  }
}

TEST(XsiMeshTest, KeyShapesStopWhereTheirCopiesWouldExceedTheBound) {
  const size_t basePositions = 16384;
  const size_t fit = CXsiShapeAnimation::kMaxKeyShapeFloats / (basePositions * 4);
  std::string body = "mesh { SI_Shape s { 1 \"ORDERED\" " + std::to_string(basePositions) +
                     " \"POSITION\" ";
  for (size_t i = 0; i < basePositions; ++i) body += "0 0 0 ";
  body += "} SI_ShapeAnimation anim { \"LINEAR\" " + std::to_string(fit + 2) + " ";
  for (size_t i = 0; i < fit + 2; ++i) body += "SI_Shape k { 0 \"INDEXED\" } ";
  body += "SI_FCurve c { } } SI_TriangleList { 1 \"POSITION\" \"m0\" 0 1 2 } }";
  CTextReader reader(body);
  CXsiMesh mesh;
  mesh.Read(reader);
  EXPECT_EQ(mesh.shapeAnimation.keyShapes.size(), fit);
  EXPECT_EQ(mesh.lists.size(), 1u);  // the dropped key shapes were still read past
}

TEST(XsiMeshTest, ListsWithOutOfRangeIndicesAreDropped) {
  struct Case {
    const char* layout;
    const char* indices;
  } cases[] = {
      {"POSITION", "0 1 4"},                      // past the positions
      {"POSITION", "0 -1 2"},                     // negative
      {"POSITION|NORMAL", "0 1 2 0 0 2"},         // past the normals
      {"POSITION|TEX_COORD_UV", "0 1 2 0 1 4"},  // past the coordinates
  };
  for (const Case& c : cases) {
    BuiltMesh built(kSquare + TriangleList("m0", c.layout, c.indices) +
                    TriangleList("m0", "POSITION", "0 1 2"));
    EXPECT_EQ(built.mesh.lists.size(), 1u) << c.indices;
    EXPECT_EQ(built.mesh.TriangleCount(), 1) << c.indices;
  }
}

TEST(XsiMeshTest, UnknownArraysArePassedOverToTheShapesEnd) {
  // An unknown kind, and COLOR in the indexed layout, end their shape; the next template reads.
  const std::string shapes[] = {
      "SI_Shape s { 2 \"ORDERED\" 1 \"WEIGHTS\" 1 2 3 4 5 3 \"POSITION\" 0 0 0 1 0 0 0 1 0 } ",
      "SI_Shape s { 1 \"INDEXED\" 1 \"COLOR\" 0 1 1 1 1 } "};
  for (const std::string& shape : shapes) {
    BuiltMesh built(kSquare + shape + TriangleList("m0", "POSITION", "0 1 2"));
    EXPECT_EQ(built.mesh.lists.size(), 1u) << shape;
    EXPECT_EQ(built.mesh.shape.PositionCount(), 4) << shape;
  }
}

TEST(XsiMeshTest, CountsBeyondTheTextDropTheListAndEnd) {
  BuiltMesh triangles(kSquare + TriangleList("m0", "POSITION", "0 1 2", 2000000000) +
                      TriangleList("m0", "POSITION", "0 2 3"));
  EXPECT_EQ(triangles.mesh.lists.size(), 1u);
  BuiltMesh polygons(kSquare + "SI_PolygonList { 1 \"POSITION\" \"m0\" 3 2000000000 0 1 2 }");
  EXPECT_EQ(polygons.mesh.lists.size(), 0u);
  // The array holds what the text holds.
  BuiltMesh shape("SI_Shape s { 1 \"ORDERED\" 2000000000 \"POSITION\" 1 2 3 4 }");
  EXPECT_EQ(shape.mesh.shape.PositionCount(), 1);
}

TEST(XsiMeshTest, IndexedShapeWithoutPositionsIsSkipped) {
  BuiltMesh built("SI_Shape s { 1 \"INDEXED\" 1 \"POSITION\" 0 1 2 3 }");
  EXPECT_EQ(built.mesh.shape.PositionCount(), 0);
}

TEST(XsiMeshTest, TransformAndCopies) {
  BuiltMesh built(kSquare + TriangleList("m0", "POSITION|NORMAL", "1 2 3 0 0 0"));
  const float one[4] = {1, 1, 1, 1}, quarterY[4] = {0, 90, 0, 1}, move[4] = {0, 0, 5, 1};
  float m[16];
  XsiComposeTransform(m, one, quarterY, move);
  built.mesh.Transform(m);
  const std::vector<float>& p = built.mesh.shape.positions;
  EXPECT_NEAR(p[4], 0, 1e-6f);  // (1, 0, 0) turns to (0, 0, -1), then moves by 5 on z
  EXPECT_NEAR(p[6], 4, 1e-6f);
  EXPECT_EQ(p[7], 1.0f);
  EXPECT_NEAR(built.mesh.shape.normals[0], 1, 1e-6f);  // (0, 0, 1) turns to (1, 0, 0), unmoved

  std::vector<sMeshVertex> copy(size_t(built.mesh.VertexCount()));
  EXPECT_EQ(built.mesh.CopyVertices(copy.data()), 3 * sizeof(sMeshVertex));
  EXPECT_EQ(copy[0].position[0], 1.0f);  // the build came before the transform

  std::vector<sMeshVertex> shapeCopy(4);
  built.mesh.shape.CopyToVertices(shapeCopy.data());
  EXPECT_EQ(shapeCopy[2].uv[0], 1.0f);
  EXPECT_EQ(shapeCopy[3].normal[2], 1.0f);  // beyond the normals the record keeps its own
}

TEST(XsiMeshTest, ShapeAnimTrackTakesTheNodesValues) {
  CXsiScene scene;
  const std::string text =
      "SI_Model m { SI_Transform SRT { 1 1 1 0 0 0 1 2 3 } SI_Mesh mesh { " + kSquare +
      "SI_ShapeAnimation anim { \"LINEAR\" 2 SI_Shape k1 { 0 \"INDEXED\" } "
      "SI_Shape k2 { 0 \"INDEXED\" } SI_FCurve c { } } } }";
  CTextReader reader(text);
  XsiSkipToToken(reader, "SI_Model");
  CXsiNode node;
  ASSERT_TRUE(node.ReadModel(reader, scene));
  node.firstVertex = 7;
  CXsiShapeAnimTrack track("anim");
  track.InitFromNode(node);
  EXPECT_EQ(track.kind, CNamedValue::KIND_FROZEN);
  EXPECT_EQ(track.keyShapeCount, 2);
  EXPECT_EQ(track.vertexCount, 4);
  EXPECT_EQ(track.firstVertex, 7);
  EXPECT_EQ(track.GetEndTime(), 1.0f);  // a curve without keys keeps the length
  sAnimPoseEntry entry;
  track.Evaluate(entry, 0);
  EXPECT_EQ(entry.translation[2], 3.0f);
}

}  // namespace
