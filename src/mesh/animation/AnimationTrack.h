// An animation track: what drives one hierarchy node through an animation. Nine scalar channels
// (rotation x, y, z in degrees, translation x, y, z, scale x, y, z), each a list of keys, and a
// constant pose for what no key covers. Scalar channels interpolate linearly; the rotation keys
// are turned into quaternions once, when the track is filled, and interpolated by the Rendering
// setting "Keyframe_interpolation".
//
// A track is filled by one reader (the animation cache, the Softimage animation text or the
// dotXSI importer) and is read-only afterwards, so one track serves every model posed with its
// set. Evaluation allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "mesh/animation/AnimPose.h"
#include "mesh/NamedValue.h"

class CFieldReader;
class CFieldWriter;
class CTextReader;
class CXsiNode;

// 8 bytes, also a key of the animation cache from version 3 on.
struct sAnimKey {
  float value = 0;  // degrees for the rotation channels
  float time = 0;   // seconds
};

class CAnimationTrack : public CNamedValue {
 public:
  enum : int32_t {
    CHANNEL_ROTATION_X = 0,
    CHANNEL_TRANSLATION_X = 3,
    CHANNEL_SCALE_X = 6,
    kChannelCount = 9
  };
  // Before the first key and after the last: 0 and 1 hold the end key, 2 cycles, anything else
  // extrapolates along the two end keys.
  enum : int32_t { MODE_HOLD = 0, MODE_HOLD_TOO = 1, MODE_CYCLE = 2, MODE_EXTRAPOLATE = 3 };
  // The channels' names in the Softimage animation text, in channel order.
  static const char* const kHrcChannelNames[kChannelCount];

  // Kind 0, the identity as constant pose, no keys, modes 3, static.
  CAnimationTrack(const char* name, int32_t id);

  // The constant pose for a static track; else scale and translation from their channels and
  // the rotation from the rotation table.
  void Evaluate(sAnimPoseEntry& out, float time) const override;
  // The latest last-key time of the channels that have keys; 0 for none.
  float GetEndTime() const override;

  // A channel at a time. Without keys: the constant pose's scale or translation component, 0 for
  // a rotation channel. A non-finite time is taken as the first key's time, and a cycle wraps
  // with a remainder, so no time can loop.
  float EvaluateChannel(int channel, float time) const;
  // The rotation at a time, from the rotation table (the constant rotation without one).
  void EvaluateRotation(float out[4], float time) const;
  // The quaternion table of the rotation keys, when all three rotation channels have keys. Counts
  // that differ are cut to the smallest with a kind-1 line.
  void BuildRotationTable();
  // The pose of key k: the constant pose for a static track; else the channels' key k where they
  // have one, the constant pose's parts where not, and the identity rotation past the table.
  sAnimPoseEntry GetKey(int32_t k) const;
  void GetKeyRotation(float out[4], int32_t k) const;
  // Whether any channel of a selected group holds a key.
  bool HasKeys(bool rotation, bool translation, bool scale) const;
  // When one of the pre modes of channels first..first+2 is mode, all three take it; the same for
  // the post modes.
  void UnifyRotationModes(int first, int32_t mode);

  // The track body of the animation cache (after the id and name). Reading checks every key
  // count against the bytes left before it allocates; false when the body does not fit.
  bool ReadBinary(CFieldReader& file, int32_t version);
  void WriteBinary(CFieldWriter& file) const;
  size_t BinarySize() const;
  // One function curve of the Softimage animation text; false for a channel word that names none
  // of the nine channels, a value that is not a number, or keys the rest of the text cannot hold.
  bool ReadHrcChannel(CTextReader& file);
  // The node's static scale, rotation and translation, and its rotation, translation and scaling
  // curves as channels. Always true.
  bool ImportXsi(const CXsiNode& node);

  // Replaces a channel's keys (test and importer use); the track is no longer static.
  void SetChannelKeys(int channel, const std::vector<sAnimKey>& channelKeys);
  int32_t GetKeyCount(int channel) const { return keyCount[channel]; }
  const sAnimKey* GetKeys(int channel) const { return keys[channel].data(); }
  bool IsStatic() const { return isStatic; }
  int32_t GetRotationKeyCount() const { return int32_t(rotationTable.size()); }

  int32_t preMode[kChannelCount];
  int32_t postMode[kChannelCount];
  sAnimPoseEntry constantPose;

 private:
  struct sQuaternion {
    float q[4];
  };

  std::vector<sAnimKey> keys[kChannelCount];
  int32_t keyCount[kChannelCount] = {};
  bool isStatic = true;
  std::vector<sQuaternion> rotationTable;
};
