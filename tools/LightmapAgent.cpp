// A lightmap agent without a window: the start mode 1 program of the network lightmap
// computation for machines that only compute.
//   dunvarrow_lightmap_agent <data folder> [--address A] [--port P] [--server-port P]
//                            [--seconds N] [--task-delay MS]
// Listens on the agent port (20321 unless given), bound to the address when one is given (the
// same address is used to connect back to the server, on its port, 20320 unless given), else to
// every address when the globals folder lists servers in "NetServers.lst" and to loopback when
// it does not; loads the scene a listed server names and computes the tasks it hands out. Runs
// until it is terminated, or for the given seconds at most; exits with 1 when its port cannot be
// bound. A task delay holds every task that long before it is computed, so that an agent at
// work can be watched (and stopped) from outside.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DataToolSetup.h"
#include "app/SceneLoader.h"
#include "core/Console.h"
#include "core/GlobalTimer.h"
#include "platform/Platform.h"
#include "properties/FeelManager.h"
#include "properties/MainFeel.h"
#include "render/TextureManager.h"
#include "script/packages/ScriptHostHooks.h"
#include "world/lightmaps/NetComputeThread.h"
#include "world/lightmaps/NetComputing.h"
#include "world/templates/TemplateManager.h"

namespace {

volatile std::sig_atomic_t Terminated = 0;

void OnTerminate(int) { Terminated = 1; }

int Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s <data folder> [--address A] [--port P] [--server-port P] "
               "[--seconds N] [--task-delay MS]\n",
               program);
  return 2;
}

bool ReadPort(const char* text, int32_t& port) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (!end || *end || value < 0 || value > 65535) return false;
  port = int32_t(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(argv[0]);
  uint32_t address = 0;
  int32_t agentPort = NET_AGENT_PORT, serverPort = NET_SERVER_PORT;
  long seconds = 0;
  static long taskDelayMs = 0;
  // Every option comes with its value.
  for (int i = 2; i < argc; i += 2) {
    const bool valued = i + 1 < argc;
    if (valued && !std::strcmp(argv[i], "--address")) {
      std::vector<uint32_t> addresses;
      if (!Sys_IsDottedAddress(argv[i + 1]) || !Sys_ResolveHostAddresses(argv[i + 1], addresses))
        return Usage(argv[0]);
      address = addresses[0];
    } else if (valued && !std::strcmp(argv[i], "--port")) {
      if (!ReadPort(argv[i + 1], agentPort)) return Usage(argv[0]);
    } else if (valued && !std::strcmp(argv[i], "--server-port")) {
      if (!ReadPort(argv[i + 1], serverPort)) return Usage(argv[0]);
    } else if (valued && !std::strcmp(argv[i], "--seconds")) {
      seconds = std::strtol(argv[i + 1], nullptr, 10);
    } else if (valued && !std::strcmp(argv[i], "--task-delay")) {
      taskDelayMs = std::strtol(argv[i + 1], nullptr, 10);
    } else {
      return Usage(argv[0]);
    }
  }
  std::signal(SIGTERM, OnTerminate);
  std::signal(SIGINT, OnTerminate);

  int exitCode = 0;
  SetUpDataTool(argv[1]);
  CConsole::SetStartMode(1);
  InstallScriptHostHooks();
  {
    CTemplateManager templates;
    gTemplateManager = &templates;
    templates.RegisterBuiltinTemplates();
    templates.RegisterTemplate(gMainFeel->GetTemplatesDirectory(), false);
    InstallNetSceneLoader();
    if (taskDelayMs > 0) {
      CNetComputeThread::Runner = [](const sNetCommand& command) {
        if (command.code != NC2_LOAD_SCENE) Sys_Sleep(uint32_t(taskDelayMs));
        return RunNetCommand(command);
      };
    }

    auto* agent = new CNetComputingAgent;
    agent->localAddress = address;
    agent->agentPort = agentPort;
    agent->serverPort = serverPort;
    gNetComputing = agent;
    agent->Start();
    // An agent that cannot listen would wait for servers that can never reach it.
    while (!Terminated && agent->ListeningState() == 0) gLocalAgent.Pump();
    if (agent->ListeningState() < 0) {
      std::fprintf(stderr, "lightmap agent: cannot listen on port %d: exiting\n", int(agentPort));
      exitCode = 1;
    }
    const int64_t end = Sys_QueryPerformanceCounter() +
                        int64_t(seconds) * Sys_QueryPerformanceFrequency();
    while (!Terminated && exitCode == 0 &&
           (seconds <= 0 || Sys_QueryPerformanceCounter() < end))
      gLocalAgent.Pump();
    delete agent;  // stops its threads before the scene goes
    gLocalAgent.Stop();
    gSceneLoader.DeleteScene();
    gTemplateManager = nullptr;
  }
  delete gTextureManager;
  gTextureManager = nullptr;
  DeleteFeelSections();
  return exitCode;
}
