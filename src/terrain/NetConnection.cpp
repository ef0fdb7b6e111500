/*
 * Answers the controller's requests by appending a text entry to the connection's record and
 * keeping the port, state or message copy beside it. The free Post functions do nothing for a null
 * connection.
 */
#include "terrain/NetConnection.h"

#include <cstring>

CNetConnection::CNetConnection(int32_t peerIndex, const char* hostName)
    : peerIndex(peerIndex), hostName(hostName ? hostName : "") {}

void CNetConnection::Start() { record.push_back("start"); }

void CNetConnection::Stop() { record.push_back("stop"); }

void CNetConnection::CloseSocket() {
  record.push_back("close");
  ++closes;
  state.store(STATE_CLOSED);
}

void CNetConnection::Activate() {
  record.push_back("activate");
  int32_t connected = STATE_CONNECTED;
  // The exchange succeeds from the connected state alone, so a connection closed meanwhile by
  // another thread is not revived.
  state.compare_exchange_strong(connected, STATE_ACTIVE);
}

void PostNetConnect(CNetConnection* connection, int32_t port) {
  if (!connection) return;
  connection->port = port;
  connection->record.push_back("connect " + std::to_string(port));
}

void PostNetListen(CNetConnection* connection, int32_t port) {
  if (!connection) return;
  connection->listeningPort = port;
  connection->record.push_back("listen " + std::to_string(port));
}

void PostNetSend(CNetConnection* connection, sThreadMessage& message, bool waitUntilSent) {
  if (!connection) return;
  uint32_t code = 0;
  // The code is the first four payload bytes; a shorter message is recorded as "send 0".
  if (message.Length >= 4) std::memcpy(&code, message.Payload, 4);
  connection->record.push_back("send " + std::to_string(code));
  connection->sent.push_back(message);
  // The stored copy alone is rewound; the caller's message keeps its read position.
  connection->sent.back().ReadPosition = 0;
}
