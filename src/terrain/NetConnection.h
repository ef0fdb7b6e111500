// One network connection of the lightmap computation: an outgoing connection to one computer, or
// the listening connection that receives what the other side sends.
//
// This form keeps no socket: it records, in order, everything the controller asks of it, so the
// controller's rules can be followed step by step. The sockets, the connection threads and the
// wire replace it without changing what the controller sees.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ThreadMessage.h"

class CNetConnection {
 public:
  enum : int32_t { STATE_CLOSED = 0, STATE_CONNECTED = 1, STATE_ACTIVE = 2 };

  // A null host name makes a listening connection.
  CNetConnection(int32_t peerIndex, const char* hostName);
  CNetConnection(const CNetConnection&) = delete;
  CNetConnection& operator=(const CNetConnection&) = delete;

  void Start();
  void Stop();
  void CloseSocket();
  // Connected becomes active: pings are sent from now on.
  void Activate();

  // Stored by other threads (the receiving side's pings), read by the controller.
  std::atomic<int32_t> state{STATE_CLOSED};
  std::atomic<int64_t> lastPing{0};
  std::atomic<int32_t> remotePriorityClass{0};

  int32_t peerIndex;
  std::string hostName;  // empty for a listening connection
  int32_t port = 0;
  int32_t listeningPort = 0;
  int32_t closes = 0;

  // What was asked, in order: "start", "stop", "connect <port>", "listen <port>",
  // "send <code>", "close", "activate".
  std::vector<std::string> record;
  // The messages handed over for sending, whole (code first).
  std::vector<sThreadMessage> sent;
};

void PostNetConnect(CNetConnection* connection, int32_t port);
void PostNetListen(CNetConnection* connection, int32_t port);
// Hands a message to the connection for sending. With waitUntilSent the call returns only once
// the connection has sent it (or failed to), so that a close that follows cannot overtake it.
void PostNetSend(CNetConnection* connection, sThreadMessage& message, bool waitUntilSent = false);
