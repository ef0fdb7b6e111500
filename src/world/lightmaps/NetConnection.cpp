/*
 * Carries the messages of the lightmap network over TCP, each framed by a four-byte length. An
 * outgoing connection gets its connect and send commands through its thread's ring, writes to one
 * socket and posts the results to gLocalAgent. A listening one accepts sockets, cuts the received
 * bytes into messages, checks them and passes them to gLocalAgent, except for pings, which it
 * stores in the controller directly. When gLocalAgent has no room, the undelivered bytes stay in
 * the accepted slot and reading from it pauses. The outgoing socket is shared between threads
 * under SocketLock; the listening and accepted sockets are worked without a lock. A connection
 * made to record runs no thread and notes its calls instead.
 */
#include "world/lightmaps/NetConnection.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/Console.h"
#include "world/lightmaps/NetComputing.h"

namespace {

// A host that does not answer must not hold the thread (and the shutdown that waits for it).
constexpr int kConnectTimeoutMs = 2000;
// How long the listening thread waits for socket events before it looks at its ring again.
constexpr int kPollTimeoutMs = 20;
constexpr int kListenBacklog = 5;
// NC2_SEND carries its code and the length before the message: 8 bytes of the record.
constexpr uint32_t kSendOverhead = 8;

// Reads the code without moving the read position. A message of fewer than 4 bytes gives 0, which
// is none of the NC2 codes.
uint32_t CodeOf(const sThreadMessage& message) {
  uint32_t code = 0;
  if (message.Length >= 4) std::memcpy(&code, message.Payload, 4);
  return code;
}

// Copies instead of casting, because a length prefix can start at any offset of the kept bytes and
// so may be unaligned. The bytes are taken in the machine's own order, as SendMessage writes them.
int32_t IntAt(const uint8_t* bytes) {
  int32_t value;
  std::memcpy(&value, bytes, 4);
  return value;
}

// Where the text that starts at the offset ends (its NUL), or -1 when it does not end inside.
int TextEnd(const sThreadMessage& message, uint32_t offset) {
  // Length and offset are unsigned: without this test an offset past the end would wrap the
  // subtraction below into a huge search size.
  if (offset >= message.Length) return -1;
  const void* nul = std::memchr(message.Payload + offset, '\0', message.Length - offset);
  return nul ? int(static_cast<const uint8_t*>(nul) - message.Payload) : -1;
}

// A steady clock, so that setting the system time neither closes accepted connections early nor
// keeps idle ones open.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// From the pumping thread itself, or from a connection thread. A connection's send result never
// waits for room: the pumping thread may be waiting in a Send for this connection. Its
// connection result waits, but not past the connection's stop.
void PostResult(uint32_t code, int32_t ok, int32_t peer, const CWorkerThread* poster = nullptr) {
  sThreadMessage result(code);
  result.PutInt(ok);
  result.PutInt(peer);
  if (!poster) {
    gLocalAgent.Post(result);
  } else if (code == NC2_CONNECTED) {
    gLocalAgent.PostFrom(*poster, result);
  } else if (!gLocalAgent.TryPost(result)) {
    CConsole::print(1, "NET: the send result %d of peer %d was dropped: the local agent's queue "
                    "is full", ok, peer);
  }
}

}  // namespace

// Appends the new bytes to what an earlier call left, then delivers each whole message in order.
// With 20 bytes holding a prefix of 12, its 12 bytes and a prefix of 8, one message is delivered,
// 16 bytes are erased and the last 4 wait for more. Returns false only for an impossible length,
// after which nothing is kept, as the start of the next message can no longer be found. A call
// with size 0 only retries the kept bytes.
bool WalkNetReceive(std::vector<uint8_t>& kept, const uint8_t* bytes, size_t size,
                    const std::function<bool(sThreadMessage&)>& deliver, int32_t* badLength) {
  if (size > 0) kept.insert(kept.end(), bytes, bytes + size);
  size_t at = 0;
  while (kept.size() - at >= 4) {
    const int32_t length = IntAt(kept.data() + at);
    // Tested before the cast to size_t and the copy: a negative length is caught by the lower
    // bound, and the upper bound keeps the memcpy inside Payload.
    if (length < 4 || length > int32_t(sThreadMessage::kPayloadSize)) {
      if (badLength) *badLength = length;
      kept.clear();
      return false;
    }
    if (kept.size() - at - 4 < size_t(length)) break;
    sThreadMessage message;
    std::memcpy(message.Payload, kept.data() + at + 4, size_t(length));
    message.Length = uint32_t(length);
    message.ReadPosition = 0;
    // A refused message is not counted in "at", so its prefix and bytes stay at the front and it
    // is offered again on the next call, ahead of later ones.
    if (!deliver(message)) break;
    at += 4 + size_t(length);
  }
  kept.erase(kept.begin(), kept.begin() + long(at));
  return true;
}

// Checks code and length against the fields that the receiving side reads, so that later readers
// can rely on them being there. The lengths include the 4 bytes of the code. "why" is written only
// on failure, and a null one is redirected to a local.
bool IsWellFormedNetMessage(const sThreadMessage& message, bool server, const char** why) {
  const char* unused;
  if (!why) why = &unused;
  const uint32_t length = message.Length;
  const uint32_t code = CodeOf(message);
  bool heard = true, fits = false;
  if (server) {
    switch (code) {
      // Code and three integers make 16 bytes; the optional status makes 20.
      case NC2_FINISHED: fits = length == 16 || length == 20; break;
      // The agent's ping as SendPing builds it: code, id, progress bits and priority class, 4
      // bytes each. The server's ping has only code and id, hence the 8 bytes on the other side.
      case NC2_PING: fits = length == 16; break;
      default: heard = false; break;
    }
  } else {
    switch (code) {
      // The path's NUL must be the last byte, so nothing can trail it. The shortest form, 5 bytes,
      // is the code and an empty path.
      case NC2_LOAD_SCENE: fits = length >= 5 && TextEnd(message, 4) == int(length) - 1; break;
      case NC2_NEW_TASK_OBJECT: fits = length == 12; break;
      case NC2_NEW_TASK_BLOCK: fits = length == 16; break;
      case NC2_PING: fits = length == 8; break;
      // The host name's NUL must be followed by exactly the 4 bytes of the id. With a three-letter
      // name the length is 12: code 0 to 3, name 4 to 6, NUL at 7 (12 - 5), id 8 to 11.
      case NC2_CATCH_ID: fits = length >= 9 && TextEnd(message, 4) == int(length) - 5; break;
      case NC2_RESET: fits = length == 4; break;
      default: heard = false; break;
    }
  }
  if (!heard) {
    *why = "its code does not travel to this side";
    return false;
  }
  if (!fits) {
    *why = "its length does not fit its fields";
    return false;
  }
  return true;
}

// RecordOnly is copied into Recording here, so changing it later does not alter an existing
// connection. A null hostName marks the listening side in the thread's name.
CNetConnection::CNetConnection(int32_t peerIndex, const char* hostName)
    : CWorkerThread(100, true),
      peerIndex(peerIndex),
      hostName(hostName ? hostName : ""),
      Recording(RecordOnly),
      Accepted(MAX_SOCKETS) {
  std::snprintf(Name, sizeof Name, "NC_net %s", hostName ? hostName : "listen");
}

// The thread is stopped before Release runs here, because until then it may still be using the
// sockets. If it already released them on TM_STOP, the second call does nothing.
CNetConnection::~CNetConnection() {
  if (Recording) return;
  CWorkerThread::Stop();
  // A thread that never ran has released nothing.
  Release();
}

void CNetConnection::Start() {
  if (Recording) {
    record.push_back("start");
    return;
  }
  CWorkerThread::Start(nullptr);
}

void CNetConnection::Stop() {
  if (Recording) {
    record.push_back("stop");
    return;
  }
  CWorkerThread::Stop();
}

// Can be called without an open socket: the state becomes closed either way. "closes" then counts
// only when recording, where there is no real socket to close. It takes SocketLock, so a caller
// must not hold it.
void CNetConnection::CloseSocket() {
  if (Recording) record.push_back("close");
  std::lock_guard<std::mutex> guard(SocketLock);
  if (Socket != SYS_NO_SOCKET) {
    Sys_CloseSocket(Socket);
    Socket = SYS_NO_SOCKET;
    ++closes;
  } else if (Recording) {
    ++closes;
  }
  state.store(STATE_CLOSED);
}

// Moves only from connected to active. A connection that was closed in the meantime stays closed
// instead of being marked active without a socket.
void CNetConnection::Activate() {
  if (Recording) record.push_back("activate");
  int32_t connected = STATE_CONNECTED;
  state.compare_exchange_strong(connected, STATE_ACTIVE);
}

int CNetConnection::AcceptedCount() const { return AcceptedInUse.load(); }

// Works on a local socket until the connection stands, so SocketLock is not held during the
// resolving and connecting, which can block. Of the resolved addresses only the first is tried.
// Each failure after the socket's creation ends in the one close below.
bool CNetConnection::Connect() {
  ++connectAttempts;
  const char* host = hostName.c_str();
  std::vector<uint32_t> addresses;
  int error = 0;
  if (!Sys_ResolveHostAddresses(host, addresses, &error)) {
    if (!Sys_IsDottedAddress(host))
      CConsole::print(1, "NET: Cannot resolve address [%s]: Error %d", host, error);
    else
      CConsole::print(1, "NET: gethostbyname error (%s)", host);
    return false;
  }
  const SysSocket socket = Sys_CreateStreamSocket(&error);
  if (socket == SYS_NO_SOCKET) {
    CConsole::print(1, "NET: socket() failed with error %d", error);
    return false;
  }
  // SendMessage holds SocketLock while it sends, so this time-out also bounds how long CloseSocket
  // or Release can wait for the lock.
  bool ok = Sys_SetSendTimeout(socket, kSendTimeoutMs, &error);
  if (!ok) CConsole::print(1, "NET: setsockopt() failed: %d", error);
  // Port 0 leaves the choice of the outgoing port to the system; only the address is fixed.
  if (ok && localAddress != 0) {
    ok = Sys_BindSocket(socket, localAddress, 0, false, &error);
    if (!ok) CConsole::print(1, "NET: bind() failed with error %d", error);
  }
  if (ok) {
    ok = Sys_ConnectSocket(socket, addresses[0], port, kConnectTimeoutMs, &error);
    if (!ok) {
      if (Sys_IsConnectionRefused(error))
        CConsole::print(1, "NET: connect() failed: Computer %s is down or not responding", host);
      else
        CConsole::print(1, "NET: connect() failed (error %d): computer %s.", error, host);
    }
  }
  if (!ok) {
    Sys_CloseSocket(socket);
    return false;
  }
  // The new socket replaces a previous one under the lock, so a sender sees either the old or the
  // new. The state is connected, not active: no pings go out until Activate is called.
  std::lock_guard<std::mutex> guard(SocketLock);
  if (Socket != SYS_NO_SOCKET) Sys_CloseSocket(Socket);
  Socket = socket;
  sendFailures.store(0);
  state.store(STATE_CONNECTED);
  return true;
}

// The new socket is bound and listening before it replaces an earlier one, so a failure leaves the
// earlier one in use.
bool CNetConnection::Listen() {
  CConsole::print(3, "NET: Creating listening thread on port %d", listeningPort);
  int error = 0;
  const SysSocket socket = Sys_CreateStreamSocket(&error);
  if (socket == SYS_NO_SOCKET) {
    CConsole::print(1, "NET: socket() failed with error %d", error);
    return false;
  }
  const char* failed = nullptr;
  if (!Sys_BindSocket(socket, localAddress, listeningPort, true, &error))
    failed = "NET: bind() failed with error %d";
  else if (!Sys_ListenSocket(socket, kListenBacklog, &error))
    failed = "NET: listen() failed with error %d";
  if (failed) {
    CConsole::print(1, failed, error);
    Sys_CloseSocket(socket);
    ListenResult.store(-1);
    return false;
  }
  if (ListeningSocket != SYS_NO_SOCKET) Sys_CloseSocket(ListeningSocket);
  ListeningSocket = socket;
  // Read back from the socket, so that it is the real port even when port 0 was asked for.
  BoundPort.store(Sys_GetSocketPort(socket));
  ReceiveBuffer.resize(kReceiveBufferSize);
  ListenResult.store(1);
  // From now on the thread waits in poll() for its sockets, looking at its ring in between.
  WaitForSignal.store(false);
  return true;
}

// Runs on the connection's thread at TM_STOP, or from the destructor once that thread has stopped.
// The Released flag makes the second call harmless. Accepted sockets are closed as not lost, so no
// NC2_CONNECTION_LOST is posted for them.
void CNetConnection::Release() {
  if (Released) return;
  Released = true;
  CConsole::print("NET: Releasing net thread %s", Name);
  if (ListeningSocket != SYS_NO_SOCKET) {
    Sys_CloseSocket(ListeningSocket);
    ListeningSocket = SYS_NO_SOCKET;
    BoundPort.store(0);
  }
  for (sAccepted& slot : Accepted)
    if (slot.socket != SYS_NO_SOCKET) CloseAccepted(slot, false);
  std::lock_guard<std::mutex> guard(SocketLock);
  if (Socket != SYS_NO_SOCKET) {
    Sys_CloseSocket(Socket);
    Socket = SYS_NO_SOCKET;
  }
  state.store(STATE_CLOSED);
}

// The caller must hold SocketLock and have checked that Socket is open.
long CNetConnection::SendOnSocket(const uint8_t* bytes, size_t size, int* error) {
  return Sys_SendSocket(Socket, bytes, size, error);
}

// Puts the length prefix and the message in one buffer, so that one send carries the whole frame:
// a 16-byte message goes out as 20 bytes. False means that it did not go out whole.
bool CNetConnection::SendMessage(const uint8_t* message, int32_t length) {
  uint8_t bytes[4 + sThreadMessage::kPayloadSize];
  if (length < 0 || length > int32_t(sThreadMessage::kPayloadSize)) return false;
  std::memcpy(bytes, &length, 4);
  std::memcpy(bytes + 4, message, size_t(length));
  std::lock_guard<std::mutex> guard(SocketLock);
  if (Socket == SYS_NO_SOCKET) return false;
  int error = 0;
  const long sent = SendOnSocket(bytes, 4 + size_t(length), &error);
  // A failed send leaves the socket open, and repeated ping failures close it later. A partial one
  // must close it at once: the receiver still waits for the rest of the frame and would take the
  // start of the next message for it.
  if (sent == long(4 + length)) return true;
  if (sent < 0) {
    CConsole::print(1, "NET: %s:send() failed: error %d", Name, error);
    return false;
  }
  CConsole::print(1, "NET: %s:send() sent %ld of %d bytes: the connection is closed", Name, sent,
                  4 + length);
  Sys_CloseSocket(Socket);
  Socket = SYS_NO_SOCKET;
  ++closes;
  state.store(STATE_CLOSED);
  return false;
}

// Only an active connection pings. Pings go straight to the socket and not through the ring, so
// they post no send result.
void CNetConnection::SendPing() {
  if (state.load() != STATE_ACTIVE) return;
  {
    // The lock is given back before SendMessage, which takes the same non-recursive mutex; holding
    // it across that call would deadlock.
    std::lock_guard<std::mutex> guard(SocketLock);
    if (Socket == SYS_NO_SOCKET) return;
  }
  sThreadMessage ping(NC2_PING);
  CNetComputing* controller = gNetComputing;
  ping.PutInt(controller ? controller->ownId.load() : 0);
  if (controller && !controller->IsServer) {
    ping.PutUInt(controller->LocalProgressBits());
    ping.PutInt(Sys_GetPriorityClass());
  }
  if (SendMessage(ping.Payload, int32_t(ping.Length))) {
    sendFailures.store(0);
    return;
  }
  // Counts failed pings in a row: nine are tolerated and the tenth closes the socket. A ping that
  // goes out, or a new Connect, starts again from 0; failed NC2_SEND messages are not counted.
  if (++sendFailures > 9) CloseSocket();
}

void CNetConnection::OnMessage(uint32_t code, sThreadMessage& message) {
  switch (code) {
    case NC2_CONNECT: {
      port = message.GetInt();
      const bool ok = Connect();
      PostResult(NC2_CONNECTED, ok ? 1 : 0, peerIndex, this);
      break;
    }
    case NC2_SEND: {
      // Behind a stop, each send could wait its time-out on a peer that reads nothing.
      if (IsStopRequested()) break;
      const int32_t length = message.GetInt();
      // The inner length must lie within the wrapper: a message of 12 bytes needs a wrapper of at
      // least 20. A negative length fails the first test, before the cast to unsigned.
      const bool fits = length >= 4 && uint32_t(length) + kSendOverhead <= message.Length;
      const bool ok = fits && SendMessage(message.Payload + kSendOverhead, length);
      PostResult(NC2_SEND_RESULT, ok ? 1 : 0, peerIndex, this);
      break;
    }
    case NC2_LISTEN:
      listeningPort = message.GetInt();
      Listen();
      break;
    case TM_STOP:
      CConsole::print(3, "NET: Thread %s released", Name);
      Release();
      break;
    default: break;
  }
}

// Serves both kinds of connection: SendPing returns at once unless the outgoing side is active,
// and polling needs a listening socket.
void CNetConnection::OnIdle() {
  SendPing();
  if (ListeningSocket != SYS_NO_SOCKET) PollSockets();
}

// One round: retry held messages, close idle connections, then wait briefly for events, and read
// before accepting. The slots are touched only from here and in Release, so they need no lock.
void CNetConnection::PollSockets() {
  const int64_t now = NowMs();
  CNetComputing* controller = gNetComputing;
  // While the controller holds work back, nothing more is read: the peers' sends wait in the
  // sockets, and their connections are not idle but held.
  const bool reading = !controller || controller->TakesMoreInput();
  for (sAccepted& slot : Accepted) {
    if (slot.socket == SYS_NO_SOCKET) continue;
    // Offers the kept messages again without new bytes. Walk may close the slot over a bad length,
    // so the socket is tested again below.
    if (slot.held && reading) Walk(slot, nullptr, 0);
    if (slot.socket == SYS_NO_SOCKET) continue;
    if (slot.held || !reading) {
      // Restarts the idle time, so that a peer is not closed for a silence that this side caused
      // by not reading.
      slot.lastWholeMs = now;
    } else if (now - slot.lastWholeMs > idleTimeoutMs) {
      CConsole::print(1, "NET: the connection from %s sent no whole message for %d ms: closed",
                      Sys_AddressText(slot.address).c_str(), idleTimeoutMs);
      CloseAccepted(slot, false);
    }
  }
  // Entry 0 is the listening socket; entry i belongs to slot slots[i - 1]. With slots 0 and 3 in
  // use, entries 1 and 2 stand for them and "slots" holds 0 and 3. Held slots get no entry, since
  // their unread data would end every wait at once.
  sSysSocketPoll entries[1 + MAX_SOCKETS];
  int count = 0;
  entries[count++].socket = ListeningSocket;
  int slots[MAX_SOCKETS];
  for (int i = 0; i < MAX_SOCKETS; ++i) {
    const sAccepted& slot = Accepted[size_t(i)];
    if (slot.socket == SYS_NO_SOCKET || slot.held || !reading) continue;
    slots[count - 1] = i;
    entries[count++].socket = slot.socket;
  }
  if (Sys_PollSockets(entries, count, kPollTimeoutMs) <= 0) return;
  for (int i = 1; i < count; ++i) {
    sAccepted& slot = Accepted[size_t(slots[i - 1])];
    if (entries[i].error != 0) {
      CConsole::print(1, "NET: socket event %d, error code %d", 1, entries[i].error);
      CloseAccepted(slot, true);
    } else if (entries[i].readable) {
      Receive(slot);
    }
  }
  // Comes last, so that a slot closed in this round can already take the new connection.
  if (entries[0].readable) Accept();
}

// Takes one waiting connection and then decides whether to keep it, because only accepting it
// reveals the address. A kept one starts with an empty buffer and a fresh idle time, so nothing of
// the slot's earlier connection carries over.
void CNetConnection::Accept() {
  uint32_t address = 0;
  int error = 0;
  sAccepted* free = nullptr;
  for (sAccepted& slot : Accepted)
    if (slot.socket == SYS_NO_SOCKET && !free) free = &slot;
  const SysSocket socket = Sys_AcceptSocket(ListeningSocket, &address, &error);
  int fromAddress = 0;
  for (const sAccepted& slot : Accepted)
    if (slot.socket != SYS_NO_SOCKET && slot.address == address) ++fromAddress;
  if (socket != SYS_NO_SOCKET && fromAddress >= kMaxConnectionsPerAddress) {
    CConsole::print(1, "NET: Connection from %s refused: it holds %d connections already",
                    Sys_AddressText(address).c_str(), fromAddress);
    Sys_CloseSocket(socket);
    return;
  }
  if (!free) {
    // Left waiting, the connection would wake every poll; it is refused instead.
    CConsole::print(1, "NET: Too many accepted connections. Increase MAX_SOCKETS.");
    Sys_CloseSocket(socket);
    return;
  }
  if (socket == SYS_NO_SOCKET) {
    CConsole::print(1, "NET: Socket not accepted.");
    return;
  }
  CNetComputing* controller = gNetComputing;
  if (!controller || !controller->AcceptsConnectionFrom(address)) {
    CConsole::print(1, "NET: Connection from %s refused: not a computer of this computation",
                    Sys_AddressText(address).c_str());
    Sys_CloseSocket(socket);
    return;
  }
  CConsole::print("NET: Connection accepted");
  free->socket = socket;
  free->address = address;
  free->kept.clear();
  free->held = false;
  free->lastWholeMs = NowMs();
  ++AcceptedInUse;
}

void CNetConnection::Receive(sAccepted& slot) {
  int error = 0;
  const long got = Sys_ReceiveSocket(slot.socket, ReceiveBuffer.data(), ReceiveBuffer.size(),
                                     &error);
  // This result leaves the connection open for a later round. Other negative results close it as
  // lost, while 0 means that the peer ended it in order, which is not reported as a loss.
  if (got == -2) return;
  if (got < 0) {
    CConsole::print(1, "NET: recv() failed: error %d on socket %d", error, slot.socket);
    CloseAccepted(slot, true);
    return;
  }
  if (got == 0) {
    CConsole::print("NET: Close socket %d", slot.socket);
    CloseAccepted(slot, false);
    return;
  }
  Walk(slot, ReceiveBuffer.data(), size_t(got));
}

// Delivers what is whole and marks the slot held when the local agent had no room. The refused
// message stays first in slot.kept, so the order within a connection is preserved.
void CNetConnection::Walk(sAccepted& slot, const uint8_t* bytes, size_t size) {
  const uint32_t address = slot.address;
  int32_t badLength = 0;
  bool full = false;
  int delivered = 0;
  const bool framed = WalkNetReceive(slot.kept, bytes, size,
                                     [address, &full, &delivered](sThreadMessage& message) {
                                       full = !DeliverReceived(message, address);
                                       if (!full) ++delivered;
                                       return !full;
                                     },
                                     &badLength);
  // Only whole messages count, so a peer that trickles single bytes still runs into the idle
  // time-out. Messages dropped by the checks count as delivered here.
  if (delivered > 0) slot.lastWholeMs = NowMs();
  if (!framed) {
    CConsole::print(1, "NET: a message length of %d from %s lies outside 4 to %u bytes: the "
                    "socket is closed", badLength, Sys_AddressText(address).c_str(),
                    unsigned(sThreadMessage::kPayloadSize));
    CloseAccepted(slot, true);
    return;
  }
  slot.held = full;
}

// Returns false only when the local agent's ring has no room, which makes Walk keep the message. A
// message that fails the checks returns true, so that it is stepped over and not offered forever.
bool CNetConnection::DeliverReceived(sThreadMessage& message, uint32_t address) {
  CNetComputing* controller = gNetComputing;
  const uint32_t code = CodeOf(message);
  const std::string from = Sys_AddressText(address);
  const char* why = "no computation runs";
  // The form is checked first because AcceptsWireMessage reads the fields. A null controller from
  // here on stands for "drop", with the reason in "why".
  if (controller && !IsWellFormedNetMessage(message, controller->IsServer, &why))
    controller = nullptr;
  if (controller && !controller->AcceptsWireMessage(message, address)) {
    why = "it does not come from the computer it names";
    controller = nullptr;
  }
  if (!controller) {
    CConsole::print(1, "NET: message %u from %s dropped: %s", code, from.c_str(), why);
    return true;
  }
  // AcceptsWireMessage leaves the read position anywhere; the next reader has to start at the
  // beginning.
  message.ReadPosition = 0;
  // Pings are stored on this thread, so they take no room in the local agent's ring and arrive
  // even when it is full.
  if (code == NC2_PING) {
    controller->StorePing(message);
    return true;
  }
  // Never waits: the thread that empties the local agent may be waiting for this one.
  return gLocalAgent.TryPost(message, kLocalAgentReserve);
}

// The slot must hold an open socket, as AcceptedInUse is lowered each time. The loss is posted
// before the address is cleared, and it is simply not reported when the ring is full.
void CNetConnection::CloseAccepted(sAccepted& slot, bool lost) {
  Sys_CloseSocket(slot.socket);
  if (lost) {
    // Only a line on the other side, which this thread must not wait for.
    sThreadMessage message(NC2_CONNECTION_LOST);
    message.PutUInt(slot.address);
    gLocalAgent.TryPost(message);
  }
  slot.socket = SYS_NO_SOCKET;
  slot.address = 0;
  slot.kept.clear();
  slot.held = false;
  --AcceptedInUse;
}

// Only queues the command: the outcome comes back later as NC2_CONNECTED. When recording, the port
// is stored at once and no answer is posted.
void PostNetConnect(CNetConnection* connection, int32_t port) {
  if (!connection) return;
  if (connection->Recording) {
    connection->port = port;
    connection->record.push_back("connect " + std::to_string(port));
    return;
  }
  sThreadMessage message(NC2_CONNECT);
  message.PutInt(port);
  connection->Post(message);
}

void PostNetListen(CNetConnection* connection, int32_t port) {
  if (!connection) return;
  if (connection->Recording) {
    connection->listeningPort = port;
    connection->record.push_back("listen " + std::to_string(port));
    return;
  }
  sThreadMessage message(NC2_LISTEN);
  message.PutInt(port);
  connection->Post(message);
}

// False means only that a running connection's ring is full and the caller must offer the message
// again. True does not mean sent: it is also returned without a connection, for a length that does
// not fit, and for a thread that is not running.
bool PostNetSend(CNetConnection* connection, sThreadMessage& message, bool waitUntilSent) {
  if (!connection) return true;
  const uint32_t length = message.Length;
  // The message must leave room for the wrapper's 8 bytes, and the sum must stay below
  // kPayloadSize. A message refused here still gets a failed send result, as one that the socket
  // refused would.
  if (length < 4 || length + kSendOverhead >= sThreadMessage::kPayloadSize) {
    CConsole::print(1, "NET: message %u of %u bytes not sent: at most %u bytes fit", CodeOf(message),
                    unsigned(length), unsigned(sThreadMessage::kPayloadSize - kSendOverhead - 1));
    PostResult(NC2_SEND_RESULT, 0, connection->peerIndex);
    return true;
  }
  if (connection->Recording) {
    connection->record.push_back("send " + std::to_string(CodeOf(message)));
    connection->sent.push_back(message);
    connection->sent.back().ReadPosition = 0;
    return true;
  }
  // Layout of the wrapper: NC2_SEND at 0, the inner length at 4, the message with its own code
  // from 8. A 12-byte message gives a Length of 20, which is set by hand because memcpy does not
  // advance it.
  sThreadMessage wrapper(NC2_SEND);
  wrapper.PutInt(int32_t(length));
  std::memcpy(wrapper.Payload + kSendOverhead, message.Payload, length);
  wrapper.Length = kSendOverhead + length;
  if (waitUntilSent) {
    connection->Send(wrapper);
    return true;
  }
  // The posting thread empties the local agent's ring, which the connection may be waiting on:
  // it must not wait for the connection in turn. A connection that is not running drops the
  // message, as a post would.
  return connection->TryPost(wrapper) || !connection->IsRunning();
}
