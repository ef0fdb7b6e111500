// One sound of the device: a master wave (the decoded data of a registered wave, never played
// itself) or a playing instance made from a master. Sound thread only.
#pragma once

#include <cstdint>

class CSoundData;
class CSoundStub;

class CSoundSource {
 public:
  virtual ~CSoundSource() = default;

  // Seconds of sound; 0 while the source holds no sound.
  float GetDuration() const { return duration; }

  char name[260] = {};  // a master: the path it was loaded from
  CSoundData* data = nullptr;  // the decoder of an Ogg wave; null for PCM
  bool isInstance = false;
  uint32_t dataLength = 0;  // bytes of audio data
  float duration = 0;
  int playsOnce = 1;  // 1 play once, 0 loop
  bool is3D = false;
  CSoundStub* stub = nullptr;  // the stub whose list holds this source
  CSoundSource* previous = nullptr;
  CSoundSource* next = nullptr;
};
