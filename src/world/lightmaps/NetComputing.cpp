/*
 * Shares the lightmaps of a scene out between this computer and the agents on the network. The
 * server lists the tasks, brings each peer through connecting, catching its id and loading the
 * scene, then gives it one task at a time until no task is open; the agent passes commands to its
 * computing thread and the results back. Both are driven by gLocalAgent, whose OnMessage and
 * OnIdle call the active controller. Messages that a full thread refuses wait in held lists that
 * keep their order. The listening thread also reads the peers, so their list must not move once it
 * runs.
 */
#include "world/lightmaps/NetComputing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/GlobalTimer.h"
#include "core/TextReader.h"
#include "mesh/MeshModel.h"
#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainLightmap.h"
#include "world/lightmaps/LightmapPak.h"
#include "world/lightmaps/MeshLightmap.h"
#include "world/objects/MeshObject.h"
#include "world/lightmaps/NetComputeThread.h"
#include "world/lightmaps/NetConnection.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/SceneIterator.h"

CNetComputing* gNetComputing = nullptr;
CLocalAgentThread gLocalAgent;

namespace {

// Indexed with the peer state itself, so the order here must follow the numeric values of the
// states.
const char* const kPeerStateNames[] = {"disconnected", "idle",   "connecting", "connecting.",
                                       "connected",    "loading", "active",     "working"};

constexpr size_t kLongestHostName = 259;
// An agents list is a few lines; anything near this is no list.
constexpr long kLargestAgentsList = 1 << 20;

constexpr uint32_t kLoopback = 0x7F000001;

int64_t Now() { return ReadPerformanceCounter(); }

// Converts to the ticks that Now() counts in, so the two can be compared; at 10,000,000 ticks a
// second, Seconds(5) is 50,000,000. The cast comes first to multiply in 64 bits.
int64_t Seconds(int seconds) { return int64_t(seconds) * CGlobalTimer::GetFrequencyTicks(); }

bool ResolveWithSystem(const char* name, std::vector<uint32_t>& addresses) {
  return Sys_ResolveHostAddresses(name, addresses);
}

bool Contains(const std::vector<uint32_t>& addresses, uint32_t address) {
  return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

// The host list of the globals folder ("NetAgents.lst", "NetServers.lst"); false without one.
bool ReadHostList(const char* file, std::string& text) {
  if (!gMainFeel) return false;
  const std::string path = std::string(gMainFeel->GetGlobalsDirectory()) + "\\" + file;
  if (!FileExists(path.c_str())) return false;
  return gFileSystem.ReadWhole(nullptr, path.c_str(), kLargestAgentsList, text);
}

// Reads without moving the message's ReadPosition, so a message can be checked before its receiver
// reads it. An integer that does not fit wholly gives 0: with a Length of 6, offset 4 would need 8
// bytes. The copy through memcpy needs no alignment.
int32_t IntAt(const sThreadMessage& message, uint32_t offset) {
  int32_t value = 0;
  if (offset + 4 <= message.Length) std::memcpy(&value, message.Payload + offset, 4);
  return value;
}

void AutoShowConsole(bool show) {
  if (gConsole) gConsole->AutoShow(show);
}

const char* TaskKindName(int32_t kind) { return kind == NET_TASK_BLOCK ? "block" : "object"; }

}  // namespace

const char* NetPeerStateName(int32_t state) {
  return state >= 0 && state < int32_t(sizeof kPeerStateNames / sizeof *kPeerStateNames)
             ? kPeerStateNames[state]
             : "?";
}

// Written out because the atomic progress cannot be moved by default. The connection pointer
// passes to the new entry and is cleared in the old one, so that just one entry leads to the
// object that DeleteThreads and ClearLists delete.
sNetPeer::sNetPeer(sNetPeer&& other) noexcept
    : name(std::move(other.name)),
      connection(other.connection),
      state(other.state),
      task(other.task),
      tasksDone(other.tasksDone),
      workingTime(other.workingTime),
      taskStart(other.taskStart),
      disconnectTime(other.disconnectTime),
      progress(other.progress.load()),
      activationDeadline(other.activationDeadline),
      resets(other.resets),
      addresses(std::move(other.addresses)) {
  other.connection = nullptr;
}

// Used for the agents' list and the servers' list alike. An empty text gives an empty list, so
// callers need not treat a missing file apart.
std::vector<std::string> ReadNetAgentsList(std::string_view text) {
  std::vector<std::string> names;
  CTextReader reader(text);
  char name[kLongestHostName + 1];
  bool cut = false;
  while (reader.ReadWord(name, sizeof name, &cut)) {
    // A shortened name could resolve to a different computer, so it is dropped whole.
    if (cut) {
      CConsole::print(2, "NetAgents.lst: a name longer than %d characters is skipped (%.32s...)",
                      int(kLongestHostName), name);
      continue;
    }
    if (name[0]) names.push_back(name);
  }
  return names;
}

// Compares text only, after turning '/' into '\' and without regard to case. With the folder
// "D:\Game\Scenes" (14 characters), "d:/game/scenes/Town" matches in its first 14, has the
// separator at index 14 and leaves "Town" to be checked.
bool IsScenePathInsideScenesFolder(const char* path) {
  if (!gMainFeel || !path) return false;
  // Put together here rather than through the settings' shared path buffer: this runs on the
  // computing thread.
  const char* scenes = gMainFeel->Scenes_directory;
  std::string folder = scenes;
  // A directory starting with two backslashes or a drive letter is taken as it is; another is put
  // below the main data directory. The test of scenes[0] keeps an empty string from being read
  // past its end.
  if (!(scenes[0] == '\\' && scenes[1] == '\\') && !(scenes[0] && scenes[1] == ':'))
    folder = std::string(gMainFeel->Main_data_directory) + "\\" + scenes;
  auto flat = [](std::string text) {
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
  };
  folder = flat(folder);
  const std::string wanted = flat(path);
  // The path must be longer than the folder plus a separator, so the folder itself is refused with
  // or without a trailing backslash. The substr and index below rely on this length.
  if (folder.empty() || wanted.size() <= folder.size() + 1) return false;
  if (!EqualsNoCase(std::string_view(wanted).substr(0, folder.size()), folder)) return false;
  // Without this test a neighbour folder that starts alike, such as "D:\Game\ScenesOld", would
  // pass the prefix comparison.
  if (wanted[folder.size()] != '\\') return false;
  const char* below = wanted.c_str() + folder.size() + 1;
  return below[0] != '\\' && IsNameKeptInsideFolder(below);
}

// Gives the loaded scene the same model preparation that ListTasks does on the server, with the
// same objects left out.
void PrepareSceneForLighting() {
  if (!gObjectManager) return;
  CSceneIterator walk(gObjectManager, GS_BUILDINGS);
  while (CBaseObject* found = walk.Next()) {
    CMeshObject* object = dynamic_cast<CMeshObject*>(found);
    if (!object || object->lightmapExcluded == 1) continue;
    if (CMeshModel* model = object->GetCurrentMesh()) model->PrepareForLighting();
  }
}

// ---- the hub ----

CLocalAgentThread::CLocalAgentThread() : CWorkerThread(50, false) {
  std::snprintf(Name, sizeof Name, "%s", "Local_agent");
}

// gLocalAgent outlives the controllers, so a message may arrive when none is active; it is then
// dropped.
void CLocalAgentThread::OnMessage(uint32_t code, sThreadMessage& message) {
  if (gNetComputing && gNetComputing->IsActive()) gNetComputing->OnMessage(code, message);
}

void CLocalAgentThread::OnIdle() {
  if (!gNetComputing || !gNetComputing->IsActive()) return;
  // Held messages go first, so that older ones get their chance before Update adds new ones.
  gNetComputing->HandOnHeld();
  gNetComputing->Update();
}

// ---- the controller ----

CNetComputing::CNetComputing(bool server) : IsServer(server) {}

// The threads are stopped before anything they use is freed. After a Shutdown this all runs a
// second time, on null pointers and empty lists. The global is cleared only if it still names this
// controller.
CNetComputing::~CNetComputing() {
  StopThreads();
  DeleteThreads();
  ClearLists();
  if (gNetComputing == this) gNetComputing = nullptr;
}

void CNetComputing::AdoptLocalAgent() {
  // Messages left from an earlier run would reach the new one.
  gLocalAgent.Stop();
  gLocalAgent.Start(nullptr);
}

// All threads are stopped before DeleteThreads frees the first: the listening thread reaches the
// other connections through the peers.
void CNetComputing::StopThreads() {
  if (computeThread) computeThread->Stop();
  if (listening) listening->Stop();
  for (sNetPeer& peer : peers)
    if (peer.connection) peer.connection->Stop();
}

// Each pointer is cleared after its delete, because ClearLists deletes the peers' connections
// again and would otherwise free them twice.
void CNetComputing::DeleteThreads() {
  delete computeThread;
  computeThread = nullptr;
  delete listening;
  listening = nullptr;
  for (sNetPeer& peer : peers) {
    delete peer.connection;
    peer.connection = nullptr;
  }
}

void CNetComputing::ClearLists() {
  // Held sends name their peers by index, so they must not outlive the list they point into.
  ClearHeld();
  for (sNetPeer& peer : peers) delete peer.connection;
  peers.Clear();
  tasks.Clear();
  tasksNotDone = 0;
  tasksNotSent = 0;
}

void CNetComputing::StartComputeThread() {
  computeThread = new CNetComputeThread;
  computeThread->Start(nullptr);
  computeThread->PostSetPriority(-2);
}

// Peer numbers arrive inside messages, so they pass through here before they index the peers.
// `what` names the source of the number in the log.
bool CNetComputing::IsPeerIndex(int32_t peer, const char* what) const {
  if (peer >= 0 && peer < peers.count) return true;
  CConsole::print(1, "NET: %s names no peer (%d)", what, peer);
  return false;
}

// Expects a valid index. True means sent or kept for later; false comes back only when the peer
// has no connection.
bool CNetComputing::SendToPeer(int32_t peer, sThreadMessage& message, bool waitUntilSent) {
  CNetConnection* connection = peers[peer].connection;
  if (!connection) {
    CConsole::print(1, "NET: peer %d has no connection to send on", peer);
    return false;
  }
  // Behind a message that waits, so that each peer gets its messages in order.
  const bool waiting = std::any_of(HeldSends.begin(), HeldSends.end(),
                                   [peer](const sHeldSend& held) { return held.peer == peer; });
  if (waiting || !PostNetSend(connection, message, waitUntilSent)) {
    // Logged for the first message that has to wait, not for those that queue up behind it.
    if (!waiting)
      CConsole::print(1, "NET: the connection to peer %d is busy: messages wait, and no more are "
                      "read until it takes them", peer);
    HeldSends.push_back({peer, message});
    // The copy must be read from its start by the receiver, however far the message was read here.
    HeldSends.back().message.ReadPosition = 0;
    Hold();
  }
  return true;
}

// The counterpart of SendToPeer for this computer's computing thread. A new message is tried
// directly only while none waits, or it would overtake the earlier ones. Without a computing
// thread the message is dropped.
void CNetComputing::HandOver(sThreadMessage& message) {
  if (!computeThread) return;
  if (HeldCommands.empty() && computeThread->TryPost(message)) return;
  if (HeldCommands.empty())
    CConsole::print(1, "NET: the computing thread is busy: commands wait, and no more are read "
                    "until it takes them");
  HeldCommands.push_back(message);
  HeldCommands.back().ReadPosition = 0;
  Hold();
}

// Retries what SendToPeer and HandOver put aside. Commands go out from the front until the
// computing thread refuses one, which keeps their order.
void CNetComputing::HandOnHeld() {
  while (!HeldCommands.empty() && computeThread && computeThread->TryPost(HeldCommands.front()))
    HeldCommands.pop_front();
  // A connection that is still full holds back its own peer's messages, not the others'.
  std::vector<uint32_t> full;
  for (auto held = HeldSends.begin(); held != HeldSends.end();) {
    // Once a peer has refused a message, its later ones stay too. With messages held for peers 2,
    // 3 and 2 and peer 2 full, the first and last stay and the one for peer 3 goes out.
    if (Contains(full, uint32_t(held->peer))) {
      ++held;
      continue;
    }
    CNetConnection* connection =
        held->peer >= 0 && held->peer < peers.count ? peers[held->peer].connection : nullptr;
    // A message whose peer or connection no longer exists falls through to the erase, as it could
    // never be delivered.
    if (connection && !PostNetSend(connection, held->message)) {
      full.push_back(uint32_t(held->peer));
      ++held;
      continue;
    }
    held = HeldSends.erase(held);
  }
  Hold();
}

// Publishes the number of waiting messages as one atomic value, which another thread can read
// without touching the lists. It has to be called after each change to either list.
void CNetComputing::Hold() {
  HeldCount.store(int32_t(HeldCommands.size() + HeldSends.size()));
}

void CNetComputing::ClearHeld() {
  HeldCommands.clear();
  HeldSends.clear();
  Hold();
}

// Entry 0 carries this computer's own progress, on the agent too, where that entry otherwise
// stands for the server. The float is stored as its bits, so 0.5 becomes 0x3F000000, which lets a
// ping carry it as an integer. Relaxed order is enough because no other data depends on the value.
void CNetComputing::SetLocalProgress(float done) {
  if (peers.count <= 0) return;
  uint32_t bits;
  std::memcpy(&bits, &done, sizeof bits);
  peers.data[0].progress.store(bits, std::memory_order_relaxed);
}

float CNetComputing::GetPeerProgress(int32_t peer) const {
  if (peer < 0 || peer >= peers.count) return 0;
  const uint32_t bits = peers.data[peer].progress.load(std::memory_order_relaxed);
  float done;
  std::memcpy(&done, &bits, sizeof done);
  return done;
}

// Without peers the result is 0, which is also the bit pattern of 0.0.
uint32_t CNetComputing::LocalProgressBits() const {
  return peers.count > 0 ? peers.data[0].progress.load(std::memory_order_relaxed) : 0;
}

// An agent hears the listed servers or, without a list, only this computer. A server hears itself
// and the agents it listed; its loop starts at 1 because the local peer has no addresses of its
// own and is covered by OwnAddresses.
bool CNetComputing::AcceptsConnectionFrom(uint32_t address) const {
  if (!IsServer)
    return HasServerList ? Contains(ServerAddresses, address) : Sys_IsLoopbackAddress(address);
  if (Contains(OwnAddresses, address)) return true;
  for (int i = 1; i < peers.count; ++i)
    if (Contains(peers.data[i].addresses, address)) return true;
  return false;
}

// Decides by the sender's address whether a message from the network is taken. The payload starts
// with the code at offset 0; what an agent sends has its id at offset 4.
bool CNetComputing::AcceptsWireMessage(sThreadMessage& message, uint32_t address) {
  const uint32_t code = uint32_t(IntAt(message, 0));
  if (IsServer) {
    // Both messages an agent sends start with its id.
    const int32_t sender = IntAt(message, 4);
    // The id must belong to the address it came from: a report with id 3 from an address known
    // only for peer 2 is refused, so no agent can finish another's task.
    if (sender < 0 || sender >= peers.count) return false;
    if (sender == 0) return Contains(OwnAddresses, address);
    return Contains(peers.data[sender].addresses, address);
  }
  auto listed = [this](uint32_t a) {
    return HasServerList ? Contains(ServerAddresses, a) : Sys_IsLoopbackAddress(a);
  };
  if (code == NC2_CATCH_ID) {
    if (!listed(address)) return false;
    // The agent connects back to the name it is given: that must be a listed server too.
    message.ReadPosition = 4;
    std::vector<uint32_t> named;
    if (!Sys_ResolveHostAddresses(message.GetText(), named)) return false;
    // One listed address among those of the name is enough. A name that resolves to no address is
    // refused, since none_of is true for an empty list.
    if (std::none_of(named.begin(), named.end(), listed)) return false;
    caughtServer.store(address);
    return true;
  }
  // After the catch only the address that sent the id may give commands. 0 means that no server
  // has been caught yet, so commands arriving before the id are refused.
  const uint32_t caught = caughtServer.load();
  return caught != 0 && caught == address;
}

// Reads the sender after the 4 bytes of the code. The lock is needed because an agent's CATCH_ID
// handler can replace and delete the connection used here.
void CNetComputing::StorePing(sThreadMessage& message) {
  message.ReadPosition = 4;
  const int32_t sender = message.GetInt();
  std::lock_guard<std::mutex> guard(PeerLock);
  if (sender < 0 || sender >= peers.count) return;
  sNetPeer& peer = peers.data[sender];
  // The server's Update disconnects a peer by this time, so each ping puts that off by another 5
  // s.
  if (peer.connection) peer.connection->lastPing.store(Now());
  // An agent needs just the time of arrival; the progress and priority class that follow are read
  // by the server alone, in that order.
  if (!IsServer) return;
  peer.progress.store(message.GetUInt(), std::memory_order_relaxed);
  if (peer.connection) peer.connection->remotePriorityClass.store(message.GetInt());
}

int CNetComputing::ListeningState() const { return listening ? listening->ListenState() : -1; }

// The address is set before the thread starts and the port is posted to it afterwards.
void CNetComputing::StartListening(int32_t port, uint32_t address) {
  listening = new CNetConnection(0, nullptr);
  listening->localAddress = address;
  listening->Start();
  PostNetListen(listening, port);
}

// Closes the socket but keeps the connection object, which Update uses to connect again. The time
// stored here starts the wait before that.
void CNetComputing::DisconnectPeer(int32_t peer) {
  if (peer < 0 || peer >= peers.count) return;
  sNetPeer& p = peers[peer];
  p.state = NET_PEER_DISCONNECTED;
  p.disconnectTime = Now();
  if (p.connection) p.connection->CloseSocket();
  // What waited for the closed connection would only fail on it.
  HeldSends.erase(std::remove_if(HeldSends.begin(), HeldSends.end(),
                                 [peer](const sHeldSend& held) { return held.peer == peer; }),
                  HeldSends.end());
  Hold();
}

// Handles what server and agent have in common; their own OnMessage passes on the codes it does
// not know.
void CNetComputing::OnMessage(uint32_t code, sThreadMessage& message) {
  switch (code) {
    case NC2_SEND_RESULT: {
      const int32_t ok = message.GetInt();
      const int32_t peer = message.GetInt();
      CConsole::print("NET: [%d] send=%d", peer, ok);
      if (!ok && IsPeerIndex(peer, "a send result")) DisconnectPeer(peer);
      break;
    }
    case NC2_CONNECTION_LOST: CConsole::print("NET: connection lost"); break;
    default: break;
  }
}

// Ends the run while the tasks are still listed, since the count and log of failures need them.
// The local agent is not stopped, because the server's Update reaches this function on that very
// thread; the next AdoptLocalAgent stops it.
void CNetComputing::Shutdown() {
  StopThreads();
  failedTasks = 0;
  for (int i = 0; i < tasks.count; ++i) {
    const sNetTask& task = tasks[i];
    if (task.status != NET_TASK_FAILED) continue;
    ++failedTasks;
    // An object deleted during the run was set to null by SendNextTask and is logged without a
    // name.
    if (task.kind == NET_TASK_BLOCK && task.block)
      CConsole::print(1, "NET: task %d failed: terrain block %d:%d", i, task.block->bx,
                      task.block->bz);
    else
      CConsole::print(1, "NET: task %d failed: %s %s", i, TaskKindName(task.kind),
                      task.object ? task.object->Name : "");
  }
  // The threads have been stopped by now, so the packing does not start while a computation goes
  // on.
  if (gObjectManager) {
    gObjectManager->LightmapsComputedHook();
    gObjectManager->GenerateLightmapPaks(nullptr);
  }
  CConsole::print("NET: Shutdown...");
  // Cleared before the lists are emptied, so that gLocalAgent no longer hands messages to this
  // controller.
  active = false;
  DeleteThreads();
  ClearLists();
  AutoShowConsole(false);
}

// ---- the server ----

CNetComputingServer::CNetComputingServer() : CNetComputing(true) { computeLocally = true; }

// Blocks are listed before objects, and a task's position in the list is the number sent with it,
// so the list must stay unchanged during the run.
void CNetComputingServer::ListTasks() {
  if (!gObjectManager) return;
  CTerrain* terrain = gObjectManager->Terrain;
  CSceneIterator walk(gObjectManager, GS_TERRAIN);
  while (CTerrainBlock* block = walk.NextBlock()) {
    if (taskListMode == TASKS_MISSING &&
        FileExists(TerrainLightmapFileName(block->bx, block->bz, "tga").c_str()))
      continue;
    if (taskListMode == TASKS_MARKED) {
      const sTerrainBlockSlot* slot = terrain ? terrain->GetBlockSlot(block->bx, block->bz) : nullptr;
      if (!slot || !slot->Mark) continue;
    }
    sNetTask task;
    task.kind = NET_TASK_BLOCK;
    task.block = block;
    tasks.Add(task, true);
  }
  walk.Restart(GS_BUILDINGS);
  while (CBaseObject* found = walk.Next()) {
    CMeshObject* object = dynamic_cast<CMeshObject*>(found);
    if (!object || object->lightmapExcluded == 1) continue;
    if (taskListMode == TASKS_MARKED && !object->lightmapMark) continue;
    // Prepared here, ahead of the look at the object's lightmaps, just as PrepareSceneForLighting
    // does it on an agent.
    if (CMeshModel* model = object->GetCurrentMesh()) model->PrepareForLighting();
    bool images = false, missing = false;
    for (const auto& lightmap : object->lightmaps) {
      if (!lightmap) continue;
      images = true;
      const std::string file = lightmap->GetFileName();
      // A lightmap without a file name counts as missing, like one whose file does not exist.
      if (file.empty() || !FileExists(file.c_str())) missing = true;
    }
    // An object with three lightmaps and one absent file is listed in each mode, if marked where
    // marks count. With all files present it is left out of TASKS_MISSING, and without lightmaps
    // it is never listed.
    if (taskListMode == TASKS_MISSING ? !missing : !images) continue;
    sNetTask task;
    task.kind = NET_TASK_OBJECT;
    task.object = object;
    tasks.Add(task, true);
  }
}

// Builds the task list first and leaves again if it is empty, before any thread is started. Then
// come the peers, the listening thread, the connections to the agents and last the computing
// thread.
void CNetComputingServer::Start(int32_t mode) {
  if (mode < TASKS_ALL || mode > TASKS_MARKED) {
    CConsole::print(1, "NC: unknown task list mode %d; nothing started", mode);
    return;
  }
  // A second start would leave the first run's threads behind.
  if (active) {
    CConsole::print(1, "NC: the network computation runs already");
    return;
  }
  active = true;
  taskListMode = mode;
  AutoShowConsole(true);
  ClearLists();
  ownId.store(0);
  if (mode == TASKS_ALL) {
    const char* folder = GetSceneLightmapsDirectory();
    CConsole::print("Deleting lightmaps from %s", folder ? folder : "");
    DeleteSceneLightmaps();
  }
  // Every side writes its results there.
  if (const char* folder = GetSceneLightmapsDirectory())
    MakePathFolders((std::string(folder) + "\\lightmaps").c_str());
  ListTasks();
  // tasksNotSent counts the tasks still to hand out, tasksNotDone those without a result. Sending
  // lowers the first, a result the second, and the run ends when the second reaches 0.
  tasksNotDone = tasksNotSent = tasks.count;
  if (tasks.count == 0) {
    CConsole::print("NC: No lightmaps to calculate. Exiting...");
    ClearLists();
    active = false;
    AutoShowConsole(false);
    return;
  }
  AdoptLocalAgent();

  OwnAddresses.assign(1, kLoopback);
  if (localAddress != 0) OwnAddresses.push_back(localAddress);
  std::vector<uint32_t> named;
  if (Sys_ResolveHostAddresses(Sys_GetHostName().c_str(), named))
    OwnAddresses.insert(OwnAddresses.end(), named.begin(), named.end());

  sNetPeer local;
  local.name = "Local";
  local.state = NET_PEER_IDLE;
  peers.Add(std::move(local), true);
  // The local peer skips connecting and loading, since the scene is already open here, and can
  // take a task at the first Update.
  peers[0].state = NET_PEER_ACTIVE;

  std::string list;
  ReadHostList("NetAgents.lst", list);
  bool (*resolve)(const char*, std::vector<uint32_t>&) =
      ResolveHost ? ResolveHost : ResolveWithSystem;
  // Every peer is listed before the listening thread starts and any connection is asked to
  // connect: the listening thread reads the peers and stores into them, which must not move
  // under it.
  for (const std::string& name : ReadNetAgentsList(list)) {
    // The limit includes the local peer at index 0, hence one agent fewer in the message.
    if (peers.count >= NET_MAX_PEERS) {
      CConsole::print(1, "NetAgents.lst: only the first %d agents take part; %s and later are "
                      "left out", NET_MAX_PEERS - 1, name.c_str());
      break;
    }
    std::vector<uint32_t> addresses;
    // A name that does not resolve takes no index: if the second of three names fails, the first
    // agent is peer 1 and the third is peer 2.
    if (!resolve(name.c_str(), addresses)) continue;
    sNetPeer peer;
    peer.name = name;
    peer.addresses = std::move(addresses);
    peer.connection = new CNetConnection(peers.count, name.c_str());
    peer.connection->localAddress = localAddress;
    peer.state = NET_PEER_CONNECTING;
    peers.Add(std::move(peer), true);
  }
  // Listening starts before the agents are contacted, because each agent answers the id it gets by
  // connecting back to this port.
  StartListening(serverPort, localAddress);
  for (int i = 1; i < peers.count; ++i) {
    peers[i].connection->Start();
    PostNetConnect(peers[i].connection, agentPort);
  }
  StartComputeThread();
}

// Moves each peer by at most one step per call, depending on its state; the steps between are made
// by OnMessage when answers arrive.
void CNetComputingServer::Update() {
  if (!active) return;
  if (tasksNotDone <= 0) {
    // Shutdown empties the lists, so nothing below may run after it.
    Shutdown();
    return;
  }
  const int64_t now = Now();
  for (int32_t p = 0; p < peers.count; ++p) {
    sNetPeer& peer = peers[p];
    switch (peer.state) {
      case NET_PEER_DISCONNECTED:
        // Both lost connections and failed attempts wait these 5 s, so an absent agent is not
        // called without pause.
        if (now - peer.disconnectTime > Seconds(5)) {
          CConsole::print("[NET] Reconnecting: %d", p);
          if (peer.connection) {
            peer.state = NET_PEER_CONNECTING;
            PostNetConnect(peer.connection, agentPort);
          } else {
            // The local peer has nothing to connect: its computing thread is always there.
            peer.state = NET_PEER_ACTIVE;
          }
        }
        break;
      case NET_PEER_CATCHING:
        // The agent had 2 s from the sending of its id to connect back; a deadline of 0 means that
        // none is set.
        if (peer.activationDeadline != 0 && now > peer.activationDeadline) DisconnectPeer(p);
        break;
      case NET_PEER_CONNECTED:
        // Once all tasks are handed out, loading the scene would be wasted. If a task comes back
        // from a lost peer, this peer still gets its load command.
        if (tasksNotSent > 0) {
          CConsole::print("[NET] Command: %d LOAD_SCENE", p);
          sThreadMessage load(NC2_LOAD_SCENE);
          load.PutText(GetCurrentSceneFolder());
          SendToPeer(p, load);
          peer.state = NET_PEER_LOADING;
        }
        break;
      case NET_PEER_ACTIVE:
        // Peer 0 is this computer, which takes tasks only if computeLocally is set. A peer with
        // nothing to take stays active and gets a task that returns later.
        if (tasksNotSent > 0 && (p != 0 || computeLocally)) {
          CConsole::print("[NET] Command: %d NEW_TASK", p);
          SendNextTask(p);
        }
        break;
      default: break;
    }
    // Relies on the connected states being numbered above the connecting ones. A peer disconnected
    // in the switch no longer passes, and a ping newer than `now` gives a negative difference,
    // which does no harm.
    if (p >= 1 && peer.connection && peer.state >= NET_PEER_CONNECTED &&
        now - peer.connection->lastPing.load() > Seconds(5)) {
      CConsole::print("[NET] Disconnecting (no ping): %d", p);
      DisconnectPeer(p);
    }
  }
}

// Sends the first free task and returns, so a peer has one task at a time. A task returned by a
// lost peer is found before the later ones.
void CNetComputingServer::SendNextTask(int32_t peer) {
  for (int32_t i = 0; i < tasks.count; ++i) {
    sNetTask& task = tasks[i];
    if (task.status != NET_TASK_FREE) continue;
    // An object the editor deleted since the list was made has nothing left to compute.
    if (task.kind == NET_TASK_OBJECT &&
        !(gObjectManager && gObjectManager->IsObjectPointerValid(task.object))) {
      CConsole::print(1, "NET: task %d: its object is gone", i);
      // Cleared because Shutdown would otherwise read the name of a deleted object. The task
      // counts as both sent and done, or the run would never end.
      task.object = nullptr;
      task.status = NET_TASK_FAILED;
      --tasksNotSent;
      --tasksNotDone;
      continue;
    }
    task.status = NET_TASK_SENT;
    sThreadMessage message(task.kind == NET_TASK_BLOCK ? NC2_NEW_TASK_BLOCK : NC2_NEW_TASK_OBJECT);
    // The computing thread reads the integers in this order, so both sides must change together.
    message.PutInt(i);
    if (task.kind == NET_TASK_BLOCK) {
      message.PutInt(task.block->bx);
      message.PutInt(task.block->bz);
    } else {
      message.PutInt(int32_t(task.object->id));
    }
    --tasksNotSent;
    sNetPeer& p = peers[peer];
    p.task = i;
    p.taskStart = Now();
    p.state = NET_PEER_WORKING;
    p.progress.store(0);
    // This computer's own task goes straight to its computing thread and needs no connection.
    if (peer == 0) {
      HandOver(message);
    } else {
      SendToPeer(peer, message);
    }
    return;
  }
}

// Used when a report does not fit the peer's state: both sides start over, and DisconnectPeer
// frees the peer's task for another one.
void CNetComputingServer::ResetPeer(int32_t peer, int32_t expectedState) {
  sNetPeer& p = peers[peer];
  CConsole::print(1, "Computer %s/%d has invalid status [is=%s/%d, shall be=%s/%d]. Resetting...",
                  p.name.c_str(), peer, NetPeerStateName(p.state), p.state,
                  NetPeerStateName(expectedState), expectedState);
  // A peer already disconnected keeps its waiting time and its reset count; a late report must not
  // prolong the wait.
  if (p.state <= NET_PEER_DISCONNECTED) return;
  // The reset goes out before the socket closes, or the agent would never hear of it.
  if (p.connection) {
    sThreadMessage reset(NC2_RESET);
    PostNetSend(p.connection, reset, true);
  }
  DisconnectPeer(peer);
  ++p.resets;
}

// Adds to the base version the return of the peer's unfinished task. With 10 tasks, 4 done and 2
// sent, 4 are not sent and 6 not done; losing one peer makes that 5 and still 6.
void CNetComputingServer::DisconnectPeer(int32_t peer) {
  if (peer < 0 || peer >= peers.count) return;
  CNetComputing::DisconnectPeer(peer);
  sNetPeer& p = peers[peer];
  // Only a task still marked as sent is freed; one with a result must not be computed again.
  if (p.task >= 0 && p.task < tasks.count && tasks[p.task].status == NET_TASK_SENT) {
    tasks[p.task].status = NET_TASK_FREE;
    ++tasksNotSent;
  }
  p.task = -1;
  p.taskStart = 0;
  p.progress.store(0);
}

void CNetComputingServer::OnFinished(sThreadMessage& message) {
  const int32_t peer = message.GetInt();
  const uint32_t command = message.GetUInt();
  message.GetInt();  // the task index: the peer's own task is the one it finished
  // The status may be absent: an agent's report on CATCH_ID ends after the third integer and
  // counts as success.
  const int32_t status =
      message.ReadPosition + 4 <= message.Length ? message.GetInt() : NC2_STATUS_OK;
  CConsole::print("NET: [%d] finished", peer);
  if (!IsPeerIndex(peer, "a finished report")) return;
  sNetPeer& p = peers[peer];
  switch (command) {
    case NC2_LOAD_SCENE:
      if (p.state != NET_PEER_LOADING) {
        ResetPeer(peer, NET_PEER_LOADING);
      } else if (status != NC2_STATUS_OK) {
        // Tasks sent to a peer without the scene could only fail: try it again later.
        CConsole::print(1, "NET: [%d] could not load the scene", peer);
        // After 5 s Update connects the peer again, which leads to a new load command.
        DisconnectPeer(peer);
      } else {
        p.state = NET_PEER_ACTIVE;
      }
      break;
    case NC2_NEW_TASK_OBJECT:
    case NC2_NEW_TASK_BLOCK:
      if (p.task >= 0 && p.task < tasks.count) {
        sNetTask& task = tasks[p.task];
        // A task is counted once only; a second decrement would end the run with other tasks still
        // open.
        if (task.status != NET_TASK_DONE && task.status != NET_TASK_FAILED) {
          --tasksNotDone;
          task.status = status == NC2_STATUS_OK ? NET_TASK_DONE : NET_TASK_FAILED;
          if (task.status == NET_TASK_FAILED)
            CConsole::print(1, "NET: [%d] task %d failed", peer, p.task);
        }
      }
      if (p.state == NET_PEER_WORKING) {
        p.task = -1;
        p.workingTime += Now() - p.taskStart;
        p.taskStart = 0;
        p.progress.store(0);
        ++p.tasksDone;
        p.state = NET_PEER_ACTIVE;
      } else {
        // A disconnected peer has no task any more, so its late result changes no counter and ends
        // here.
        ResetPeer(peer, NET_PEER_WORKING);
      }
      break;
    case NC2_CATCH_ID:
      if (p.state == NET_PEER_CATCHING) {
        CConsole::print("NET: SERVER. ACTIVATING %d", peer);
        // The agent has connected back, so the deadline no longer applies. The next Update sends
        // it the load command.
        p.activationDeadline = 0;
        p.state = NET_PEER_CONNECTED;
        if (p.connection) {
          // The pings are counted from the activation, not from the connection's creation.
          p.connection->lastPing.store(Now());
          p.connection->Activate();
        }
      } else {
        ResetPeer(peer, NET_PEER_CATCHING);
      }
      break;
    default: CConsole::print(1, "NET: [%d] finished an unknown command %u", peer, command); break;
  }
}

void CNetComputingServer::OnMessage(uint32_t code, sThreadMessage& message) {
  switch (code) {
    case NC2_CONNECTED: {
      const int32_t ok = message.GetInt();
      const int32_t peer = message.GetInt();
      CConsole::print("NET: [%d] connected=%d", peer, ok);
      if (!IsPeerIndex(peer, "a connection result")) return;
      sNetPeer& p = peers[peer];
      if (!ok) {
        // Counted as a disconnection, so the next attempt waits its 5 s.
        p.state = NET_PEER_DISCONNECTED;
        p.disconnectTime = Now();
        return;
      }
      // The agent will connect back to this text, so a chosen local address goes before the host
      // name.
      const std::string name =
          localAddress != 0 ? Sys_AddressText(localAddress) : Sys_GetHostName();
      // The name must reach the agent whole, or it would connect back to another computer.
      sThreadMessage catchId(NC2_CATCH_ID);
      if (!catchId.PutText(name.c_str()) || !catchId.PutInt(peer)) {
        CConsole::print(1, "NET: this computer's name (%zu characters) does not fit a message",
                        name.size());
        DisconnectPeer(peer);
        return;
      }
      p.state = NET_PEER_CATCHING;
      // If the agent does not report back in these 2 s, Update disconnects it and later tries
      // again.
      p.activationDeadline = Now() + Seconds(2);
      SendToPeer(peer, catchId);
      break;
    }
    case NC2_FINISHED: OnFinished(message); break;
    default: CNetComputing::OnMessage(code, message); break;
  }
}

// ---- the agent ----

CNetComputingAgent::CNetComputingAgent() : CNetComputing(false) {}

// An agent only waits: it has a single peer entry for the server, with no connection until a
// CATCH_ID arrives. The server lists are filled before the listening thread starts, because that
// thread checks addresses against them.
void CNetComputingAgent::Start() {
  if (active) {
    CConsole::print(1, "NC: the network agent runs already");
    return;
  }
  active = true;
  ClearLists();
  AdoptLocalAgent();
  sNetPeer server;
  server.name = "Remote";
  server.state = NET_PEER_IDLE;
  peers.Add(std::move(server), true);
  // Forgets the server of an earlier run, so that commands are refused until a new CATCH_ID comes.
  caughtServer.store(0);
  ServerAddresses.clear();
  std::string list;
  HasServerList = ReadHostList("NetServers.lst", list);
  for (const std::string& name : ReadNetAgentsList(list)) {
    std::vector<uint32_t> addresses;
    if (Sys_ResolveHostAddresses(name.c_str(), addresses))
      ServerAddresses.insert(ServerAddresses.end(), addresses.begin(), addresses.end());
  }
  uint32_t listenOn = localAddress;
  if (!HasServerList) {
    // Without a list only this computer may hand out tasks: nothing else need reach the port.
    if (listenOn == 0) listenOn = kLoopback;
    CConsole::print("NET: no NetServers.lst in %s: only this computer's server is heard; list "
                    "the servers' names there, one a line, to take tasks from them",
                    gMainFeel ? gMainFeel->GetGlobalsDirectory() : "the globals folder");
  }
  StartListening(agentPort, listenOn);
  StartComputeThread();
}

void CNetComputingAgent::OnMessage(uint32_t code, sThreadMessage& message) {
  switch (code) {
    case NC2_LOAD_SCENE:
    case NC2_NEW_TASK_OBJECT:
    case NC2_NEW_TASK_BLOCK:
      CConsole::print("NET: %d PASSING NC2_COMMAND", ownId.load());
      dropNextResult = false;
      HandOver(message);
      break;
    case NC2_FINISHED:
      CConsole::print("NET: %d PASSING NC2_FINISHED", ownId.load());
      if (dropNextResult) {
        dropNextResult = false;
        break;
      }
      // Passed on unchanged, since the computing thread has already put this agent's id in front.
      if (peers.count > 0) SendToPeer(0, message);
      break;
    case NC2_CATCH_ID: {
      const std::string server = message.GetText();
      const int32_t id = message.GetInt();
      CConsole::print("NET: CATCH_ID SERVER %s MY_ID %d", server.c_str(), id);
      // The id names this agent in every report: one the server cannot have given is refused.
      if (id < 1 || id >= NET_MAX_PEERS) {
        CConsole::print(1, "NET: CATCH_ID from %s refused: the id %d lies outside 1 to %d",
                        server.c_str(), id, NET_MAX_PEERS - 1);
        break;
      }
      if (peers.count == 0) break;
      ownId.store(id);
      sNetPeer& p = peers[0];
      // The agent's reports go over this second connection, from here to the server, and not over
      // the one that brought the id.
      auto* connection = new CNetConnection(0, server.c_str());
      connection->localAddress = localAddress;
      CNetConnection* earlier;
      {
        // StorePing uses the pointer under the same lock, so after the exchange it can no longer
        // find the earlier connection. Stopping and deleting come after the release, so that pings
        // are not held up meanwhile.
        std::lock_guard<std::mutex> guard(PeerLock);
        earlier = p.connection;
        p.connection = connection;
      }
      // A connection to an earlier server would otherwise run on unused until the program ends.
      if (earlier) {
        earlier->Stop();
        delete earlier;
      }
      connection->Start();
      PostNetConnect(connection, serverPort);
      break;
    }
    case NC2_CONNECTED: {
      const int32_t ok = message.GetInt();
      const int32_t peer = message.GetInt();
      CConsole::print("NET: [%d] connected to server = %d", peer, ok);
      if (peers.count == 0) break;
      sNetPeer& p = peers[0];
      if (!ok) {
        // The agent does not try again by itself: the server's deadline passes, it reconnects and
        // sends a new id.
        p.state = NET_PEER_IDLE;
        break;
      }
      p.state = NET_PEER_CONNECTED;
      if (p.connection) p.connection->Activate();
      // Tells the server that the id has arrived, which moves this peer there from catching to
      // connected. The 0 stands in the place of the task index.
      sThreadMessage caught(NC2_FINISHED);
      caught.PutInt(ownId.load());
      caught.PutInt(int32_t(NC2_CATCH_ID));
      caught.PutInt(0);
      SendToPeer(0, caught);
      break;
    }
    // The server has given the peer's task back to its list, so the next result is kept from it.
    // The flag is cleared by that result or by a new command.
    case NC2_RESET: dropNextResult = true; break;
    default: CNetComputing::OnMessage(code, message); break;
  }
}
