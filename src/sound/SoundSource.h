// One sound of the device: a master wave (the decoded data of a registered wave, never played
// itself) or a playing instance made from a master. Sound thread only.
//
// The positional rules live here: an instance of a 3D wave is heard with a gain that falls from
// 1 inside its inner radius to 0 at its outer one, and a pan from where it lies relative to the
// listener; the device only receives a volume and a pan.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Platform.h"

class CSoundData;
class CSoundDevice;
class CSoundStub;

// The format of a wave file's samples.
struct sWaveFormat {
  int channels;
  int rate;
  uint32_t bytesPerSecond;  // channels x 2 x rate
};

class CSoundSource {
 public:
  enum : int { kNameSize = 260 };
  // Seconds of a wave that are kept; the rest of a longer file is cut.
  static constexpr uint32_t kMaxSeconds = 15;

  explicit CSoundSource(CSoundDevice* device = nullptr) : device(device) {}
  virtual ~CSoundSource();
  CSoundSource(const CSoundSource&) = delete;
  CSoundSource& operator=(const CSoundSource&) = delete;

  // Reads a wave file into a master: 0, or -1 when it is not a file the device plays. A file of
  // the same name with ".ogg" in place of its extension is taken instead when there is one.
  int Load(const char* path);
  // The length given to an Ogg wave whose stream does not tell its own.
  static constexpr float kUnknownOggSeconds = 5.0f;
  // The checks of a wave file's bytes: 16-bit PCM, mono or stereo, 22,050 or 44,100 Hz, a format
  // block of exactly 16 bytes followed at once by the data. The data's place and length, cut to
  // what the bytes hold and to 15 seconds. False for anything else.
  static bool ParseWave(const uint8_t* bytes, size_t size, sWaveFormat* format,
                        size_t* dataOffset, uint32_t* dataLength);

  void SetPosition(float x, float y, float z, float w);
  // Applies the fade, the distance gain, the volume and the pan; starts or stops the buffer as
  // the source comes into or goes out of hearing range.
  void Update();
  void Play(int playsOnce);
  void Stop();
  void FadeTo(float volume, float time);
  void StoreVolume();
  void RestoreVolume(float time);
  void SetLooping(bool loop);
  // Seconds of sound; 0 while the source holds no sound.
  float GetDuration() const { return buffer || data ? duration : 0.0f; }
  // The distance gain of a 3D source `distance` units from the listener: 1 inside the inner
  // radius, falling linearly to 0 at the outer one, 0 beyond.
  // How far a sound of that range is heard at all: three times the range, or 800 for the
  // default range (-1).
  static float OuterRange(float range) { return range < 0 ? 800.0f : 3.0f * range; }
  static float DistanceGain(float range, float smallRangePercent, float distance);
  // The device volume of a gain (0 to 1) at a Sounds_volume setting (0 to 64).
  static int VolumeOfGain(float gain, float soundsVolume);
  // The pan of a point relative to the listener's matrix (row vectors, rows 0 to 2 the axes).
  static int PanOf(const float matrix[16], const float difference[4]);

  char name[kNameSize] = {};  // a master: the path it was loaded from
  CSoundDevice* device;
  HSOUNDBUFFER buffer = nullptr;
  CSoundData* data = nullptr;  // the decoder of an Ogg wave; null for PCM
  bool isInstance = false;
  bool playing = false;
  bool wantsToPlay = false;
  uint32_t dataLength = 0;
  float lastGain = -1.0f;
  float volume = 1.0f;
  float storedVolume = -1.0f;
  int playId = -1;
  bool fading = false;
  float fadeFrom = 0, fadeTo = 0;
  double fadeStart = 0;  // seconds of the device clock
  float fadeTime = 0;
  float position[4] = {0, 0, 0, 1};
  float lastPosition[4] = {0, 0, 0, 1};
  double startTime = 0;
  float duration = 0;
  bool hasEndTime = false;
  double endTime = 0;
  int playsOnce = 1;  // 1 play once, 0 loop
  float range = -1.0f;
  float smallRangePercent = -1.0f;
  bool is3D = false;
  CSoundStub* stub = nullptr;  // the stub whose list holds this source
  CSoundSource* previous = nullptr;
  CSoundSource* next = nullptr;

 private:
  // An Ogg wave: its file is kept whole and compressed, decoded by each instance as it plays.
  int LoadOgg(const char* path);
  void StartBuffer();
  void SetHeard(bool heard);
  void StopBuffer();
  void CancelFade();
};
