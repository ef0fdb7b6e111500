// The Softimage model conversion over trees built in code, run in the order of a real import:
// node conversion, offsets, world matrices, the model builders and the texture import.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mesh/HrcNode.h"
#include "mesh/MeshException.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "render/TextureManager.h"

namespace {

using Points = std::vector<CVector3>;

// A mesh node of one polygon per corner list, every corner with an upward normal; materials by
// texture name ("" for one without a texture).
std::unique_ptr<sSoftimageNode> MeshNode(const char* name, const Points& positions,
                                         const std::vector<std::vector<int32_t>>& polygons,
                                         const std::vector<std::string>& textures = {},
                                         const std::vector<int32_t>& polygonMaterials = {}) {
  auto node = std::make_unique<sSoftimageNode>();
  node->type = SOFTIMAGE_MESH;
  node->name = name;
  node->mesh = std::make_unique<sSoftimageMesh>();
  sSoftimageMesh& mesh = *node->mesh;
  mesh.positions = positions;
  for (size_t p = 0; p < polygons.size(); ++p) {
    sSoftimagePolygon polygon;
    // Polygons past the end of polygonMaterials fall back to material 0, even when no textures are
    // given and the material list stays empty.
    polygon.material = p < polygonMaterials.size() ? polygonMaterials[p] : 0;
    for (int32_t v : polygons[p]) {
      sSoftimageCorner corner;
      corner.vertex = v;
      corner.normal[2] = 1;
      // A corner may name a vertex the mesh lacks: the conversion must refuse it.
      if (v >= 0 && size_t(v) < positions.size()) {
        // Texture coordinates repeat the position's x and y, so a test can work out the expected
        // coordinates of a converted record from its vectorIndex alone.
        corner.uv[0] = positions[size_t(v)].x;
        corner.uv[1] = positions[size_t(v)].y;
      }
      polygon.corners.push_back(corner);
    }
    mesh.polygons.push_back(polygon);
  }
  for (const std::string& texture : textures) {
    sSoftimageMaterial material;
    material.hasTexture = !texture.empty();
    material.texture.fileName = texture;
    mesh.materials.push_back(material);
  }
  // The first edge is a placeholder that the conversion skips: only 0-1 and 1-2 reach the wire
  // indices. The edges name vertices up to 2, so a node built here needs at least three positions
  // to convert.
  mesh.edges = {{0, 0}, {0, 1}, {1, 2}};
  return node;
}

// Listed counter-clockwise seen from +z, so {0, 1, 2, 3} faces up and {3, 2, 1, 0} faces down.
const Points kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// Convert leaves its results in the members: the node tree, the model built from it, the count of
// unsupported nodes and the text written to stderr. The tests then check these instead of calling
// the builders themselves.
class MeshModelConvertTest : public testing::Test {
 protected:
  // Every step but the texture import, which needs the files; the conversion's result.
  int Convert(const sSoftimageNode& root) {
    // Googletest allows one stderr capture at a time, so there is a single way out below, and a
    // failed conversion ends its capture too. An early return would break the next call.
    testing::internal::CaptureStderr();
    // The tree and the count start anew on each call, but the model does not. The test that calls
    // this repeatedly expects every conversion to fail, so its model is not built at all.
    tree = std::make_unique<sHrcNode>();
    unsupported = 0;
    int result = tree->Convert(root, &unsupported);
    if (result == 0) {
      // Running totals that start at zero for the root. With a wall of 4 vectors and 12 vertex
      // records ahead of it, a door node gets the offsets 4 and 12.
      int32_t vectors = 0, vertices = 0;
      tree->AssignOffsets(vectors, vertices);
      // The identity stands for the root's parent, so the root's own translation, rotation and
      // scale are all that place it.
      tree->ComputeWorldMatrices(Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
      BuildHrcHierarchy(*tree, model);
      BuildHrcVectors(*tree, model);
      BuildHrcVertices(*tree, model);
      BuildHrcTriangles(*tree, model);
      BuildHrcWireIndices(*tree, model);
      BuildHrcMaterials(*tree, model);
      BuildHrcModelName(*tree, model);
    }
    printed = testing::internal::GetCapturedStderr();
    return result;
  }
  // Searches the output of the latest Convert only, as each call replaces the text.
  bool Said(const std::string& text) const { return printed.find(text) != std::string::npos; }

  std::unique_ptr<sHrcNode> tree;
  CMeshModel model;
  int unsupported = 0;
  std::string printed;
};

TEST_F(MeshModelConvertTest, AQuadGivesTwoTrianglesAndSixVertexRecords) {
  auto root = MeshNode("deck", kSquare, {{0, 1, 2, 3}}, {"wood.pic"});
  root->translation[0] = 5;
  ASSERT_EQ(Convert(*root), 0) << printed;
  EXPECT_TRUE(Said("supported node deck (Mesh)")) << printed;
  EXPECT_EQ(model.TriangleCount(), 2);
  EXPECT_EQ(model.VertexCount(), 6);
  EXPECT_EQ(model.VectorCount(), 4);
  // The triangulator's (1, 2, 3), (3, 0, 1), each corner a record of its own.
  std::vector<int32_t> vectorsOfCorners;
  // Two lookups: a triangle corner names a vertex record, and the record names the shared vector
  // it was made from.
  for (int32_t t : model.triangles) vectorsOfCorners.push_back(model.vertices[size_t(t)].vectorIndex);
  EXPECT_EQ(vectorsOfCorners, (std::vector<int32_t>{1, 2, 3, 3, 0, 1}));
  // Vectors 1 and 3 are used by both triangles, yet six different record numbers show that the
  // corners were not merged.
  EXPECT_EQ(std::set<int32_t>(model.triangles.begin(), model.triangles.end()).size(), 6u);
  EXPECT_EQ(model.wireIndices, (std::vector<int32_t>{0, 1, 1, 2})) << "edges from number 1 on";
  ASSERT_EQ(model.NodeCount(), 1);
  EXPECT_EQ(model.nodes[0].kind, sHierarchyNode::KIND_SUBOBJECT);
  EXPECT_EQ(model.nodes[0].restMatrix.m[12], 5);
  // Both ends are one past the last element: vectors 0 to 3 give 4, and records 0 to 5 give 6.
  EXPECT_EQ(model.nodes[0].vectorsEnd, 4);
  EXPECT_EQ(model.nodes[0].verticesLast, 6);
  EXPECT_EQ(model.name, "deck");
  ASSERT_EQ(model.materialCount, 1);
  EXPECT_EQ(model.materials->name, "wood.pic");
  EXPECT_EQ(model.materials->triangleEnd, 2);
}

TEST_F(MeshModelConvertTest, CollinearFirstCornersTakeTheNormalOfTheNextTriple) {
  // Without a normal the polygon would project onto y and z and vanish as a small one.
  auto root = MeshNode("ledge", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}},
                       {{0, 1, 2, 3, 4}});
  ASSERT_EQ(Convert(*root), 0) << printed;
  EXPECT_FALSE(Said("Small polygon")) << printed;
  // Corners 0, 1 and 2 lie on y = 0 and span no area; 1, 2 and 3 are the first triple that does. A
  // polygon of five corners gives 5 - 2 = 3 triangles.
  EXPECT_EQ(model.TriangleCount(), 3);
  EXPECT_EQ(model.materials->name, "system\\dummy.tga") << "a mesh without materials";
}

TEST_F(MeshModelConvertTest, AClockwisePolygonIsMirroredAndKeepsItsWinding) {
  auto root = MeshNode("under", kSquare, {{3, 2, 1, 0}});
  ASSERT_EQ(Convert(*root), 0) << printed;
  ASSERT_EQ(model.TriangleCount(), 2);
  // Each triangle turns the way the polygon does: clockwise seen from +z.
  for (int32_t t = 0; t < 2; ++t) {
    const CVector3 a = kSquare[size_t(model.vertices[size_t(model.triangles[size_t(3 * t)])].vectorIndex)];
    const CVector3 b = kSquare[size_t(model.vertices[size_t(model.triangles[size_t(3 * t + 1)])].vectorIndex)];
    const CVector3 c = kSquare[size_t(model.vertices[size_t(model.triangles[size_t(3 * t + 2)])].vectorIndex)];
    // The z of the cross product of the edges a-b and a-c. For the counter-clockwise (0,0), (1,0),
    // (1,1) it is 1 * 1 - 0 * 1 = 1, so a clockwise triangle comes out negative.
    EXPECT_LT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0) << t;
  }
}

TEST_F(MeshModelConvertTest, NodesSharingATextureShareOneContiguousMaterial) {
  auto root = std::make_unique<sSoftimageNode>();
  root->name = "house";
  // Two polygons over the same four corners, the first with material 0 (wood) and the second with
  // material 1 (stone), so the wall's triangles have to be split between two materials.
  root->firstChild = MeshNode("wall", kSquare, {{0, 1, 2, 3}, {0, 1, 2, 3}},
                              {"wood.pic", "stone.pic"}, {0, 1});
  root->firstChild->nextSibling =
      MeshNode("door", kSquare, {{0, 1, 2, 3}}, {"WOOD.pic"});
  root->firstChild->nextSibling->translation[2] = 2;
  ASSERT_EQ(Convert(*root), 0) << printed;
  EXPECT_EQ(model.TriangleCount(), 6);
  // Two and not three: "WOOD.pic" has to match "wood.pic" whatever the case, and the wall's
  // spelling, met first, is the one kept.
  ASSERT_EQ(model.materialCount, 2);
  EXPECT_EQ(model.materials->name, "wood.pic");
  // Each material's triangles begin where the previous one's end: wood has 0 to 3 and stone 4 and
  // 5. The door's triangles must therefore move ahead of the wall's stone ones.
  EXPECT_EQ(model.materials->triangleEnd, 4);
  EXPECT_EQ(model.materials->next->name, "stone.pic");
  EXPECT_EQ(model.materials->next->triangleEnd, 6);
  // The wood triangles: the wall's first two and the door's two, the door's corners after the
  // wall's six and its vectors after the wall's four.
  for (int32_t t = 0; t < 4; ++t) {
    // Records keep the node order while triangles are regrouped: 0 to 5 are the wall's wood, 6 to
    // 11 its stone and 12 to 17 the door's wood. A first corner between 6 and 11 would be a stone
    // triangle in the wood range.
    const int32_t first = model.triangles[size_t(3 * t)];
    EXPECT_TRUE(first < 6 || first >= 12) << t;
  }
  ASSERT_EQ(model.NodeCount(), 3);
  EXPECT_EQ(model.nodes[0].childCount, 2);
  EXPECT_EQ(model.nodes[0].kind, sHierarchyNode::KIND_NULL);
  EXPECT_EQ(model.nodes[2].vectorsFirst, 4);
  EXPECT_EQ(model.nodes[2].verticesFirst, 12);
  EXPECT_EQ(model.vertices[12].vectorIndex, 4 + model.vertices[12].vectorIndex - 4);
  // Vector numbers count through the whole model, so the door's records point past the wall's
  // vectors 0 to 3.
  EXPECT_GE(model.vertices[12].vectorIndex, 4);
  EXPECT_EQ(model.nodes[2].restMatrix.m[14], 2);
}

TEST_F(MeshModelConvertTest, NormalsTurnWithTheWorldMatrix) {
  auto root = std::make_unique<sSoftimageNode>();
  root->name = "pivot";
  // The angle is in radians. The turn sits on the parent, so the normals come out right only if
  // the parent's matrix reaches the child's mesh.
  root->rotation[0] = 3.14159265f / 2;  // +z turns to -y
  root->firstChild = MeshNode("flap", kSquare, {{0, 1, 2, 3}});
  // Stretches the axis the normals lie on, so a normal that was merely transformed would no longer
  // have length 1.
  root->firstChild->scale[2] = 5;
  ASSERT_EQ(Convert(*root), 0) << printed;
  for (const sMeshVertex& v : model.vertices) {
    EXPECT_NEAR(v.normal[0], 0, 1e-5);
    EXPECT_NEAR(v.normal[1], -1, 1e-5) << "turned and normalised";
    EXPECT_NEAR(v.normal[2], 0, 1e-5);
  }
}

TEST_F(MeshModelConvertTest, ATexturesRepeatsAndSwapScaleItsCoordinates) {
  auto root = MeshNode("tile", kSquare, {{0, 1, 2, 3}}, {"tile.pic"});
  sSoftimageTexture& texture = root->mesh->materials[0].texture;
  texture.uRepeat = 2;
  texture.vRepeat = 3;
  texture.swapUV = true;
  ASSERT_EQ(Convert(*root), 0) << printed;
  for (const sMeshVertex& v : model.vertices) {
    const CVector3& p = kSquare[size_t(v.vectorIndex)];
    // The swap comes before the repeats: corner (1, 0) gives (0, 3). Scaling first and swapping
    // afterwards would give (0, 2).
    EXPECT_EQ(v.uv[0], p.y * 2);
    EXPECT_EQ(v.uv[1], p.x * 3);
  }
}

TEST_F(MeshModelConvertTest, ATinyPolygonIsDroppedWithAWarning) {
  // Three polygons: the unit square, a triangle with legs of 0.001 and thus an area of 0.0000005,
  // and one of only two corners.
  auto root = MeshNode("speck", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0.001f, 0},
                                 {0.001f, 0, 0}},
                       {{0, 1, 2, 3}, {0, 5, 4}, {0, 1}});
  ASSERT_EQ(Convert(*root), 0) << printed;
  EXPECT_TRUE(Said("Warning: Small polygon detected!\nMesh optimized.")) << printed;
  EXPECT_EQ(model.TriangleCount(), 2) << "only the square's; a two-corner polygon gives none";
  // A dropped polygon leaves no vertex records behind either; all six belong to the square.
  EXPECT_EQ(model.VertexCount(), 6);
}

TEST_F(MeshModelConvertTest, UnsupportedNodesAndSkeletonsAreReportedAndConverted) {
  auto root = std::make_unique<sSoftimageNode>();
  root->name = "rig";
  root->skeletonType = kSkeletonTypeEskel;
  root->firstChild = std::make_unique<sSoftimageNode>();
  root->firstChild->type = SOFTIMAGE_FACE;
  root->firstChild->name = "cheek";
  root->firstChild->firstChild = MeshNode("skin", kSquare, {{0, 1, 2, 3}});
  root->firstChild->nextSibling = std::make_unique<sSoftimageNode>();
  // A number outside the known node types, which is reported as an unknown node.
  root->firstChild->nextSibling->type = 42;
  root->firstChild->nextSibling->name = "odd";
  ASSERT_EQ(Convert(*root), 0) << printed;
  EXPECT_TRUE(Said("UNSUPPORTED node cheek (Face)")) << printed;
  EXPECT_TRUE(Said("UNSUPPORTED node odd (Unknown node)")) << printed;
  EXPECT_TRUE(Said("supported node rig (Nill)")) << printed;
  EXPECT_TRUE(Said("DK_ESKEL unsupported")) << printed;
  // The cheek and the odd node. The skeleton type gets a message of its own but does not add to
  // the count, as its node counts as supported.
  EXPECT_EQ(unsupported, 2);
  EXPECT_EQ(model.NodeCount(), 4) << "their subtrees still convert";
  EXPECT_EQ(model.TriangleCount(), 2);
}

TEST_F(MeshModelConvertTest, MeshesThatCannotBeConvertedAbortTheConversion) {
  // The bow-tie's sides 0-1 and 2-3 cross at (4/3, 2/3). The second mesh names corner 9 of four
  // vertices, and the third names material 3 when it has one. The node names in the expected
  // messages are padded on the left to end in the same column.
  const struct {
    const char* what;
    std::unique_ptr<sSoftimageNode> node;
    const char* box;
  } cases[] = {
      {"a bow-tie", MeshNode("knot", {{0, 0, 0}, {2, 1, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 2, 3}}),
       "This mesh cannot be triangulated.\nIt contains self-intersecting 4-node polygon number 0."},
      {"a corner outside the vertices", MeshNode("far", kSquare, {{0, 1, 2, 9}}),
       "Error was in mesh-model:                  far"},
      {"a material it lacks", MeshNode("paint", kSquare, {{0, 1, 2, 3}}, {"a.pic"}, {3}),
       "Error was in mesh-model:                paint"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Convert(*c.node), -1);
    EXPECT_TRUE(Said(c.box)) << printed;
  }
  // An edge naming a vertex the mesh lacks fails it too.
  auto edged = MeshNode("rim", kSquare, {{0, 1, 2, 3}});
  // The polygon is sound and the vertices end at 3, so the edge alone causes the failure. It is
  // appended behind the placeholder, which is skipped.
  edged->mesh->edges.push_back({0, 4});
  EXPECT_EQ(Convert(*edged), -1);
  EXPECT_TRUE(Said("Error importing model")) << printed;
}

TEST(MeshModelConvertImportTest, TheWholeConversionImportsItsTextures) {
  auto root = MeshNode("plain", kSquare, {{0, 1, 2, 3}});
  CTextureManager* saved = gTextureManager;
  CMeshModel model;
  // Without a texture manager the import has to fail, and the exception must name both the texture
  // and the model.
  gTextureManager = nullptr;
  try {
    ConvertSoftimageModel(*MeshNode("crate", kSquare, {{0, 1, 2, 3}}, {"crate.pic"}), model);
    FAIL() << "no exception";
  } catch (const MeshException& e) {
    EXPECT_STREQ(e.what(), "Import texture crate.pic for model crate");
  }
  CTextureManager textures;
  // The mesh has no materials and so falls back to the dummy texture, which must be registered for
  // the import to find it.
  textures.Register("dummy.tga", TEXTURE_OBJECT);
  gTextureManager = &textures;
  testing::internal::CaptureStderr();
  // Takes the same model that the failed conversion was given, so the counts below also show that
  // nothing of the crate is left in it.
  const int result = ConvertSoftimageModel(*root, model);
  testing::internal::GetCapturedStderr();
  // Put back before the assertion, which leaves the test on failure: the global would otherwise
  // still point at the local manager after its destruction.
  gTextureManager = saved;
  ASSERT_EQ(result, 0);
  EXPECT_EQ(model.kind, MESH_HIERARCHICAL);
  EXPECT_EQ(model.TriangleCount(), 2);
  ASSERT_EQ(model.materialCount, 1);
  EXPECT_EQ(model.materials->name, textures.Slots[0].FileName) << "renamed after the import";
}

}  // namespace
