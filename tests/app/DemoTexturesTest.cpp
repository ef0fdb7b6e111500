// The demo's textures in the packed game: starting it (with its splash screens) and playing both
// levels finds every texture it asks for, so no surface shows the dummy's check.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DemoGameFixture.h"
#include "app/Game.h"
#include "app/SceneLoader.h"
#include "core/Console.h"
#include "render/Camera.h"
#include "render/control/GameControl.h"
#include "terrain/Terrain.h"
#include "world/manager/ObjectManager.h"

namespace {

class DemoTexturesTest : public test_support::DemoGameFixture {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-demo-textures"; }

  // No line since the serial number tells of a texture or texture shader the data lacks; the
  // serial moves on past them.
  void ExpectNoMissingTexture(uint64_t* serial) {
    gConsole->SendCode(27);
    for (const sConsoleLine& line : gConsole->CopyLines(*serial, serial)) {
      EXPECT_EQ(line.text.find("Cannot load texture"), std::string::npos) << line.text;
      EXPECT_EQ(line.text.find("DUMMY will be used"), std::string::npos) << line.text;
      EXPECT_EQ(line.text.find("Dummy will be used"), std::string::npos) << line.text;
      EXPECT_EQ(line.text.find("Cannot setup terrain shader"), std::string::npos) << line.text;
      EXPECT_EQ(line.text.find("is taken as the run-time texture"), std::string::npos) << line.text;
    }
  }

  // The pixels of the last frame in the dummy's magenta: red and blue far above green.
  static int MagentaPixels() {
    const int w = gMainCamera->width, h = gMainCamera->height;
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    int n = 0;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
      n += pixels[i] > 2 * pixels[i + 1] + 40 && pixels[i + 2] > 2 * pixels[i + 1] + 40;
    return n;
  }

  // Frames enough for every texture of the view to be bound once.
  void RunFrames(int count) {
    for (int i = 0; i < count; ++i) ASSERT_TRUE(RunMainLoopPass(&exitCode));
  }
};

TEST_F(DemoTexturesTest, BothLevelsFindEveryTexture) {
  ASSERT_EQ(CConsole::GetStartMode(), 2);
  uint64_t serial = 0;
  RunFrames(5);
  ASSERT_NE(gObjectManager, nullptr);
  ASSERT_NE(gObjectManager->FindObjectByName("ferryman"), nullptr) << "riverside is loaded";
  ExpectNoMissingTexture(&serial);

  // The west hill's rock (drawn with its material shader) from above fills the window: it shows
  // rock, not the dummy's check.
  ASSERT_NE(gObjectManager->Terrain, nullptr);
  const float x = 3860, z = 4080;
  gGame.Control->UseLockedCamera(CVector3(x, gObjectManager->Terrain->GetHeightAt(x, z), z),
                                 CVector3(-89, 0, 0), 30);
  gGame.Control->ApplyCamera(0);
  RunFrames(2);
  ASSERT_NE(gMainCamera, nullptr);
  EXPECT_EQ(MagentaPixels(), 0);

  gSceneLoader.SwitchLevel("tollhouse", "arrival", false);
  for (int pass = 0; pass < 20 && gSceneLoader.Mode != 0; ++pass)
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  RunFrames(5);
  ASSERT_NE(gObjectManager->FindObjectByName("hall_north_wall"), nullptr) << "the toll house";
  ExpectNoMissingTexture(&serial);
}

}  // namespace
