// The scene root: its fixed place and name, its selection colours, the sky it builds and queues,
// the scrolling of its texture slots, the lighting of a draw, and Riverside's sky read from the
// scene's settings and drawn.
#include "world/scene/Scene.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/SceneLoader.h"
#include "core/GlobalTimer.h"
#include "core/TextReader.h"
#include "properties/FeelManager.h"
#include "properties/RenderingFeel.h"
#include "render/IndexList.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "render/RenderState.h"
#include "render/VertexData.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "support/GeneratedTextures.h"
#include "support/TextureManagerFixture.h"
#include "world/WorldFixture.h"

namespace {

// Turns seconds into ticks of the global timer, the unit that OnStatus and Animate take here; a
// fraction of a tick is cut off.
int64_t Seconds(double s) { return int64_t(s * CGlobalTimer::GetFrequency()); }

// Gives each test a GL window and a world, and lends the globals that drawing reads to the test.
// Whatever SetUp replaces or a test may change there is put back in TearDown.
class SceneTest : public test_support::GLWindowOn<test_support::WorldFixture> {
 protected:
  void SetUp() override {
    GLWindowOn::SetUp();
    SavedRendering = gRenderingFeel;
    // The global points at a member of this fixture, so it must be restored before the fixture is
    // destroyed or it would dangle.
    gRenderingFeel = &Rendering;
    SavedInGame = gInGameLighting;
    std::copy_n(gRenderState.ambient.rgba, 4, SavedAmbient);
  }
  // The queue and the light list hold pointers to shaders and lights, so both are emptied before
  // the base fixture's teardown runs.
  void TearDown() override {
    gRenderQueue.Flush(0);
    gCurrentDrawLights.Clear();
    gInGameLighting = SavedInGame;
    std::copy_n(SavedAmbient, 4, gRenderState.ambient.rgba);
    gRenderingFeel = SavedRendering;
    GLWindowOn::TearDown();
  }

  CScene& Scene() const { return *Manager->GetScene(); }

  // The vertex at a position of the dome, or none.
  int VertexAt(float x, float y, float z) const {
    // Compares floats exactly, which works because the positions asked for (0, 50 and -50) are
    // exact floats. Positions take four floats a vertex, of which the first three are compared.
    // The lowest matching index is returned, or -1.
    const CVertexData* data = Scene().SkyVertices;
    for (int i = 0; i < data->vertexCount; ++i) {
      const float* p = data->positions + 4 * i;
      if (p[0] == x && p[1] == y && p[2] == z) return i;
    }
    return -1;
  }

  CRenderingFeel Rendering;

 private:
  CRenderingFeel* SavedRendering = nullptr;
  bool SavedInGame = false;
  float SavedAmbient[4] = {};
};

TEST_F(SceneTest, TheRootStaysAtTheOriginUnderItsOwnNameAndId) {
  CScene& scene = Scene();
  EXPECT_EQ(scene.id, 0u);
  EXPECT_STREQ(scene.Name, "#SCENE#");
  // None of the three setters may move, turn or scale the root: the values read back below are
  // still those of an untouched object.
  scene.SetPosition(Vector(5, 6, 7, 1));
  scene.SetRotation(Vector(30, 0, 0, 1));
  scene.SetScale(Vector(2, 2, 2, 1));
  EXPECT_EQ(scene.Position.x, 0);
  EXPECT_EQ(scene.Position.y, 0);
  EXPECT_EQ(scene.Position.z, 0);
  EXPECT_EQ(scene.Rotation.x, 0);
  EXPECT_EQ(scene.Scale.x, 1);
  EXPECT_EQ(scene.renderMatrix.m[12], 0);
  // The box starts and ends at the origin, so the root adds no extent of its own.
  CBoundingBox box;
  scene.GetMyBoundingBox(box);
  EXPECT_EQ(box.min.x, 0);
  EXPECT_EQ(box.max.x, 0);
  EXPECT_EQ(box.max.y, 0);
  EXPECT_FALSE(scene.IsVisible(10, 0));
  EXPECT_FALSE(scene.IsCullable());
  EXPECT_TRUE(scene.NeedsUpdate());
}

// The steps run in order on one scene, and each starts from the state the last one left. Mode 1
// selects, 2 deselects and 4 toggles: after the 2, the first 4 turns the root's red to 1 and the
// second turns it back to 0.25. The root shows selection by colour alone, its isSelected staying
// 0.
TEST_F(SceneTest, SelectColoursTheRootAndHandsBitEightToTheChildren) {
  // The red of 0.25 marks the unselected colour; it differs from the selected red of 1, so one
  // component tells the two states apart.
  NullTemplate.Wireframe_color = Vector(0.25f, 0.5f, 0.75f, 1);
  CScene& scene = Scene();
  CBaseObject* child = Make(Box);
  ASSERT_NE(child, nullptr);
  struct Step {
    int mode;
    float red;  // of the root's display colour
    bool childSelected;
  };
  // Only the steps with bit 8 reach the child: 1|8 selects it and 2|8 clears it again, while the
  // plain modes before them leave it unselected.
  const Step steps[] = {{1, 1, false},      {2, 0.25f, false}, {4, 1, false},
                        {4, 0.25f, false},  {1 | 8, 1, true},  {2 | 8, 0.25f, false}};
  for (const Step& step : steps) {
    scene.Select(step.mode);
    EXPECT_FLOAT_EQ(scene.displayColor.x, step.red) << "mode " << step.mode;
    EXPECT_EQ(scene.isSelected, 0) << "mode " << step.mode;
    EXPECT_EQ(child->isSelected != 0, step.childSelected) << "mode " << step.mode;
  }
}

TEST_F(SceneTest, TheSkyIsAHundredStripsOfFortyTwoVertices) {
  Scene().PostInitHook();
  const CVertexData* data = Scene().SkyVertices;
  ASSERT_NE(data, nullptr);
  // 100 strips of 42 make 4200. A strip joins two rows of 21 vertices, the ends of 20 steps.
  EXPECT_EQ(data->vertexCount, 4200);
  ASSERT_NE(Scene().SkyShader, nullptr);
  // The shader draws from the very index lists the vertex data holds, not from a copy.
  ASSERT_EQ(Scene().SkyShader->elements, data->indexGroups);
  int strips = 0, next = 0;
  for (const CIndexList* list = data->indexGroups; list; list = list->next, ++strips) {
    EXPECT_EQ(list->kind, PRIMITIVE_TRIANGLE_STRIP);
    EXPECT_EQ(list->count, 42);
    // Each strip must start where the last ended: 0, 42, 84 and so on, with no vertex shared or
    // left out.
    EXPECT_EQ(list->firstVertex, next) << "the strips cover the vertices in order";
    next += list->count;
  }
  EXPECT_EQ(strips, 100);
  // Each strip interleaves two neighbouring rows: the strip's first two vertices lie one grid
  // step (100 / 20) apart along the face's first edge.
  const float* p = data->positions;
  EXPECT_EQ(p[0], -50);
  // With four floats a vertex, p[4] is the x of the second vertex and p[10] the z of the third.
  // The strip thus steps 5 in x between its rows and 5 in z along them.
  EXPECT_EQ(p[4] - p[0], 5);
  EXPECT_EQ(p[8 + 2] - p[2], 5);
}

TEST_F(SceneTest, TheDomeMapsTheZenithToTheTextureCentreAndFadesByTheFog) {
  // The defaults: eye 30 and dome 31 from the centre, a fade that runs from 8 down to 1.5.
  Scene().PostInitHook();
  const CVertexData* data = Scene().SkyVertices;
  ASSERT_NE(data, nullptr);
  // The middle of the top face, straight above the eye. With x and z both 0 the texture offset
  // vanishes, leaving 0.5 for both coordinates.
  const int zenith = VertexAt(0, 50, 0);
  ASSERT_GE(zenith, 0);
  EXPECT_FLOAT_EQ(data->texCoords0[2 * zenith], 0.5f);
  EXPECT_FLOAT_EQ(data->texCoords0[2 * zenith + 1], 0.5f);
  // The view meets the dome 31 - 30 = 1 away: past the fade's far end, so fully faded in.
  EXPECT_EQ(data->colors[zenith] >> 24, 255u);
  // Towards the horizon the meeting point is sqrt(31^2 - 30^2) = sqrt(61) away.
  const int west = VertexAt(-50, 0, 0);
  ASSERT_GE(west, 0);
  // The direction is (-1, 0, 0), so u is 0.5 - 7.81 / 31, about 0.248, and v stays at the centre.
  EXPECT_NEAR(data->texCoords0[2 * west], 0.5 - std::sqrt(61.0) / 31, 1e-5);
  EXPECT_NEAR(data->texCoords0[2 * west + 1], 0.5, 1e-6);
  // (sqrt(61) - 8) / (1.5 - 8) of 255, cut to a byte.
  EXPECT_EQ(data->colors[west] >> 24, 7u);
}

// Checks SkyPoint on settings that lead to a negative root or a division by zero, first one point
// at a time with the expected numbers, then by building the whole sky from each shape. Texture
// coordinates must never become NaN or infinite.
TEST_F(SceneTest, SkyNumbersThatMeetNoDomeStayFinite) {
  struct Case {
    const char* what;
    sSkyShape shape;
    float x, y, z;
    float u, v;
    int alpha;
  };
  // The direction (x, y, z) has length 1. The signed distance is k = -e y + sqrt(e^2 (y^2 - 1) +
  // R^2), and the alpha is (k - start) / (end - start) held to 0..1. In the first case k = -18
  // lies before the fog's start at 0, so alpha is 0. In the last two k = -30 + 31 = 1.
  const Case cases[] = {
      // e^2 (y^2 - 1) + R^2 = -176 counts as 0: k = -e y = -18, u = 0.8 k / R + 0.5.
      {"dome inside the eye's distance", {30, 20, 0, 10}, 0.8f, 0.6f, 0, -0.22f, 0.5f, 0},
      // No dome: 0 / 0 without a radius to divide by.
      {"dome of radius 0", {30, 0, 0, 10}, 1, 0, 0, 0.5f, 0.5f, 0},
      // A fog of no depth, the meeting point exactly at its start: 0 / 0, taken as reached.
      {"fog of no depth, at its start", {30, 31, 1, 1}, 0, 1, 0, 0.5f, 0.5f, 255},
      {"fog of no depth, before its start", {30, 31, 2, 2}, 0, 1, 0, 0.5f, 0.5f, 0},
  };
  for (const Case& c : cases) {
    // No case expects these starting values, so an output that SkyPoint left unwritten would show
    // up as a failure.
    float u = -1, v = -1;
    uint8_t alpha = 1;
    SkyPoint(c.shape, c.x, c.y, c.z, u, v, alpha);
    EXPECT_NEAR(u, c.u, 1e-6) << c.what;
    EXPECT_NEAR(v, c.v, 1e-6) << c.what;
    EXPECT_EQ(alpha, c.alpha) << c.what;
  }
  // The whole dome with each of them: every coordinate finite.
  for (const Case& c : cases) {
    Settings.Eye_radius = c.shape.eyeRadius;
    Settings.Dome_radius = c.shape.domeRadius;
    Settings.Fog_start = c.shape.fogStart;
    Settings.Fog_end = c.shape.fogEnd;
    Scene().PostInitHook();
    // Fetched again after each build, since PostInitHook makes the sky anew from the current
    // settings.
    const CVertexData* data = Scene().SkyVertices;
    ASSERT_NE(data, nullptr);
    int bad = 0;
    // There are two coordinates a vertex. Counting the bad ones gives one failure for a shape
    // instead of thousands.
    for (int i = 0; i < 2 * data->vertexCount; ++i) bad += !std::isfinite(data->texCoords0[i]);
    EXPECT_EQ(bad, 0) << c.what;
  }
}

TEST_F(SceneTest, TheSkyIsQueuedOnlyWhileItsSettingAndSwitchAreOn) {
  CScene& scene = Scene();
  // Builds the sky's shader, which the queued item is compared with below.
  scene.PostInitHook();
  struct Case {
    int renderSky;
    uint8_t skySwitch;
    int queued;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{1, 0, 0}, Case{1, 1, 1}}) {
    Settings.Render_sky = c.renderSky;
    scene.SkyEnabled = c.skySwitch;
    // Nothing flushes the queue between cases, so each case measures its own growth. The old count
    // is also the index of the item just added.
    const int before = gRenderQueue.Count();
    scene.Draw(10);
    EXPECT_EQ(gRenderQueue.Count() - before, c.queued)
        << "Render_sky " << c.renderSky << ", switch " << int(c.skySwitch);
    // Item may only be asked for an entry that exists; in the two cases that queue nothing there
    // is none.
    if (gRenderQueue.Count() > before) {
      EXPECT_EQ(gRenderQueue.Item(before).shader, scene.SkyShader);
    }
  }
}

TEST_F(SceneTest, AnimateScrollsEachSlotByItsDriftsAndLeavesStillOnesAlone) {
  CScene& scene = Scene();
  for (sSceneTexture& t : scene.Textures) t.u = t.v = 0.3f;
  Settings.Render_sky = 1;
  // Sets the time that the scrolling counts from. The Animate call at 12 seconds therefore sees 2
  // seconds pass, not 12.
  scene.OnStatus(Seconds(10), 0, 0);
  Settings.Sky0_u_drift = 0.5f;
  Settings.Clouds_shadow_v_drift = -1;
  scene.Animate(Seconds(12), 0, 1);
  // 0.3 + 2 * 0.5 = 1.3: the coordinate grows on past 1 without being wrapped.
  EXPECT_NEAR(scene.Textures[0].u, 1.3f, 1e-4);
  // Compared exactly, because a coordinate whose drift is 0 must not be touched at all.
  EXPECT_EQ(scene.Textures[0].v, 0.3f);
  EXPECT_EQ(scene.Textures[1].u, 0.3f);
  EXPECT_EQ(scene.Textures[1].v, 0.3f);
  EXPECT_EQ(scene.Textures[2].u, 0.3f);
  // 0.3 + 2 * -1 = -1.7, so a negative drift runs below 0 in the same way.
  EXPECT_NEAR(scene.Textures[2].v, -1.7f, 1e-4);
  // With every drift 0 a long wait changes nothing.
  Settings.Sky0_u_drift = 0;
  Settings.Clouds_shadow_v_drift = 0;
  const sSceneTexture kept = scene.Textures[0];
  const float keptShadow = scene.Textures[2].v;
  // 988 seconds have passed since the last call, but times a drift of 0 they add nothing.
  scene.Animate(Seconds(1000), 0, 1);
  EXPECT_EQ(scene.Textures[0].u, kept.u);
  EXPECT_EQ(scene.Textures[0].v, kept.v);
  EXPECT_EQ(scene.Textures[2].v, keptShadow);
}

TEST_F(SceneTest, StatusZeroJoinsTheAnimationsTakesTheFogAndTurnsTheSkyOn) {
  CScene& scene = Scene();
  // Switched off first, so that finding it on afterwards proves the status call did it.
  scene.SkyEnabled = 0;
  Settings.Fog_mode = 1;
  Settings.Fog_color = Vector(0.5f, 0.6f, 0.7f, 1);
  scene.OnStatus(0, 0, 0);
  EXPECT_FALSE(Manager->IsOnAnimatedList(&scene)) << "neither sky nor clouds' shadow is drawn";
  EXPECT_FLOAT_EQ(scene.BackgroundColor.y, 0.6f);
  EXPECT_EQ(scene.SkyEnabled, 1);
  // The clouds' shadow alone is enough to put the scene on the animated list, though the sky is
  // still not drawn.
  Settings.Render_clouds_shadow = 1;
  Settings.Fog_mode = 0;
  scene.OnStatus(0, 0, 0);
  EXPECT_TRUE(Manager->IsOnAnimatedList(&scene));
  // With the fog off the background goes back to black instead of keeping the earlier fog colour.
  EXPECT_EQ(scene.BackgroundColor.y, 0);
  scene.RemoveFromScene();
  EXPECT_FALSE(Manager->IsOnAnimatedList(&scene));
}

// Resetting the root must place every level below it. The grandchild's own offset (0, 20, 0) on
// top of its parent's (100, 0, 0) gives (100, 20, 0), found in elements 12 and 13 of its matrix.
TEST_F(SceneTest, ResetForActivationPlacesTheWholeWorld) {
  CBaseObject* child = Make(Box);
  ASSERT_NE(child, nullptr);
  CBaseObject* grandchild = Make(Crate, child);
  ASSERT_NE(grandchild, nullptr);
  // Written straight into the position fields, so the matrices know nothing of it until
  // ResetForActivation runs.
  child->Position.Set(100, 0, 0, 1);
  grandchild->Position.Set(0, 20, 0, 1);
  Scene().ResetForActivation();
  EXPECT_FLOAT_EQ(grandchild->renderMatrix.m[12], 100);
  EXPECT_FLOAT_EQ(grandchild->renderMatrix.m[13], 20);
  EXPECT_EQ(gObjectManager, Manager) << "the manager is back in place";
}

TEST_F(SceneTest, ApplyLightingSetsTheAmbientShininessAndTheDefaultLight) {
  CScene& scene = Scene();
  // The render state's own record of the ambient is cleared, so the colour applied below differs
  // from it and has to reach OpenGL.
  std::fill_n(gRenderState.ambient.rgba, 4, 0.0f);
  glMatrixMode(GL_MODELVIEW);
  // OpenGL transforms a light's position by the modelview matrix current when it is set. The
  // identity lets the position read back below equal the one given.
  glLoadIdentity();
  // A second light left burning shows whether ApplyLighting touches the others: it stays on
  // without the default light and goes out with it.
  glEnable(GL_LIGHT1);
  Rendering.Specular_light_exponent = 20;
  Rendering.Use_default_light = 0;
  scene.ApplyLighting(Vector(0.1f, 0.2f, 0.3f, 1));
  float ambient[4] = {};
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
  EXPECT_FLOAT_EQ(ambient[0], 0.1f);
  EXPECT_FLOAT_EQ(ambient[2], 0.3f);
  float shininess = 0;
  glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
  EXPECT_FLOAT_EQ(shininess, 20);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT1)) << "without the default light the lights are left alone";

  Rendering.Use_default_light = 1;
  scene.ApplyLighting(Vector(0, 0, 0, 1));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
  float position[4] = {};
  glGetLightfv(GL_LIGHT0, GL_POSITION, position);
  EXPECT_FLOAT_EQ(position[0], 1);
  // A w of 0 makes OpenGL treat the position as a direction, so the light is the same everywhere.
  EXPECT_FLOAT_EQ(position[3], 0) << "the default light is a direction";

  // In game the draw's light list holds the scene light alone.
  CDynamicLight other;
  gInGameLighting = true;
  // Put on the list beforehand so that the count of 1 below proves the list was replaced and not
  // added to.
  gCurrentDrawLights.Add(&other);
  scene.ApplyLighting(Vector(0, 0, 0, 1));
  ASSERT_EQ(gCurrentDrawLights.count, 1);
  EXPECT_EQ(gCurrentDrawLights.requested[0], &scene.SceneLight);
  EXPECT_EQ(scene.SceneLight.cutoff, 180);
  EXPECT_EQ(scene.SceneLight.falloffEnd, 10);
  EXPECT_EQ(scene.SceneLight.diffuseColor[0], 1);
  // The list holds plain pointers to lights, so it is emptied before the test's locals go out of
  // scope.
  gCurrentDrawLights.Clear();
}

// ---------------------------------------------------------------------------------------------
// Riverside's sky: the scene's settings block read as the scene loader reads it, then drawn.

class RiversideSkyTest : public test_support::TextureManagerFixture {
 protected:
  // A failed ASSERT in the base only leaves the base's own SetUp, so the failure is looked for
  // here before going on. The template manager and its "Null" template are in place before the
  // world's Init runs.
  void SetUp() override {
    TextureManagerFixture::SetUp();
    if (HasFatalFailure()) return;
    SavedTemplates = gTemplateManager;
    SavedManager = gObjectManager;
    gTemplateManager = &Templates;
    Templates.PutTemplate(new test_support::CFakeTemplate("Null"), -1);
    World = new CObjectManager;
    World->Init();
  }
  // The world is deleted while its template manager is still the global one. Only then are the
  // saved managers put back, and the texture manager goes last.
  void TearDown() override {
    gRenderQueue.Flush(0);
    delete World;
    gObjectManager = SavedManager;
    gTemplateManager = SavedTemplates;
    TextureManagerFixture::TearDown();
  }

  CTemplateManager Templates;
  CObjectManager* World = nullptr;

 private:
  CTemplateManager* SavedTemplates = nullptr;
  CObjectManager* SavedManager = nullptr;
};

TEST_F(RiversideSkyTest, TheScenesSettingsSetTheSkyTexturesAndTheSkyDrawsThem) {
  // The variable must name the root of the source tree, from which the real scene file is read.
  const char* source = std::getenv("DUNVARROW_SOURCE");
  ASSERT_NE(source, nullptr);
  // The pictures must be in the sandbox before the settings are read, because reading them fills
  // the texture slots.
  ASSERT_TRUE(test_support::CopyGeneratedTextures({"sky_clouds.tga", "sky_haze.tga"}));

  std::ifstream in(std::string(source) + "/data/scenes/riverside.scene/scene.sce",
                   std::ios::binary);
  // Read whole and in binary, so the search below meets the file's bytes unchanged.
  const std::string scene((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The newlines on both sides make this match a line holding just the word, not the word inside
  // another line. They count in the 10 characters skipped below: 8 letters and 2 newlines.
  const size_t settings = scene.find("\nsettings\n");
  ASSERT_NE(settings, std::string::npos);
  // The settings reach the scene through this hook; without it the section would be read but the
  // root's texture slots would stay unset.
  ASSERT_EQ(CSceneMainFeel::UpdateHook, &UpdateCurrentSceneSettings)
      << "the scene loader passes the section's updates on";
  const std::string block = scene.substr(settings + 10);
  CTextReader reader(block);
  gFeelManager->ReadSections(reader);

  ASSERT_NE(gSceneMainFeel, nullptr);
  EXPECT_EQ(gSceneMainFeel->Render_sky, 1);
  CScene* root = World->GetScene();
  ASSERT_NE(root, nullptr);
  const int clouds = root->Textures[0].slot;
  const int haze = root->Textures[1].slot;
  // Slot 0 means no texture, as the shadow slot shows below. Checking first also keeps a negative
  // number from being turned into a huge index.
  ASSERT_GT(clouds, 0);
  ASSERT_GT(haze, 0);
  EXPECT_EQ(Manager.Slots[size_t(clouds)].FileName, "sky_clouds.tga");
  EXPECT_EQ(Manager.Slots[size_t(haze)].FileName, "sky_haze.tga");
  EXPECT_EQ(root->Textures[2].slot, 0) << "Riverside casts no cloud shadows";
  EXPECT_GT(Manager.Slots[size_t(clouds)].BindReferences, 0) << "held while the scene lasts";

  // Looking straight up, the zenith is where the view meets the dome before the haze begins:
  // the clouds alone, at texture coordinates (0.5, 0.5) tiled twice, the picture's corner.
  root->PostInitHook();
  // The picture is 64 pixels square, so pixel (32, 32), read below, lies at its centre, where the
  // view direction points.
  glViewport(0, 0, 64, 64);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // A view 90 degrees wide, from 1 to 200 away, which holds the dome's faces 50 from the eye.
  glFrustum(-1, 1, -1, 1, 1, 200);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Turns the world so that its up axis lies along OpenGL's view direction, -z: the camera looks
  // at the zenith.
  glRotatef(-90, 1, 0, 0);
  glTranslatef(3000, -20, 4000);  // the eye's place does not move the dome
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gRenderQueue.Invalidate();
  root->Draw(10);
  // Clouds and haze are drawn by one queued item, not one for each texture.
  ASSERT_EQ(gRenderQueue.Count(), 1);
  gRenderQueue.Flush(0);

  const test_support::Pixel corner =
      test_support::FirstPixel(test_support::SandboxTextures() / "sky_clouds.tga");
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 32), corner, 8));
  // Looking at the horizon the view meets the dome sqrt(31^2 - 30^2) = 7.8 away, past the end of
  // the fade (1.5 to 7): the haze alone, in the fog's colour (0.55, 0.7, 0.85).
  glLoadIdentity();
  // The identity loaded above leaves the camera looking level along -z. The clear removes the
  // zenith picture, so the pixel read next comes from this draw alone.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  root->Draw(10);
  gRenderQueue.Flush(0);
  // The fog's colour in bytes: 0.55, 0.7 and 0.85 times 255, rounded.
  const test_support::Pixel hazeColour = {140, 179, 217};
  EXPECT_TRUE(test_support::PixelNear(test_support::ReadPixel(32, 32), hazeColour, 12));
}

}  // namespace
