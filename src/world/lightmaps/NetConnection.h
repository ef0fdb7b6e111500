// One network connection of the lightmap computation, a thread of its own: an outgoing
// connection to one computer (connects, sends and pings on request), or the listening connection
// that accepts what the other side sends and receives it. Results and received messages go to
// the local agent (gLocalAgent); pings are stored straight into the controller's peer.
//
// Wire: each message is an int32 length L (little-endian) and the first L bytes of its record,
// the int32 code and its fields; L counts the code.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/ThreadMessage.h"
#include "core/WorkerThread.h"
#include "platform/Platform.h"

class CNetConnection : public CWorkerThread {
 public:
  enum : int32_t { STATE_CLOSED = 0, STATE_CONNECTED = 1, STATE_ACTIVE = 2 };
  enum : int { MAX_SOCKETS = 64, kReceiveBufferSize = 65536, kSendTimeoutMs = 100 };
  // One computer may hold this many accepted connections at once, so that it cannot take every
  // slot.
  enum : int { kMaxConnectionsPerAddress = 8 };
  // Slots of the local agent's ring that received messages leave free, for the results of the
  // other threads.
  enum : int { kLocalAgentReserve = 64 };
  // An accepted connection that sends no whole message for this long is closed: the peers ping
  // every 100 ms.
  static constexpr int kIdleTimeoutMs = 10000;

  // A null host name makes a listening connection.
  CNetConnection(int32_t peerIndex, const char* hostName);
  ~CNetConnection() override;
  CNetConnection(const CNetConnection&) = delete;
  CNetConnection& operator=(const CNetConnection&) = delete;

  void Start();
  void Stop();
  // Any thread (the controller's when it disconnects the peer).
  void CloseSocket();
  // Connected becomes active: pings are sent from now on.
  void Activate();

  void OnMessage(uint32_t code, sThreadMessage& message) override;
  // The idle step: a ping on an active outgoing connection, the sockets' events on a listening
  // one.
  void OnIdle() override;

  bool Connect();
  bool Listen();
  void Release();
  void SendPing();

  // The port a listening connection was bound to (the one asked for, or the free one the system
  // chose for port 0); 0 before it listens.
  int GetListeningPort() const { return BoundPort.load(); }
  // 0 while the listening socket is not set up yet, 1 once it listens, -1 when it could not.
  int ListenState() const { return ListenResult.load(); }
  int AcceptedCount() const;

  // How long an accepted connection may stay without a whole message; set before Start.
  int idleTimeoutMs = kIdleTimeoutMs;

  // Stored by other threads (the receiving side's pings), read by the controller.
  std::atomic<int32_t> state{STATE_CLOSED};
  std::atomic<int64_t> lastPing{0};
  std::atomic<int32_t> remotePriorityClass{0};
  std::atomic<int32_t> sendFailures{0};
  std::atomic<int32_t> connectAttempts{0};
  std::atomic<int32_t> closes{0};

  const int32_t peerIndex;
  const std::string hostName;  // empty for a listening connection
  int32_t port = 0;
  int32_t listeningPort = 0;
  // The address this side binds to for listening and sending; 0 any. Set before Start.
  uint32_t localAddress = 0;

  // With this on, connections start no thread and touch no socket: they record, in order,
  // everything the controller asks of them ("start", "stop", "connect <port>", "listen <port>",
  // "send <code>", "close", "activate") and keep the messages handed over for sending. The
  // controller's own rules are tested so.
  static inline bool RecordOnly = false;
  const bool Recording;  // RecordOnly when this connection was made
  std::vector<std::string> record;
  std::vector<sThreadMessage> sent;

 protected:
  // One send call on the outgoing socket; the bytes sent, -1 with *error on a failure.
  virtual long SendOnSocket(const uint8_t* bytes, size_t size, int* error);

 private:
  struct sAccepted {
    SysSocket socket = SYS_NO_SOCKET;
    uint32_t address = 0;
    std::vector<uint8_t> kept;  // bytes of a message not yet complete, or not yet delivered
    bool held = false;          // kept holds whole messages the local agent had no room for
    int64_t lastWholeMs = 0;    // when it last sent a whole message (or was accepted)
  };

  // Sends L and the message's bytes; false (with the error line) on a failure. A send cut short
  // leaves the stream out of step, so its socket is closed.
  bool SendMessage(const uint8_t* message, int32_t length);
  void PollSockets();
  void Accept();
  void Receive(sAccepted& slot);
  // Walks the slot's kept and new bytes; whatever the local agent has no room for stays kept
  // and the socket is not read again until it went out.
  void Walk(sAccepted& slot, const uint8_t* bytes, size_t size);
  void CloseAccepted(sAccepted& slot, bool lost);
  // A whole message from the wire: checked, then a ping is stored and anything else posted to
  // the local agent. False when the local agent had no room: the message must be kept.
  static bool DeliverReceived(sThreadMessage& message, uint32_t address);

  mutable std::mutex SocketLock;  // the outgoing socket: the controller may close it
  SysSocket Socket = SYS_NO_SOCKET;
  SysSocket ListeningSocket = SYS_NO_SOCKET;
  std::atomic<int> BoundPort{0};
  std::atomic<int> ListenResult{0};
  std::vector<sAccepted> Accepted;  // the listening thread's alone
  std::atomic<int> AcceptedInUse{0};
  std::vector<uint8_t> ReceiveBuffer;
  bool Released = false;
};

// Walks received bytes: appends them to what the socket kept and hands each whole message, in
// order, to the callback, keeping an incomplete tail for the next receive. A callback that
// answers false could not take its message: the walk stops there and keeps it and the rest. False
// when a length lies outside 4 to 512 (the message record); *badLength then names it and the
// socket must be closed, since nothing after it can be framed.
bool WalkNetReceive(std::vector<uint8_t>& kept, const uint8_t* bytes, size_t size,
                    const std::function<bool(sThreadMessage&)>& deliver, int32_t* badLength);
// Whether a message from the wire is one this side hears (the server: NC2_FINISHED and
// NC2_PING; an agent: the commands, NC2_PING, NC2_CATCH_ID and NC2_RESET) with the length its
// fields need; a text field must end inside the message. *why receives the reason otherwise.
bool IsWellFormedNetMessage(const sThreadMessage& message, bool server, const char** why);

void PostNetConnect(CNetConnection* connection, int32_t port);
void PostNetListen(CNetConnection* connection, int32_t port);
// Hands a message to the connection for sending. A message of more than 503 bytes is not sent:
// an error line, and a failed send result to the local agent. With waitUntilSent the call
// returns only once the connection has sent it (or failed to), so that a close that follows
// cannot overtake it. Without it the call never waits: false when the connection's ring is full
// and the message was not taken (the caller keeps it for later).
bool PostNetSend(CNetConnection* connection, sThreadMessage& message, bool waitUntilSent = false);
