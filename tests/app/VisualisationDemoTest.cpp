// The demo's visualisations in the running game. The Toll House save point's plays from the
// level's start: the floor under the point is brighter with its spot light than without, and its
// star shows over the point, each compared with the same frame without it, so whatever else the
// point shows does not matter. At the end of the ferryman's meeting his spirit rises and waves:
// the mesh primitive shows his model and starts his wave on its trigger.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "DemoGameFixture.h"
#include "app/Game.h"
#include "app/SceneLoader.h"
#include "render/RenderShader.h"
#include "script/LuaSystem.h"
#include "ui/DialogManager.h"
#include "visuals/Efx3dParticle.h"
#include "world/templates/MeshTemplate.h"
#include "render/Camera.h"
#include "render/control/GameControl.h"
#include "visuals/Efx3dLight.h"
#include "visuals/Efx3dLissajou.h"
#include "visuals/Efx3dVisElement.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/ObjectManager.h"

namespace {

class VisualisationDemo : public test_support::DemoGameFixture {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-visualisations"; }
  // The first primitive of the kind that an element playing for the object (any, when none is
  // named) holds.
  template <class T>
  static T* FindPlayed(const CBaseObject* source) {
    for (CCombatEffect* e = gObjectManager->Effects.first; e; e = e->EffectsNode.next) {
      if (source && !e->IsSource(source)) continue;
      for (CEffectElement* element : e->Elements)
        if (auto* vis = dynamic_cast<CEfx3dVisElement*>(element))
          for (CEfx3dPrimitive* p : vis->primitives)
            if (auto* found = dynamic_cast<T*>(p)) return found;
    }
    return nullptr;
  }
  static std::array<float, 2> OnScreen(const Vector& world) {
    const Vector clip = gMainCamera->projectionMatrix * (gMainCamera->viewMatrix * world);
    return {(clip.x / clip.w * 0.5f + 0.5f) * float(gMainCamera->width),
            (clip.y / clip.w * 0.5f + 0.5f) * float(gMainCamera->height)};
  }
  // The summed red, green and blue of a small square of pixels around the point.
  static int Brightness(const std::array<float, 2>& at) {
    unsigned char rgb[5 * 5 * 3] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(int(at[0]) - 2, int(at[1]) - 2, 5, 5, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    int sum = 0;
    for (unsigned char c : rgb) sum += c;
    return sum / 25;
  }
};

TEST_F(VisualisationDemo, TheSpotLightsTheFloorAndTheStarShows) {
  gSceneLoader.SwitchLevel("tollhouse", "arrival", false);
  ASSERT_NO_FATAL_FAILURE(Serve());
  CBaseObject* point = gObjectManager->FindObjectByName("save_point");
  ASSERT_NE(point, nullptr);
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  auto* spot = FindPlayed<CEfx3dSpotLight>(point);
  auto* star = FindPlayed<CEfx3dFantasyStar>(point);
  ASSERT_NE(spot, nullptr) << "the save point plays its visualisation";
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(CountConsoleLines("tollhouse: the save point shines"), 1);
  // The star held facing the camera, which looks along z at the point from a little above.
  star->Rotation.mode = EFX3D_CONSTANT;
  star->Rotation.SetConstant(0, 0, 0);
  const Vector& at = point->Position;
  gGame.Control->UseLockedCamera(CVector3(at.x, at.y + 1, at.z), CVector3(-35, 0, 0), 12);
  gGame.Control->ApplyCamera(0);
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  const Vector& light = spot->light.position;
  EXPECT_NEAR(light.x, at.x, 0.01f);
  EXPECT_GT(light.y, at.y + 3) << "above the point";
  EXPECT_NEAR(spot->light.direction.y, -1, 1e-4) << "shining down";

  // The floor under the point (its stone, which takes no lightmap), clear of the star and the
  // motes round it, in the cone.
  const std::array<float, 2> floor = OnScreen(Vector(at.x + 0.5f, at.y + 0.04f, at.z - 0.9f, 1));
  const CVector3 middle = star->worldBox.GetCenter();
  const std::array<float, 2> centre = OnScreen(Vector(middle.x, middle.y, middle.z, 1));
  const int lit = Brightness(floor);
  const int starred = Brightness(centre);
  spot->TurnedOn.mode = EFX3D_CONSTANT;
  spot->TurnedOn.constant = 0;
  spot->light.RemoveFromBlocks();
  star->enabled = 0;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  const int unlit = Brightness(floor);
  const int plain = Brightness(centre);
  std::printf("floor %d lit, %d unlit; star %d, without %d\n", lit, unlit, starred, plain);
  EXPECT_GT(lit, unlit + 20) << "the spot lights the floor";
  EXPECT_GT(starred, plain + 20) << "the star shows";
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

TEST_F(VisualisationDemo, TheFerrymansSpiritRisesAndWavesAtTheEndOfHisMeeting) {
  ASSERT_EQ(FindPlayed<CEfx3dMeshObject>(nullptr), nullptr);
  gLua.DoString("MeetTheFerryman()");
  // The camera turns to him and he begins to speak, which makes him take part; then the
  // meeting is ended, as a player skipping it would.
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_NE(gDialogManager.CurrentDialog, nullptr);
  for (int pass = 0; pass < 20000 && gDialogManager.Participants.empty(); ++pass)
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_FALSE(gDialogManager.Participants.empty());
  gDialogManager.End(gGame.CurrentFrameTime);
  EXPECT_EQ(CountConsoleLines("Riverside: the ferryman's spirit rises and waves"), 1);
  auto* spirit = FindPlayed<CEfx3dMeshObject>(nullptr);
  ASSERT_NE(spirit, nullptr) << "the spirit plays";
  ASSERT_TRUE(spirit->Name.ready) << "the ferryman's model is ready to draw";
  EXPECT_EQ(spirit->animationSlot, -1) << "the wave waits for its trigger";
  for (int pass = 0; pass < 400 && spirit->animationSlot < 0; ++pass)
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  const CMeshTemplate* ferryman = spirit->Name.renderData->meshTemplate;
  ASSERT_NE(ferryman, nullptr);
  EXPECT_EQ(spirit->animationSlot, ferryman->FindAnimationSlot("wave"));
  const float started = CEfx3dParameter::Seconds(spirit->animationStart);
  EXPECT_GE(started, 0.5f);
  EXPECT_LT(started, 0.7f) << "started by the key at 0.5 s";
  EXPECT_GT(spirit->worldBox.max.y, spirit->worldBox.min.y + 1) << "a standing figure";
  ASSERT_NE(spirit->Name.renderData->mainChain, nullptr);
  EXPECT_FLOAT_EQ(spirit->Name.renderData->mainChain->opacity, 0.5f) << "half faded";
  // An animation name the model does not have starts nothing.
  spirit->Reset();
  spirit->AnimationName.SetText("no-such-animation");
  spirit->StartAnimation.flag = 1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  EXPECT_EQ(spirit->animationSlot, -1);
  EXPECT_EQ(spirit->StartAnimation.flag, 0);
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

}  // namespace
