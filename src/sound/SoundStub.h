// The sound stub of an object: the sound-side shadow of one world object (or effect element):
// where it is, how far its sounds carry and which sources play on it.
//
// The main thread makes it, hands it to the engine (AddStub), writes its position, material,
// range and animation channels, and lets the engine delete it (DeleteStub). The sound thread
// links it into its device's list, hangs the stub's playing sources on it and reads what the
// main thread wrote, through a snapshot taken under the stub's own small lock, so a reading is
// always one whole update.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "world/math/MathTypes.h"

class CSoundKeyBlockList;
class CSoundSource;

// What the main thread hands the sound thread about a stub's object.
struct sSoundStubState {
  float position[3];
  int32_t material;  // under the object, for character templates; else 0
  float range;       // -1: the default
  float smallRangePercent;
  uint8_t speech3D;  // its template places speech at it (Speech_3D_positioning)
  struct {
    int32_t animation;  // -1: none
    int64_t length;     // counter ticks
    int64_t start;      // counter ticks
    uint8_t loop;
  } channels[2];
  // The sound keys of the object's animations, by animation index (its mesh template's); null
  // for an object without them.
  const std::unique_ptr<CSoundKeyBlockList>* keyLists;
  int32_t keyListCount;

  const CSoundKeyBlockList* KeyList(int animation) const {
    return keyLists && animation >= 0 && animation < keyListCount ? keyLists[animation].get()
                                                                    : nullptr;
  }
};

class CSoundStub {
 public:
  // A stub without an object (an effect element's): no range of its own.
  CSoundStub();
  // A stub with an object: its template's Sound_range and Sound_small_range_in_perc.
  CSoundStub(float range, float smallRangePercent);
  virtual ~CSoundStub() = default;
  CSoundStub(const CSoundStub&) = delete;
  CSoundStub& operator=(const CSoundStub&) = delete;

  // Main thread. The object moved (and what it stands on); its sounds follow.
  virtual void SetPosition(const Vector& position) {
    UpdatePosition(position, GetState().material);
  }
  void UpdatePosition(const Vector& position, int material);
  // The object's own hearing range, heard in full up to 20 % of it.
  void SetRange(float range);
  // A hearing range with the distance heard in full (an effect's sound): kept as its share.
  void SetRanges(float range, float smallRange);
  // Whether speech said by the object is placed where it stands.
  void SetSpeech3D(bool on);
  // The object's two animation channels: animation index, length and start in counter ticks,
  // loop flag.
  void UpdateAnimationChannels(int channel, int animation, int64_t length, int64_t start,
                               bool loop);
  // The key lists the animation indexes name, which outlive the stub's use of them: the owner
  // clears them (null) before its template may go.
  void SetKeyBlockLists(const std::unique_ptr<CSoundKeyBlockList>* lists, int count);

  // Any thread: one whole update.
  sSoundStubState GetState() const;
  float GetRange() const { return GetState().range; }

  // Sound thread only.
  void AddSource(CSoundSource* source);
  void RemoveSource(CSoundSource* source);

  const int id;
  const bool hasObject;
  CSoundStub* previous = nullptr;  // the device's list of stubs
  CSoundStub* next = nullptr;
  CSoundSource* sources = nullptr;  // head of the stub's playing sources
  float lastPosition[3] = {0, 0, 0};  // where its sources were last moved to

 private:
  mutable std::mutex StateLock;
  sSoundStubState State;
};
