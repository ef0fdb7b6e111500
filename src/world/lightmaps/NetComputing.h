// The network lightmap computation: a server (start mode 0) lists a scene's lightmaps as tasks
// and hands them out one at a time to the agents of its list file and to itself, watching every
// agent with pings; an agent (start mode 1) loads the server's scene on request and computes one
// object's or one block's lightmaps per task. The lightmaps travel as files in the scene's
// lightmap folder, which every machine reaches under the same path; the network carries only
// commands, acknowledgements and pings.
//
// The controller runs on whichever thread pumps the local agent (gLocalAgent): every message of
// the connections and the computing thread reaches it there, and its Update runs there, so it
// needs no lock. The program that runs a computation (a tool in start mode 0 or 1, or an editor)
// pumps gLocalAgent from its main loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/Dynarray.h"
#include "core/WorkerThread.h"

class CMeshObject;
class CNetComputeThread;
class CNetConnection;
class CTerrainBlock;

enum : uint32_t {
  NC2_LOAD_SCENE = 70,       // scene folder path
  NC2_NEW_TASK_OBJECT = 71,  // task index, object id
  NC2_NEW_TASK_BLOCK = 72,   // task index, block x, block z
  NC2_FINISHED = 73,         // sender id, finished command, task index, status (optional)
  NC2_CONNECT = 74,          // port
  NC2_CONNECTED = 75,        // success, peer index
  NC2_SEND = 76,             // length, message
  NC2_SEND_RESULT = 77,      // success, peer index
  NC2_LISTEN = 78,           // port
  NC2_CONNECTION_LOST = 79,  // address
  NC2_PING = 80,             // sender id (from an agent also progress and priority class)
  NC2_CATCH_ID = 81,         // server host name, the agent's id
  NC2_RESET = 82,
};

// The status of a finished command. A report without one comes from a peer that reports only
// successes.
enum : int32_t { NC2_STATUS_OK = 0, NC2_STATUS_FAILED = 1 };

enum : int32_t { NET_SERVER_PORT = 20320, NET_AGENT_PORT = 20321 };
// The server lists at most this many peers (itself included); an agent takes only an id below.
enum : int32_t { NET_MAX_PEERS = 1024 };

enum : int32_t { NET_TASK_BLOCK = 1, NET_TASK_OBJECT = 2 };
// A failed task is no longer undone, but it is not done either.
enum : int32_t { NET_TASK_FREE = 0, NET_TASK_SENT = 1, NET_TASK_DONE = 2, NET_TASK_FAILED = 3 };

struct sNetTask {
  int32_t kind = 0;
  CTerrainBlock* block = nullptr;  // a block task's
  CMeshObject* object = nullptr;   // an object task's
  int32_t status = NET_TASK_FREE;
};

enum : int32_t {
  NET_PEER_DISCONNECTED = 0,
  NET_PEER_IDLE = 1,
  NET_PEER_CONNECTING = 2,
  NET_PEER_CATCHING = 3,  // connected, waiting for the agent to connect back
  NET_PEER_CONNECTED = 4,
  NET_PEER_LOADING = 5,
  NET_PEER_ACTIVE = 6,
  NET_PEER_WORKING = 7,
};
// The state's name as messages show it; "?" outside the eight states.
const char* NetPeerStateName(int32_t state);

// One computer; index 0 is the local side.
struct sNetPeer {
  sNetPeer() = default;
  sNetPeer(sNetPeer&& other) noexcept;
  sNetPeer& operator=(sNetPeer&&) = delete;

  std::string name;
  CNetConnection* connection = nullptr;  // owned; null for the server's local peer
  int32_t state = NET_PEER_DISCONNECTED;
  int32_t task = -1;
  int32_t tasksDone = 0;
  int64_t workingTime = 0;     // ticks
  int64_t taskStart = 0;       // ticks; 0 none
  int64_t disconnectTime = 0;  // ticks; 0 never
  // The bits of the float share of the current task done, as the agent's pings report it; stored
  // by the receiving thread.
  std::atomic<uint32_t> progress{0};
  int64_t activationDeadline = 0;  // ticks; 0 none
  int32_t resets = 0;
  // The addresses the computer's name resolved to when the list was read: what arrives from it
  // must come from one of them.
  std::vector<uint32_t> addresses;
};

class CNetComputing {
 public:
  explicit CNetComputing(bool server);
  // Stops and deletes the threads, without writing anything.
  virtual ~CNetComputing();
  CNetComputing(const CNetComputing&) = delete;
  CNetComputing& operator=(const CNetComputing&) = delete;

  virtual void DisconnectPeer(int32_t peer);
  // The message's code has been read; its fields follow.
  virtual void OnMessage(uint32_t code, sThreadMessage& message);
  virtual void Update() {}

  // Stops and deletes every network thread, writes the lightmap paks and empties the lists.
  void Shutdown();
  // Any thread: the share of the local computation done, kept as peer 0's progress.
  void SetLocalProgress(float done);
  float GetPeerProgress(int32_t peer) const;

  bool IsActive() const { return active; }

  // The listening thread's questions, answered from what Start set up before it listened. The
  // server hears only the agents of its list and itself; an agent connects only the servers of
  // its "NetServers.lst" (without one, this computer alone), takes NC2_CATCH_ID only from them
  // and everything else only from the server it caught.
  bool AcceptsConnectionFrom(uint32_t address) const;
  // False while the controller holds work it could not hand on yet: the listening thread then
  // reads nothing more, so that a flood waits in the sockets.
  bool TakesMoreInput() const { return HeldCount.load() == 0; }
  // Hands on what waits, in order, as far as the threads' rings take it; after each wake-up of
  // the local agent.
  void HandOnHeld();
  // The listening socket's state (CNetConnection::ListenState); -1 without one.
  int ListeningState() const;
  // The message is well formed (IsWellFormedNetMessage); its read position is left anywhere.
  bool AcceptsWireMessage(sThreadMessage& message, uint32_t address);
  // A ping that passed the checks: the sender's last ping time and, on the server, the agent's
  // progress and priority class.
  void StorePing(sThreadMessage& message);
  uint32_t LocalProgressBits() const;

  // Where this side listens and connects, and the address it binds both to (0 any); set before
  // Start. The server's NC2_CATCH_ID names the bound address when there is one, so that the
  // agent connects back to where the server listens.
  int32_t serverPort = NET_SERVER_PORT;
  int32_t agentPort = NET_AGENT_PORT;
  uint32_t localAddress = 0;

  const bool IsServer;
  Dynarray<sNetTask> tasks;
  Dynarray<sNetPeer> peers;
  int32_t tasksNotDone = 0;
  int32_t tasksNotSent = 0;
  // The agent's peer index at the server (0 on the server); read by the connection threads.
  std::atomic<int32_t> ownId{0};
  CNetConnection* listening = nullptr;       // owned
  CNetComputeThread* computeThread = nullptr;  // owned
  bool active = false;
  // The server's: the local peer 0 takes tasks. The agent's: the next finished report of the
  // computing thread is dropped (set by NC2_RESET).
  bool computeLocally = false;
  bool dropNextResult = false;
  // The tasks the last run's Shutdown found failed.
  int32_t failedTasks = 0;
  // The agent's: the address the accepted NC2_CATCH_ID came from; 0 before one.
  std::atomic<uint32_t> caughtServer{0};

 protected:
  // Makes the calling thread the one that pumps the local agent, and empties its queue.
  static void AdoptLocalAgent();
  void StopThreads();
  void DeleteThreads();
  void ClearLists();
  void StartComputeThread();
  // Hands a message to a peer's connection; false (with an error line) when it has none. A
  // connection whose ring is full gets it later, from HandOnHeld.
  bool SendToPeer(int32_t peer, sThreadMessage& message, bool waitUntilSent = false);
  // The command goes to the computing thread when its ring has room, else it waits here: the
  // thread that runs the controller must never wait for the computing thread, which waits for
  // it.
  void HandOver(sThreadMessage& message);
  bool IsPeerIndex(int32_t peer, const char* what) const;
  void StartListening(int32_t port, uint32_t address);

  // Guards the peers' connection pointers against the agent's swap while a ping is stored.
  std::mutex PeerLock;
  std::vector<uint32_t> OwnAddresses;     // the server's: 127.0.0.1, the bound one, its name's
  std::vector<uint32_t> ServerAddresses;  // the agent's: those of "NetServers.lst"
  bool HasServerList = false;

 private:
  struct sHeldSend {
    int32_t peer;
    sThreadMessage message;
  };
  void Hold();  // notes what waits for the listening thread
  void ClearHeld();

  std::deque<sThreadMessage> HeldCommands;
  std::deque<sHeldSend> HeldSends;
  std::atomic<int32_t> HeldCount{0};
};

class CNetComputingServer : public CNetComputing {
 public:
  enum : int32_t { TASKS_ALL = 0, TASKS_MISSING = 1, TASKS_MARKED = 2 };

  CNetComputingServer();

  // Lists the tasks of the mode (all lightmaps, those whose files are missing, or the marked
  // blocks and objects) and starts the network.
  void Start(int32_t mode);
  void Update() override;
  void SendNextTask(int32_t peer);
  void ResetPeer(int32_t peer, int32_t expectedState);
  void DisconnectPeer(int32_t peer) override;
  void OnMessage(uint32_t code, sThreadMessage& message) override;

  int32_t taskListMode = TASKS_ALL;

  // An agent's addresses (false when its name does not resolve); a test may put its own.
  static inline bool (*ResolveHost)(const char* name, std::vector<uint32_t>& addresses) = nullptr;

 private:
  void ListTasks();
  void OnFinished(sThreadMessage& message);
};

class CNetComputingAgent : public CNetComputing {
 public:
  CNetComputingAgent();
  void Start();
  void OnMessage(uint32_t code, sThreadMessage& message) override;
};

// The controller's message hub: every network thread posts to it; it forwards each message to
// gNetComputing while the controller is active, and runs its Update after each wake-up. It runs
// on the thread that pumps it (Pump), waiting at most 50 ms for messages.
class CLocalAgentThread : public CWorkerThread {
 public:
  CLocalAgentThread();
  void OnMessage(uint32_t code, sThreadMessage& message) override;
  void OnIdle() override;
};

extern CLocalAgentThread gLocalAgent;
extern CNetComputing* gNetComputing;  // null unless a network start mode made one

// The host names of an agents list ("NetAgents.lst"): one a line, blank lines skipped; a name of
// more than 259 characters is skipped with a warning.
std::vector<std::string> ReadNetAgentsList(std::string_view text);
// Whether a scene path from the wire names a scene inside the scenes folder: below it, with no
// ".." step, drive or second root.
bool IsScenePathInsideScenesFolder(const char* path);
// Runs the prepare-for-lighting step of every mesh object's model that takes part in lightmaps.
void PrepareSceneForLighting();
