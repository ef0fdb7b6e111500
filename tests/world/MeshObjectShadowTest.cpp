// Stencil shadow volumes of mesh objects in the game view: a small world of a floor and a box lit
// by a shadow-casting point light, drawn by the world pass with the "Shadow volumes" setting and
// with "No shadow", read back from the offscreen window.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "render/DynamicLight.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/VertexData.h"
#include "support/GLCallRecorder.h"
#include "support/GLReadBack.h"
#include "support/MeshShapes.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/WorldDrawFixture.h"

namespace {

using test_support::BuildCube;
using test_support::PixelNear;
using test_support::ReadPixel;

enum : int32_t { kNoShadow = 0, kShadowVolumes = 3 };

void AddVertex(CMeshModel& model, float x, float y, float z) {
  sMeshVertex v;
  v.position[0] = x;
  v.position[1] = y;
  v.position[2] = z;
  v.position[3] = 1;
  model.vertices.push_back(v);
}

// One fullbright material over all triangles, drawn in the texture's colour.
void AddMaterial(CMeshModel& model, GLuint texture) {
  auto* material = new CMeshMaterial("only");
  material->fullbright = true;
  material->boundTexture = int32_t(texture);
  material->triangleEnd = model.TriangleCount();
  model.AppendMaterial(material);
}

class CShapeTemplate : public CMeshTemplate {
 public:
  explicit CShapeTemplate(const char* name) : CMeshTemplate(-1, name, nullptr) {
    SetDefaults();
    Loaded = 1;
    for (int& n : model.namedNodes) n = -1;
    model.nodes.resize(1);
  }
  CMeshModel* GetMainModel() override { return &model; }
  CBaseObject* CreateObject() override {
    auto* object = new CMeshObject;
    object->BindTemplate(this);
    return object;
  }
  CMeshModel model;
};

// The floor y = 0 from -8 to 8 on x and z, facing up.
void BuildFloor(CMeshModel& model) {
  AddVertex(model, -8, 0, -8);
  AddVertex(model, -8, 0, 8);
  AddVertex(model, 8, 0, 8);
  AddVertex(model, 8, 0, -8);
  model.triangles = {0, 1, 2, 0, 2, 3};
  model.BuildEdges();
}

// The box stands at (5, 2, 0); the light 30 units above it and 30 to its +x throws its shadow
// along -x: on the floor from x = 1 to 5, of which the box hides x = 4 to 6 from above.
constexpr float kBoxX = 5, kBoxY = 2;
constexpr float kInShadowX = 2.5f;
// Where a volume left at the world's origin would fall, and the far lit floor.
constexpr float kOriginShadowX = -1, kLitX = -6;

class MeshObjectShadowTest : public test_support::WorldDrawFixture,
                             public ::testing::WithParamInterface<int32_t> {
 protected:
  void SetUp() override {
    WorldDrawFixture::SetUp();
    testing::internal::CaptureStderr();
    gNRAEffects.Allocate(4096, 64);
    testing::internal::GetCapturedStderr();
    Rendering.SV_shadow_color = Vector(0, 0, 0, 0.5f);
    Rendering.Dynamic_lighting = 1;
    Rendering.Use_default_light = 0;

    const GLubyte grey[4] = {200, 200, 200, 255};
    const GLubyte red[4] = {255, 0, 0, 255};
    BuildFloor(floorTemplate->model);
    AddMaterial(floorTemplate->model, MakeTexture(grey));
    floorTemplate->Cast_dynamic_shadow = 0;
    BuildCube(boxTemplate->model);
    AddMaterial(boxTemplate->model, MakeTexture(red));
    boxTemplate->Cast_dynamic_shadow = 1;
    boxTemplate->Unique = GetParam();
    Templates.PutTemplate(floorTemplate, -1);
    Templates.PutTemplate(boxTemplate, -1);

    const float white[4] = {1, 1, 1, 1};
    light.SetColorTerms(white);
    light.SetRange(200, 400);
    light.position = Vector(kBoxX + 30, kBoxY + 30, 0, 1);
    light.castsDynamicShadows = 1;
    light.UpdateBlocks();
  }
  void TearDown() override {
    light.RemoveFromBlocks();
    gRenderQueue.Flush(0);
    gNRAEffects.Free();
    for (GLuint name : textures) glDeleteTextures(1, &name);
    glGetError();
    WorldDrawFixture::TearDown();
  }

  GLuint MakeTexture(const GLubyte rgba[4]) {
    textures.push_back(test_support::MakeSolidTexture(rgba));
    return textures.back();
  }

  // An object of the template at the place, built as the scene builds it and filed in the
  // terrain's blocks (where the light search finds the light).
  CMeshObject* Put(CShapeTemplate& t, const char* name, float x, float y) {
    auto* o = static_cast<CMeshObject*>(Manager->CreateObjectFromTemplateIndex(t.SlotIndex,
                                                                               nullptr, false));
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    o->Always_visible = 1;
    o->SetPosition(Vector(x, y, 0, 1));
    o->PostInitHook();
    Manager->Terrain->AddObjectToBlocks(o);
    Placed.push_back(o);
    return o;
  }

  // Looking straight down at the floor, x to the right, 14 units across the window.
  void DrawFrame(int32_t shadows) {
    Rendering.Dynamic_shadows = shadows;
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-7, 7, -7, 7, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(90, 1, 0, 0);
    glTranslatef(0, -50, 0);
    glClearColor(0, 0, 0, 1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    gNRAEffects.ResetFrame();
    Manager->DrawWorld(10, 0);
  }

  // The floor's pixel at x on the line z = 0.
  static test_support::Pixel Floor(float x) {
    return ReadPixel(int((x + 7) / 14 * kWidth), kHeight / 2);
  }

  CShapeTemplate* floorTemplate = new CShapeTemplate("Floor");
  CShapeTemplate* boxTemplate = new CShapeTemplate("Box");
  CDynamicLight light;
  std::vector<GLuint> textures;
};

TEST_P(MeshObjectShadowTest, TheFloorBehindTheBoxIsDarkerWithShadowVolumes) {
  Put(*floorTemplate, "Floor", 0, 0);
  CMeshObject* box = Put(*boxTemplate, "Box", kBoxX, kBoxY);
  ASSERT_NE(box->geometry.vertexData, nullptr);
  EXPECT_EQ(box->geometry.vertexData->transformPositions,
            GetParam() == CBaseTemplate::UNIQUE_ONE_INSTANCE ? 1 : 0)
      << "a unique static box is baked into the world, an instance is placed when drawn";

  DrawFrame(kNoShadow);
  const test_support::Pixel lit = Floor(kInShadowX);
  ASSERT_TRUE(PixelNear(lit, {200, 200, 200}));
  EXPECT_TRUE(PixelNear(Floor(kBoxX), {255, 0, 0})) << "the box seen from above";

  DrawFrame(kShadowVolumes);
  EXPECT_TRUE(PixelNear(Floor(kInShadowX), {100, 100, 100})) << "behind the box, from the light";
  EXPECT_TRUE(PixelNear(Floor(kOriginShadowX), lit)) << "no volume at the world's origin";
  EXPECT_TRUE(PixelNear(Floor(kLitX), lit));
  EXPECT_TRUE(PixelNear(Floor(kBoxX), {255, 0, 0}));

  // Moved and turned with the box, the shadow goes along.
  box->SetPosition(Vector(kBoxX - 10, kBoxY, 0, 1));
  box->SetRotation(Vector(0, 90, 0, 1));
  box->RebuildGeometry();
  DrawFrame(kShadowVolumes);
  EXPECT_TRUE(PixelNear(Floor(kInShadowX), lit));
}

TEST_P(MeshObjectShadowTest, TheDarkeningQuadIsDrawnOnlyAfterAVolume) {
  Put(*floorTemplate, "Floor", 0, 0);
  DrawFrame(kShadowVolumes);
  {
    test_support::GLCallRecorder recorder;
    DrawFrame(kShadowVolumes);
    EXPECT_EQ(recorder.Count("Begin", GL_QUADS), 0) << "nothing casts a shadow";
    EXPECT_EQ(recorder.Count("StencilFunc", GL_NOTEQUAL), 0);
  }
  Put(*boxTemplate, "Box", kBoxX, kBoxY);
  test_support::GLCallRecorder recorder;
  DrawFrame(kShadowVolumes);
  EXPECT_EQ(recorder.Count("Begin", GL_QUADS), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MeshObjectShadowTest,
                         ::testing::Values(CBaseTemplate::UNIQUE_NONE,
                                           CBaseTemplate::UNIQUE_ONE_INSTANCE));

}  // namespace
