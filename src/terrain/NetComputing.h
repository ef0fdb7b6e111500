// The network lightmap computation object of the two network start modes: a server (start
// mode 0, created but not started) or an agent (start mode 1, started at once). The peers,
// sockets and computing threads come with the lightmap code.
#pragma once

#include <atomic>

class CNetComputing {
 public:
  explicit CNetComputing(bool server) : IsServer(server) {}
  virtual ~CNetComputing() = default;

  // The share of the local computation done, 0 to 1, that the progress reports carry; set by
  // the computing thread, read by the connection's.
  void SetLocalProgress(float done) { LocalProgress.store(done, std::memory_order_relaxed); }

  bool IsServer;
  std::atomic<float> LocalProgress{0};
};

class CNetComputingServer : public CNetComputing {
 public:
  CNetComputingServer() : CNetComputing(true) {}
};

class CNetComputingAgent : public CNetComputing {
 public:
  CNetComputingAgent() : CNetComputing(false) {}
  void Start();
};

extern CNetComputing* gNetComputing;  // null unless a network start mode made one
