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

#include "app/Game.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "mesh/VertexData.h"
#include "core/PakFile.h"
#include "mesh/MeshModel.h"
#include "mesh/Skinning.h"
#include "render/GameControl.h"
#include "sound/SoundEngine.h"
#include "support/AllocationCounter.h"
#include "support/SingleInstanceClient.h"
#include "support/TestFolder.h"
#include "properties/FeelManager.h"
#include "world/CameraObject.h"
#include "world/MeshObject.h"
#include "world/MeshTemplate.h"
#include "world/ObjectManager.h"
#include "world/TemplateManager.h"

namespace {

namespace fs = std::filesystem;

// The game started inside this test program with the demo's settings, in a user folder of its
// own; it is closed down again at the end of every test.
class DemoModels : public testing::Test {
 protected:
  void SetUp() override {
    gSoundEngine.SetStartDelay(0);
    const char* game = std::getenv("DUNVARROW_GAME");
    ASSERT_NE(game, nullptr);
    const fs::path folder = fs::path(game).parent_path();
    const char* home = std::getenv("DUNVARROW_HOME");
    savedHome = home ? home : "";
    savedWorkingFolder = fs::current_path();
    userFolder = test_support::UniqueTestFolder("dunvarrow-models");
    fs::remove_all(userFolder);
    fs::create_directories(userFolder);
    setenv("DUNVARROW_HOME", userFolder.c_str(), 1);
    test_support::UseUniqueInstanceTag();
    fs::current_path(folder);
    fs::copy_file(folder / "standard_game.feel", userFolder / "standard_game.feel",
                  fs::copy_options::overwrite_existing);
    ASSERT_TRUE(StartProgram(nullptr, "window", SW_SHOW));
    started = true;
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
  }
  void TearDown() override {
    if (started) {
      // The close waits for the music's fade, which takes more passes in a slow build: the game
      // is run until it has ended, so no test after this one finds its settings left behind.
      std::raise(SIGINT);
      bool ended = false;
      for (int i = 0; i < 100000 && !ended; ++i) ended = !RunMainLoopPass(&exitCode);
      EXPECT_TRUE(ended);
      EXPECT_EQ(exitCode, 0);
      // A closed window ends the program without the orderly release: the settings sections
      // go here, so the tests after these start without them.
      DeleteFeelSections();
    }
    unsetenv("DUNVARROW_INSTANCE_TAG");
    setenv("DUNVARROW_HOME", savedHome.c_str(), 1);
    fs::current_path(savedWorkingFolder);
    fs::remove_all(userFolder);
  }

  static bool ConsoleShows(const char* text) {
    gConsole->SendCode(27);  // every line posted so far is in
    for (int i = 0; i < gConsole->GetLineCount(); ++i)
      if (std::strstr(gConsole->GetLine(i), text)) return true;
    return false;
  }
  static CMeshObject* Ferryman() {
    return gObjectManager ? dynamic_cast<CMeshObject*>(gObjectManager->FindObjectByName("ferryman"))
                          : nullptr;
  }

  bool started = false;
  int exitCode = -1;
  fs::path userFolder, savedWorkingFolder;
  std::string savedHome;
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
      if (mesh->GetAnimationName(slot)) {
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
  EXPECT_STREQ(humanoid->Name, "Ferryman");
  EXPECT_EQ(humanoid->mainModel.kind, uint32_t(MESH_XSI_MODEL));
  EXPECT_GE(humanoid->mainModel.FindNode("Body"), 0);
  for (const char* name : {"idle", "walk", "wave"}) EXPECT_GE(humanoid->FindAnimationSlot(name), 0) << name;
  // The scene script started his idle, looped.
  const int idle = humanoid->FindAnimationSlot("idle");
  EXPECT_EQ(ferryman->channels[0].slot, idle);
  EXPECT_EQ(ferryman->channels[0].looped, 1);
}

// The frame's skinning figures count the vertices that the drawn skinned models moved: the
// ferryman is drawn every frame. Skinning runs as the drawing pass poses the objects it draws,
// which needs the mesh objects' drawing.
TEST_F(DemoModels, DISABLED_TheSkinningCountersRiseEveryFrame) {
  for (int frame = 0; frame < 10; ++frame) {
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    EXPECT_GT(gSkinningStats.singleInfluence + gSkinningStats.multiInfluence, 0) << frame;
  }
}

// Seen from his own camera at the jetty the ferryman fills the middle of the frame, and his idle
// moves him: two frames half a second apart differ there. Off until the world pass's cull takes
// him in: from his camera he is not on the visible list yet, and the river's moving water alone
// would make the two frames differ.
TEST_F(DemoModels, DISABLED_TheFerrymanMovesOnTheScreenWhileHeIdles) {
  auto* camera = dynamic_cast<CCameraObject*>(gObjectManager->FindObjectByName("ferryman_camera"));
  ASSERT_NE(camera, nullptr);
  gGame.Control->UseObjectCamera(camera);
  gGame.Control->ApplyCamera(0);
  auto frameAt = [&](double seconds) {
    const CGameTime until = gGlobalTimer.GetTime() + CGameTime(int64_t(seconds * double(CGlobalTimer::GetFrequencyTicks())));
    while (gGlobalTimer.GetTime() < until) EXPECT_TRUE(RunMainLoopPass(&exitCode));
    std::vector<unsigned char> box(160 * 120 * 4);
    glReadPixels(240, 180, 160, 120, GL_RGBA, GL_UNSIGNED_BYTE, box.data());
    return box;
  };
  const std::vector<unsigned char> first = frameAt(0.1);
  const std::vector<unsigned char> second = frameAt(0.5);
  EXPECT_NE(first, second);
}

TEST_F(DemoModels, TheFerrymansAnimationStepSkinsHimWithoutHeapAllocations) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer keeps operator new for itself";
#endif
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
