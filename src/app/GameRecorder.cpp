/*
 * Writes a stream of bytes to a scene's record file and reads it back in the same order. Starting
 * either direction derives the path, closes that direction's earlier file and handles a 32-byte
 * header: 24 identifier bytes, then a 64-bit start time. The Recording and Replaying flags gate
 * the later transfers, so calls made while a direction is off move no data. The stream carries no
 * type tags, so a reader must ask for items in the order they were written.
 */
#include "app/GameRecorder.h"

#include <algorithm>
#include <cstring>

#include "app/SceneLoader.h"
#include "core/Console.h"
#include "properties/MainFeel.h"
#include "core/LittleEndian.h"
#include "platform/Platform.h"
#include "world/manager/ObjectManager.h"

CGameRecorder gGameRecorder;

namespace {

void SceneIDBytes(uint8_t id[CGameRecorder::kSceneIDBytes]) {
  std::memset(id, 0, CGameRecorder::kSceneIDBytes);
  if (!gObjectManager) return;
  const std::string& text = gObjectManager->SceneID;
  // Zero padding gives short identifiers a fixed form for the memcmp in StartReplay: 10 characters
  // leave 14 zero bytes. Longer ones are compared by their first 24 bytes alone.
  std::memcpy(id, text.data(), std::min(text.size(), CGameRecorder::kSceneIDBytes));
}

}  // namespace

CGameRecorder::~CGameRecorder() {
  if (RecordFile) std::fclose(RecordFile);
  if (ReplayFile) std::fclose(ReplayFile);
}

std::string CGameRecorder::RecordPath() {
  std::string scene = gSceneLoader.CurrentScene;
  if (scene.empty()) return "";
  // The scene's path with its extension replaced, as one plain name in the user folder.
  const size_t dot = scene.find_last_of('.');
  const size_t separator = scene.find_last_of("\\/");
  // A dot counts as an extension only after the last separator: in "a.b/c" the dot at 1 precedes
  // the slash at 3, so nothing is cut.
  if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
    scene.erase(dot);
  return Sys_GetUserFolder() + PathToFlatName(scene) + ".gamerecord";
}

void CGameRecorder::StartRecording(bool option, const CGameTime& time) {
  const std::string path = RecordPath();
  CConsole::print("Recording to file: %s", path.c_str());
  if (path.empty()) {
    Sys_MessageBox(nullptr,
                   "Game recording has been turned on, however\nYou cannot record game, in "
                   "scene that wasn't previously saved.",
                   nullptr, MB_SYSTEMMODAL);
    Recording = false;
    return;
  }
  StopRecording();
  RecordOption = option;
  RecordFile = std::fopen(path.c_str(), "wb");
  // StopRecording has already cleared Recording, so a failed open leaves Write and the other
  // record calls inactive.
  if (!RecordFile) return;
  Recording = true;
  uint8_t header[kSceneIDBytes + 8];
  SceneIDBytes(header);
  StoreU64(header + kSceneIDBytes, uint64_t(time.Value));
  std::fwrite(header, 1, sizeof header, RecordFile);
}

void CGameRecorder::StartReplay(bool option, const CGameTime& time) {
  const std::string path = RecordPath();
  CConsole::print("Replaying from file: %s", path.c_str());
  if (path.empty()) {
    Replaying = false;
    return;
  }
  StopReplay();
  ReplayStartTime = time;
  ReplayOption = option;
  ReplayFile = std::fopen(path.c_str(), "rb");
  if (ReplayFile) {
    uint8_t header[kSceneIDBytes + 8];
    uint8_t scene[kSceneIDBytes];
    SceneIDBytes(scene);
    const size_t got = std::fread(header, 1, sizeof header, ReplayFile);
    // The length test comes first, so memcmp never looks at identifier bytes that were not read.
    if (got < kSceneIDBytes || std::memcmp(header, scene, kSceneIDBytes) != 0) {
      std::fclose(ReplayFile);
      ReplayFile = nullptr;
      Replaying = false;
    } else {
      Replaying = true;
      // A header cut before its start time leaves the time at 0; the stream then holds nothing.
      RecordedStartTime = got == sizeof header ? CGameTime(int64_t(LoadU64(header + kSceneIDBytes)))
                                               : CGameTime(0);
    }
  }
  if (option) ReplayStateA = ReplayStateB = false;
}

void CGameRecorder::StopRecording(int) {
  if (RecordFile) std::fclose(RecordFile);
  RecordFile = nullptr;
  Recording = false;
}

void CGameRecorder::StopReplay() {
  if (ReplayFile) std::fclose(ReplayFile);
  ReplayFile = nullptr;
  Replaying = false;
}

void CGameRecorder::Write(const void* bytes, int32_t count) {
  if (!Recording || count <= 0) return;
  std::fwrite(bytes, 1, size_t(count), RecordFile);
  CountedBytes += count;
}

int32_t CGameRecorder::Read(void* buffer, int32_t count) {
  if (!Replaying || count <= 0) return 0;
  return int32_t(std::fread(buffer, 1, size_t(count), ReplayFile));
}

void CGameRecorder::BeginCount() {
  if (!Recording) return;
  CountPosition = int32_t(std::ftell(RecordFile));
  CountedBytes = 0;
  // Reserves the slot that EndCount overwrites; the position written here is only a placeholder.
  // One position and one total are kept, so counted blocks cannot nest.
  WriteU32(RecordFile, uint32_t(CountPosition));
}

void CGameRecorder::EndCount() {
  if (!Recording) return;
  const long end = std::ftell(RecordFile);
  // With the slot at 32 and 10 bytes passed to Write, the end is 46: the 10 goes in at 32, then
  // the position returns to 46 so later data appends.
  std::fseek(RecordFile, CountPosition, SEEK_SET);
  WriteU32(RecordFile, uint32_t(CountedBytes));
  std::fseek(RecordFile, end, SEEK_SET);
}

void CGameRecorder::WriteMessage(const sThreadMessage& message, const CGameTime& time) {
  if (!Recording) return;
  // The clamp keeps the write within Payload, and the stored length matches the bytes that follow.
  const uint32_t length = std::min<uint32_t>(message.Length, sThreadMessage::kPayloadSize);
  uint8_t head[12];
  StoreU64(head, uint64_t(time.Value));
  StoreU32(head + 8, length);
  std::fwrite(head, 1, sizeof head, RecordFile);
  std::fwrite(message.Payload, 1, length, RecordFile);
}

bool CGameRecorder::ReadMessage(sThreadMessage& message, CGameTime* time) {
  message.Reset();
  uint8_t head[12];
  if (Read(head, sizeof head) != int32_t(sizeof head)) return false;
  const uint32_t length = LoadU32(head + 8);
  if (length > sThreadMessage::kPayloadSize) return false;
  // A zero length passes, since Read then returns 0. Length is set only after the whole payload
  // has arrived.
  if (Read(message.Payload, int32_t(length)) != int32_t(length)) return false;
  message.Length = length;
  *time = int64_t(LoadU64(head));
  return true;
}

void StartGameRecorder(int recorderMode, const CGameTime& start) {
  if (recorderMode == 1) gGameRecorder.StartRecording(true, start);
  if (recorderMode == 2) gGameRecorder.StartReplay(true, start);
}
