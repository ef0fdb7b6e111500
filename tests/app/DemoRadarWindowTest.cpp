// The character window and the bio radar over the running first level: the window shows the
// player through an associated camera of its template, the radar the characters' trails.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "app/DemoGameFixture.h"
#include "app/Game.h"
#include "ui/LEUserInterfaceBioRadar.h"
#include "ui/LEUserInterfaceCharacterWindow.h"
#include "ui/LEUserInterfaceElement.h"
#include "ui/LEUserInterfaceScreen.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/ListedCharacter.h"
#include "world/templates/MeshTemplate.h"

namespace {

class DemoRadarWindowTest : public test_support::DemoGameFixture {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-demo-radar"; }

  void RunFrames(int count) {
    for (int i = 0; i < count; ++i) ASSERT_TRUE(RunMainLoopPass(&exitCode));
  }

  // The last frame's pixels in a rectangle of virtual units that are not black.
  static int LitPixels(float left, float top, float right, float bottom) {
    const int w = gGame.displayWidth;
    const int h = gGame.displayHeight;
    const int x0 = int(left / 1024 * float(w)) + 1, x1 = int(right / 1024 * float(w)) - 1;
    const int y0 = int(top / 768 * float(h)) + 1, y1 = int(bottom / 768 * float(h)) - 1;
    std::vector<unsigned char> rgb(size_t(x1 - x0) * size_t(y1 - y0) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, h - y1, x1 - x0, y1 - y0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    int lit = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) lit += rgb[i] + rgb[i + 1] + rgb[i + 2] > 60;
    return lit;
  }
};

TEST_F(DemoRadarWindowTest, TheWindowShowsThePlayerAndTheRadarTheTrails) {
  RunFrames(5);
  ASSERT_GT(gGame.displayWidth, 0);
  ASSERT_NE(gObjectManager, nullptr);
  // The player's character (not yet on the player list: nobody controls it in a test).
  auto* player = dynamic_cast<CListedCharacter*>(gObjectManager->FindObjectByName("player"));
  ASSERT_NE(player, nullptr);
  // A portrait camera in front of the player's chest, for this test only.
  CMeshTemplate* playerTemplate = player->GetMeshTemplate();
  ASSERT_NE(playerTemplate, nullptr);
  CMeshTemplate::sAssociatedCamera portrait;
  portrait.name = "test_portrait";
  portrait.position = Vector(0, 1.1f, 0, 1);
  portrait.rotation = Vector(-5, 180, 0, 1);
  portrait.size = 1.3f;
  const CMeshTemplate::sAssociatedCamera* entry =
      playerTemplate->AppendAssociatedCamera(portrait);

  // Each over a black backing so that only what they draw lights the rectangle.
  CLEUserInterfaceScreen screen;
  CLEUserInterfaceElement windowBacking(0, 0, 256, 384), radarBacking(768, 0, 256, 256);
  CLEUserInterfaceCharacterWindow window;
  CLEUserInterfaceBioRadar radar;
  CLEUserInterfaceElement* elements[] = {&windowBacking, &radarBacking, &window, &radar};
  for (CLEUserInterfaceElement* e : elements) e->SetTag(nullptr);
  screen.SetTag(nullptr);
  windowBacking.SetColor(0, 0, 0, 1);
  radarBacking.SetColor(0, 0, 0, 1);
  screen.Add(&windowBacking);
  screen.Add(&radarBacking);
  window.SetPosition(0, 0);
  window.SetSize(256, 384);
  window.SetCharacter(player);
  window.SetAssociatedCamera("test_portrait", 0, 0);
  ASSERT_EQ(window.AssociatedCamera, entry);
  screen.Add(&window);

  // The radar: 60 by 60 world units about the player on a 64 by 64 map, four times the size.
  const Vector at = player->GetPosition();
  radar.SetMapExtents(CVector2(at.x - 30, at.z - 30), CVector2(at.x + 30, at.z + 30));
  radar.SetMapSize(CVector2(64, 64));
  radar.SetScale(4);
  radar.pixelSize = 4;
  radar.SetObjectTexture("radar_dot.tga");
  ASSERT_GE(radar.ObjectTexture, 0);
  radar.SetPosition(768, 0);
  int tracked = 0;
  for (CListedCharacter* c = gObjectManager->Characters.first; c; c = c->CharactersNode.next) {
    radar.AddObject(c);
    ++tracked;
  }
  if (!gObjectManager->IsOnCharactersList(player)) radar.AddObject(player);
  EXPECT_GE(tracked, 2);
  screen.Add(&radar);

  gGame.AddInterfaceScreen(&screen, false);
  RunFrames(20);
  EXPECT_GT(LitPixels(0, 0, 256, 384), 200) << "the player in the window";
  EXPECT_GT(LitPixels(768, 0, 1024, 256), 4) << "the trails on the radar";
  // Emptied, the window leaves its backing black.
  window.InvalidateObject(player);
  RunFrames(2);
  EXPECT_EQ(LitPixels(0, 0, 256, 384), 0);
  gGame.AddInterfaceScreen(nullptr, false);
  playerTemplate->UnlinkAssociatedCamera(entry);
}

}  // namespace
