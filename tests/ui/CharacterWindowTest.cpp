// The character window over a world with a lit cube: the associated camera's defaults, the
// camera rebuilt from the composed placement, the object's window-drawing byte and its template's
// shadow flag around the drawing, the animation on a full-screen screen, refused and deleted
// objects, and the cube's pixels inside the element's rectangle under the window's light.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mesh/MeshMaterial.h"
#include "properties/GlobalFeel.h"
#include "properties/RenderingFeel.h"
#include "render/Camera.h"
#include "render/CameraAngles.h"
#include "render/NRAEffects.h"
#include "render/RenderQueue.h"
#include "support/GLReadBack.h"
#include "support/GLWindowFixture.h"
#include "support/MeshShapes.h"
#include "ui/LEUserInterfaceCharacterWindow.h"
#include "ui/LEUserInterfaceScreen.h"
#include "world/MeshObjectFixture.h"

namespace {

using test_support::ReadPixel;

// Notes what the window's drawing showed it.
class CWindowMesh : public CMeshObject {
 public:
  // The count goes up before the base runs, so a test can tell whether the window itself advanced
  // the object. The base call keeps the mesh behaving as an ordinary one.
  void Animate(int64_t now, float step, int flags) override {
    ++animations;
    CMeshObject::Animate(now, step, flags);
  }
  void Render(int kind, int pass) override {
    // Noted before the base draws, so the text holds the byte and the flag as the window set them
    // for this very call. The shadow flag is read from the template, which the object does not own
    // alone, so a window that left it changed would affect other objects too.
    renders.push_back(std::to_string(kind) + " byte " + std::to_string(windowDrawing) +
                      " shadow " + std::to_string(GetMeshTemplate()->Cast_dynamic_shadow));
    CMeshObject::Render(kind, pass);
  }
  int animations = 0;
  std::vector<std::string> renders;
};

// A cube from -1 to 1, lit, in white, with the camera "front" 3 units of view size away.
class CCubeTemplate : public test_support::CTestMeshTemplate {
 public:
  explicit CCubeTemplate(GLuint white) : CTestMeshTemplate("Cube") {
    model.nodes.clear();
    test_support::BuildCube(model);
    // 0.57735 is one over the square root of three: corner (1, -1, 1) gets the normal (0.577,
    // -0.577, 0.577), of length one, pointing away from the centre.
    for (sMeshVertex& v : model.vertices) {
      // The corner's diagonal as its normal.
      for (int i = 0; i < 3; ++i) v.normal[i] = v.position[i] * 0.57735f;
    }
    auto* material = new CMeshMaterial("white");
    material->boundTexture = int32_t(white);
    // The count is read here, so the cube has to be built first for the material to cover all its
    // triangles.
    material->triangleEnd = model.TriangleCount();
    model.AppendMaterial(material);
    sAssociatedCamera front;
    front.name = "front";
    // This becomes the window's distance when a test passes 0 for it.
    front.size = 3;
    AppendAssociatedCamera(front);
  }
  // SetUp casts the spawned object to CWindowMesh, which holds only because this override creates
  // one.
  CBaseObject* CreateObject() override {
    auto* object = new CWindowMesh;
    object->BindTemplate(this);
    return object;
  }
};

class CharacterWindowTest : public test_support::GLWindowOn<test_support::MeshObjectFixture> {
 protected:
  void SetUp() override {
    GLWindowOn::SetUp();
    // The host hooks and the two settings pointers are shared by the whole program. They are saved
    // here and put back in TearDown, since the replacements point at members of this fixture or
    // hold values meant for it alone.
    savedHost = CLEUserInterfaceScreen::Host;
    CLEUserInterfaceScreen::Host.GetClientSize = [](int* width, int* height) {
      *width = kWidth;
      *height = kHeight;
    };
    savedGlobal = gGlobalFeel;
    savedRendering = gRenderingFeel;
    gGlobalFeel = &global;
    gRenderingFeel = &rendering;
    // An unusual angle, so that the first test can recognise it as the default field of view.
    global.TPP_FOV = 47;
    const GLubyte white[4] = {255, 255, 255, 255};
    // With a plain white texture, a pixel's brightness comes from the lighting. The template takes
    // the texture's name in its constructor, so the texture must exist first.
    whiteTexture = test_support::MakeSolidTexture(white);
    cubeTemplate = &Keep(new CCubeTemplate(whiteTexture));
    cube = static_cast<CWindowMesh*>(Spawn(*cubeTemplate, "Cube1"));
    cube->SetPosition(Vector(0, 0, 0, 1));
    cube->PostInitHook();
    screen.SetTag(nullptr);
    window.SetTag(nullptr);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  void TearDown() override {
    // The window is declared after the screen and so is destroyed before it. Removing it here
    // leaves the screen no pointer to a dead element.
    screen.Remove(&window);
    // Queued drawing and the effects go while the texture and the GL window still exist; the
    // base's TearDown comes last.
    gRenderQueue.Flush(0);
    if (gNRAEffects.IsAllocated()) gNRAEffects.Free();
    glDeleteTextures(1, &whiteTexture);
    gGlobalFeel = savedGlobal;
    gRenderingFeel = savedRendering;
    CLEUserInterfaceScreen::Host = savedHost;
    GLWindowOn::TearDown();
  }
  // The window on the right half of the virtual screen, showing the cube from the front.
  void ShowCube() {
    // The object has to be set before the camera, because the camera entry is looked up on the
    // object. The final 0 takes the entry's own distance of 3, while 60 replaces the default field
    // of view.
    window.SetPosition(512, 0);
    window.SetSize(512, 768);
    screen.Add(&window);
    window.SetCharacter(cube);
    window.SetAssociatedCamera("front", 60, 0);
  }
  // The brightest red of the pixels of one half of the picture.
  static int Brightest(bool rightHalf) {
    // Every second pixel in each direction is enough for a shape this large. Red alone serves
    // because the tests use grey light on white; an untouched black half gives 0.
    int best = 0;
    for (int y = 0; y < kHeight; y += 2)
      for (int x = rightHalf ? kWidth / 2 : 0; x < (rightHalf ? kWidth : kWidth / 2); x += 2)
        best = std::max(best, int(ReadPixel(x, y)[0]));
    return best;
  }

  CGlobalFeel global;
  CRenderingFeel rendering;
  GLuint whiteTexture = 0;
  CCubeTemplate* cubeTemplate = nullptr;
  CWindowMesh* cube = nullptr;
  CLEUserInterfaceScreen screen;
  CLEUserInterfaceCharacterWindow window;

 private:
  sUIHostHooks savedHost;
  CGlobalFeel* savedGlobal = nullptr;
  CRenderingFeel* savedRendering = nullptr;
};

TEST_F(CharacterWindowTest, TheCameraEntryTakesTheDefaultsForZeroAndNeedsAnObject) {
  EXPECT_EQ(window.View3D, 1);
  window.SetAssociatedCamera("front", 0, 0);
  EXPECT_EQ(window.AssociatedCamera, nullptr) << "no object";
  window.SetCharacter(cube);
  window.SetAssociatedCamera("front", 0, 0);
  ASSERT_NE(window.AssociatedCamera, nullptr);
  // 47 comes from the global settings and 3 from the entry's size, each standing in for a zero
  // argument.
  EXPECT_EQ(window.FieldOfView, 47);
  EXPECT_EQ(window.Distance, 3);
  // The entry's name is matched without regard to case, and nonzero arguments win over the
  // defaults.
  window.SetAssociatedCamera("FRONT", 25, 8);
  EXPECT_EQ(window.FieldOfView, 25);
  EXPECT_EQ(window.Distance, 8);
  // An unknown name drops the camera chosen before instead of keeping it.
  window.SetAssociatedCamera("back", 25, 8);
  EXPECT_EQ(window.AssociatedCamera, nullptr);
}

TEST_F(CharacterWindowTest, TheRebuiltViewMatchesTheEntryPlacedOnTheObject) {
  window.SetCharacter(cube);
  // A reference into the template, because the loop changes the entry without choosing the camera
  // again: PlaceCamera has to read the entry's present values.
  CMeshTemplate::sAssociatedCamera& entry = cubeTemplate->associatedCameras.front();
  entry.position = Vector(0.5f, 1.5f, -2, 1);
  window.SetAssociatedCamera("front", 40, 2);
  for (float objectYaw : {0.0f, 45.0f, 170.0f, 300.0f})
    for (float entryPitch : {-30.0f, 0.0f, 20.0f, 75.0f})
      for (float entryYaw : {0.0f, 90.0f, 200.0f}) {
        cube->SetPosition(Vector(3, -1, 7, 1));
        cube->SetRotation(Vector(0, objectYaw, 0, 1));
        entry.rotation = Vector(entryPitch, entryYaw, 0, 1);
        PerspectiveCamera camera(64, 64);
        window.PlaceCamera(camera);
        camera.ApplyView();
        const float entryPosition[3] = {0.5f, 1.5f, -2};
        const float entryAngles[3] = {entryPitch, entryYaw, 0};
        // Where the entry stands in the world: its offset is applied first, then the object's own
        // placement. If the view is right, multiplying by it cancels both and leaves a plain step
        // along z. Comparing all sixteen elements catches a wrong turn as well as a wrong
        // position.
        const Matrix world =
            cube->GetRenderMatrix() * CameraOffsetMatrix(entryPosition, entryAngles);
        // The view undoes the placement and steps back by the orbit distance.
        const Matrix seen = camera.viewMatrix * world;
        const Matrix expected = Translation(0, 0, -camera.OrbitDistance());
        for (int i = 0; i < 16; ++i)
          ASSERT_NEAR(seen.m[i], expected.m[i], 1e-4f)
              << objectYaw << " " << entryPitch << " " << entryYaw << " element " << i;
      }
}

TEST_F(CharacterWindowTest, TheDrawingSetsTheByteAndClearsTheShadowFlagOnlyMeanwhile) {
  ShowCube();
  screen.Render();
  // A single note also proves that one screen drawing renders the object once.
  ASSERT_EQ(cube->renders, std::vector<std::string>{"10 byte 1 shadow 0"});
  EXPECT_EQ(cube->windowDrawing, 0);
  EXPECT_EQ(cubeTemplate->Cast_dynamic_shadow, 1);
  EXPECT_EQ(cube->animations, 0) << "the scene animates the object";
  screen.FullScreen = 1;
  screen.Render();
  EXPECT_EQ(cube->animations, 1) << "no scene drawn: the window animates it";
}

TEST_F(CharacterWindowTest, ALitCubeShowsInsideTheRectangleAndFollowsTheLightColour) {
  ShowCube();
  // No ambient light, so what shows comes from the light colour alone.
  window.SetAmbient(0, 0, 0);
  window.SetLightColor(1, 1, 1);
  screen.Render();
  const int bright = Brightest(true);
  EXPECT_GT(bright, 100);
  EXPECT_EQ(Brightest(false), 0) << "nothing outside the element";
  // Without clearing, the brighter first picture and its depths would still be there when the dim
  // one is measured.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  window.SetLightColor(0.2f, 0.2f, 0.2f);
  screen.Render();
  const int dim = Brightest(true);
  EXPECT_GT(dim, 0);
  // The light is a fifth as strong, but only less than half the brightness is asked for: with 200
  // before, anything under 100 passes.
  EXPECT_LT(dim * 2, bright) << dim << " " << bright;
}

TEST_F(CharacterWindowTest, RefusedInvalidatedAndDeletedObjectsShowNothing) {
  ShowCube();
  CBaseObject* probe = Spawn(Door, "NotAMesh");
  EXPECT_EQ(window.Object(), cube);
  window.InvalidateObject(probe);
  EXPECT_EQ(window.Object(), cube) << "another object changes nothing";
  window.InvalidateObject(cube);
  EXPECT_EQ(window.Object(), nullptr);
  screen.Render();
  EXPECT_TRUE(cube->renders.empty());

  auto& plain = Keep(new test_support::CProbeTemplate("Plain"));
  // A refused object leaves the window empty; the cube was already dropped above.
  window.SetCharacter(Spawn(plain, "Plain1"));
  EXPECT_EQ(window.Object(), nullptr) << "not a mesh object";

  window.SetCharacter(cube);
  window.SetAssociatedCamera("front", 0, 0);
  // The window is not told, so Object() has to notice the deletion by itself. The test's own
  // pointer is dead from here on and must not be read.
  Manager->DeleteObject(cube);
  EXPECT_EQ(window.Object(), nullptr) << "deleted without a word to the window";
  // Nothing is compared here: the drawing only has to get through with the object gone.
  screen.Render();
}

}  // namespace
