// The demo's models in the running game: Riverside's mesh templates read their models and
// animations from the caches in the archives, the ferryman stands as a skinned humanoid playing
// his idle looped, and his animation step skins him without touching the heap once it has run.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoGameFixture.h"
#include "app/Game.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "characters/BaseCharacterObject.h"
#include "core/PakFile.h"
#include "mesh/animation/AnimationDefinition.h"
#include "mesh/MeshModel.h"
#include "mesh/Skinning.h"
#include "properties/FeelManager.h"
#include "properties/RenderingFeel.h"
#include "render/Camera.h"
#include "render/control/GameControl.h"
#include "render/VertexData.h"
#include "sound/SoundEngine.h"
#include "support/AllocationCounter.h"
#include "support/SingleInstanceClient.h"
#include "support/TestFolder.h"
#include "world/objects/CameraObject.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/TemplateManager.h"

namespace {

namespace fs = std::filesystem;

// The demo game, with the views and screen reads these tests share. They share its start too:
// each looks at Riverside from a camera it sets itself, and what moves there of itself (the
// ferryman's idle, the guard's turn to the gate, the torch's fade and the lights' flicker) they
// allow for. The shadows are put back as they were; only the last case steps the ferryman's
// animation by hand.
class DemoModels : public test_support::SharedDemoGameFixture {
 protected:
  static bool ConsoleShows(const char* text) {
    gConsole->SendCode(27);  // every line posted so far is in
    for (const sConsoleLine& line : gConsole->CopyLines())
      if (line.text.find(text) != std::string::npos) return true;
    return false;
  }
  static CMeshObject* Ferryman() {
    // The ferryman's character: no mesh object of his name is left to show him.
    return gObjectManager ? dynamic_cast<CBaseCharacterObject*>(
                                gObjectManager->FindObjectByName("ferryman"))
                          : nullptr;
  }
  // The game's view through a camera object of the scene, taken at once, and a frame drawn
  // with it.
  void LookThrough(const char* name) {
    auto* camera = dynamic_cast<CCameraObject*>(gObjectManager->FindObjectByName(name));
    ASSERT_NE(camera, nullptr) << name;
    gGame.Control->UseObjectCamera(camera);
    gGame.Control->ApplyCamera(0);
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  }
  // The game's camera held still, looking at a point from a distance (a negative pitch looks
  // down), and a frame drawn with it.
  void LookAt(const Vector& target, float pitch, float heading, float distance) {
    gGame.Control->UseLockedCamera(CVector3(target.x, target.y, target.z),
                                   CVector3(pitch, heading, 0), distance);
    gGame.Control->ApplyCamera(0);
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  }
  // The box of what is drawn: for a character its model's own box where it is drawn (its world
  // box is its tile form, coarser than its model, and it is drawn lowered by its height above
  // the ground).
  static CBoundingBox DrawnBox(const CBaseObject& object) {
    CBoundingBox box;
    object.GetGlobalBB(box);
    const auto* character = dynamic_cast<const CBaseCharacterObject*>(&object);
    if (!character) return box;
    CBoundingBox own;
    object.GetMyBoundingBox(own);
    box.Reset();
    box.Expand(own, character->DrawnMatrix);
    return box;
  }
  static Vector BoxCentre(const CBaseObject& object) {
    return Vector(DrawnBox(object).GetCenter());
  }

  // A rectangle of the window in the frame buffer's pixels, its origin at the bottom left.
  struct sScreenBox {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive
    int Width() const { return x1 - x0 + 1; }
    int Height() const { return y1 - y0 + 1; }
  };
  // Where the last frame's camera put a world point on the window.
  static std::array<float, 2> OnScreen(const Vector& world) {
    const Vector clip = gMainCamera->projectionMatrix * (gMainCamera->viewMatrix * world);
    return {(clip.x / clip.w * 0.5f + 0.5f) * float(gMainCamera->width),
            (clip.y / clip.w * 0.5f + 0.5f) * float(gMainCamera->height)};
  }
  // The window's part that an object's box covers in the last frame, cut to the window.
  static sScreenBox ScreenBoxOf(const CBaseObject& object) {
    const CBoundingBox box = DrawnBox(object);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int corner = 0; corner < 8; ++corner) {
      const Vector p(corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                     corner & 4 ? box.max.z : box.min.z, 1);
      const std::array<float, 2> at = OnScreen(p);
      x0 = std::min(x0, at[0]);
      y0 = std::min(y0, at[1]);
      x1 = std::max(x1, at[0]);
      y1 = std::max(y1, at[1]);
    }
    sScreenBox out;
    out.x0 = std::max(0, int(std::floor(x0)));
    out.y0 = std::max(0, int(std::floor(y0)));
    out.x1 = std::min(gMainCamera->width - 1, int(std::ceil(x1)));
    out.y1 = std::min(gMainCamera->height - 1, int(std::ceil(y1)));
    return out;
  }
  static std::vector<unsigned char> ReadBox(const sScreenBox& box) {
    if (box.Width() <= 0 || box.Height() <= 0) return {};
    std::vector<unsigned char> pixels(size_t(box.Width()) * box.Height() * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(box.x0, box.y0, box.Width(), box.Height(), GL_RGB, GL_UNSIGNED_BYTE,
                 pixels.data());
    return pixels;
  }
  // How many pixels of two reads of one box differ by more than the flicker of the lights.
  static int ChangedPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    if (a.size() != b.size()) return -1;
    int changed = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3) {
      int most = 0;
      for (size_t c = i; c < i + 3; ++c) most = std::max(most, std::abs(int(a[c]) - int(b[c])));
      changed += most > 16;
    }
    return changed;
  }
  // The mean colour of a square of the window around a point, and the spread of its
  // brightness: a texture's detail spreads it, a bare material colour hardly does.
  struct sPatch {
    float mean[3] = {0, 0, 0};
    float darkest = 255, brightest = 0;
    float Brightness() const { return 0.3f * mean[0] + 0.6f * mean[1] + 0.1f * mean[2]; }
  };
  static sPatch PatchAt(const std::array<float, 2>& at, int half) {
    const int x = int(at[0]), y = int(at[1]);
    const std::vector<unsigned char> p = ReadBox(sScreenBox{x - half, y - half, x + half, y + half});
    sPatch patch;
    const int count = int(p.size() / 3);
    for (int i = 0; i < count; ++i) {
      const unsigned char* c = &p[size_t(i) * 3];
      for (int k = 0; k < 3; ++k) patch.mean[k] += float(c[k]) / float(count);
      const float brightness = 0.3f * c[0] + 0.6f * c[1] + 0.1f * c[2];
      patch.darkest = std::min(patch.darkest, brightness);
      patch.brightest = std::max(patch.brightest, brightness);
    }
    return patch;
  }
};

TEST_F(DemoModels, RiversideReadsEveryModelAndAnimationFromTheCaches) {
  ASSERT_TRUE(IsPakGameMode());
  ASSERT_NE(gTemplateManager, nullptr);
  int meshes = 0;
  int cursor = 0;
  while (CBaseTemplate* t = gTemplateManager->NextLoadedTemplate(&cursor)) {
    auto* mesh = dynamic_cast<CMeshTemplate*>(t);
    if (!mesh) continue;
    ++meshes;
    SCOPED_TRACE(mesh->Name);
    EXPECT_NE(mesh->mainModel.kind, uint32_t(MESH_NOT_LOADED));
    EXPECT_GT(mesh->mainModel.TriangleCount(), 0);
    for (int slot = 0; slot < CMeshTemplate::kAnimationSlots; ++slot) {
      // A split-body entry plays the sets of two other slots and has none of its own.
      const CAnimationDefinition* definition = mesh->animationSlots[slot].get();
      if (mesh->GetAnimationName(slot) && !(definition && definition->variant == 1)) {
        EXPECT_NE(mesh->GetAnimationSet(slot), nullptr) << slot;
      }
    }
  }
  EXPECT_GE(meshes, 7) << "walls, roof, cottage, jetty, raft, chest and the ferryman";
  EXPECT_FALSE(ConsoleShows("Couldn't load mesh"));
  EXPECT_FALSE(ConsoleShows("Loading XSI:")) << "no dotXSI source is read in the game";

  CMeshObject* ferryman = Ferryman();
  ASSERT_NE(ferryman, nullptr);
  auto* humanoid = dynamic_cast<CMeshTemplate*>(ferryman->Template);
  ASSERT_NE(humanoid, nullptr);
  EXPECT_STREQ(humanoid->Name, "FerrymanCharacter") << "his character draws him";
  EXPECT_EQ(humanoid->mainModel.kind, uint32_t(MESH_XSI_MODEL));
  EXPECT_GE(humanoid->mainModel.FindNode("Body"), 0);
  for (const char* name : {"idle", "walk", "wave"}) EXPECT_GE(humanoid->FindAnimationSlot(name), 0) << name;
  // The scene script started his idle, looped.
  const int idle = humanoid->FindAnimationSlot("idle");
  EXPECT_EQ(ferryman->channels[0].slot, idle);
  EXPECT_EQ(ferryman->channels[0].looped, 1);
}

// Riverside's camera at the jetty, the one its meeting with the ferryman turns to, frames him:
// the drawing pass takes him in from there, and his box lies in the middle of the window.
TEST_F(DemoModels, TheFerrymansCameraFramesHim) {
  CMeshObject* ferryman = Ferryman();
  ASSERT_NE(ferryman, nullptr);
  LookThrough("ferryman_camera");
  EXPECT_TRUE(gObjectManager->IsOnVisibleList(ferryman));
  const sScreenBox box = ScreenBoxOf(*ferryman);
  const std::array<float, 2> middle = OnScreen(BoxCentre(*ferryman));
  EXPECT_NEAR(middle[0], gMainCamera->width / 2.0f, gMainCamera->width / 8.0f);
  EXPECT_NEAR(middle[1], gMainCamera->height / 2.0f, gMainCamera->height / 8.0f);
  EXPECT_GT(box.Height(), gMainCamera->height / 10) << "he is more than a speck";
}

// The frame's skinning figures count the vertices that the drawn skinned models moved: seen
// from his camera the ferryman is drawn, and so skinned, every frame.
TEST_F(DemoModels, TheSkinningCountersRiseEveryFrame) {
  LookThrough("ferryman_camera");
  for (int frame = 0; frame < 10; ++frame) {
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    EXPECT_GT(gSkinningStats.singleInfluence + gSkinningStats.multiInfluence, 0) << frame;
  }
}

// Seen from his camera the ferryman stands against the grass, and his idle moves him: two
// frames half a second apart differ inside his box on the window. The grass beside him stays
// as it was (but for the torches' flicker), so it is he who moved there.
TEST_F(DemoModels, TheFerrymanMovesOnTheScreenWhileHeIdles) {
  CMeshObject* ferryman = Ferryman();
  ASSERT_NE(ferryman, nullptr);
  LookThrough("ferryman_camera");
  const sScreenBox box = ScreenBoxOf(*ferryman);
  ASSERT_GT(box.Width(), 4);
  ASSERT_GT(box.Height(), 4);
  // Beside him on the left, as large as his box.
  sScreenBox beside = box;
  beside.x1 = box.x0 - 2;
  beside.x0 = beside.x1 - box.Width() + 1;
  ASSERT_GE(beside.x0, 0);
  auto after = [&](double seconds) {
    const CGameTime until =
        gGlobalTimer.GetTime() +
        CGameTime(int64_t(seconds * double(CGlobalTimer::GetFrequencyTicks())));
    while (gGlobalTimer.GetTime() < until) EXPECT_TRUE(RunMainLoopPass(&exitCode));
    return std::make_pair(ReadBox(box), ReadBox(beside));
  };
  const auto first = after(0.1);
  const auto second = after(0.5);
  EXPECT_GE(ChangedPixels(first.first, second.first), 4) << "his box";
  EXPECT_EQ(ChangedPixels(first.second, second.second), 0) << "the grass beside him";
}

// The village's wooden pieces show their planks: looked at from a few paces, the middle of each
// is wood-coloured (red over green over blue, unlike the grass and the sky) and carries the
// texture's grain and seams, which a bare material colour would not.
TEST_F(DemoModels, TheHousesJettyAndRaftShowInTheirTextures) {
  struct sView {
    const char* name;
    float pitch, heading, distance;
  };
  const sView views[] = {{"house_1_cottage", -15, 270, 25}, {"~house_2", -15, 180, 25},
                         {"house_3", -15, 90, 25},         {"jetty", -30, 90, 25},
                         {"ferry_raft_deck", -30, 90, 20}};
  for (const sView& view : views) {
    SCOPED_TRACE(view.name);
    CBaseObject* piece = gObjectManager->FindObjectByName(view.name);
    ASSERT_NE(piece, nullptr);
    const Vector middle = BoxCentre(*piece);
    LookAt(middle, view.pitch, view.heading, view.distance);
    EXPECT_TRUE(gObjectManager->IsOnVisibleList(piece));
    const sPatch patch = PatchAt(OnScreen(middle), 10);
    EXPECT_GT(patch.mean[0], patch.mean[1]);
    EXPECT_GT(patch.mean[1], patch.mean[2]);
    EXPECT_GE(patch.brightest - patch.darkest, 10) << "the planks' grain and seams";
  }
}

// The cottage's levels of detail: near, its full model; a hundred paces away, its first level
// of detail (fewer triangles), still drawn in wood; near again, the full model once more.
TEST_F(DemoModels, AHouseTakesItsFartherLevelOfDetailAsTheCameraMovesAway) {
  auto* cottage = dynamic_cast<CMeshObject*>(gObjectManager->FindObjectByName("house_1_cottage"));
  ASSERT_NE(cottage, nullptr);
  auto* cottageTemplate = dynamic_cast<CMeshTemplate*>(cottage->Template);
  ASSERT_NE(cottageTemplate, nullptr);
  CMeshModel* main = cottageTemplate->GetMainModel();
  const Vector middle = BoxCentre(*cottage);
  LookAt(middle, -15, 90, 25);
  EXPECT_EQ(cottage->GetCurrentMesh(), main);
  LookAt(middle, -10, 90, 100);
  CMeshModel* far = cottage->GetCurrentMesh();
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far, cottage->GetLodMesh(1));
  EXPECT_LT(far->TriangleCount(), main->TriangleCount());
  EXPECT_TRUE(gObjectManager->IsOnVisibleList(cottage));
  const sPatch patch = PatchAt(OnScreen(middle), 1);
  EXPECT_GT(patch.mean[0], patch.mean[1]) << "the far cottage in wood, not grass";
  EXPECT_GT(patch.mean[1], patch.mean[2]);
  LookAt(middle, -15, 90, 25);
  EXPECT_EQ(cottage->GetCurrentMesh(), main);
}

// The lamp on its tall pole north of the first house casts the village's dynamic shadows. With
// the shadow volumes on, the ground behind the house as the lamp sees it is darker, beside the
// ground lit past its corner at the same distance, than with no shadow. Both points are read in
// one frame, so the torches' flicker cancels out.
TEST_F(DemoModels, TheGroundBehindAHouseIsDarkerWithShadowVolumes) {
  CBaseObject* lamp = gObjectManager->FindObjectByName("house_lamp");
  CBaseObject* house = gObjectManager->FindObjectByName("house_1_cottage");
  ASSERT_NE(lamp, nullptr);
  ASSERT_NE(house, nullptr);
  ASSERT_NE(gRenderingFeel, nullptr);
  // The shadow light is looked for at least 18 units above the caster's floor.
  ASSERT_GE(lamp->GetPosition().y, house->GetPosition().y + 18);
  const Vector from = lamp->GetPosition();
  const Vector to = house->GetPosition();
  const float dx = to.x - from.x, dz = to.z - from.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  const float reach = 33;  // past the house's far wall (30 from the lamp), inside its shadow
  // Behind the house, and as far off to the side of it (the line mirrored about the heading
  // from the lamp straight down the z axis) where nothing stands.
  const Vector behind(from.x + reach * dx / length, 0, from.z + reach * dz / length, 1);
  const Vector beside(from.x - reach * dx / length, 0, from.z + reach * dz / length, 1);
  const Vector between((behind.x + beside.x) / 2, 0, (behind.z + beside.z) / 2, 1);
  auto darkness = [&](int32_t shadows) {
    gRenderingFeel->Dynamic_shadows = shadows;
    // Steeply down, so the house hides little of the ground behind it.
    LookAt(between, -60, 180, 40);
    EXPECT_TRUE(RunMainLoopPass(&exitCode));
    const sPatch shaded = PatchAt(OnScreen(behind), 2);
    const sPatch lit = PatchAt(OnScreen(beside), 2);
    return shaded.Brightness() / std::max(1.0f, lit.Brightness());
  };
  const int32_t saved = gRenderingFeel->Dynamic_shadows;
  const float none = darkness(0);
  const float volumes = darkness(3);
  gRenderingFeel->Dynamic_shadows = saved;
  EXPECT_LT(volumes, none * 0.9f) << "no shadow " << none << ", shadow volumes " << volumes;
}

TEST_F(DemoModels, TheFerrymansAnimationStepSkinsHimWithoutHeapAllocations) {
  CMeshObject* ferryman = Ferryman();
  ASSERT_NE(ferryman, nullptr);
  const CGameTime start = gGlobalTimer.GetTime();
  const float step = 1.0f / 30;
  // The step as the frame runs it: the animation, then the pose with the skinned vertices.
  auto animate = [&](int frame) {
    ResetSkinningStats();
    const CGameTime now = start + CGameTime(int64_t(frame) * CGlobalTimer::GetFrequencyTicks() / 30);
    ferryman->Animate(now.Value, step, 1);
    return ferryman->ComputePose(true);
  };
  // His last vertex where the pose put it: in his drawn vertex data once he has it, else in the
  // model's own vertices.
  auto hand = [&]() -> std::array<float, 3> {
    const CVertexData* data = ferryman->GetPoseVertexData();
    const float* p = data && data->positions && data->vertexCount > 0
                         ? data->positions + 4 * (data->vertexCount - 1)
                         : ferryman->GetCurrentMesh()->vertices.back().position;
    return {p[0], p[1], p[2]};
  };
  ASSERT_TRUE(animate(0));  // the first step may size what it keeps
  const std::array<float, 3> before = hand();
  gAllocations = 0;
  gCountingThread = std::this_thread::get_id();  // the game's other threads run on meanwhile
  gCountAllocations = true;
  bool skinned = true;
  for (int frame = 1; frame <= 30; ++frame) {
    animate(frame);
    skinned = skinned && gSkinningStats.singleInfluence + gSkinningStats.multiInfluence > 0;
  }
  gCountAllocations = false;
  gCountingThread = std::thread::id();
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_TRUE(skinned) << "every step skinned the ferryman's vertices";
  EXPECT_NE(before, hand()) << "a second of his idle moves him";
}

}  // namespace
