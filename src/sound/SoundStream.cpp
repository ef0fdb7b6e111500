#include "sound/SoundStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/Console.h"
#include "core/LittleEndian.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "sound/SoundDevice.h"
#include "sound/LipSyncTable.h"

bool CSoundStream::Open(const char* path) {
  std::snprintf(file, sizeof file, "%s", path ? path : "");
  return OpenCurrent(file) && CreateBuffer();
}

bool CSoundStream::OpenCurrent(const char* path) {
  // The file being decoded starts again on its open data: a piece that loops into itself would
  // otherwise go back to the archive at every round.
  if (reader.IsOpen() && (path == currentFile || std::strcmp(path, currentFile) == 0) &&
      reader.Rewind()) {
    moreData = true;
    return true;
  }
  if (path != currentFile) std::snprintf(currentFile, sizeof currentFile, "%s", path);
  moreData = reader.Open(currentFile, nullptr, 0);
  return moreData;
}

void CSoundStream::Start() {
  state = kPlaying;
  OpenCurrent(file);
  Refill(true);
  SetLevel(level);
  Sys_PlaySoundBuffer(buffer, true);
}

void CSoundStream::Stop() { Sys_StopSoundBuffer(buffer); }

void CSoundStream::Play() { Sys_PlaySoundBuffer(buffer, true); }

int CSoundStream::VolumeOfLevel(int level, float volumeSetting) {
  // The setting is data: one that is not a number, or beyond full, must not reach a conversion.
  if (!(volumeSetting > 0)) return -10000;
  volumeSetting = std::min(volumeSetting, 64.0f);
  const int b = int(volumeSetting * float(level) / 64.0f);
  return b <= 0 ? -10000 : (b * 2000 - 126000) / 64;
}

void CSoundStream::SetLevel(int value) {
  level = value < 0 ? 0 : value > kMaxLevel ? kMaxLevel : value;
  float setting = 64.0f;
  if (gGameFeel) setting = isSpeech ? gGameFeel->Speech_volume : gGameFeel->Music_volume;
  Sys_SetSoundBufferVolume(buffer, VolumeOfLevel(level, setting));
}

bool CSoundStream::ContinueAfterEnd() {
  // Music goes on with its loop file without a gap; speech ends with its data.
  if (isSpeech || !loopFile[0]) return false;
  if (ReportPlayedSounds())
    CConsole::print(3, "Music goes on with its loop file: %s", loopFile);
  return OpenCurrent(loopFile);
}

void CSoundStream::Written(const uint8_t* bytes, uint32_t count) {
  if (!lipSync) return;
  sLipSyncSettings settings;
  if (gGlobalFeel) {
    settings.multiplicator = gGlobalFeel->Lips_amplitude_multiplicator;
    settings.interval = gGlobalFeel->Lips_amplitude_measuring_interval;
    settings.falloffTime = gGlobalFeel->Lips_amplitude_Falloff_time;
  }
  const int frames = int(count / (uint32_t(format.channels) * 2));
  std::vector<int16_t> samples(size_t(frames) * size_t(format.channels));
  for (size_t i = 0; i < samples.size(); i++) samples[i] = int16_t(LoadU16(bytes + 2 * i));
  lipSync->Analyse(samples.data(), frames, format.channels, format.rate, settings);
}
