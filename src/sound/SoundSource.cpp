#include "sound/SoundSource.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/LittleEndian.h"
#include "core/PakFile.h"
#include "sound/SoundData.h"
#include "sound/SoundDevice.h"
#include "sound/SoundStub.h"

namespace {

const double kPi = 3.14159265358979323846;
// "RIFF", its size, "WAVE", "fmt " and its size, the 16-byte format block, "data" and its size.
const size_t kHeaderSize = 44;
const size_t kSmallestFile = 48;

// The same path with ".ogg" in place of its extension (or after it, when it has none).
std::string OggTwin(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".ogg";
  return path.substr(0, dot) + ".ogg";
}

}  // namespace

CSoundSource::~CSoundSource() {
  if (stub) stub->RemoveSource(this);
  if (buffer) Sys_StopSoundBuffer(buffer);
  // An Ogg instance's buffer is its decoder's, released with it; the last holder of the file's
  // data frees it.
  if (buffer && !data) Sys_ReleaseSoundBuffer(buffer);
  delete data;
}

bool CSoundSource::ParseWave(const uint8_t* bytes, size_t size, sWaveFormat* format,
                             size_t* dataOffset, uint32_t* dataLength) {
  if (!bytes || size < kSmallestFile) return false;
  if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
  // The format block is exactly 16 bytes and the data chunk follows it at once.
  if (LoadU32(bytes + 16) != 16) return false;
  const uint16_t tag = LoadU16(bytes + 20);
  const uint16_t channels = LoadU16(bytes + 22);
  const uint32_t rate = LoadU32(bytes + 24);
  const uint16_t bits = LoadU16(bytes + 34);
  if (tag != 1 || bits != 16 || (channels != 1 && channels != 2)) return false;
  if (rate != 22050 && rate != 44100) return false;
  if (std::memcmp(bytes + 36, "data", 4) != 0) return false;
  // The rate of bytes comes from the format itself, not from the header's own claim of it.
  const uint32_t bytesPerSecond = uint32_t(channels) * 2 * rate;
  const uint32_t blockAlign = uint32_t(channels) * 2;
  // A header may claim more data than the file holds: only what is there is used.
  uint64_t length = LoadU32(bytes + 40);
  length = std::min<uint64_t>(length, size - kHeaderSize);
  length = std::min<uint64_t>(length, uint64_t(bytesPerSecond) * kMaxSeconds);
  length -= length % blockAlign;
  format->channels = channels;
  format->rate = int(rate);
  format->bytesPerSecond = bytesPerSecond;
  *dataOffset = kHeaderSize;
  *dataLength = uint32_t(length);
  return true;
}

int CSoundSource::Load(const char* path) {
  if (buffer || !device || !path) return -1;
  const std::string requested = path;
  CDataFile file;
  const std::string ogg = OggTwin(requested);
  if (gSoundsPak.Exists(ogg.c_str())) return LoadOgg(ogg.c_str());
  if (!gFileSystem.Open(file, &gSoundsPak, path)) return -1;
  const long size = file.GetSize();
  if (size < long(kSmallestFile)) return -1;
  // Nothing beyond the header and 15 seconds of the fastest format is ever used.
  const size_t wanted =
      std::min<size_t>(size_t(size), kHeaderSize + size_t(44100) * 4 * kMaxSeconds);
  std::vector<uint8_t> bytes(wanted);
  if (std::fread(bytes.data(), 1, wanted, file.GetStream()) != wanted) return -1;
  sWaveFormat format;
  size_t offset = 0;
  uint32_t length = 0;
  if (!ParseWave(bytes.data(), bytes.size(), &format, &offset, &length)) return -1;
  buffer = Sys_CreateSoundBuffer(bytes.data() + offset, length, format.channels, format.rate);
  if (!buffer) {
    CConsole::print(1, "Creating SoundBuffer failed: error 0x%08x", 0xFFFFFFFFu);
  } else {
    duration = float(double(length) / double(format.bytesPerSecond));
  }
  dataLength = length;
  std::snprintf(name, sizeof name, "%s", path);
  return 0;
}

int CSoundSource::LoadOgg(const char* path) {
  // Held compressed and whole; a file too large to hold is refused with an error line.
  auto bytes = std::make_shared<std::string>();
  if (!gFileSystem.ReadWhole(&gSoundsPak, path, COggVorbisReader::kMaxFileBytes, *bytes))
    return -1;
  auto* ogg = new CSoundData(std::move(bytes));
  if (!ogg->OpenReader() || !ogg->TakeFormat()) {
    delete ogg;
    return -1;
  }
  // Its real length, so a one-shot is released after its end and not at a fixed time.
  const int64_t frames = ogg->reader.GetFrames();
  duration = frames > 0 ? float(double(frames) / double(ogg->format.rate)) : kUnknownOggSeconds;
  // The master only keeps the data: each instance decodes it with a reader of its own.
  ogg->reader.Close();
  ogg->moreData = false;
  data = ogg;
  dataLength = uint32_t(data->file->size());
  std::snprintf(name, sizeof name, "%s", path);
  return 0;
}

void CSoundSource::SetPosition(float x, float y, float z, float w) {
  position[0] = x;
  position[1] = y;
  position[2] = z;
  position[3] = w;
}

float CSoundSource::DistanceGain(float range, float smallRangePercent, float distance) {
  const float outer = OuterRange(range);
  const float percent = smallRangePercent < 0 ? 10.0f : smallRangePercent;
  const float inner = outer * percent / 100.0f;
  if (distance > outer) return 0.0f;
  // An inner radius that reaches the outer one leaves no slope: heard in full up to the edge.
  if (distance < inner || inner >= outer) return 1.0f;
  return (outer - distance) / (outer - inner);
}

int CSoundSource::VolumeOfGain(float gain, float soundsVolume) {
  float s = soundsVolume / 64.0f;
  s = s < 0 ? 0 : s > 1 ? 1 : s;
  return int((1.0f - gain * (0.6f + 0.4f * s)) * -5000.0f);
}

int CSoundSource::PanOf(const float m[16], const float d[4]) {
  const float x = d[0] * m[0] + d[1] * m[4] + d[2] * m[8] + d[3] * m[12];
  const float y = d[0] * m[1] + d[1] * m[5] + d[2] * m[9] + d[3] * m[13];
  const float z = d[0] * m[2] + d[1] * m[6] + d[2] * m[10] + d[3] * m[14];
  const float l = std::sqrt(x * x + y * y + z * z);
  float u = l > 0 ? x / l : 1.0f;
  u = u < -1 ? -1 : u > 1 ? 1 : u;
  return int(std::asin(double(u)) / (kPi / 2) * 3333.0);
}

void CSoundSource::StartBuffer() {
  if (buffer) Sys_PlaySoundBuffer(buffer, data != nullptr || playsOnce == 0);
}

void CSoundSource::StopBuffer() {
  if (buffer) Sys_StopSoundBuffer(buffer);
}

void CSoundSource::SetHeard(bool heard) {
  if (!heard) {
    // Out of hearing: stopped, and started again once it can be heard.
    if (playing) {
      StopBuffer();
      wantsToPlay = true;
    }
    playing = false;
  } else if (!playing && wantsToPlay) {
    playing = true;
    wantsToPlay = false;
    StartBuffer();
  }
}

void CSoundSource::Update() {
  if (!device) return;
  if (fading) {
    double p = (device->NowSeconds() - fadeStart) / double(fadeTime);
    if (p > 0) {
      if (p > 1) {
        CancelFade();
        p = 1;
      }
      volume = float((1 - p) * fadeFrom + p * fadeTo);
    }
  }
  const float soundsVolume = device->soundsVolume;
  if (is3D) {
    float difference[4];
    for (int i = 0; i < 4; i++) difference[i] = position[i] - device->viewPosition[i];
    const float distance = std::sqrt(difference[0] * difference[0] +
                                     difference[1] * difference[1] +
                                     difference[2] * difference[2]);
    float gain = DistanceGain(range, smallRangePercent, distance);
    SetHeard(gain > 0);
    if (playing) {
      gain *= volume;
      if (gain != lastGain) {
        lastGain = gain;
        Sys_SetSoundBufferVolume(buffer, VolumeOfGain(gain, soundsVolume));
      }
      Sys_SetSoundBufferPan(buffer, PanOf(device->viewMatrix, difference));
    }
    return;
  }
  float s = soundsVolume / 64.0f;
  s = s < 0 ? 0 : s > 1 ? 1 : s;
  const float gain = s * volume;
  SetHeard(gain > 0);
  lastGain = soundsVolume;
  if (playing) Sys_SetSoundBufferVolume(buffer, int((1.0f - (0.6f + 0.4f * gain)) * -5000.0f));
}

void CSoundSource::Play(int once) {
  if (!buffer) return;
  playsOnce = once;
  wantsToPlay = true;
  playing = false;
  const double now = device ? device->NowSeconds() : 0.0;
  hasEndTime = once != 0;
  if (hasEndTime) endTime = now + duration + 0.5;
  if (is3D) startTime = now;
  Update();
}

void CSoundSource::Stop() {
  StopBuffer();
  playing = false;
  wantsToPlay = false;
}

void CSoundSource::CancelFade() {
  if (!fading) return;
  fading = false;
  if (device) device->fadingCount--;
}

void CSoundSource::FadeTo(float target, float time) {
  CancelFade();
  if (time <= 0) {
    volume = target;
    Update();  // at once, not when the stub next moves
    return;
  }
  fadeFrom = volume;
  fadeTo = target;
  fadeStart = device ? device->NowSeconds() : 0.0;
  fadeTime = time;
  fading = true;
  if (device) device->fadingCount++;
}

void CSoundSource::StoreVolume() { storedVolume = fading ? fadeTo : volume; }

void CSoundSource::RestoreVolume(float time) {
  if (storedVolume < 0) return;
  FadeTo(storedVolume, time);
  storedVolume = -1.0f;
}

void CSoundSource::SetLooping(bool loop) {
  if (playsOnce == (loop ? 0 : 1)) return;
  Play(loop ? 0 : 1);
}
