// The network lightmap computation on loopback with real programs: this process is the server
// of the Toll House in a copy of the demo data, and two agent programs (start mode 1) listen on
// 127.0.0.2 and 127.0.0.3. Their lightmap files must equal those of the build, which its
// lightmap step computed through a server's local peer; that step's files in turn equal a
// direct computation.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/SceneLoader.h"
#include "core/Console.h"
#include "core/FileSystem.h"
#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "render/TextureManager.h"
#include "support/CapturedStderr.h"
#include "support/FeelSandbox.h"
#include "world/lightmaps/NetComputing.h"
#include "world/lightmaps/NetConnection.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/TemplateManager.h"

namespace {

namespace fs = std::filesystem;
using test_support::Captured;
using test_support::Has;

constexpr uint32_t kLocal = 0x7F000001;
constexpr uint32_t kFirstAgent = 0x7F000002, kSecondAgent = 0x7F000003;
// The longest a run may take: the Toll House's finely cut walls make many light maps, and under
// the thread sanitizer or on a loaded machine their computation takes minutes (more than five
// under the address sanitizer on a machine loaded three times over). The loop ends as soon as the
// last task is done.
constexpr int kLongestRunSeconds = 600;

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A port free on every one of the addresses, as far as a bind can tell.
int FreePort(const std::vector<uint32_t>& addresses) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    int error = 0;
    SysSocket probe = Sys_CreateStreamSocket(&error);
    if (!Sys_BindSocket(probe, addresses[0], 0, true, &error)) {
      Sys_CloseSocket(probe);
      continue;
    }
    const int port = Sys_GetSocketPort(probe);
    bool free = true;
    std::vector<SysSocket> others;
    for (size_t i = 1; i < addresses.size() && free; ++i) {
      others.push_back(Sys_CreateStreamSocket(&error));
      free = Sys_BindSocket(others.back(), addresses[i], port, true, &error);
    }
    for (SysSocket s : others) Sys_CloseSocket(s);
    Sys_CloseSocket(probe);
    if (free) return port;
  }
  return 0;
}

class NetLoopbackTest : public test_support::FeelSandbox {
 protected:
  void SetUp() override {
    FeelSandbox::SetUp();
    const char* game = std::getenv("DUNVARROW_GAME");
    const char* agent = std::getenv("DUNVARROW_LIGHTMAP_AGENT");
    ASSERT_NE(game, nullptr);
    ASSERT_NE(agent, nullptr);
    AgentProgram = agent;
    Built = fs::path(game).parent_path() / "data";
    ASSERT_TRUE(fs::exists(Built / "scenes" / SceneFolder() / "Lightmaps" / "lightmaps_tga.pak"))
        << "the build computes the lightmaps of " << SceneFolder();
    Data = Root / "data";
    fs::copy(Built, Data, fs::copy_options::recursive);
    fs::remove_all(Lightmaps());

    SavedStartMode = CConsole::GetStartMode();
    CConsole::SetStartMode(1);  // nothing goes to GL
    auto set = [](char* field, size_t size, const char* text) {
      std::snprintf(field, size, "%s", text);
    };
    set(gMainFeel->Main_data_directory, sizeof gMainFeel->Main_data_directory, Data.c_str());
    set(gMainFeel->Templates_directory, sizeof gMainFeel->Templates_directory, "templates");
    set(gMainFeel->Animations_directory, sizeof gMainFeel->Animations_directory, "animations");
    set(gMainFeel->Scenes_directory, sizeof gMainFeel->Scenes_directory, "scenes");
    set(gMainFeel->Globals_directory, sizeof gMainFeel->Globals_directory, "globals");
    SavedGameMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
    gFileSystem.SetDataRoot(Data.c_str());
    gTextureManager = new CTextureManager;
    gTextureManager->Register("dummy.tga", 0);
    Templates = std::make_unique<CTemplateManager>();
    gTemplateManager = Templates.get();
    Templates->RegisterBuiltinTemplates();
    Templates->RegisterTemplate(gMainFeel->GetTemplatesDirectory(), false);
    const std::string scene = std::string(gMainFeel->GetScenesDirectory()) + "\\" + SceneFolder();
    Captured([&] { ASSERT_TRUE(gSceneLoader.LoadScene(scene.c_str(), 0)); });
    ASSERT_NE(gObjectManager, nullptr);
  }

  void TearDown() override {
    for (pid_t pid : Agents) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    Server.reset();
    gNetComputing = nullptr;
    gLocalAgent.Stop();
    gSceneLoader.DeleteScene();
    gTemplateManager = nullptr;
    Templates.reset();
    delete gTextureManager;
    gTextureManager = nullptr;
    gFileSystem.SetGameMode(SavedGameMode);
    gFileSystem.SetDataRoot(".");
    CConsole::SetStartMode(SavedStartMode);
    FeelSandbox::TearDown();
  }

  // The scene the run computes, among those the build computes.
  virtual std::string SceneFolder() const { return "tollhouse.scene"; }
  fs::path Lightmaps() const { return Data / "scenes" / SceneFolder() / "Lightmaps"; }

  // Starts an agent program on the address; its lines go to a log of its own. The tear-down
  // ends it; its own end, a minute after the longest run, only keeps an agent a crashed test left
  // behind from running on, and never comes before the server has given up.
  pid_t StartAgent(const char* address, int agentPort, int serverPort, int taskDelayMs = 0) {
    const std::string log = (Root / (std::string("agent-") + address + ".log")).string();
    const std::string ports[] = {std::to_string(agentPort), std::to_string(serverPort),
                                 std::to_string(taskDelayMs)};
    const std::string seconds = std::to_string(kLongestRunSeconds + 60);
    const pid_t pid = fork();
    if (pid == 0) {
      std::freopen(log.c_str(), "w", stderr);
      std::freopen(log.c_str(), "a", stdout);
      execl(AgentProgram.c_str(), AgentProgram.c_str(), Data.c_str(), "--address", address,
            "--port", ports[0].c_str(), "--server-port", ports[1].c_str(), "--seconds",
            seconds.c_str(), "--task-delay", ports[2].c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid > 0) Agents.push_back(pid);
    return pid;
  }

  // Waits until the agent accepts connections.
  bool AgentListens(uint32_t address, int port) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
      int error = 0;
      SysSocket probe = Sys_CreateStreamSocket(&error);
      const bool ok = Sys_ConnectSocket(probe, address, port, 200, &error);
      Sys_CloseSocket(probe);
      if (ok) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Starts the server on the two agents and pumps it until every task is done; `watch` runs
  // after each pass. What the run printed.
  std::string RunServer(int agentPort, int serverPort,
                        const std::function<void(CNetComputingServer&)>& watch = nullptr) {
    std::ofstream(Data / "globals" / "NetAgents.lst") << "127.0.0.2\n127.0.0.3\n";
    Server = std::make_unique<CNetComputingServer>();
    Server->computeLocally = false;
    Server->agentPort = agentPort;
    Server->serverPort = serverPort;
    Server->localAddress = kLocal;
    gNetComputing = Server.get();
    return Captured([&] {
      Server->Start(CNetComputingServer::TASKS_ALL);
      EXPECT_EQ(Server->peers.count, 3);
      const auto end =
          std::chrono::steady_clock::now() + std::chrono::seconds(kLongestRunSeconds);
      while (Server->IsActive() && std::chrono::steady_clock::now() < end) {
        gLocalAgent.Pump();
        if (watch && Server->IsActive()) watch(*Server);
      }
      EXPECT_FALSE(Server->IsActive()) << "every task was done in time";
      if (Server->IsActive()) Server->Shutdown();
    });
  }

  // The lightmap files of this run against the build's.
  void ExpectTheBuildsLightmaps() {
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(Built / "scenes" / SceneFolder() / "Lightmaps")) {
      const fs::path mine = Lightmaps() / entry.path().filename();
      ASSERT_TRUE(fs::exists(mine)) << mine;
      EXPECT_TRUE(Bytes(mine) == Bytes(entry.path())) << mine << " differs";
      ++compared;
    }
    EXPECT_GE(compared, 3);
  }

  std::string AgentLog(const char* address) {
    return Bytes(Root / (std::string("agent-") + address + ".log"));
  }

  std::string AgentProgram;
  fs::path Built, Data;
  std::unique_ptr<CTemplateManager> Templates;
  std::unique_ptr<CNetComputingServer> Server;
  std::vector<pid_t> Agents;
  int SavedStartMode = 2;
  bool SavedGameMode = false;
};

TEST_F(NetLoopbackTest, TwoAgentProgramsComputeTheSceneAsTheLocalPeerDoes) {
  const int agentPort = FreePort({kFirstAgent, kSecondAgent});
  const int serverPort = FreePort({kLocal});
  ASSERT_NE(agentPort, 0);
  ASSERT_NE(serverPort, 0);
  // The second holds its tasks a little, so that the first is sure to get one too.
  ASSERT_GT(StartAgent("127.0.0.2", agentPort, serverPort), 0);
  ASSERT_GT(StartAgent("127.0.0.3", agentPort, serverPort, 500), 0);
  ASSERT_TRUE(AgentListens(kFirstAgent, agentPort));
  ASSERT_TRUE(AgentListens(kSecondAgent, agentPort));

  const std::string printed = RunServer(agentPort, serverPort);
  EXPECT_TRUE(Has(printed, "NET: SERVER. ACTIVATING 1")) << printed;
  EXPECT_TRUE(Has(printed, "NET: SERVER. ACTIVATING 2")) << printed;
  EXPECT_TRUE(Has(printed, "NET: Shutdown...")) << printed;
  EXPECT_EQ(Server->failedTasks, 0);
  EXPECT_FALSE(Has(printed, "[NET] Command: 0 NEW_TASK")) << "the local peer computed nothing";
  for (const char* agent : {"127.0.0.2", "127.0.0.3"})
    EXPECT_TRUE(Has(AgentLog(agent), "PASSING NC2_COMMAND")) << agent << AgentLog(agent);
  ExpectTheBuildsLightmaps();
}

TEST_F(NetLoopbackTest, AKilledAgentsTaskIsFinishedByTheOther) {
  const int agentPort = FreePort({kFirstAgent, kSecondAgent});
  const int serverPort = FreePort({kLocal});
  ASSERT_NE(agentPort, 0);
  ASSERT_NE(serverPort, 0);
  // The first holds its task long enough to be killed at it.
  ASSERT_GT(StartAgent("127.0.0.2", agentPort, serverPort, 20000), 0);
  ASSERT_GT(StartAgent("127.0.0.3", agentPort, serverPort, 1000), 0);
  ASSERT_TRUE(AgentListens(kFirstAgent, agentPort));
  ASSERT_TRUE(AgentListens(kSecondAgent, agentPort));

  bool killed = false;
  int killedTask = -1;
  const std::string printed = RunServer(agentPort, serverPort, [&](CNetComputingServer& server) {
    if (killed || server.peers[1].state != NET_PEER_WORKING) return;
    killedTask = server.peers[1].task;
    kill(Agents[0], SIGKILL);
    waitpid(Agents[0], nullptr, 0);
    killed = true;
  });
  ASSERT_TRUE(killed) << printed;
  EXPECT_GE(killedTask, 0);
  EXPECT_TRUE(Has(printed, "[NET] Disconnecting (no ping): 1")) << printed;
  EXPECT_TRUE(Has(printed, "NET: Shutdown...")) << printed;
  EXPECT_EQ(Server->failedTasks, 0);
  ExpectTheBuildsLightmaps();
}

// The build's lightmap step computes through a server's local peer; a direct computation of the
// same scene gives the same files, byte for byte.
TEST_F(NetLoopbackTest, TheBuildsLightmapsEqualADirectComputation) {
  Captured([&] { ASSERT_TRUE(gObjectManager->GenerateAllLightmaps()); });
  ExpectTheBuildsLightmaps();
}

class NetLoopbackRiversideTest : public NetLoopbackTest {
 protected:
  std::string SceneFolder() const override { return "riverside.scene"; }
};

// Riverside's ground and props, lit by its static sun, come out of the build as they do from a
// direct computation of the built scene.
TEST_F(NetLoopbackRiversideTest, TheBuildsLightmapsEqualADirectComputation) {
  Captured([&] { ASSERT_TRUE(gObjectManager->GenerateAllLightmaps()); });
  ExpectTheBuildsLightmaps();
}

}  // namespace
