// A mesh object's geometry set and drawing: the shared reference vertex data across the template
// update, mirrored objects read back on screen, material shaders by range, the level of detail,
// the fade and the depth pre-pass, the projected shadow's matrix, the vertex flare, the memory
// report and queries, and the editor's view modes.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "characters/BaseCharacterObject.h"
#include "characters/VehicleObject.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "properties/GameDebugFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/RenderingFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/DynamicLight.h"
#include "render/Image.h"
#include "render/IndexList.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "render/RenderState.h"
#include "render/Camera.h"
#include "render/TextureManager.h"
#include "render/VertexData.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "support/ListLightGrid.h"
#include "support/MeshShapes.h"
#include "characters/BaseCharacterTemplate.h"
#include "world/lightmaps/MeshLightmap.h"
#include "world/MeshObjectFixture.h"
#include "world/manager/ObjectManager.h"
#include "world/manager/TimedEventManager.h"

namespace {

using test_support::CTestMeshTemplate;
using test_support::PixelNear;
using test_support::ReadPixel;

// What the view modes asked of the model, as "operation" or "operation+colour".
std::vector<std::string> gDraws;
// The model's render pass and whether depth writes were on, per model draw.
std::vector<std::pair<int, bool>> gDrawStates;
// The light the last shadow volume was asked for.
Vector gVolumeLight;

const char* const kOperationNames[] = {"wire", "lit", "passes", "coloured", "textured",
                                       "lightmapped", "lit-or-lightmapped", "triangles", "box",
                                       "hierarchy", "normals", "centre", "volume"};

class CDrawMesh : public CMeshObject {
 public:
  void DrawModel(CMeshModel& model, eModelDraw operation, const sModelDrawArgs& args) override {
    gDraws.push_back(kOperationNames[operation]);
    if (operation == MODEL_DRAW_SHADOW_VOLUME && args.light)
      gVolumeLight = Vector(args.light[0], args.light[1], args.light[2], args.light[3]);
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    gDrawStates.emplace_back(model.renderPass, depthWrites == GL_TRUE);
  }
};

// The lighting hooks a character's drawing reached.
std::vector<std::string> gLightHooks;

class CDrawCharacter : public CBaseCharacterObject {
 public:
  void GatherCharacterLights() override {
    gLightHooks.push_back("character");
    CBaseCharacterObject::GatherCharacterLights();
  }
};

class CDrawVehicle : public CVehicleObject {
 public:
  void DrawModel(CMeshModel& model, eModelDraw operation, const sModelDrawArgs& args) override {
    gDraws.push_back(kOperationNames[operation]);
  }
};

// A template whose model is one quad in the xy plane (counter-clockwise seen from +z) per
// material, each material fullbright with its own texture.
class CQuadTemplate : public CTestMeshTemplate {
 public:
  explicit CQuadTemplate(const char* name, int materials = 1) : CTestMeshTemplate(name) {
    for (int m = 0; m < materials; ++m) AddQuad(m);
  }
  void AddQuad(int m) {
    const int32_t first = model.VertexCount();
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
      sMeshVertex v;
      v.position[0] = c[0];
      v.position[1] = c[1];
      v.position[2] = 0;
      v.position[3] = 1;
      v.normal[2] = 1;
      v.uv[0] = c[0] > 0 ? 1.0f : 0.0f;
      v.uv[1] = c[1] > 0 ? 1.0f : 0.0f;
      model.vertices.push_back(v);
    }
    for (int32_t i : {0, 1, 2, 0, 2, 3}) model.triangles.push_back(first + i);
    auto* material = new CMeshMaterial(("quad" + std::to_string(m)).c_str());
    material->fullbright = true;
    material->triangleEnd = model.TriangleCount();
    model.AppendMaterial(material);
  }
  CBaseObject* CreateObject() override {
    CMeshObject* object = vehicle     ? static_cast<CMeshObject*>(new CDrawVehicle)
                          : character ? static_cast<CMeshObject*>(new CDrawCharacter)
                                      : static_cast<CMeshObject*>(new CDrawMesh);
    object->BindTemplate(this);
    return object;
  }
  bool character = false;
  bool vehicle = false;
};

class MeshObjectDrawTest : public test_support::GLWindowOn<test_support::MeshObjectFixture> {
 protected:
  void SetUp() override {
    GLWindowOn::SetUp();
    gDraws.clear();
    gRenderDrawFilter = 0;
    savedRendering = gRenderingFeel;
    savedDebug = gGameDebugFeel;
    savedGlobal = gGlobalFeel;
    gRenderingFeel = &rendering;
    gGameDebugFeel = &debug;
    gGlobalFeel = &global;
    CMeshObject::DialogCameraMode = 0;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  void TearDown() override {
    gRenderQueue.Flush(0);
    if (gNRAEffects.IsAllocated()) gNRAEffects.Free();
    for (GLuint name : textures) glDeleteTextures(1, &name);
    CMeshObject::DialogCameraMode = 0;
    gRenderingFeel = savedRendering;
    gGameDebugFeel = savedDebug;
    gGlobalFeel = savedGlobal;
    glGetError();
    GLWindowOn::TearDown();
  }

  GLuint MakeTexture(const GLubyte rgba[4]) {
    textures.push_back(test_support::MakeSolidTexture(rgba));
    return textures.back();
  }

  // An object of the template, built as the scene would (placed, then its geometry set).
  CMeshObject* Make(CQuadTemplate& t, float scale = 1, const char* name = "Quad") {
    auto* o = static_cast<CMeshObject*>(Spawn(t, name));
    o->SetPosition(Vector(0, 0, 0, 1));
    o->SetScale(Vector(scale, scale, scale, 1));
    o->PostInitHook();
    return o;
  }

  void SetGameTime(double seconds) {
    CTimedEventManager& events = Manager->TimedEvents ? *Manager->TimedEvents : gTimedEventManager;
    events.SetFrameTime(At(seconds));
  }

  static int ChainLength(const CRenderShader* chain) {
    int n = 0;
    for (; chain; chain = chain->next) ++n;
    return n;
  }

  CRenderingFeel rendering;
  CGameDebugFeel debug;
  CGlobalFeel global;
  std::vector<GLuint> textures;

 private:
  CRenderingFeel* savedRendering = nullptr;
  CGameDebugFeel* savedDebug = nullptr;
  CGlobalFeel* savedGlobal = nullptr;
};

// ---- sharing the reference vertex data ----

TEST_F(MeshObjectDrawTest, InstancesShareTheReferenceAndOutliveTheTemplateUpdate) {
  auto& t = Keep(new CQuadTemplate("Shared"));
  CMeshObject* a = Make(t);
  CMeshObject* b = Make(t);
  CMeshModel& model = t.model;
  ASSERT_NE(model.referenceVertexData, nullptr);
  EXPECT_EQ(a->geometry.vertexData->source, model.referenceVertexData.get());
  EXPECT_EQ(b->geometry.vertexData->source, model.referenceVertexData.get());
  EXPECT_EQ(model.userCount, 2);

  // The game-start update drops the template's hold; both sets still draw from it.
  const CVertexData* old = model.referenceVertexData.get();
  t.UpdateTemplate();
  EXPECT_EQ(model.referenceVertexData, nullptr);
  EXPECT_EQ(model.userCount, 0);
  EXPECT_EQ(b->geometry.vertexData->positions[4], 1.0f);  // freed arrays would trip the sanitizer
  b->Render(10, 0);
  gRenderQueue.Flush(0);

  // The first set built again makes a fresh reference, the next one shares it.
  a->RebuildGeometry();
  ASSERT_NE(model.referenceVertexData, nullptr);
  EXPECT_NE(model.referenceVertexData.get(), old);
  CMeshObject* c = Make(t, 1, "Third");
  EXPECT_EQ(c->geometry.vertexData->source, model.referenceVertexData.get());
  EXPECT_EQ(b->geometry.vertexData->source, old);
  EXPECT_EQ(model.userCount, 2);
  // The old set rebuilt lets go of the old reference without taking a user from the new one.
  b->RebuildGeometry();
  EXPECT_EQ(b->geometry.vertexData->source, model.referenceVertexData.get());
  EXPECT_EQ(model.userCount, 3);
  c->RemoveFromScene();
  EXPECT_EQ(model.userCount, 2);
}

// ---- mirrored objects on screen ----

class MeshObjectMirrorTest : public MeshObjectDrawTest,
                             public ::testing::WithParamInterface<int32_t> {};

TEST_P(MeshObjectMirrorTest, AMirroredOneSidedQuadReadsBackItsTexture) {
  auto& t = Keep(new CQuadTemplate("Mirror"));
  t.Unique = GetParam();
  const GLubyte green[4] = {0, 255, 0, 255};
  t.model.materials->boundTexture = int32_t(MakeTexture(green));
  CMeshObject* o = Make(t, -0.5f);
  ASSERT_TRUE(o->geometry.mainChain);
  EXPECT_FALSE(o->geometry.mainChain->twoSided);
  if (GetParam() != CBaseTemplate::UNIQUE_ONE_INSTANCE) {
    // The reversed copy is kept in the reference for every mirrored user.
    EXPECT_NE(t.model.referenceVertexData->indexGroups->flippedIndices, nullptr);
  }
  o->Render(10, 0);
  gRenderQueue.Flush(0);
  EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, kHeight / 2), {0, 255, 0}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, MeshObjectMirrorTest,
                         ::testing::Values(CBaseTemplate::UNIQUE_NONE,
                                           CBaseTemplate::UNIQUE_ONE_INSTANCE));

TEST_F(MeshObjectDrawTest, AnUnmirroredObjectDrawsTheSameAndTheBackFaceStaysCulled) {
  auto& t = Keep(new CQuadTemplate("Plain"));
  const GLubyte green[4] = {0, 255, 0, 255};
  t.model.materials->boundTexture = int32_t(MakeTexture(green));
  CMeshObject* o = Make(t, 0.5f);
  o->Render(10, 0);
  gRenderQueue.Flush(0);
  EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, kHeight / 2), {0, 255, 0}));
  // Turned around, the one-sided quad shows nothing.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  o->SetRotation(Vector(0, 180, 0, 1));
  o->Render(10, 0);
  gRenderQueue.Flush(0);
  EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, kHeight / 2), {0, 0, 0}));
}

// ---- material shaders ----

TEST_F(MeshObjectDrawTest, ShaderRangesChangeOnlyTheMaterialsInsideTheModel) {
  auto& t = Keep(new CQuadTemplate("Ranges", 3));
  CMeshObject* o = Make(t);
  ASSERT_EQ(ChainLength(o->geometry.mainChain), 3);
  auto shaderOf = [&](int material) -> const CRenderShader* {
    CIndexList* group = o->geometry.vertexData->indexGroups;
    for (int i = 0; i < material; ++i) group = group->continuation;
    for (const CRenderShader* s = o->geometry.mainChain; s; s = s->next)
      if (s->elements == group) return s;
    return nullptr;
  };
  const struct {
    int first, last;
    std::vector<bool> changed;
  } cases[] = {{1, 1, {false, true, false}},
               {5, 3, {false, false, false}},
               {-2, 0, {true, false, false}},
               {2, 9, {false, false, true}}};
  for (const auto& c : cases) {
    std::vector<const CRenderShader*> before;
    for (int m = 0; m < 3; ++m) before.push_back(shaderOf(m));
    o->SetShaderByRange("default", c.first, c.last, false);
    for (int m = 0; m < 3; ++m) {
      ASSERT_NE(shaderOf(m), nullptr);
      EXPECT_EQ(shaderOf(m) != before[size_t(m)], c.changed[size_t(m)])
          << "range " << c.first << ".." << c.last << ", material " << m;
    }
    EXPECT_EQ(ChainLength(o->geometry.mainChain), 3);
  }
  // Hiding refuses an index outside the materials, negative ones too.
  o->DisableMaterial(-1, true);
  o->DisableMaterial(3, true);
  for (CIndexList* g = o->geometry.vertexData->indexGroups; g; g = g->continuation)
    EXPECT_FALSE(g->disabled);
  o->DisableMaterial(2, true);
  EXPECT_TRUE(o->geometry.vertexData->indexGroups->continuation->continuation->disabled);
}

// ---- level of detail ----

TEST_F(MeshObjectDrawTest, LevelOfDetailTakesTheFarthestLevelReachedAndFollowsTheSettings) {
  auto& t = Keep(new CQuadTemplate("Lod"));
  t.lodModels[0] = std::make_unique<CMeshModel>();
  t.lodModels[1] = std::make_unique<CMeshModel>();
  t.lodDistances[0] = 50;
  t.lodDistances[1] = 50;
  CMeshObject* o = Make(t);
  EXPECT_EQ(o->ChooseLod(60), 1);
  EXPECT_EQ(o->ChooseLod(49), 0);
  t.lodDistances[1] = 55;
  EXPECT_EQ(o->ChooseLod(60), 2);
  t.lodDistances[0] = 0;
  t.lodDistances[1] = -5;
  EXPECT_EQ(o->ChooseLod(0), 0);
  EXPECT_EQ(o->ChooseLod(1e9f), 0);

  o->lodIndex = 1;
  EXPECT_EQ(o->GetCurrentMesh(), t.lodModels[0].get());
  rendering.Use_mesh_LOD = 0;
  EXPECT_EQ(o->GetCurrentMesh(), &t.model);
}

TEST_F(MeshObjectDrawTest, ACharacterDrawsItsDialogMeshWhileTheDialogCameraIsOn) {
  CBaseCharacterTemplate characterTemplate(-1, "Talker", nullptr);
  characterTemplate.dialogMesh = std::make_unique<CMeshModel>();
  characterTemplate.Dialog_mesh_imported = 1;
  CBaseCharacterObject character;
  character.BindTemplate(&characterTemplate);
  EXPECT_EQ(character.GetCurrentMesh(), characterTemplate.GetMainModel());
  CMeshObject::DialogCameraMode = 1;
  EXPECT_EQ(character.GetCurrentMesh(), characterTemplate.dialogMesh.get());
  characterTemplate.Dialog_mesh_imported = 0;
  EXPECT_EQ(character.GetCurrentMesh(), characterTemplate.GetMainModel());
}

TEST_F(MeshObjectDrawTest, AVehicleDrawsItsOwnModel) {
  auto& t = Keep(new CQuadTemplate("Raft"));
  t.vehicle = true;
  CMeshObject* raft = Make(t, 1, "Raft");
  ASSERT_NE(dynamic_cast<CVehicleObject*>(raft), nullptr);
  gDraws.clear();
  raft->DrawTransformed(16);
  EXPECT_EQ(gDraws, (std::vector<std::string>{"triangles"}));
}

// ---- characters ----

// A character that notes the ambient colour its drawing poses under.
class CAmbientCharacter : public CBaseCharacterObject {
 public:
  bool ComputePose(bool withVertices) override {
    seenAmbient = Vector(gRenderState.ambient.rgba[0], gRenderState.ambient.rgba[1],
                         gRenderState.ambient.rgba[2], gRenderState.ambient.rgba[3]);
    return CBaseCharacterObject::ComputePose(withVertices);
  }
  Vector seenAmbient{-1, -1, -1, -1};
};

TEST_F(MeshObjectDrawTest, ACharacterIsDrawnLoweredByItsOffsetAndNotAtAllUnderTheFilter) {
  auto& t = Keep(new CQuadTemplate("Walker"));
  t.character = true;
  auto* c = dynamic_cast<CBaseCharacterObject*>(Make(t, 0.5f, "Walker"));
  ASSERT_NE(c, nullptr);
  c->UpdateTileBox();
  const CBoundingBox tileForm = c->TileForm;
  // The quad's triangles in plain green: it spans y -0.5 to 0.5 on the window, and lowered by
  // 0.3 it spans -0.8 to 0.2.
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glColor4f(0, 1, 0, 1);
  auto row = [](float y) { return int((y + 1) / 2 * kHeight); };
  c->DrawTransformed(16);
  EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, row(0.35f)), {0, 255, 0}));
  EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, row(-0.65f)), {0, 0, 0}));

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  c->DrawOffsetY = -0.3f;
  glColor4f(0, 1, 0, 1);
  c->DrawTransformed(16);
  EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, row(0.35f)), {0, 0, 0}));
  EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, row(-0.65f)), {0, 255, 0}));
  EXPECT_EQ(c->Position.y, 0) << "the position stays";
  EXPECT_EQ(c->TileForm.min.y, tileForm.min.y) << "and the tile form";
  EXPECT_EQ(c->TileForm.max.y, tileForm.max.y);
  // The game view's set draws with the lowered matrix too.
  c->Render(10, 0);
  gRenderQueue.Flush(0);
  ASSERT_NE(c->geometry.vertexData, nullptr);
  ASSERT_EQ(c->geometry.vertexData->transform, &c->DrawnMatrix);
  EXPECT_FLOAT_EQ(c->DrawnMatrix.m[13], -0.3f);

  // Hidden characters are neither drawn nor found by box queries.
  int32_t filter = 1;
  const int32_t* saved = CObjectManager::FilterFlags;
  CObjectManager::FilterFlags = &filter;
  EXPECT_FALSE(c->IsVisible(10, 0));
  EXPECT_FALSE(c->IsVisibleIn(Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)));
  filter = 0;
  EXPECT_TRUE(c->IsVisible(10, 0));
  CObjectManager::FilterFlags = saved;
}

TEST_F(MeshObjectDrawTest, TheFirstPlayerDrawsInABlackAmbientAndTheLookReachesTheTemplate) {
  CBaseCharacterTemplate characterTemplate(-1, "Player", nullptr);
  CAmbientCharacter player, other;
  player.BindTemplate(&characterTemplate);
  other.BindTemplate(&characterTemplate);
  player.SetPlayerCharacter(true);
  const sColor saved = gRenderState.ambient;
  gRenderState.ambient.Set(0.25f, 0.25f, 0.25f, 1);
  player.Render(10, 0);
  EXPECT_EQ(player.seenAmbient.x, 0);
  EXPECT_EQ(player.seenAmbient.w, 1);
  EXPECT_EQ(gRenderState.ambient.rgba[0], 0.25f) << "restored";
  other.Render(10, 0);
  EXPECT_EQ(other.seenAmbient.x, 0.25f) << "only the first player";

  // Looks 1 to 3 hand their times over in seconds; others only the number.
  SetGameTime(12);
  other.DamageLook = 2;
  other.DamageLookStartTime = At(10);
  other.DamageLookEndTime = At(15);
  other.Render(10, 0);
  const CBaseCharacterTemplate::sRenderParameters& p = characterTemplate.RenderParameters;
  EXPECT_EQ(p.DamageLook, 2);
  EXPECT_DOUBLE_EQ(p.LookStart, 10);
  EXPECT_DOUBLE_EQ(p.LookEnd, 15);
  EXPECT_DOUBLE_EQ(p.Now, 12);
  other.DamageLook = 0;
  other.DamageLookStartTime = At(20);
  other.Render(10, 0);
  EXPECT_EQ(p.DamageLook, 0);
  EXPECT_DOUBLE_EQ(p.LookStart, 10);
  gRenderState.ambient = saved;
  gRenderQueue.Flush(0);
  player.SetPlayerCharacter(false);
}

// Every list a character draws with stands in the scene's ambient and gathers every light around
// it, also where a plain object gathers in black and, under its light map, only the dynamic
// lights; the list with no lights keeps the scene's ambient for both.
TEST_F(MeshObjectDrawTest, TheCharacterLightingHooksLightItInTheSceneAmbient) {
  auto& plainTemplate = Keep(new CQuadTemplate("Post"));
  auto& walkerTemplate = Keep(new CQuadTemplate("Walker"));
  walkerTemplate.character = true;
  CMeshObject* plain = Make(plainTemplate, 0.5f, "Post");
  CMeshObject* walker = Make(walkerTemplate, 0.5f, "Walker");
  for (CMeshObject* o : {plain, walker})
    for (int32_t& b : o->BlockRange) b = 0;
  CSceneMainFeel scene;
  scene.Scene_ambient_color = Vector(0.25f, 0.5f, 0.75f, 1);
  CSceneMainFeel* savedScene = gSceneMainFeel;
  gSceneMainFeel = &scene;
  test_support::CListLightGrid grid;
  grid.InEveryBlock = true;
  const bool inGame = gInGameLighting;
  gInGameLighting = true;
  CDynamicLight light;  // not dynamic: a light map would hold it
  light.SetRange(0, 10);
  light.SetTransform(Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.25f, 1));
  light.UpdateBlocks();

  enum eHook { CHARACTER, OBJECT, OBJECT_DYNAMIC_ONLY, APPLY };
  struct sCase {
    eHook hook;
    bool character;
    int lights;
    bool sceneAmbient;
  };
  const sCase cases[] = {
      {CHARACTER, false, 1, true},  {CHARACTER, true, 1, true},
      {OBJECT, false, 1, false},    {OBJECT, true, 1, true},
      {OBJECT_DYNAMIC_ONLY, false, 0, false}, {OBJECT_DYNAMIC_ONLY, true, 1, true},
      {APPLY, false, 0, true},      {APPLY, true, 0, true},
  };
  for (const sCase& c : cases) {
    CMeshObject& o = c.character ? *walker : *plain;
    gCurrentDrawLights.Clear();
    const float stale[4] = {9, 9, 9, 9};
    gCurrentDrawLights.SetAmbient(stale);
    switch (c.hook) {
      case CHARACTER: o.GatherCharacterLights(); break;
      case OBJECT: o.GatherObjectLights(); break;
      case OBJECT_DYNAMIC_ONLY: o.GatherObjectLights(true); break;
      case APPLY: o.ApplyLights(); break;
    }
    const std::string label = std::to_string(c.hook) + (c.character ? " character" : " object");
    EXPECT_EQ(gCurrentDrawLights.count, c.lights) << label;
    if (c.lights > 0) {
      EXPECT_EQ(gCurrentDrawLights.requested[0], &light) << label;
    }
    EXPECT_EQ(gCurrentDrawLights.ambient[1], c.sceneAmbient ? 0.5f : 0.0f) << label;
    EXPECT_EQ(gCurrentDrawLights.ambient[3], 1) << label;
  }

  // The game view reaches the character's own hook: its list is the one it draws with.
  gLightHooks.clear();
  gCurrentDrawLights.Clear();
  walker->Render(10, 0);
  EXPECT_EQ(gLightHooks, std::vector<std::string>{"character"});
  EXPECT_EQ(gCurrentDrawLights.count, 1);
  EXPECT_EQ(gCurrentDrawLights.ambient[2], 0.75f);
  gRenderQueue.Flush(0);

  light.RemoveFromBlocks();
  gInGameLighting = inGame;
  gCurrentDrawLights.Clear();
  gSceneMainFeel = savedScene;
}

// ---- light maps and the moving lights ----

// A light-mapped quad in the game view shows its light map times its texture; a dynamic light
// in front of it adds its light to the baked one, while a light that is not dynamic (already in
// the light map) adds nothing.
TEST_F(MeshObjectDrawTest, ALightMappedQuadTakesTheDynamicLightsOverItsLightMap) {
  auto& t = Keep(new CQuadTemplate("Baked"));
  for (sMeshVertex& v : t.model.vertices) {
    v.lightmapUV[0] = v.uv[0];
    v.lightmapUV[1] = v.uv[1];
  }
  t.model.materials->fullbright = false;
  const GLubyte white[4] = {255, 255, 255, 255};
  const GLubyte baked[4] = {64, 64, 64, 255};
  t.model.materials->boundTexture = int32_t(MakeTexture(white));
  CMeshObject* o = static_cast<CMeshObject*>(Spawn(t, "Baked"));
  o->SetPosition(Vector(0, 0, 0, 1));
  o->SetScale(Vector(0.5f, 0.5f, 0.5f, 1));
  CMeshLightmap* lightmap = static_cast<CMeshLightmap*>(o->GetLightmapImage(0));
  ASSERT_NE(lightmap, nullptr);
  lightmap->GLTexture = MakeTexture(baked);
  lightmap->Uploaded = true;
  o->PostInitHook();
  ASSERT_NE(o->geometry.lightmap, nullptr);
  for (int32_t& b : o->BlockRange) b = 0;

  test_support::CListLightGrid grid;
  grid.InEveryBlock = true;
  const bool inGame = gInGameLighting;
  gInGameLighting = true;
  auto centre = [&] {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    o->Render(10, 0);
    gRenderQueue.Flush(0);
    return ReadPixel(kWidth / 2, kHeight / 2);
  };
  const auto dark = centre();
  EXPECT_TRUE(PixelNear(dark, {64, 64, 64})) << "the light map alone";

  CDynamicLight light;
  light.SetRange(0, 10);
  light.SetTransform(Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.25f, 1));
  light.UpdateBlocks();
  const auto baking = centre();
  EXPECT_TRUE(PixelNear(baking, {64, 64, 64})) << "a baked light is not added again";

  light.isDynamic = 1;
  const auto lit = centre();
  EXPECT_GT(lit[0], dark[0] + 60) << "the dynamic light adds to the light map";
  EXPECT_GT(lit[2], dark[2] + 60);

  light.RemoveFromBlocks();
  gInGameLighting = inGame;
  gCurrentDrawLights.Clear();
}

// ---- fade ----

TEST_F(MeshObjectDrawTest, TheFadeDrawsNothingAtZeroAndQueuesTheDepthPrePassFirst) {
  auto& t = Keep(new CQuadTemplate("Fade"));
  CMeshObject* o = Make(t);
  ASSERT_TRUE(o->geometry.zFillChain);
  o->opacity = 0;
  o->Render(10, 0);
  EXPECT_EQ(gRenderQueue.Count(), 0);

  o->opacity = 0.5f;
  o->Render(10, 0);
  ASSERT_EQ(gRenderQueue.Count(), 2);
  EXPECT_EQ(gRenderQueue.Item(0).shader, o->geometry.zFillChain);
  EXPECT_EQ(gRenderQueue.Item(1).shader, o->geometry.mainChain);
  EXPECT_TRUE(o->geometry.translucent);
  EXPECT_FLOAT_EQ(o->geometry.mainChain->opacity, 0.5f);
  gRenderQueue.Flush(0);

  // Opaque again: no pre-pass.
  o->opacity = 1;
  o->Render(10, 0);
  EXPECT_EQ(gRenderQueue.Count(), 1);
  EXPECT_FALSE(o->geometry.translucent);
}

// ---- projected shadow ----

TEST_F(MeshObjectDrawTest, TheProjectedShadowMatrixPutsAPointOnTheGroundRaised) {
  const Vector ground(0, 1, 0, 0);
  const Vector light(1, 2, 0, 0);  // directional, from up and to the side
  Matrix m;
  ASSERT_TRUE(CMeshObject::BuildProjectedShadowMatrix(ground, light, 0.01f, m));
  // The point (3, 4, 5) falls along -light by its height: x 3 - 4 / 2 = 1, z 5.
  const Vector p = m * Vector(3, 4, 5, 1);
  EXPECT_NEAR(p.x / p.w, 1.0f, 1e-5f);
  EXPECT_NEAR(p.y / p.w, 0.01f, 1e-5f);
  EXPECT_NEAR(p.z / p.w, 5.0f, 1e-5f);
  // A point light at (0, 10, 0): the point (2, 5, 0) lands at x 4.
  ASSERT_TRUE(CMeshObject::BuildProjectedShadowMatrix(ground, Vector(0, 10, 0, 1), 0, m));
  const Vector q = m * Vector(2, 5, 0, 1);
  EXPECT_NEAR(q.x / q.w, 4.0f, 1e-5f);
  EXPECT_NEAR(q.y / q.w, 0.0f, 1e-5f);

  // A light running along the plane gives no matrix and leaves the old one.
  Matrix kept(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  EXPECT_FALSE(CMeshObject::BuildProjectedShadowMatrix(ground, Vector(1, 0, 0, 0), 0.01f, kept));
  EXPECT_TRUE(kept.IsIdentity());
}

TEST_F(MeshObjectDrawTest, ACharacterQueuesItsShadowAndSkipsItOnAVerticalPlane) {
  rendering.Dynamic_shadows = 2;
  auto& t = Keep(new CQuadTemplate("Walker"));
  t.character = true;
  auto* c = static_cast<CBaseCharacterObject*>(Make(t));
  ASSERT_TRUE(c->geometry.shadowChain);
  c->Render(10, 0);
  ASSERT_EQ(gRenderQueue.Count(), 2);
  EXPECT_EQ(gRenderQueue.Item(1).shader, c->geometry.shadowChain);
  EXPECT_FLOAT_EQ(c->geometry.shadowChain->constantColor[3], rendering.Shadow_color.w);
  gRenderQueue.Flush(0);

  global.Projected_shadow_on_XZ = 1;
  c->ShadowPlane = Vector(1, 0, 0, 0);
  c->Render(10, 0);
  EXPECT_EQ(gRenderQueue.Count(), 1);
  for (float v : c->geometry.projection.m) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(MeshObjectDrawTest, TheShadowMeshBuildsItsOwnProjectedShadowChain) {
  rendering.Dynamic_shadows = 2;
  auto& t = Keep(new CQuadTemplate("Caster"));
  t.character = true;
  auto& shadow = Keep(new CQuadTemplate("CasterShadow", 2));
  // A unique static shadow model still follows its owner: its set is never baked in place.
  shadow.Unique = CBaseTemplate::UNIQUE_ONE_INSTANCE;
  auto* c = static_cast<CBaseCharacterObject*>(Make(t));
  c->SetPosition(Vector(3, 0, 0, 1));
  c->shadowMesh.Bind(&shadow, c);
  const sMeshGeometry& set = c->shadowMesh.geometry;
  ASSERT_NE(set.vertexData, nullptr);
  EXPECT_EQ(set.kindBits, int32_t(c->kind));
  EXPECT_TRUE(set.transformAtDraw);
  EXPECT_EQ(set.vertexData->transformPositions, 0);
  EXPECT_EQ(set.vertexData->positions[0], shadow.model.vertices[0].position[0]);
  ASSERT_EQ(ChainLength(set.shadowChain), 2) << "one shader per material of the shadow model";
  for (const CRenderShader* s = set.shadowChain; s; s = s->next) {
    EXPECT_EQ(s->matrix, &set.projection);
    EXPECT_EQ(s->renderClass, 3);
    EXPECT_EQ(s->destBlend, GLenum(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(s->stages, nullptr) << "no texture";
  }

  // The game view queues the shadow mesh's chain with the owner's projection, placed where the
  // owner stands.
  c->Render(10, 0);
  ASSERT_EQ(gRenderQueue.Count(), 3) << "the main shader and the shadow mesh's two";
  EXPECT_EQ(gRenderQueue.Item(1).shader, set.shadowChain);
  EXPECT_EQ(gRenderQueue.Item(2).shader, set.shadowChain->next);
  EXPECT_EQ(std::vector<float>(set.projection.m, set.projection.m + 16),
            std::vector<float>(c->geometry.projection.m, c->geometry.projection.m + 16));
  ASSERT_NE(set.vertexData->transform, nullptr);
  EXPECT_EQ(set.vertexData->transform->m[12], 3);
  EXPECT_FLOAT_EQ(set.shadowChain->next->constantColor[3], rendering.Shadow_color.w);
  gRenderQueue.Flush(0);

  // Without projected shadows the set has no such chain.
  rendering.Dynamic_shadows = 1;
  c->shadowMesh.Bind(&shadow, c);
  EXPECT_EQ(c->shadowMesh.geometry.shadowChain, nullptr);
}

// ---- vertex flare ----

TEST_F(MeshObjectDrawTest, TheVertexFlareQuadsFadeByProgressAndStopAtItsEnd) {
  auto& t = Keep(new CQuadTemplate("Flare"));
  CMeshObject* o = Make(t);
  gNRAEffects.Allocate(64, 8);
  o->flareActive = 1;
  o->flareSize = 1;
  o->flareStart = At(10);
  o->flareEnd = At(14);
  // Half way through, at a whole second: alpha = 0.5 + 0.15 sin(2 pi i / 4).
  ASSERT_TRUE(o->DrawVertexFlare(At(12)));
  EXPECT_EQ(gNRAEffects.Cursor(), 16);
  const float expected[4] = {0.5f, 0.65f, 0.5f, 0.35f};
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 4; ++k) {
      const uint32_t colour = gNRAEffects.Colors()[i * 4 + k];
      EXPECT_NEAR(float(colour >> 24), std::floor(expected[i] * 255.5f), 1.0f) << i;
    }
  }
  // The first vertex's quad, at size 1: corners about (-1, -1, 0).
  const float* p = gNRAEffects.Positions();
  EXPECT_FLOAT_EQ(p[0], -2);
  EXPECT_FLOAT_EQ(p[1], 0);
  EXPECT_FLOAT_EQ(p[2], 1);
  gRenderQueue.Flush(0);
  gNRAEffects.ResetFrame();

  // Three quads' room: the fourth is dropped and the pool says so.
  gNRAEffects.Free();
  gNRAEffects.Allocate(12, 8);
  EXPECT_FALSE(o->DrawVertexFlare(At(12)));
  EXPECT_TRUE(gNRAEffects.Overflowed());
  EXPECT_EQ(gNRAEffects.Cursor(), 12);
  gRenderQueue.Flush(0);

  // At its end the flare switches off.
  SetGameTime(14);
  o->Render(10, 0);
  EXPECT_EQ(o->flareActive, 0);
}

// ---- report and queries ----

TEST_F(MeshObjectDrawTest, TheMemoryReportAndTheTriangleAndTextureQueries) {
  debug.Report_mesh_memory_stats = 1;
  auto& t = Keep(new CQuadTemplate("Report", 2));
  t.Unique = CBaseTemplate::UNIQUE_ONE_INSTANCE;
  Lines();
  CMeshObject* o = Make(t);
  const std::vector<std::string> lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("Setup shader (static,system memory,unique,normal orientation)", 0), 0u)
      << lines[0];
  EXPECT_EQ(o->GetMeshTriangleCount(), 4);

  // A triangle in no material.
  t.model.materials->next->triangleEnd = 3;
  EXPECT_EQ(o->GetMeshTriangleMaterial(3), -1);
  EXPECT_EQ(o->GetMeshTriangleMaterial(-1), -1);
  int unknown = 0;
  for (const std::string& line : Lines()) unknown += line.rfind("Unknown triangle! ", 0) == 0;
  EXPECT_EQ(unknown, 2);
}

TEST_F(MeshObjectDrawTest, TheTotalTextureSizeCountsEachLoadedTextureOnce) {
  CTextureManager textures;
  CTextureManager* saved = gTextureManager;
  gTextureManager = &textures;
  textures.Slots.resize(4);
  textures.Slots[1].Image = std::make_unique<CImage>();
  textures.Slots[1].Image->DataSize = 100;
  textures.Slots[1].Material = 7;
  auto& t = Keep(new CQuadTemplate("Sizes", 3));
  CMeshMaterial* m = t.model.materials;
  m->textureSlot = 1;
  m->next->textureSlot = 1;
  m->next->next->textureSlot = 2;  // not loaded
  CMeshObject* o = Make(t);
  EXPECT_EQ(o->GetTotalTextureSize(), 100);
  EXPECT_EQ(o->GetMaterialCount(), 3);
  EXPECT_EQ(o->GetMeshTriangleMaterial(0), 7);
  gTextureManager = saved;
}

// ---- the editor's view modes ----

TEST_F(MeshObjectDrawTest, TheViewModesDrawTheirTableSelectedAndNot) {
  auto& t = Keep(new CQuadTemplate("Modes"));
  CMeshLightmap lightmap;
  CMeshObject* o = Make(t);
  o->geometry.lightmap = &lightmap;
  const struct {
    int kind;
    const char* selected;
    const char* unselected;
  } table[] = {
      {0, "wire", "wire"},
      {1, "box lit", "lit"},
      {2, "lit", "wire"},
      {3, "box coloured", "coloured"},
      {4, "box passes", "passes"},
      {5, "passes", "wire"},
      {6, "box textured", "textured"},
      {7, "box lightmapped", "lightmapped"},
      {8, "", ""},
      {15, "hierarchy", "hierarchy"},
      {16, "triangles", "triangles"},
      {19, "", ""},
  };
  auto drawn = [&](int kind, bool selected) {
    gDraws.clear();
    o->isSelected = selected ? 1 : 0;
    o->DrawGeometry(kind);
    std::string text;
    for (const std::string& d : gDraws) text += (text.empty() ? "" : " ") + d;
    return text;
  };
  for (const auto& row : table) {
    EXPECT_EQ(drawn(row.kind, true), row.selected) << "kind " << row.kind;
    EXPECT_EQ(drawn(row.kind, false), row.unselected) << "kind " << row.kind;
  }
  // Without the light-map record the light-mapped modes leave the model out.
  o->geometry.lightmap = nullptr;
  EXPECT_EQ(drawn(7, false), "");
  // The game view draws lit objects through the model too; a colliding object only in red.
  EXPECT_EQ(drawn(10, false), "lit-or-lightmapped");
  o->collidesWithOtherObject = 1;
  EXPECT_EQ(drawn(4, true), "coloured box");
  o->collidesWithOtherObject = 0;
  rendering.Display_normals = 1;
  EXPECT_EQ(drawn(4, false), "passes normals");
}

// The shadow-volume view mode hands the model its light in the space of the positions the
// volume is built from: world space for a static unique set baked there, object space otherwise.
TEST_F(MeshObjectDrawTest, TheShadowVolumeModeLightsABakedSetInWorldSpace) {
  const Vector up(0, 1, 0, 0);  // the light gathered where there are no lights
  for (int32_t unique : {CBaseTemplate::UNIQUE_ONE_INSTANCE, CBaseTemplate::UNIQUE_NONE}) {
    auto& t = Keep(new CQuadTemplate(unique ? "Baked" : "Shared"));
    t.Unique = unique;
    auto* o = static_cast<CMeshObject*>(Spawn(t, unique ? "Baked" : "Shared"));
    o->SetPosition(Vector(5, 0, 0, 1));
    o->SetRotation(Vector(90, 0, 0, 1));
    o->PostInitHook();
    ASSERT_EQ(o->geometry.transformAtDraw, unique ? 0 : 1);
    gVolumeLight = Vector(0, 0, 0, 0);
    o->DrawGeometry(17);
    const Vector turned = o->renderMatrix.InverseMatrix() * up;
    ASSERT_GT(std::fabs(turned.z), 0.5f) << "the turn moves the light in object space";
    const Vector expected = unique ? up : turned;
    EXPECT_NEAR(gVolumeLight.x, expected.x, 1e-5) << unique;
    EXPECT_NEAR(gVolumeLight.y, expected.y, 1e-5) << unique;
    EXPECT_NEAR(gVolumeLight.z, expected.z, 1e-5) << unique;
    EXPECT_EQ(gVolumeLight.w, 0) << unique;
  }
}

// A mesh's sort-distance label measures from where the render queue sorts its drawing: its first
// shader's reference point, placed by the object unless the set is baked or the point is given in
// world space (then counted a thousandth).
TEST_F(MeshObjectDrawTest, TheSortDistanceLabelMeasuresToTheShadersSortPoint) {
  CCamera camera{kWidth, kHeight};
  struct Restore {
    CCamera* saved;
    ~Restore() { gMainCamera = saved; }
  } restore{gMainCamera};
  gMainCamera = &camera;
  for (int i = 0; i < 3; ++i) camera.camPosition[i] = 0;
  debug.Display_description = 1;
  auto label = [&](const CMeshObject* o) {
    char text[32] = "";
    EXPECT_TRUE(Manager->GetLabelText(o, text, sizeof text));
    return std::string(text);
  };
  for (int32_t unique : {CBaseTemplate::UNIQUE_ONE_INSTANCE, CBaseTemplate::UNIQUE_NONE}) {
    auto& t = Keep(new CQuadTemplate(unique ? "SortBaked" : "SortShared"));
    t.Unique = unique;
    auto* o = static_cast<CMeshObject*>(Spawn(t, unique ? "SortBaked" : "SortShared"));
    o->SetPosition(Vector(100, 0, 0, 1));
    o->PostInitHook();
    ASSERT_NE(o->geometry.mainChain, nullptr);
    EXPECT_EQ(label(o), "100.00") << unique;
    CRenderShader& first = *o->geometry.mainChain;
    first.SetLightReference(true, false, Vector(unique ? 130 : 30, 40, 0, 1));
    EXPECT_EQ(label(o), "136.01") << "placed unless baked " << unique;
    first.SetLightReference(true, true, Vector(3000, 4000, 0, 1));
    EXPECT_EQ(label(o), "5.00") << "world space counts a thousandth " << unique;
  }
}

// ---- the editor's passes ----

TEST_F(MeshObjectDrawTest, TheEditorStagesDrawTheMaterialsOfTheirShaderKinds) {
  auto& t = Keep(new CQuadTemplate("Passes"));
  t.model.SetOwner(&t);
  CMeshObject* o = Make(t);
  Manager->AddObjectToVisibleList(o);
  // The shader kinds of the model's materials, and the stages that draw it in the editor's
  // order (0, 2, 1): 0 the plain, environment-mapped and embossed ones, 1 the alpha-blended,
  // 2 the additive with depth writes off.
  const struct {
    uint32_t kinds;
    std::vector<int> stages;
  } table[] = {
      {1u << 0, {0}}, {1u << 3, {0}},       {1u << 4, {0}},
      {1u << 5, {0}}, {1u << 2, {1}},       {1u << 1, {2}},
      {0x7, {0, 2, 1}}, {0, {}},
  };
  for (const auto& row : table) {
    t.model.shaderKindMask = row.kinds;
    std::vector<int> drawn;
    for (int stage : {0, 2, 1}) {
      gDrawStates.clear();
      Manager->DrawVisible(stage, 4, CObjectManager::DRAW_OBJECTS);
      if (gDrawStates.empty()) continue;
      drawn.push_back(stage);
      for (const auto& [pass, depthWrites] : gDrawStates) {
        EXPECT_EQ(pass, stage) << "kinds " << row.kinds;
        EXPECT_EQ(depthWrites, stage != 2) << "kinds " << row.kinds;
      }
    }
    EXPECT_EQ(drawn, row.stages) << "kinds " << row.kinds;
  }
  GLboolean depthWrites = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  EXPECT_EQ(depthWrites, GL_TRUE) << "depth writes back on after the additive stage";
  Manager->RemoveObjectFromVisibleList(o);
}

}  // namespace
