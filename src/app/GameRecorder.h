// The game recorder: a ".gamerecord" file of the running scene in the user folder, started by the
// game start when the Game section's Recorder_mode asks for it. The file opens with the scene's
// identifier and the start time; callers append raw bytes, counted blocks and thread messages and
// read them back on replay. A recording of another scene is never replayed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/GlobalTimer.h"
#include "core/ThreadMessage.h"

class CGameRecorder {
 public:
  static constexpr size_t kSceneIDBytes = 24;

  CGameRecorder() = default;
  ~CGameRecorder();
  CGameRecorder(const CGameRecorder&) = delete;
  CGameRecorder& operator=(const CGameRecorder&) = delete;

  void StartRecording(bool option, const CGameTime& time);
  void StartReplay(bool option, const CGameTime& time);
  void StopRecording(int ignored = 0);
  void StopReplay();
  void Write(const void* bytes, int32_t count);
  int32_t Read(void* buffer, int32_t count);
  void BeginCount();
  void EndCount();
  void WriteMessage(const sThreadMessage& message, const CGameTime& time);
  // The counterpart of WriteMessage: false, with the message empty, when the stream ends or its
  // length does not fit a message.
  bool ReadMessage(sThreadMessage& message, CGameTime* time);

  // The record file of the scene now loaded; empty while the scene has never been saved.
  static std::string RecordPath();

  bool Recording = false;
  std::FILE* RecordFile = nullptr;
  std::FILE* ReplayFile = nullptr;
  bool RecordOption = false;
  bool Replaying = false;
  bool ReplayOption = false;
  int32_t CountPosition = 0;
  int32_t CountedBytes = 0;
  CGameTime RecordedStartTime = 0;
  CGameTime ReplayStartTime = 0;
  bool ReplayStateA = false;
  bool ReplayStateB = false;
  sThreadMessage PendingMessage;
};

extern CGameRecorder gGameRecorder;

// The game start's recorder hook: mode 1 records, mode 2 replays, both with the option set.
void StartGameRecorder(int recorderMode, const CGameTime& start);
