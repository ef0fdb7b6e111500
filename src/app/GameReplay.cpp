// Input recording and replay: "userinput.rec" holds the game clock at the start, the five random
// seeds, and per frame the frame's game time with the raw input the controls read, so a replay
// feeds the world the same input at the same game times.
#include "app/Game.h"

#include <cfloat>
#include <cstring>

#include "core/Console.h"
#include "core/LittleEndian.h"
#include "core/Random.h"
#include "platform/Platform.h"
#include "properties/GameFeel.h"

namespace {

// What follows the changed keyboard bytes in a frame record: the key releases, the controller,
// the mouse, its buttons and four reserved bytes.
constexpr size_t kControllerBytes = 272;
constexpr size_t kFrameTailBytes = 144 + kControllerBytes + 16 + 3 + 4;

void StoreController(uint8_t* p, const sControllerState& c) {
  const int32_t axes[8] = {c.X, c.Y, c.Z, c.Rx, c.Ry, c.Rz, c.Sliders[0], c.Sliders[1]};
  for (int32_t axis : axes) {
    StoreI32(p, axis);
    p += 4;
  }
  for (uint32_t pov : c.POV) {
    StoreU32(p, pov);
    p += 4;
  }
  std::memcpy(p, c.Buttons, sizeof c.Buttons);
  std::memcpy(p + sizeof c.Buttons, c.Reserved, sizeof c.Reserved);
}

void LoadController(const uint8_t* p, sControllerState* c) {
  int32_t* axes[8] = {&c->X, &c->Y, &c->Z, &c->Rx, &c->Ry, &c->Rz, &c->Sliders[0], &c->Sliders[1]};
  for (int32_t* axis : axes) {
    *axis = LoadI32(p);
    p += 4;
  }
  for (uint32_t& pov : c->POV) {
    pov = LoadU32(p);
    p += 4;
  }
  std::memcpy(c->Buttons, p, sizeof c->Buttons);
  std::memcpy(c->Reserved, p + sizeof c->Buttons, sizeof c->Reserved);
}

bool ReadBytes(std::FILE* file, void* buffer, size_t n) {
  return std::fread(buffer, 1, n, file) == n;
}

// The switches of the standard play mode, for a replay that cannot start: the game then runs as
// if no replay had been asked for. Play_mode itself stays, so the settings file keeps it.
void FallBackToStandardPlay(CGameFeel& feel) {
  feel.inputRecordMode = 0;
  feel.writeFrameImages = false;
  feel.drawInterface = true;
  feel.fixedFrameStep = false;
  feel.realTimePacing = false;
  feel.deterministicRun = false;
}

// A replay that cannot start: the file is closed and the game runs in the standard play mode.
void StopReplayAtStart(CGame& game) {
  game.CloseInputRecording();
  if (gGameFeel->fixedFrameStep) gGlobalTimer.SetMode(TIMER_RUNNING);
  FallBackToStandardPlay(*gGameFeel);
}

// A recorded game time lies between 0 and the clock's "never" (2^31 seconds). A value beyond
// either is a damaged file, not a time: the clock's arithmetic must never meet it. Times may go
// back (a saved game loaded while recording sets the clock back), so no order is asked for.
bool IsRecordedTime(int64_t ticks, const char* what) {
  if (ticks >= 0 && ticks <= CGameTime::MAX_TIME.Value) return true;
  CConsole::print(1, "Cannot replay %s: its %s %lld lies outside the times a recording holds",
                  UserInputFilePath().c_str(), what, static_cast<long long>(ticks));
  return false;
}

}  // namespace

std::string UserInputFilePath() { return Sys_GetUserFolder() + "userinput.rec"; }

void CGame::OpenInputRecording(const CGameTime& t) {
  CloseInputRecording();
  if (!gGameFeel) return;
  const std::string path = UserInputFilePath();
  if (gGameFeel->inputRecordMode == 1) {
    UserInputFile = std::fopen(path.c_str(), "wb");
    if (!UserInputFile) {
      CConsole::print(1, "Cannot create %s: input is not recorded", path.c_str());
      return;
    }
    uint8_t header[kUserInputHeaderBytes];
    StoreU64(header, uint64_t(t.Value));
    for (int i = 0; i < RANDOM_STREAM_COUNT; i++) StoreU32(header + 8 + 4 * i, gRandomSeeds[i]);
    std::fwrite(header, 1, sizeof header, UserInputFile);
  } else if (gGameFeel->inputRecordMode == 2) {
    UserInputFile = std::fopen(path.c_str(), "rb");
    uint8_t header[kUserInputHeaderBytes + 8];
    if (!UserInputFile || !ReadBytes(UserInputFile, header, sizeof header)) {
      CConsole::print(1, "Cannot replay %s: the file is missing or holds no frame", path.c_str());
      StopReplayAtStart(*this);
      return;
    }
    const CGameTime start = int64_t(LoadU64(header));
    const int64_t first = int64_t(LoadU64(header + kUserInputHeaderBytes));
    if (!IsRecordedTime(start.Value, "start time") || !IsRecordedTime(first, "first frame time")) {
      StopReplayAtStart(*this);
      return;
    }
    for (int i = 0; i < RANDOM_STREAM_COUNT; i++) gRandomSeeds[i] = LoadU32(header + 8 + 4 * i);
    ReplayNextTime = first;
    gGlobalTimer.SetTime(ReplayNextTime);
    LastFrameEndTicks = PlayStartTicks = Now();
    SetPauseState(Paused, start);
  }
}

void CGame::CloseInputRecording() {
  if (UserInputFile) std::fclose(UserInputFile);
  UserInputFile = nullptr;
}

bool CGame::RecordInputFrame(const CGameTime& t) {
  if (!UserInputFile) return false;
  // The whole record is built on the stack and written at once: a frame allocates nothing.
  uint8_t record[kMaxInputFrameBytes];
  StoreU64(record, uint64_t(t.Value));
  uint8_t* p = record + 12;
  int32_t changed = 0;
  for (int i = 0; i < 256; i++) {
    if (Keys[i] == PrevKeys[i]) continue;
    StoreI32(p, i);
    p[4] = Keys[i];
    p += 5;
    changed++;
  }
  StoreI32(record + 8, changed);
  std::memcpy(p, KeyReleaseSeen, sizeof KeyReleaseSeen);
  p += sizeof KeyReleaseSeen;
  StoreController(p, ControllerState);
  p += kControllerBytes;
  std::memcpy(p, MouseState, sizeof MouseState);
  p += sizeof MouseState;
  std::memcpy(p, MouseButtons, sizeof MouseButtons);
  p += sizeof MouseButtons;
  std::memset(p, 0, 4);
  p += 4;
  const size_t size = size_t(p - record);
  return std::fwrite(record, 1, size, UserInputFile) == size;
}

bool CGame::ReplayInputFrame() {
  if (!UserInputFile) return false;
  std::memcpy(PrevKeys, Keys, sizeof Keys);
  std::memcpy(PrevMouseButtons, MouseButtons, sizeof MouseButtons);
  uint8_t count[4];
  if (!ReadBytes(UserInputFile, count, 4)) return false;
  // A negative count is a broken record: reading on would take its pairs for the rest.
  const int32_t changed = LoadI32(count);
  if (changed < 0) return false;
  for (int32_t n = 0; n < changed; n++) {
    uint8_t pair[5];
    if (!ReadBytes(UserInputFile, pair, 5)) return false;
    // An index past the keyboard's 256 bytes is a broken file, not a key: the replay ends there.
    const int32_t index = LoadI32(pair);
    if (index < 0 || index > 255) return false;
    Keys[index] = pair[4];
  }
  uint8_t tail[kFrameTailBytes];
  if (!ReadBytes(UserInputFile, tail, sizeof tail)) return false;
  const uint8_t* p = tail;
  std::memcpy(KeyReleaseSeen, p, sizeof KeyReleaseSeen);
  p += sizeof KeyReleaseSeen;
  LoadController(p, &ControllerState);
  p += kControllerBytes;
  std::memcpy(MouseState, p, sizeof MouseState);
  p += sizeof MouseState;
  std::memcpy(MouseButtons, p, sizeof MouseButtons);
  return true;
}

bool CGame::IsReplayingFrames() const {
  return gGameFeel && gGameFeel->inputRecordMode == 2 &&
         ReplayNextTime.TimeDifference(CGameTime::ZERO) < double(FLT_MAX);
}

bool CGame::ReadReplayFrameTime() {
  ReplayNextTime = 0;
  uint8_t bytes[8];
  if (!UserInputFile || !ReadBytes(UserInputFile, bytes, 8)) return false;
  const int64_t next = int64_t(LoadU64(bytes));
  if (!IsRecordedTime(next, "frame time")) return false;
  ReplayNextTime = next;
  if (ReplayNextTime.TimeDifference(CGameTime::ZERO) >= double(FLT_MAX))
    CConsole::print(4, "Replay time = %f sec.", Now().TimeDifference(PlayStartTicks));
  else
    gGlobalTimer.SetTime(ReplayNextTime);
  return true;
}
