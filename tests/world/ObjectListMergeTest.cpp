// The merge of placed objects' models (BuildOptimized): welded seams of the objects whose
// template ignores its UV mapping, and the merged model's text keeping its placed vertices.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/TextReader.h"
#include "mesh/MeshModel.h"
#include "mesh/MeshModelFixtures.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"

namespace {

using mesh_fixtures::AddMaterial;
using mesh_fixtures::Vertex;

const Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

std::string Printed(const std::function<void()>& step) {
  testing::internal::CaptureStderr();
  step();
  if (gConsole) gConsole->SendCode(27);
  return testing::internal::GetCapturedStderr();
}

// Templates whose models are quads side by side, and their objects placed in the world (their
// world matrices: the merge places every object where it stands, whatever its parent).
class ObjectListTest : public testing::Test {
 protected:
  CBaseObject* Place(CMeshTemplate& t, float x) {
    objects.emplace_back(t.CreateObject());
    CBaseObject* object = objects.back().get();
    object->renderMatrix = kIdentity;
    object->renderMatrix.m[12] = x;
    return object;
  }
  static void Quad(CMeshTemplate& t, bool welded) {
    t.Loaded = 1;
    t.initialised = true;
    t.Ignore_uv_mapping = welded ? 1 : 0;
    CMeshModel& model = t.mainModel;
    for (auto [x, z] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}})
      model.vertices.push_back(Vertex(x, 0, z));
    model.vertices.push_back(Vertex(7, 7, 7));  // used by no triangle
    model.triangles = {0, 1, 2, 0, 2, 3};
    AddMaterial(model, "wood.tga", 2);
  }
  // The templates outlive the objects made from them, which let go of them when deleted.
  CMeshTemplate plain, welded;
  std::vector<std::unique_ptr<CBaseObject>> objects;
};

TEST_F(ObjectListTest, WeldedObjectsLoseTheirSeamWhilePlainOnesKeepEveryUsedVertex) {
  Quad(plain, false);
  Quad(welded, true);
  CMeshModel merged;
  // Two plain quads touching along x = 1, then two welded ones along x = 11.
  const std::vector<CBaseObject*> list = {Place(plain, 0), Place(welded, 10), Place(plain, 1),
                                          Place(welded, 11.005f)};
  const std::string printed = Printed([&] { BuildOptimized(merged, list, 1); });
  EXPECT_EQ(merged.kind, uint32_t(MESH_OBJECT_LIST));
  EXPECT_STREQ(merged.name.c_str(), list.front()->Name);
  // Plain: 2 x 4 used vertices; welded: 4 + 2 new ones. The four unused vertices go too. The
  // light-map layout then gives each quad a block of its own, splitting the welded seam's two.
  EXPECT_EQ(merged.VertexCount(), 16);
  EXPECT_NE(printed.find("[Removed vertices: 6, left: 14]"), std::string::npos) << printed;
  EXPECT_EQ(merged.TriangleCount(), 8);
  for (int32_t index : merged.triangles) ASSERT_LT(index, merged.VertexCount());
  // The last quad's seam corners are the earlier quad's own (its triangles lead the range).
  EXPECT_FLOAT_EQ(merged.vertices[size_t(merged.triangles[0])].position[0], 11.0f);
  EXPECT_EQ(merged.groupedTriangles, merged.triangles);
  EXPECT_FALSE(merged.edges.empty());
}

// A merged model keeps its geometry in its vertices alone: its text must carry every vertex's
// position, and the light-map layout its object's lightmap was made for.
TEST_F(ObjectListTest, AMergedModelsTextKeepsItsPlacedVerticesAndLayout) {
  Quad(plain, false);
  CMeshModel merged;
  const std::vector<CBaseObject*> list = {Place(plain, 40), Place(plain, 60)};
  Printed([&] { BuildOptimized(merged, list, 1); });
  std::string text;
  merged.WriteText(text);
  CMeshModel back;
  CTextReader reader(text);
  ASSERT_TRUE(back.ReadText(reader)) << text;
  ASSERT_EQ(back.VertexCount(), merged.VertexCount());
  EXPECT_TRUE(back.hasLightmapUVs);
  for (int v = 0; v < merged.VertexCount(); ++v) {
    SCOPED_TRACE(v);
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(back.vertices[size_t(v)].position[c], merged.vertices[size_t(v)].position[c],
                  1e-4f);
    for (int c = 0; c < 2; ++c)
      EXPECT_NEAR(back.vertices[size_t(v)].lightmapUV[c],
                  merged.vertices[size_t(v)].lightmapUV[c], 1e-5f);
  }
}

}  // namespace
