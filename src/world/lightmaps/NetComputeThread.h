// The thread that computes the lightmaps of the network computation, one command at a time: the
// scene load (NC2_LOAD_SCENE), one mesh object's lightmaps (NC2_NEW_TASK_OBJECT) or one terrain
// block's (NC2_NEW_TASK_BLOCK). Each command is answered with NC2_FINISHED and its status to the
// local agent, whether it succeeded or not.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/WorkerThread.h"

// One command as the computing thread reads it.
struct sNetCommand {
  uint32_t code = 0;
  int32_t task = 0;
  int32_t objectId = -1;
  int32_t blockX = -1;
  int32_t blockZ = -1;
  std::string scenePath;
};

class CNetComputeThread : public CWorkerThread {
 public:
  enum : int32_t { BUSY_IDLE = 0, BUSY_LOADING = 1, BUSY_COMPUTING = 2 };

  CNetComputeThread();
  ~CNetComputeThread() override;

  void OnMessage(uint32_t code, sThreadMessage& message) override;

  // The codes handed to the thread, in order (start and stop included).
  std::vector<uint32_t> Received();

  std::atomic<int32_t> busy{BUSY_IDLE};

  // What runs a command: the lightmap computation (RunNetCommand) unless a test puts its own.
  // Set it before the thread starts.
  static inline std::function<int32_t(const sNetCommand&)> Runner;
  // Loads the scene of a NC2_LOAD_SCENE: true when it was loaded. Handed down by the program
  // that runs an agent; without it every scene load fails.
  static inline bool (*LoadScene)(const char* path) = nullptr;

 private:
  std::mutex RecordLock;
  std::vector<uint32_t> Codes;
  int Skipped = 0;  // commands passed over since the stop was asked for
};

// The computation of one command on the scene loaded here: NC2_STATUS_OK, or NC2_STATUS_FAILED
// when the scene could not be loaded, the object or block is missing, or a lightmap file that
// the computation had to write was not written.
int32_t RunNetCommand(const sNetCommand& command);
