// The lightmap agent program against a peer of this test on loopback sockets: a flood of tasks
// from the server it caught must not stop it, and a port it cannot bind must end it with an
// error.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/ThreadMessage.h"
#include "platform/Platform.h"
#include "support/TestFolder.h"
#include "world/lightmaps/NetComputing.h"
#include "world/lightmaps/NetConnection.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kLocal = 0x7F000001;

void AppendFramed(std::vector<uint8_t>& bytes, const sThreadMessage& message) {
  const int32_t length = int32_t(message.Length);
  const uint8_t* head = reinterpret_cast<const uint8_t*>(&length);
  bytes.insert(bytes.end(), head, head + 4);
  bytes.insert(bytes.end(), message.Payload, message.Payload + message.Length);
}

// Sends every byte on a blocking socket; false once the other side is gone.
bool SendAll(SysSocket s, const std::vector<uint8_t>& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    int error = 0;
    const long sent = Sys_SendSocket(s, bytes.data() + at, bytes.size() - at, &error);
    if (sent <= 0) return false;
    at += size_t(sent);
  }
  return true;
}

// A listening socket on a free loopback port.
SysSocket ListenOnLoopback(int* port) {
  int error = 0;
  const SysSocket s = Sys_CreateStreamSocket(&error);
  EXPECT_TRUE(Sys_BindSocket(s, kLocal, 0, true, &error)) << error;
  EXPECT_TRUE(Sys_ListenSocket(s, 5, &error)) << error;
  *port = Sys_GetSocketPort(s);
  return s;
}

class NetAgentProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* agent = std::getenv("DUNVARROW_LIGHTMAP_AGENT");
    ASSERT_NE(agent, nullptr);
    AgentProgram = agent;
    Root = test_support::UniqueTestFolder("dunvarrow-agent");
    fs::create_directories(Root / "data");
  }

  void TearDown() override {
    if (Agent > 0) {
      kill(Agent, SIGKILL);
      waitpid(Agent, nullptr, 0);
    }
    for (SysSocket s : Sockets) Sys_CloseSocket(s);
    fs::remove_all(Root);
  }

  // Starts the agent program on an empty data folder; its lines go to a log of its own.
  void StartAgent(const std::vector<std::string>& options) {
    const std::string log = (Root / "agent.log").string();
    const std::string data = (Root / "data").string();
    std::vector<const char*> arguments = {AgentProgram.c_str(), data.c_str()};
    for (const std::string& option : options) arguments.push_back(option.c_str());
    arguments.push_back(nullptr);
    Agent = fork();
    if (Agent == 0) {
      std::freopen(log.c_str(), "w", stderr);
      std::freopen(log.c_str(), "a", stdout);
      execv(AgentProgram.c_str(), const_cast<char* const*>(arguments.data()));
      _exit(127);
    }
    ASSERT_GT(Agent, 0);
  }

  // Waits for the agent's end; false when it still runs after the time.
  bool AgentEnds(std::chrono::milliseconds within, int* status) {
    const auto end = Clock::now() + within;
    while (Clock::now() < end) {
      if (waitpid(Agent, status, WNOHANG) == Agent) {
        Agent = 0;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // The end of the log, where a stop shows.
  std::string LogTail() const {
    const std::string log = Log();
    return log.size() > 4000 ? log.substr(log.size() - 4000) : log;
  }

  std::string Log() const {
    std::ifstream in(Root / "agent.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  SysSocket Keep(SysSocket s) {
    Sockets.push_back(s);
    return s;
  }

  std::string AgentProgram;
  fs::path Root;
  pid_t Agent = 0;
  std::vector<SysSocket> Sockets;
};

TEST_F(NetAgentProgramTest, APortInUseEndsTheAgentWithAnError) {
  int port = 0;
  Keep(ListenOnLoopback(&port));
  StartAgent({"--address", "127.0.0.1", "--port", std::to_string(port), "--seconds", "60"});
  int status = 0;
  ASSERT_TRUE(AgentEnds(std::chrono::seconds(30), &status)) << Log();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_NE(Log().find("cannot listen on port " + std::to_string(port)), std::string::npos)
      << Log();
}

// The peer catches the agent as its server, then sends tasks far faster than the agent answers
// them. The agent keeps pinging and answering, and a SIGINT still ends it at once.
TEST_F(NetAgentProgramTest, AFloodOfTasksNeitherStopsTheAgentNorItsEnd) {
  int serverPort = 0, agentPort = 0;
  const SysSocket serverListening = Keep(ListenOnLoopback(&serverPort));
  {
    // A port free just now, for the agent.
    SysSocket probe = ListenOnLoopback(&agentPort);
    Sys_CloseSocket(probe);
  }
  StartAgent({"--port", std::to_string(agentPort), "--server-port", std::to_string(serverPort),
              "--seconds", "300"});

  SysSocket toAgent = SYS_NO_SOCKET;
  const auto connectEnd = Clock::now() + std::chrono::seconds(30);
  while (toAgent == SYS_NO_SOCKET && Clock::now() < connectEnd) {
    int error = 0;
    const SysSocket s = Sys_CreateStreamSocket(&error);
    if (Sys_ConnectSocket(s, kLocal, agentPort, 500, &error)) {
      toAgent = Keep(s);
    } else {
      Sys_CloseSocket(s);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ASSERT_NE(toAgent, SYS_NO_SOCKET) << Log();
  std::vector<uint8_t> catchId;
  sThreadMessage catchMessage(NC2_CATCH_ID);
  catchMessage.PutText("127.0.0.1");
  catchMessage.PutInt(1);
  AppendFramed(catchId, catchMessage);
  ASSERT_TRUE(SendAll(toAgent, catchId));

  // The agent connects back to this side's server port.
  sSysSocketPoll waiting;
  waiting.socket = serverListening;
  ASSERT_EQ(Sys_PollSockets(&waiting, 1, 30000), 1) << Log();
  uint32_t from = 0;
  int error = 0;
  const SysSocket fromAgent = Keep(Sys_AcceptSocket(serverListening, &from, &error));
  ASSERT_NE(fromAgent, SYS_NO_SOCKET) << error;

  std::atomic<int> pings{0}, answers{0};
  std::atomic<bool> reading{true};
  std::thread reader([&] {
    std::vector<uint8_t> kept, buffer(65536);
    while (reading.load()) {
      sSysSocketPoll entry;
      entry.socket = fromAgent;
      if (Sys_PollSockets(&entry, 1, 50) <= 0) continue;
      int receiveError = 0;
      const long got = Sys_ReceiveSocket(fromAgent, buffer.data(), buffer.size(), &receiveError);
      if (got == -2) continue;
      if (got <= 0) break;
      WalkNetReceive(kept, buffer.data(), size_t(got),
                     [&](sThreadMessage& message) {
                       const uint32_t code = message.GetUInt();
                       if (code == NC2_PING) ++pings;
                       if (code == NC2_FINISHED && message.GetInt() == 1 &&
                           message.GetUInt() == NC2_NEW_TASK_OBJECT)
                         ++answers;
                       return true;
                     },
                     nullptr);
    }
  });
  std::vector<uint8_t> flood;
  for (int task = 0; task < 20000; ++task) {
    sThreadMessage message(NC2_NEW_TASK_OBJECT);
    message.PutInt(task);
    message.PutInt(5);  // no such object: each task fails at once
    AppendFramed(flood, message);
  }
  // The agent reads no faster than it computes: this send waits, and ends with the agent.
  std::thread flooder([&] { SendAll(toAgent, flood); });

  auto waitFor = [](const std::function<bool()>& condition, std::chrono::seconds within) {
    const auto end = Clock::now() + within;
    while (!condition() && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
  };
  // Far beyond the few hundred where a full queue once stopped every thread of the agent.
  EXPECT_TRUE(waitFor([&] { return answers.load() >= 3000; }, std::chrono::seconds(60)))
      << answers.load() << " answers\n" << LogTail();
  const int pingsSoFar = pings.load();
  EXPECT_TRUE(waitFor([&] { return pings.load() >= pingsSoFar + 3; }, std::chrono::seconds(15)))
      << "the agent stopped pinging\n" << LogTail();

  const auto interrupted = Clock::now();
  kill(Agent, SIGINT);
  int status = 0;
  const bool ended = AgentEnds(std::chrono::seconds(30), &status);
  const auto took = Clock::now() - interrupted;
  reading.store(false);
  if (!ended) {
    kill(Agent, SIGKILL);
    waitpid(Agent, nullptr, 0);
    Agent = 0;
  }
  flooder.join();
  reader.join();
  ASSERT_TRUE(ended) << LogTail();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Prompt, not after the flood's backlog: the bound leaves room for a sanitizer build on a
  // loaded machine, where a plain end took just over a second.
  EXPECT_LT(took, std::chrono::seconds(5))
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

}  // namespace
