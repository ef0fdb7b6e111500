// The network lightmap controllers: the server's peer state machine driven by injected messages
// over recording connections, its task lists, the agent's side of the handshake, the message hub
// and a whole local run on the computing thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "support/CapturedStderr.h"
#include "support/FakeCounter.h"
#include "support/FeelSandbox.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainLightmap.h"
#include "world/lightmaps/MeshLightmap.h"
#include "world/objects/MeshObject.h"
#include "world/lightmaps/NetComputeThread.h"
#include "world/lightmaps/NetComputing.h"
#include "world/lightmaps/NetConnection.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"

namespace {

namespace fs = std::filesystem;
using test_support::Captured;
using test_support::Has;

// A mesh that draws nothing, so a test can put named objects with lightmap slots into the scene
// without any rendering.
class CTestMesh : public CMeshObject {
 public:
  void Draw(int) override {}
};

bool ResolveAgents(const char* name, std::vector<uint32_t>& addresses) {
  addresses.assign(1, 0x0A000001);
  return std::strncmp(name, "agent", 5) == 0;
}

// Builds the report a peer sends after a command: peer index, command code, task index and, if
// given, a status. Without a status the server counts the task as done, which is why most calls
// leave it out.
sThreadMessage Finished(int32_t peer, uint32_t command, int32_t task, int32_t status = -1) {
  sThreadMessage message(NC2_FINISHED);
  message.PutInt(peer);
  message.PutInt(int32_t(command));
  message.PutInt(task);
  // The default of -1 means no status field at all, so the message ends after the task index: 16
  // bytes with its code instead of 20.
  if (status >= 0) message.PutInt(status);
  return message;
}

// Builds the answer of a connection to its controller, for NC2_CONNECTED and NC2_SEND_RESULT. The
// success flag comes before the peer index, whereas Finished puts the peer first.
sThreadMessage Result(uint32_t code, int32_t ok, int32_t peer) {
  sThreadMessage message(code);
  message.PutInt(ok);
  message.PutInt(peer);
  return message;
}

// The codes a connection was handed for sending, in order.
std::vector<uint32_t> SentCodes(const CNetConnection& connection) {
  std::vector<uint32_t> codes;
  for (const sThreadMessage& m : connection.sent) {
    // The code is copied from the first four payload bytes instead of being read with GetUInt,
    // which would advance the read position of a message that is const here.
    uint32_t code;
    std::memcpy(&code, m.Payload, 4);
    codes.push_back(code);
  }
  return codes;
}

// Gives each test its own data folder, scene folder and object manager, and swaps the process-wide
// hooks of the network code: host lookup, task runner and recording connections. A test drives a
// controller by handing it messages through Deliver, calling Update and moving Clock, then checks
// peer states, what the connections recorded and what was printed.
class NetComputingTest : public test_support::FeelSandbox {
 protected:
  void SetUp() override {
    FeelSandbox::SetUp();
    // The mode is read before it is changed, so that TearDown can put back what the rest of the
    // test program ran with.
    SavedGameMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
    gFileSystem.SetDataRoot(Program().c_str());
    std::snprintf(gMainFeel->Main_data_directory, sizeof gMainFeel->Main_data_directory, "%s",
                  Program().c_str());
    std::snprintf(gMainFeel->Globals_directory, sizeof gMainFeel->Globals_directory, "Globals");
    fs::create_directories(Program() / "Globals");
    Scene = (Program() / "Scenes" / "net.scene").string();
    Lightmaps = fs::path(Scene) / "Lightmaps";
    fs::create_directories(Lightmaps);
    SetCurrentSceneFolder(Scene.c_str());
    // Saved before the new manager is built, because building one replaces the current manager.
    SavedManager = gObjectManager;
    Manager = new CObjectManager;
    Manager->Init();
    // With these three settings names resolve through ResolveAgents, commands run the real
    // computation unless a test sets its own Runner, and connections note their calls in record
    // and sent instead of using the network. They are static, so they would leak into later tests
    // if TearDown did not reset them.
    CNetComputingServer::ResolveHost = ResolveAgents;
    CNetComputeThread::Runner = nullptr;
    CNetConnection::RecordOnly = true;
  }

  void TearDown() override {
    // The controllers go first, while the hooks and the object manager still exist: a server's
    // tasks point to terrain blocks and mesh objects that belong to this scene.
    Server.reset();
    Agent.reset();
    gNetComputing = nullptr;
    gLocalAgent.Stop();
    CNetComputingServer::ResolveHost = nullptr;
    CNetComputeThread::Runner = nullptr;
    CNetConnection::RecordOnly = false;
    delete Manager;
    gObjectManager = SavedManager;
    SetCurrentSceneFolder("");
    gFileSystem.SetGameMode(SavedGameMode);
    gFileSystem.SetDataRoot(".");
    FeelSandbox::TearDown();
  }

  // The server reads this list in Start, so it has to be written before that call. Binary mode
  // keeps the "\r\n" endings some tests pass in.
  void WriteAgents(const std::string& text) {
    std::ofstream(Program() / "Globals" / "NetAgents.lst", std::ios::binary) << text;
  }

  // Adds a mesh with the given number of lightmap images. The name also decides the file names: a
  // mesh "lit" with two levels has "lit.tga" and "lit__1.tga". With zero levels there is nothing
  // to compute and the mesh gets no task.
  CTestMesh* AddMesh(const char* name, int levels = 1) {
    auto* mesh = new CTestMesh;
    std::snprintf(mesh->Name, sizeof mesh->Name, "%s", name);
    for (int level = 0; level < levels; ++level)
      mesh->lightmaps[level] = std::make_unique<CMeshLightmap>(mesh, level);
    Manager->GetScene()->AddChild(mesh);
    return mesh;
  }

  // Replaces the server of an earlier call and makes the new one the controller that the hub
  // forwards to. The returned reference is good until the next call or until Server is reset.
  CNetComputingServer& MakeServer() {
    Server = std::make_unique<CNetComputingServer>();
    gNetComputing = Server.get();
    return *Server;
  }

  // What the hub does with a message: the code read, the rest to the controller.
  void Deliver(CNetComputing& controller, sThreadMessage message) {
    // The message is a copy that may have been read before. Reading starts over at the code, which
    // leaves the position at the first argument, where OnMessage expects it.
    message.ReadPosition = 0;
    const uint32_t code = message.GetUInt();
    controller.OnMessage(code, message);
  }

  // Blocks (1, 2) and (3, 4) and one mesh: three tasks.
  void ThreeTaskScene() {
    // The walk lists blocks before objects, so the task indices are fixed: block 1:2 is task 0,
    // block 3:4 is task 1 and "hut" is task 2. Many tests rely on these numbers.
    Manager->Terrain->CreateBlock(1, 2);
    Manager->Terrain->CreateBlock(3, 4);
    AddMesh("hut");
  }

  // Starts a server in mode 0 with one agent on the list and the local peer kept idle.
  CNetComputingServer& StartWithOneAgent() {
    // The scene and the agents list must be there, and computeLocally must be off, before Start.
    // Otherwise peer 0 would take tasks as well and the agent's task indices would depend on
    // timing. Afterwards peer 0 is the local one and peer 1 is "agent-one", still connecting.
    ThreeTaskScene();
    WriteAgents("agent-one\n");
    CNetComputingServer& server = MakeServer();
    server.computeLocally = false;
    server.Start(CNetComputingServer::TASKS_ALL);
    return server;
  }

  // Takes peer 1 from connecting to active: connected, caught, loaded.
  void Activate(CNetComputingServer& server) {
    // Each step is accepted only in the state the one before it left, so the order is fixed. The
    // numeric states run 2, 3, 4, 5, 6, and no task has been handed out yet at the end.
    Deliver(server, Result(NC2_CONNECTED, 1, 1));
    Deliver(server, Finished(1, NC2_CATCH_ID, 0));
    server.Update();  // LOAD_SCENE
    Deliver(server, Finished(1, NC2_LOAD_SCENE, 0));
  }

  std::string Scene;
  fs::path Lightmaps;
  CObjectManager* Manager = nullptr;
  std::unique_ptr<CNetComputingServer> Server;
  std::unique_ptr<CNetComputingAgent> Agent;
  // Replaces the performance counter, so that timeouts of several seconds are tested by Advance
  // without waiting.
  test_support::FakeCounter Clock;

 private:
  CObjectManager* SavedManager = nullptr;
  bool SavedGameMode = false;
};

// Follows one agent from connecting to the end of the run, with one report for each of the three
// tasks, and checks that the server then shuts itself down.
TEST_F(NetComputingTest, OneAgentRunsThroughEveryStateUntilNoTaskIsUndone) {
  CNetComputingServer* server = nullptr;
  std::string printed = Captured([&] { server = &StartWithOneAgent(); });
  ASSERT_EQ(server->peers.count, 2);
  EXPECT_EQ(server->peers[0].name, "Local");
  EXPECT_EQ(server->peers[0].state, NET_PEER_ACTIVE);
  sNetPeer& agent = server->peers[1];
  ASSERT_NE(agent.connection, nullptr);
  ASSERT_NE(server->listening, nullptr);
  // The two ports mirror each other: the server listens on 20320 for agents connecting back and
  // calls them on 20321, while the agent listens on 20321 and calls back on 20320.
  EXPECT_EQ(server->listening->record, (std::vector<std::string>{"start", "listen 20320"}));
  EXPECT_EQ(agent.connection->record, (std::vector<std::string>{"start", "connect 20321"}));
  EXPECT_EQ(agent.state, NET_PEER_CONNECTING);
  EXPECT_EQ(server->tasksNotDone, 3);

  std::vector<int32_t> states{agent.state};
  // Records only changes, so a step that leaves the state alone does not show. It has to run after
  // each single step, as two changes within one step would appear as one.
  auto note = [&] {
    if (states.back() != agent.state) states.push_back(agent.state);
  };
  printed = Captured([&] {
    Deliver(*server, Result(NC2_CONNECTED, 1, 1));
    note();
    Deliver(*server, Finished(1, NC2_CATCH_ID, 0));
    note();
    server->Update();
    note();
    Deliver(*server, Finished(1, NC2_LOAD_SCENE, 0));
    note();
    for (int i = 0; i < 3; ++i) {
      // Update hands out the next task (6 to 7) and the report takes the peer back (7 to 6). Task
      // 2 is the mesh, yet its report carries the block code: the server finds the task by its
      // index.
      server->Update();
      note();
      Deliver(*server, Finished(1, NC2_NEW_TASK_BLOCK, i));
      note();
    }
    // The last report alone does not end the run; the next Update notices that no task is undone
    // and shuts down. That empties peers, so the agent reference must not be used after it.
    EXPECT_TRUE(server->IsActive());
    server->Update();
  });
  // Connecting, three steps to loading, then active, followed by 7, 6 once for each of the three
  // tasks: eleven entries.
  EXPECT_EQ(states, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 6, 7, 6, 7, 6}));
  EXPECT_TRUE(Has(printed, "NET: SERVER. ACTIVATING 1"));
  EXPECT_TRUE(Has(printed, "[NET] Command: 1 LOAD_SCENE"));
  EXPECT_TRUE(Has(printed, "[NET] Command: 1 NEW_TASK"));
  EXPECT_TRUE(Has(printed, "NET: [1] finished"));
  EXPECT_FALSE(Has(printed, "[NET] Command: 0"));  // the local peer computes nothing here
  // The last report is compared with the first shutdown line, which proves that no task was still
  // reported after the shutdown began.
  const size_t lastTask = printed.rfind("NET: [1] finished");
  const size_t shutdown = printed.find("NET: Shutdown...");
  ASSERT_NE(shutdown, std::string::npos);
  EXPECT_GT(shutdown, lastTask);
  EXPECT_FALSE(server->IsActive());
  EXPECT_EQ(server->peers.count, 0);
  EXPECT_EQ(server->listening, nullptr);
}

// Checks the content of what goes to the agent: its id, the scene path and the tasks, one at a
// time and each only after the report of the one before.
TEST_F(NetComputingTest, TheAgentIsToldItsIdTheSceneAndEachTaskInTurn) {
  CNetComputingServer& server = StartWithOneAgent();
  Captured([&] {
    Activate(server);
    server.Update();
    Deliver(server, Finished(1, NC2_NEW_TASK_OBJECT, 0));
    server.Update();
  });
  CNetConnection& connection = *server.peers[1].connection;
  EXPECT_EQ(SentCodes(connection), (std::vector<uint32_t>{NC2_CATCH_ID, NC2_LOAD_SCENE,
                                                          NC2_NEW_TASK_BLOCK, NC2_NEW_TASK_BLOCK}));
  // The recorded message is copied, so reading it does not move the position of the one kept in
  // sent.
  sThreadMessage catchId = connection.sent[0];
  catchId.GetUInt();
  // The agent is given this computer's name, to which it connects back, and then its own peer
  // index, which it repeats in its reports.
  EXPECT_EQ(std::string(catchId.GetText()), Sys_GetHostName());
  EXPECT_EQ(catchId.GetInt(), 1);
  sThreadMessage load = connection.sent[1];
  load.GetUInt();
  EXPECT_EQ(std::string(load.GetText()), Scene);
  // Blocks go out in the order of the walk, each with its task index and position.
  sThreadMessage second = connection.sent[3];
  second.GetUInt();
  EXPECT_EQ(second.GetInt(), 1);
  EXPECT_EQ(second.GetInt(), 3);
  EXPECT_EQ(second.GetInt(), 4);
  // Four values of four bytes: code, task index and the two block coordinates.
  EXPECT_EQ(second.Length, 16u);
  // Position 3 follows "start", "connect 20321" and the send of the id. The connection is thus
  // activated only once the agent has reported the id, not as soon as the outgoing connection
  // stands.
  EXPECT_EQ(std::find(connection.record.begin(), connection.record.end(), "activate") -
                connection.record.begin(),
            3);
}

TEST_F(NetComputingTest, AnAgentThatDoesNotConnectBackIsDroppedAndTriedAgainAfterFiveSeconds) {
  CNetComputingServer& server = StartWithOneAgent();
  sNetPeer& agent = server.peers[1];
  std::string printed = Captured([&] {
    Deliver(server, Result(NC2_CONNECTED, 1, 1));
    // The wait for the agent's report ends between 1.9 and 2.1 seconds, and the pause before the
    // next attempt between 4.9 and 5.1 seconds after the drop. Each limit is tested just before
    // and just after.
    Clock.Advance(1.9);
    server.Update();
    EXPECT_EQ(agent.state, NET_PEER_CATCHING);
    Clock.Advance(0.2);
    server.Update();
    EXPECT_EQ(agent.state, NET_PEER_DISCONNECTED);
    Clock.Advance(4.9);
    server.Update();
    EXPECT_EQ(agent.state, NET_PEER_DISCONNECTED);
    Clock.Advance(0.2);
    server.Update();
  });
  EXPECT_TRUE(Has(printed, "[NET] Reconnecting: 1"));
  EXPECT_EQ(agent.state, NET_PEER_CONNECTING);
  // The same connection object is used again, so there is one "start" but two connects. No reset
  // goes out before the close, as the agent never reported its id.
  EXPECT_EQ(agent.connection->record,
            (std::vector<std::string>{"start", "connect 20321", "send 81", "close",
                                      "connect 20321"}));
}

TEST_F(NetComputingTest, AFailedConnectionWaitsFiveSecondsBeforeTheNextAttempt) {
  CNetComputingServer& server = StartWithOneAgent();
  Captured([&] {
    Deliver(server, Result(NC2_CONNECTED, 0, 1));
    // No time has passed since the failure, so this Update must not try again at once.
    server.Update();
  });
  EXPECT_EQ(server.peers[1].state, NET_PEER_DISCONNECTED);
  Clock.Advance(5.1);
  Captured([&] { server.Update(); });
  EXPECT_EQ(server.peers[1].state, NET_PEER_CONNECTING);
}

// Checks the ping limit from both sides and that the task of a lost agent can be handed out again.
TEST_F(NetComputingTest, ASilentAgentIsDisconnectedAndItsTaskIsFreeAgain) {
  CNetComputingServer& server = StartWithOneAgent();
  sNetPeer& agent = server.peers[1];
  std::string printed = Captured([&] {
    Activate(server);
    server.Update();
    ASSERT_EQ(agent.state, NET_PEER_WORKING);
    ASSERT_EQ(agent.task, 0);
    EXPECT_EQ(server.tasksNotSent, 2);
    // A ping within the limit keeps the agent.
    Clock.Advance(4);
    // The ping restarts the count at 4 seconds. At the next check 8 seconds have passed since the
    // task went out but only 4 since the ping, so the peer stays; 1.1 seconds later it is 5.1 and
    // the peer is dropped.
    agent.connection->lastPing.store(ReadPerformanceCounter());
    Clock.Advance(4);
    server.Update();
    EXPECT_EQ(agent.state, NET_PEER_WORKING);
    Clock.Advance(1.1);
    server.Update();
  });
  EXPECT_TRUE(Has(printed, "[NET] Disconnecting (no ping): 1"));
  EXPECT_EQ(agent.state, NET_PEER_DISCONNECTED);
  EXPECT_EQ(agent.task, -1);
  EXPECT_EQ(server.tasks[0].status, NET_TASK_FREE);
  // The task goes back among those not sent, from 2 to 3. The number not done never changed,
  // because sending a task does not count as doing it.
  EXPECT_EQ(server.tasksNotSent, 3);
  EXPECT_EQ(server.tasksNotDone, 3);
}

TEST_F(NetComputingTest, AReplyInTheWrongStateResetsThePeerWithTheResetSentBeforeTheClose) {
  CNetComputingServer& server = StartWithOneAgent();
  sNetPeer& agent = server.peers[1];
  std::string printed = Captured([&] {
    Activate(server);
    // The scene was already reported as loaded in Activate, so the peer is active (6) while this
    // report belongs to loading (5).
    Deliver(server, Finished(1, NC2_LOAD_SCENE, 0));
  });
  EXPECT_TRUE(Has(printed, "Computer agent-one/1 has invalid status [is=active/6, shall "
                           "be=loading/5]. Resetting..."));
  EXPECT_EQ(agent.state, NET_PEER_DISCONNECTED);
  EXPECT_EQ(agent.resets, 1);
  const std::vector<std::string>& record = agent.connection->record;
  ASSERT_GE(record.size(), 2u);
  // The reset must be queued before the close, or the agent would never hear that it has to drop
  // its work.
  EXPECT_EQ(record[record.size() - 2], "send 82");
  EXPECT_EQ(record.back(), "close");
  // A disconnected peer is not reset again: nothing more goes out.
  Captured([&] { Deliver(server, Finished(1, NC2_CATCH_ID, 0)); });
  EXPECT_EQ(agent.resets, 1);
  EXPECT_EQ(agent.connection->record.back(), "close");
}

TEST_F(NetComputingTest, AFinishedTaskReportedAgainInStateSixResetsThePeerAndStaysDone) {
  CNetComputingServer& server = StartWithOneAgent();
  sNetPeer& agent = server.peers[1];
  std::string printed = Captured([&] {
    Activate(server);
    server.Update();
    Deliver(server, Finished(1, NC2_NEW_TASK_BLOCK, 0));
    ASSERT_EQ(agent.state, NET_PEER_ACTIVE);
    // The repeated report finds the peer active, not working. It is treated as a fault of the peer
    // and must not count task 0 twice or finish task 1, which was not sent.
    Deliver(server, Finished(1, NC2_NEW_TASK_BLOCK, 0));
  });
  EXPECT_TRUE(Has(printed, "[is=active/6, shall be=working/7]"));
  EXPECT_EQ(agent.state, NET_PEER_DISCONNECTED);
  EXPECT_EQ(server.tasks[0].status, NET_TASK_DONE);
  EXPECT_EQ(server.tasks[1].status, NET_TASK_FREE);
  EXPECT_EQ(server.tasksNotDone, 2);
  EXPECT_EQ(agent.tasksDone, 1);
}

TEST_F(NetComputingTest, ASceneThatFailsToLoadDisconnectsThePeerInsteadOfSendingTasks) {
  CNetComputingServer& server = StartWithOneAgent();
  sNetPeer& agent = server.peers[1];
  std::string printed = Captured([&] {
    Deliver(server, Result(NC2_CONNECTED, 1, 1));
    Deliver(server, Finished(1, NC2_CATCH_ID, 0));
    server.Update();
    // The scene report carries a failed status, so the peer must not become active: it would get
    // tasks for a scene it does not have. It is dropped without a reset, and the following Update
    // sends nothing.
    Deliver(server, Finished(1, NC2_LOAD_SCENE, 0, NC2_STATUS_FAILED));
    server.Update();
  });
  EXPECT_TRUE(Has(printed, "NET: [1] could not load the scene"));
  EXPECT_EQ(agent.state, NET_PEER_DISCONNECTED);
  EXPECT_EQ(agent.resets, 0);
  EXPECT_EQ(SentCodes(*agent.connection), (std::vector<uint32_t>{NC2_CATCH_ID, NC2_LOAD_SCENE}));
  EXPECT_EQ(server.tasksNotSent, 3);
}

TEST_F(NetComputingTest, AFailedSendDisconnectsThePeerAndBadPeerIndicesAreRefused) {
  CNetComputingServer& server = StartWithOneAgent();
  std::string printed = Captured([&] {
    Activate(server);
    server.Update();
    // A successful send changes nothing. The two messages with the indices 7 and -1 are refused
    // with a line in the output, since only peers 0 and 1 exist. The failed send at the end drops
    // the peer and frees its task 0.
    Deliver(server, Result(NC2_SEND_RESULT, 1, 1));
    EXPECT_EQ(server.peers[1].state, NET_PEER_WORKING);
    Deliver(server, Finished(7, NC2_NEW_TASK_BLOCK, 0));
    Deliver(server, Result(NC2_CONNECTED, 1, -1));
    Deliver(server, Result(NC2_SEND_RESULT, 0, 1));
  });
  EXPECT_TRUE(Has(printed, "NET: [1] send=0"));
  EXPECT_TRUE(Has(printed, "NET: a finished report names no peer (7)"));
  EXPECT_TRUE(Has(printed, "NET: a connection result names no peer (-1)"));
  EXPECT_EQ(server.peers[1].state, NET_PEER_DISCONNECTED);
  EXPECT_EQ(server.tasks[0].status, NET_TASK_FREE);
}

TEST_F(NetComputingTest, AFailedTaskIsNoLongerUndoneButNotDoneAndIsReportedAtShutdown) {
  CNetComputingServer& server = StartWithOneAgent();
  std::string printed = Captured([&] {
    Activate(server);
    for (int i = 0; i < 3; ++i) {
      server.Update();
      Deliver(server, Finished(1, NC2_NEW_TASK_BLOCK, i,
                               i == 2 ? NC2_STATUS_FAILED : NC2_STATUS_OK));
    }
    EXPECT_EQ(server.tasks[2].status, NET_TASK_FAILED);
    // A failed task counts as settled, otherwise the run would never end or would try it forever.
    // Its status keeps it apart from the finished ones.
    EXPECT_EQ(server.tasksNotDone, 0);
    EXPECT_EQ(server.peers[1].state, NET_PEER_ACTIVE);
    server.Update();
  });
  EXPECT_TRUE(Has(printed, "NET: task 2 failed: object hut"));
  EXPECT_FALSE(Has(printed, "NET: task 1 failed"));
  // The failures are listed before the shutdown line.
  EXPECT_LT(printed.find("NET: task 2 failed: object hut"), printed.find("NET: Shutdown..."));
}

// ---- task lists ----

TEST_F(NetComputingTest, ASceneWithNothingToComputeStartsNothing) {
  // One mesh has no lightmap image and the other has one but is excluded, so both reasons for
  // leaving an object out are covered and the task list is empty. Start must then open no port,
  // start no thread and add no peer.
  AddMesh("bare", 0);  // no lightmap image
  CTestMesh* excluded = AddMesh("excluded");
  excluded->lightmapExcluded = 1;
  CNetComputingServer& server = MakeServer();
  const std::string printed = Captured([&] { server.Start(CNetComputingServer::TASKS_ALL); });
  EXPECT_TRUE(Has(printed, "NC: No lightmaps to calculate. Exiting..."));
  EXPECT_FALSE(server.IsActive());
  EXPECT_EQ(server.listening, nullptr);
  EXPECT_EQ(server.computeThread, nullptr);
  EXPECT_EQ(server.peers.count, 0);
}

TEST_F(NetComputingTest, EachModeListsItsBlocksAndObjects) {
  Manager->Terrain->CreateBlock(1, 2);
  Manager->Terrain->CreateBlock(3, 4);
  Manager->Terrain->GetBlockSlot(3, 4)->Mark = true;
  CTestMesh* lit = AddMesh("lit", 2);
  CTestMesh* marked = AddMesh("marked");
  marked->lightmapMark = 1;
  AddMesh("excluded")->lightmapExcluded = 1;
  // Every file of "lit" and block (1, 2) is there; "marked" lacks its one file.
  for (const char* name : {"lit.tga", "lit__1.tga", "terrain. 1. 2.tga"})
    std::ofstream(Lightmaps / name) << "x";
  // Starts a new server in the given mode and joins its tasks in list order, a block as "x:z" and
  // an object by its name. The server is destroyed again, so each call starts from the files and
  // marks as they are then.
  auto listed = [&](int mode) {
    CNetComputingServer& server = MakeServer();
    Captured([&] { server.Start(mode); });
    std::string names;
    for (const sNetTask& task : server.tasks) {
      if (!names.empty()) names += " ";
      names += task.kind == NET_TASK_BLOCK
                   ? std::to_string(task.block->bx) + ":" + std::to_string(task.block->bz)
                   : std::string(task.object->Name);
    }
    Captured([&] { Server.reset(); });
    return names;
  };
  // Both modes list the same here for different reasons: block 3:4 and "marked" lack their files
  // and also carry a mark.
  EXPECT_EQ(listed(CNetComputingServer::TASKS_MISSING), "3:4 marked");
  EXPECT_EQ(listed(CNetComputingServer::TASKS_MARKED), "3:4 marked");
  // One missing level of two is enough to list the mesh, and it is listed once, not per level.
  fs::remove(Lightmaps / "lit__1.tga");
  EXPECT_EQ(listed(CNetComputingServer::TASKS_MISSING), "3:4 lit marked");
  lit->lightmapMark = 1;
  EXPECT_EQ(listed(CNetComputingServer::TASKS_MARKED), "3:4 lit marked");
  // This call must stay last, because this mode deletes the lightmap files that the earlier calls
  // depend on.
  EXPECT_EQ(listed(CNetComputingServer::TASKS_ALL), "1:2 3:4 lit marked");
}

TEST_F(NetComputingTest, ModeZeroDeletesTheLightmapFilesFirst) {
  ThreeTaskScene();
  std::ofstream(Lightmaps / "old.tga") << "x";
  std::ofstream(Lightmaps / "terrain. 1. 2.tga") << "x";
  // A folder in between must survive: only files are deleted.
  fs::create_directories(Lightmaps / "keep");
  CNetComputingServer& server = MakeServer();
  const std::string printed = Captured([&] { server.Start(CNetComputingServer::TASKS_ALL); });
  // The printed path has a backslash before "Lightmaps" on any platform, so it is compared as text
  // and not as a path.
  EXPECT_TRUE(Has(printed, "Deleting lightmaps from " + Scene + "\\Lightmaps"));
  EXPECT_FALSE(fs::exists(Lightmaps / "old.tga"));
  EXPECT_FALSE(fs::exists(Lightmaps / "terrain. 1. 2.tga"));
  EXPECT_TRUE(fs::is_directory(Lightmaps / "keep"));
  EXPECT_EQ(server.tasks.count, 3);
}

TEST_F(NetComputingTest, OnlyResolvableAgentsOfTheListBecomePeers) {
  ThreeTaskScene();
  // The list mixes a Windows line end, a blank line, a name that does not resolve and one of 260
  // characters. Only two names are left, which with the local peer makes three.
  WriteAgents("agent-one\r\n\r\nunknown-host\n" + std::string(260, 'a') + "\nagent-two\n");
  CNetComputingServer& server = MakeServer();
  const std::string printed = Captured([&] { server.Start(CNetComputingServer::TASKS_ALL); });
  ASSERT_EQ(server.peers.count, 3);
  EXPECT_EQ(server.peers[1].name, "agent-one");
  EXPECT_EQ(server.peers[2].name, "agent-two");
  // Skipped names leave no gap: "agent-two" becomes peer 2. The index in the connection has to
  // match the place in peers, since results name their peer by it.
  EXPECT_EQ(server.peers[2].connection->peerIndex, 2);
  EXPECT_EQ(server.peers[2].connection->hostName, "agent-two");
  EXPECT_TRUE(Has(printed, "a name longer than 259 characters is skipped"));
}

TEST(NetAgentsListTest, NamesAreWordsAndOverlongOnesAreSkipped) {
  // The limit lies between 259 characters, which are kept, and 260, which are skipped as a whole.
  // In the last case the rest of a 5000-character word must not turn up as a name of its own.
  struct Case {
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"", {}},
      {"\n\n  \r\n", {}},
      {"alpha\r\nbeta\n\ngamma", {"alpha", "beta", "gamma"}},
      {std::string(259, 'x') + "\n", {std::string(259, 'x')}},
      {std::string(260, 'x') + "\nafter", {"after"}},
      {std::string(5000, 'y') + " tail", {"tail"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    std::vector<std::string> names;
    Captured([&] { names = ReadNetAgentsList(c.text); });
    EXPECT_EQ(names, c.names);
  }
}

// ---- the agent ----

TEST_F(NetComputingTest, TheAgentCatchesItsIdConnectsBackAndForwardsItsResults) {
  // The computing thread gets a runner that succeeds at once, so no real lightmap work takes
  // place.
  CNetComputeThread::Runner = [](const sNetCommand&) { return NC2_STATUS_OK; };
  Agent = std::make_unique<CNetComputingAgent>();
  gNetComputing = Agent.get();
  std::string printed = Captured([&] { Agent->Start(); });
  ASSERT_EQ(Agent->peers.count, 1);
  EXPECT_EQ(Agent->peers[0].name, "Remote");
  EXPECT_EQ(Agent->listening->record, (std::vector<std::string>{"start", "listen 20321"}));
  ASSERT_NE(Agent->computeThread, nullptr);

  sThreadMessage catchId(NC2_CATCH_ID);
  catchId.PutText("server-host");
  catchId.PutInt(4);
  printed = Captured([&] {
    Deliver(*Agent, catchId);
    Deliver(*Agent, Result(NC2_CONNECTED, 1, 0));
  });
  EXPECT_TRUE(Has(printed, "NET: CATCH_ID SERVER server-host MY_ID 4"));
  EXPECT_TRUE(Has(printed, "NET: [0] connected to server = 1"));
  CNetConnection* server = Agent->peers[0].connection;
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->hostName, "server-host");
  // The agent activates the connection before its first send, which reports the id it has taken;
  // the server does it the other way round.
  EXPECT_EQ(server->record,
            (std::vector<std::string>{"start", "connect 20320", "activate", "send 73"}));
  EXPECT_EQ(Agent->peers[0].state, NET_PEER_CONNECTED);
  sThreadMessage caught = server->sent[0];
  caught.GetUInt();
  EXPECT_EQ(caught.GetInt(), 4);
  EXPECT_EQ(caught.GetInt(), int32_t(NC2_CATCH_ID));

  // After a reset the next report of the computing thread is dropped; the one after goes out.
  printed = Captured([&] {
    Deliver(*Agent, sThreadMessage(NC2_RESET));
    Deliver(*Agent, Finished(4, NC2_NEW_TASK_BLOCK, 2));
    Deliver(*Agent, Finished(4, NC2_NEW_TASK_BLOCK, 3));
  });
  EXPECT_TRUE(Has(printed, "NET: 4 PASSING NC2_FINISHED"));
  // The first message is the report of the id. Of the two task reports only one was added, and the
  // read below shows it is that of task 3.
  ASSERT_EQ(server->sent.size(), 2u);
  sThreadMessage forwarded = server->sent[1];
  forwarded.GetUInt();
  forwarded.GetInt();
  forwarded.GetInt();
  EXPECT_EQ(forwarded.GetInt(), 3);

  // A command after the reset clears the drop: the result of that command is not lost.
  sThreadMessage task(NC2_NEW_TASK_BLOCK);
  task.PutInt(5);
  task.PutInt(1);
  task.PutInt(2);
  printed = Captured([&] {
    Deliver(*Agent, sThreadMessage(NC2_RESET));
    Deliver(*Agent, task);
    Deliver(*Agent, Finished(4, NC2_NEW_TASK_BLOCK, 5));
    // A failed connection to the server puts the agent's peer back to idle.
    Deliver(*Agent, Result(NC2_CONNECTED, 0, 0));
  });
  EXPECT_TRUE(Has(printed, "NET: 4 PASSING NC2_COMMAND"));
  EXPECT_EQ(server->sent.size(), 3u);
  EXPECT_EQ(Agent->peers[0].state, NET_PEER_IDLE);
}

// The agent takes its id only from a server of its "NetServers.lst", and only when the name it
// is to connect back to is one of them too; without the list, only from this computer.
TEST_F(NetComputingTest, TheAgentTakesItsIdOnlyFromTheServersOfItsList) {
  CNetComputeThread::Runner = [](const sNetCommand&) { return NC2_STATUS_OK; };
  const uint32_t listed = 0x7F000005, other = 0x7F000001, remote = 0x0A000001;
  auto catchFrom = [&](uint32_t address, const char* name) {
    sThreadMessage catchId(NC2_CATCH_ID);
    catchId.PutText(name);
    catchId.PutInt(4);
    return Agent->AcceptsWireMessage(catchId, address);
  };
  const struct {
    const char* list;  // null: no file
    uint32_t from;
    const char* name;
    bool taken;
  } cases[] = {
      {"127.0.0.5\n", listed, "127.0.0.5", true},
      {"127.0.0.5\n", other, "127.0.0.5", false},      // a sender off the list
      {"127.0.0.5\n", listed, "127.0.0.1", false},     // connect back to a host off the list
      {"\n10.0.0.1\n127.0.0.5\n", listed, "127.0.0.5", true},
      {nullptr, other, "127.0.0.1", true},            // no list: this computer
      {nullptr, remote, "10.0.0.1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.list ? c.list : "(no list)") + " from " + Sys_AddressText(c.from));
    const fs::path file = Program() / "Globals" / "NetServers.lst";
    // The cases share one folder, so the file of the case before is removed; a null list needs it
    // to be absent, not empty.
    fs::remove(file);
    if (c.list) std::ofstream(file, std::ios::binary) << c.list;
    Agent = std::make_unique<CNetComputingAgent>();
    gNetComputing = Agent.get();
    Captured([&] { Agent->Start(); });
    // This has to come before the task below: an accepted id fixes the address from which later
    // messages are taken.
    EXPECT_EQ(catchFrom(c.from, c.name), c.taken);
    // A later message counts only from the server the id came from.
    sThreadMessage task(NC2_NEW_TASK_BLOCK);
    task.PutInt(5);
    EXPECT_EQ(Agent->AcceptsWireMessage(task, c.from), c.taken);
    Captured([&] { Agent.reset(); });
  }
}

// Without "NetServers.lst" nothing but this computer can hand out tasks: the agent listens on
// loopback (unless told an address) and accepts loopback connections only, and says how to add
// servers.
TEST_F(NetComputingTest, WithoutAServersListTheAgentListensAndAcceptsOnLoopbackOnly) {
  // With a list, only its addresses count, so loopback is refused unless it is listed too, as the
  // third and fourth cases show. The listening address then stays 0 instead of loopback.
  const uint32_t loopback = 0x7F000001, listed = 0x0A000005, remote = 0x0A000001;
  const struct {
    const char* list;  // null: no file
    uint32_t address;  // --address
    uint32_t listensOn;
    bool acceptsLoopback, acceptsListed, acceptsRemote, told;
  } cases[] = {
      {nullptr, 0, loopback, true, false, false, true},
      {nullptr, 0x7F000002, 0x7F000002, true, false, false, true},
      {"10.0.0.5\n", 0, 0, false, true, false, false},
      {"10.0.0.5\n127.0.0.1\n", 0, 0, true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.list ? c.list : "(no list)") + " at " + Sys_AddressText(c.address));
    const fs::path file = Program() / "Globals" / "NetServers.lst";
    fs::remove(file);
    if (c.list) std::ofstream(file, std::ios::binary) << c.list;
    Agent = std::make_unique<CNetComputingAgent>();
    // Set before Start, which opens the listening connection on this address.
    Agent->localAddress = c.address;
    gNetComputing = Agent.get();
    const std::string printed = Captured([&] { Agent->Start(); });
    ASSERT_NE(Agent->listening, nullptr);
    EXPECT_EQ(Agent->listening->localAddress, c.listensOn);
    EXPECT_EQ(Agent->AcceptsConnectionFrom(loopback), c.acceptsLoopback);
    EXPECT_EQ(Agent->AcceptsConnectionFrom(listed), c.acceptsListed);
    EXPECT_EQ(Agent->AcceptsConnectionFrom(remote), c.acceptsRemote);
    EXPECT_EQ(Has(printed, "NET: no NetServers.lst"), c.told) << printed;
    Captured([&] { Agent.reset(); });
  }
}

// The id a server hands out is a peer index: 1 up to the largest list it takes.
TEST_F(NetComputingTest, TheAgentTakesOnlyAnIdAServerCanGive) {
  // Index 0 is the server's own local peer and the highest index is one below NET_MAX_PEERS. A
  // refused id leaves ownId at 0 and makes no connection.
  CNetComputeThread::Runner = [](const sNetCommand&) { return NC2_STATUS_OK; };
  const struct {
    int32_t id;
    bool taken;
  } cases[] = {
      {-1, false}, {0, false}, {1, true}, {NET_MAX_PEERS - 1, true}, {NET_MAX_PEERS, false},
      {1000000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Agent = std::make_unique<CNetComputingAgent>();
    gNetComputing = Agent.get();
    Captured([&] { Agent->Start(); });
    sThreadMessage catchId(NC2_CATCH_ID);
    catchId.PutText("server-host");
    catchId.PutInt(c.id);
    const std::string printed = Captured([&] { Deliver(*Agent, catchId); });
    EXPECT_EQ(Agent->ownId.load(), c.taken ? c.id : 0);
    EXPECT_EQ(Agent->peers[0].connection != nullptr, c.taken);
    EXPECT_EQ(Has(printed, "NET: CATCH_ID from server-host refused: the id"), !c.taken) << printed;
    Captured([&] { Agent.reset(); });
  }
}

// ---- the hub and a whole run on the computing thread ----

TEST_F(NetComputingTest, WithoutAgentsTheLocalPeerComputesEveryTaskThroughTheHub) {
  ThreeTaskScene();
  // Atomic because the runner counts on the computing thread while the test thread reads it.
  std::atomic<int> runs{0};
  CNetComputeThread::Runner = [&](const sNetCommand& command) {
    ++runs;
    return command.code == NC2_NEW_TASK_OBJECT ? NC2_STATUS_FAILED : NC2_STATUS_OK;
  };
  CNetComputingServer& server = MakeServer();
  std::string printed = Captured([&] {
    server.Start(CNetComputingServer::TASKS_ALL);
    ASSERT_EQ(server.peers.count, 1);
    // Each Pump lets the hub forward reports and move the server on. The limit of 400 turns a run
    // that hangs into a failed test.
    for (int pumps = 0; server.IsActive() && pumps < 400; ++pumps) gLocalAgent.Pump();
  });
  EXPECT_FALSE(server.IsActive());
  // Exactly one run per task: the local peer is not told to load the scene, which is already
  // loaded here.
  EXPECT_EQ(runs.load(), 3);
  EXPECT_TRUE(Has(printed, "[NET] Command: 0 NEW_TASK"));
  EXPECT_TRUE(Has(printed, "NET: task 2 failed: object hut"));
  EXPECT_TRUE(Has(printed, "NET: Shutdown..."));
}

TEST_F(NetComputingTest, TheHubForwardsOnlyWhileTheControllerIsActive) {
  ThreeTaskScene();
  WriteAgents("agent-one\n");
  CNetComputingServer& server = MakeServer();
  server.computeLocally = false;
  Captured([&] { server.Start(CNetComputingServer::TASKS_ALL); });
  sThreadMessage connected = Result(NC2_CONNECTED, 1, 1);
  std::string printed = Captured([&] {
    gLocalAgent.Post(connected);
    gLocalAgent.Pump();
  });
  EXPECT_TRUE(Has(printed, "NET: [1] connected=1"));
  EXPECT_EQ(server.peers[1].state, NET_PEER_CATCHING);
  // Switched off by hand, with the server otherwise intact, so that only this flag can keep the
  // second message from being forwarded.
  server.active = false;
  printed = Captured([&] {
    gLocalAgent.Post(connected);
    gLocalAgent.Pump();
  });
  EXPECT_FALSE(Has(printed, "connected=1"));
}

TEST_F(NetComputingTest, TheComputationOfAMissingBlockOrObjectFails) {
  Manager->Terrain->CreateBlock(1, 2);
  // Block 5:5 was never created, although the terrain and another block exist. The scene folder
  // was given nothing but an empty "Lightmaps" folder, so there is no scene to load.
  sNetCommand block;
  block.code = NC2_NEW_TASK_BLOCK;
  block.blockX = 5;
  block.blockZ = 5;
  sNetCommand object;
  object.code = NC2_NEW_TASK_OBJECT;
  object.objectId = 999999;
  sNetCommand scene;
  scene.code = NC2_LOAD_SCENE;
  scene.scenePath = Scene;
  std::string printed = Captured([&] {
    EXPECT_EQ(RunNetCommand(block), NC2_STATUS_FAILED);
    EXPECT_EQ(RunNetCommand(object), NC2_STATUS_FAILED);
    EXPECT_EQ(RunNetCommand(scene), NC2_STATUS_FAILED);
  });
  EXPECT_TRUE(Has(printed, "there is no terrain block 5:5"));
  EXPECT_TRUE(Has(printed, "there is no mesh object 999999"));
}

TEST_F(NetComputingTest, LocalProgressIsPeerZerosAndNeedsAPeer) {
  CNetComputingServer& server = MakeServer();
  // Before Start there is no peer 0. The value is dropped, and asking for the progress of a
  // missing peer gives 0 instead of reading past the list.
  server.SetLocalProgress(0.5f);  // no peer yet: nothing to store into
  EXPECT_EQ(server.GetPeerProgress(0), 0.0f);
  ThreeTaskScene();
  Captured([&] { server.Start(CNetComputingServer::TASKS_ALL); });
  server.SetLocalProgress(0.25f);
  EXPECT_EQ(server.GetPeerProgress(0), 0.25f);
}

}  // namespace
