// The recording of sound requests for tests (the Game setting Sound_recorder): in record mode
// every play, listener, stop and music request is kept and written when the device is released;
// in replay mode the records are read back when it is initialised (nothing plays them).
//
// A record is its code (int32), the game time of the request (64-bit counter ticks) and the
// code's fields, little-endian and packed; the file is the record count, then per record its
// block size (data length + 4), its data length and its data.
#include <cstdio>
#include <cstring>

#include "core/Console.h"
#include "core/LittleEndian.h"
#include "properties/GameFeel.h"
#include "sound/SoundEngine.h"
#include "sound/SoundStub.h"

namespace {

enum : int32_t { kRecorderRecord = 1, kRecorderReplay = 2 };

int RecorderMode() { return gGameFeel ? gGameFeel->Sound_recorder : 0; }

// The longest record any writer makes is a music path's (12 + 260 bytes); a file's block that
// claims more than this is not one of ours.
constexpr uint32_t kMaxRecordData = 1024;

}  // namespace

const char* const CSoundEngine::kRecordingFile = "c:\\recorded_sounds.bin";

void CSoundEngine::AppendRecord(const uint8_t* data, size_t size) {
  std::lock_guard<std::mutex> guard(recordingLock);
  recording.emplace_back(data, data + size);
}

namespace {

// One record being written: a buffer that holds the largest, begun with the code and the time.
struct sRecordBuilder {
  sRecordBuilder(int32_t code, int64_t time) {
    fields.I32(code);
    fields.U64(uint64_t(time));
  }
  uint8_t buffer[kMaxRecordData];
  CFieldWriter fields{buffer, sizeof buffer};
};

}  // namespace

void CSoundEngine::RecordPlay(const CSoundStub* stub, const char* name, bool loop, float range,
                              float smallRangePercent, bool is3D) {
  if (RecorderMode() != kRecorderRecord) return;
  sRecordBuilder builder(1, GameTime.load());
  CFieldWriter& record = builder.fields;
  sSoundStubState state = {};
  if (stub) {
    state = stub->GetState();
    range = state.range;
    smallRangePercent = state.smallRangePercent;
  }
  record.I32(stub ? stub->id : -1);
  record.Text(name, std::strlen(name) + 1);
  record.U8(loop ? 1 : 0);
  record.F32(range);
  record.F32(smallRangePercent);
  // A sound without a stub stands nowhere: its position is written as zeros.
  for (float axis : state.position) record.F32(stub ? axis : 0.0f);
  record.U8(is3D ? 1 : 0);
  if (record.Ok()) AppendRecord(builder.buffer, record.Tell());
}

void CSoundEngine::RecordStopSounds(CSoundStub* stub) {
  if (RecorderMode() != kRecorderRecord) return;
  sRecordBuilder builder(6, GameTime.load());
  CFieldWriter& record = builder.fields;
  record.I32(stub ? stub->id : -1);
  AppendRecord(builder.buffer, record.Tell());
}

void CSoundEngine::RecordListener(const float matrix[16], const float position[4]) {
  if (RecorderMode() != kRecorderRecord) return;
  sRecordBuilder builder(3, GameTime.load());
  CFieldWriter& record = builder.fields;
  for (int i = 0; i < 16; ++i) record.F32(matrix[i]);
  for (int i = 0; i < 4; ++i) record.F32(position[i]);
  AppendRecord(builder.buffer, record.Tell());
}

void CSoundEngine::RecordMusic(int code, const char* path, int level, float time) {
  if (RecorderMode() != kRecorderRecord) return;
  sRecordBuilder builder(code, GameTime.load());
  CFieldWriter& record = builder.fields;
  if (code == 8) {
    // Paths reach here only up to kMaxPathLength characters: the buffer holds them whole.
    record.Text(path, std::strlen(path) + 1);
  } else if (code == 14) {
    record.I32(level);
    record.F32(time);
  } else if (code == 15) {
    record.I32(level);
  }
  if (record.Ok()) AppendRecord(builder.buffer, record.Tell());
}

std::vector<std::vector<uint8_t>> CSoundEngine::GetRecording() {
  std::lock_guard<std::mutex> guard(recordingLock);
  return recording;
}

std::vector<uint8_t> CSoundEngine::SerializeRecording(
    const std::vector<std::vector<uint8_t>>& records) {
  std::vector<uint8_t> file(4);
  StoreU32(file.data(), uint32_t(records.size()));
  for (const std::vector<uint8_t>& record : records) {
    uint8_t sizes[8];
    StoreU32(sizes, uint32_t(record.size() + 4));
    StoreU32(sizes + 4, uint32_t(record.size()));
    file.insert(file.end(), sizes, sizes + 8);
    file.insert(file.end(), record.begin(), record.end());
  }
  return file;
}

void CSoundEngine::WriteRecording() {
  if (RecorderMode() != kRecorderRecord) return;
  std::lock_guard<std::mutex> guard(recordingLock);
  const std::vector<uint8_t> file = SerializeRecording(recording);
  const std::string path = Sys_ResolvePath(kRecordingFile);
  if (!path.empty()) Sys_WriteFileAtomically(path, file.data(), file.size());
  recording.clear();
}

bool CSoundEngine::ParseRecording(const uint8_t* data, size_t size,
                                  std::vector<std::vector<uint8_t>>& records) {
  CFieldReader file(data, size);
  uint32_t count = 0;
  if (!file.U32(&count)) return size == 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t blockSize = 0, length = 0;
    if (!file.U32(&blockSize) || !file.U32(&length) || blockSize < 4 || length != blockSize - 4 ||
        length > kMaxRecordData || length > file.Remaining()) {
      CConsole::print(1, "Sound recording: record %u of %u is damaged (block %u, data %u, %u "
                      "bytes left); the records before it are kept", i + 1, count, blockSize,
                      length, unsigned(file.Remaining()));
      return false;
    }
    const uint8_t* bytes = file.Bytes(length);
    records.emplace_back(bytes, bytes + length);
  }
  return true;
}

void CSoundEngine::ReadRecording() {
  std::lock_guard<std::mutex> guard(recordingLock);
  recording.clear();
  if (RecorderMode() != kRecorderReplay) return;
  const std::string path = Sys_ResolvePath(kRecordingFile);
  std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  if (!file) return;
  std::vector<uint8_t> data;
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    data.insert(data.end(), chunk, chunk + got);
  std::fclose(file);
  ParseRecording(data.data(), data.size(), recording);
}
