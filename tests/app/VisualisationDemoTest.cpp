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
#include <vector>

#include "DemoGameFixture.h"
#include "app/Game.h"
#include "core/GlobalTimer.h"
#include "app/SceneLoader.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "render/VertexData.h"
#include "mesh/animation/AnimationSet.h"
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
  // The pixels of a window-space rectangle of the frame just rendered, RGB.
  static std::vector<unsigned char> Pixels(int x, int y, int w, int h) {
    std::vector<unsigned char> rgb(size_t(w) * size_t(h) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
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

  // Seen face on at the middle of the wave, where the raised arm crosses no other part of the
  // figure (a translucent part over another shows both), from beyond the near clip plane: the
  // same frame is drawn again with the spirit at rest, without it, and opaque. Each is a whole
  // frame, begun as the frame step begins one: drawn over the last one's depths, nothing new
  // would show.
  CBaseObject* him = gObjectManager->FindObjectByName("ferryman");
  ASSERT_NE(him, nullptr);
  RunFor(0.45 - double(CEfx3dParameter::Seconds(spirit->localTime - spirit->animationStart)));
  gGame.Control->UseLockedCamera(spirit->worldBox.GetCenter(),
                                 CVector3(-12, him->GetRotation().y, 0), 13);
  gGame.Control->ApplyCamera(0);
  const int w = gMainCamera->width, h = gMainCamera->height;
  const auto frame = [&] {
    gMainCamera->BeginFrame();
    gGame.Render();
    return Pixels(0, 0, w, h);
  };
  const std::vector<unsigned char> waving = frame();
  const std::vector<unsigned char> again = frame();
  const CGameTime start = spirit->animationStart;
  spirit->animationStart =
      spirit->localTime - CGameTime(int64_t(10 * CGlobalTimer::GetFrequencyTicks()));
  const std::vector<unsigned char> resting = frame();
  spirit->animationStart = start;
  spirit->enabled = 0;
  const std::vector<unsigned char> behind = frame();
  spirit->enabled = 1;
  spirit->BlendMesh.value = spirit->BlendMesh.constant = 1;
  const std::vector<unsigned char> opaque = frame();
  // Where the figure stands out from what lies behind it, the faded figure shows half of each.
  int figure = 0, halfway = 0;
  for (size_t i = 0; i < opaque.size(); i += 3) {
    int apart = 0, off = 0;
    for (size_t c = i; c < i + 3; ++c) {
      apart += std::abs(opaque[c] - behind[c]);
      off = std::max(off, std::abs(2 * waving[c] - opaque[c] - behind[c]));
    }
    if (apart < 60) continue;
    ++figure;
    halfway += off <= 2 * 12;
  }
  EXPECT_GT(figure, 100) << "the figure is in view";
  // Around the figure (the water beyond it moves between two draws of one frame), the wave lifts
  // an arm away from the figure at rest.
  int left = w, right = 0, bottom = h, top = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 3;
      if (std::abs(opaque[i] - behind[i]) + std::abs(opaque[i + 1] - behind[i + 1]) +
              std::abs(opaque[i + 2] - behind[i + 2]) < 60)
        continue;
      left = std::min(left, x), right = std::max(right, x);
      bottom = std::min(bottom, y), top = std::max(top, y);
    }
  const auto around = [&](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int n = 0;
    for (int y = std::max(0, bottom - 10); y <= std::min(h - 1, top + 10); ++y)
      for (int x = std::max(0, left - 20); x <= std::min(w - 1, right + 20); ++x) {
        const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 3;
        n += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 30;
      }
    return n;
  };
  const int unchanged = around(waving, again), moved = around(waving, resting);
  EXPECT_GT(moved, unchanged + 40) << "the wave moves the figure";
  EXPECT_GT(halfway, figure * 9 / 10) << "half of the figure over half of what lies behind it";
  std::printf("%d pixels of the figure, %d of them halfway; around it %d moved by the wave, %d "
              "between two draws\n", figure, halfway, moved, unchanged);
  // An animation name the model does not have starts nothing.
  spirit->Reset();
  spirit->AnimationName.SetText("no-such-animation");
  spirit->StartAnimation.flag = 1;
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  EXPECT_EQ(spirit->animationSlot, -1);
  EXPECT_EQ(spirit->StartAnimation.flag, 0);
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

// The mesh primitive on the demo's own humanoid: "Start animation" keyed at 2 s starts the wave at
// the first frame past 2 s, the skinned figure moves with it and holds the last frame after the
// wave's length; "Blend mesh" 1.0 leaves the model unfaded and 0.5 fades it with weight 0.5.
TEST_F(VisualisationDemo, AMeshPrimitiveStartsOnItsKeyHoldsItsLastFrameAndFadesByItsBlend) {
  CEfx3dMeshObject mesh;
  mesh.Name.SetText("ferryman_character");
  mesh.Name.PrepareResources();
  ASSERT_TRUE(mesh.Name.ready);
  CMeshTemplate* humanoid = mesh.Name.renderData->meshTemplate;
  const int wave = humanoid->FindAnimationSlot("wave");
  ASSERT_GE(wave, 0);
  const float length = humanoid->GetAnimationSet(wave)->length;
  ASSERT_GT(length, 0.5f);
  mesh.AnimationName.SetText("wave");
  mesh.StartAnimation.mode = EFX3D_ENVELOPED;
  sEfx3dKey key;
  key.time = 2;
  mesh.StartAnimation.envelopes[0].push_back(key);
  const Matrix identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  // One frame at the local time; the posed vertices and the pose it leaves.
  std::vector<float> positions;
  const auto frame = [&](double seconds) {
    const CGameTime t(int64_t(seconds * double(CGlobalTimer::GetFrequencyTicks())));
    mesh.EvaluateParameters(t, t);
    mesh.Update(identity);
    mesh.Draw(identity, true);
    const CVertexData* data = mesh.Name.renderData->vertexData;
    positions.assign(data->positions, data->positions + size_t(data->vertexCount) * 4);
    // The queued chain is the render data's: emptied, not drawn, before the primitive goes.
    const int32_t filter = gRenderDrawFilter;
    gRenderDrawFilter |= DRAW_FILTER_QUEUE;
    gRenderQueue.Flush(0);
    gRenderDrawFilter = filter;
  };
  for (double t : {0.0, 1.0, 1.99}) {
    frame(t);
    EXPECT_EQ(mesh.animationSlot, -1) << t;
  }
  const std::vector<float> rest = positions;
  frame(2.01);
  EXPECT_EQ(mesh.animationSlot, wave);
  EXPECT_NEAR(CEfx3dParameter::Seconds(mesh.animationStart), 2.0, 0.02);
  frame(2.01 + length * 0.5);
  const std::vector<float> middle = positions;
  const std::vector<sAnimPoseEntry> middlePose = mesh.pose.entries;
  frame(2.01 + length);
  const std::vector<float> end = positions;
  const std::vector<sAnimPoseEntry> endPose = mesh.pose.entries;
  frame(2.01 + length + 3);
  EXPECT_NE(middle, rest) << "the wave moves the figure";
  EXPECT_NE(middle, end);
  EXPECT_EQ(positions, end) << "the last frame is held";
  ASSERT_EQ(mesh.pose.entries.size(), endPose.size());
  for (size_t i = 0; i < endPose.size(); ++i)
    for (int k = 0; k < 4; ++k)
      EXPECT_FLOAT_EQ(mesh.pose.entries[i].rotation[k], endPose[i].rotation[k]) << i;
  bool poseMoved = false;
  for (size_t i = 0; i < endPose.size(); ++i)
    for (int k = 0; k < 4; ++k) poseMoved |= middlePose[i].rotation[k] != endPose[i].rotation[k];
  EXPECT_TRUE(poseMoved);

  const auto faded = [&](float blend) {
    mesh.BlendMesh.value = mesh.BlendMesh.constant = blend;
    frame(10);
    int shaders = 0;
    for (CRenderShader* shader = mesh.Name.renderData->mainChain; shader; shader = shader->next) {
      ++shaders;
      const bool isFaded = shader->renderClass == RENDER_CLASS_FADED;
      const CRenderShaderStages* stage = shader->stages && shader->stages->next
                                             ? shader->stages->next : shader->stages;
      EXPECT_EQ(isFaded, blend != 1) << blend;
      EXPECT_FLOAT_EQ(shader->opacity, blend);
      if (stage) {
        EXPECT_FLOAT_EQ(stage->constantColor[3], blend) << "the combiner's alpha";
      }
    }
    EXPECT_GT(shaders, 0);
  };
  faded(1);
  faded(0.5f);
  // The blend is the opacity: just under 1 draws almost opaque, next to 1 drawing opaque.
  faded(0.8f);
  faded(1);
}

}  // namespace
