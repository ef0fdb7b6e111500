/*
 * Reads a node's animation curves from the cache, Softimage text or a dotXSI node and evaluates
 * them as a pose at a given time. Each reader fills the same per-channel key lists and finishes by
 * building the quaternion table, from which rotations are evaluated; scale and translation are
 * interpolated straight from their keys. One bracket search serves both and applies the modes
 * before the first key and after the last. The key counts, not the sizes of the lists, say how
 * many keys are in use, since unequal rotation channels are shortened through the counts alone.
 */
#include "mesh/animation/AnimationTrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/Console.h"
#include "core/LittleEndian.h"
#include "core/TextReader.h"
#include "mesh/TransformFunctions.h"
#include "mesh/xsi/XsiNode.h"
#include "properties/RenderingFeel.h"

// The position in this list is the channel number HrcChannelOf returns, so the order has to follow
// the channel constants.
const char* const CAnimationTrack::kHrcChannelNames[kChannelCount] = {
    "rotx", "roty", "rotz", "etrnx", "etrny", "etrnz", "scalx", "scaly", "scalz"};

namespace {

// Negative, so neither can be mistaken for the index of an upper key, which is 1 or more.
constexpr int32_t kHoldFirst = -1;
constexpr int32_t kHoldLast = -2;

// The key bracket of a time among n >= 2 keys, after the pre and post modes had their say:
// kHoldFirst or kHoldLast when a mode holds an end key, else the index of the bracket's upper key
// (the lower one is just before it), with time moved into the keys' span by a cycle. A cycle
// wraps with a remainder instead of repeated steps, so a huge time costs no more than a small
// one; a non-finite time is taken as the first key's.
int32_t FindBracket(const sAnimKey* keys, int32_t n, int32_t pre, int32_t post, float& time) {
  const float first = keys[0].time;
  const float last = keys[n - 1].time;
  const float span = last - first;
  if (!std::isfinite(time)) time = first;
  if (time < first) {
    if (pre == CAnimationTrack::MODE_HOLD || pre == CAnimationTrack::MODE_HOLD_TOO)
      return kHoldFirst;
    if (pre == CAnimationTrack::MODE_CYCLE && span > 0) {
      // With keys from 1 s to 3 s and time 0.5, behind is 0.5 and the time becomes 1 + (2 - 0.5) =
      // 2.5. A whole number of spans behind gives the first key, not the last.
      const float behind = std::fmod(first - time, span);
      time = behind == 0 ? first : first + (span - behind);
    }
  }
  if (time > last) {
    if (post == CAnimationTrack::MODE_HOLD || post == CAnimationTrack::MODE_HOLD_TOO)
      return kHoldLast;
    if (post == CAnimationTrack::MODE_CYCLE && span > 0) time = std::fmod(time, span);
  }
  // Halves the range until two neighbours are left, which needs the key times in ascending order.
  // With keys at 0, 1, 2 and 3 s, time 1 returns index 1, as an equal time belongs to the bracket
  // below it. A time still outside the span ends on the first or last pair, which extrapolation
  // then uses.
  int32_t lo = 0, hi = n - 1;
  while (hi - lo > 1) {
    const int32_t mid = (lo + hi) / 2;
    if (time <= keys[mid].time) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return hi;
}

int KeyframeInterpolation() { return gRenderingFeel ? gRenderingFeel->Keyframe_interpolation : 2; }

// The last words of a channel header are numbers; anything else ends the read.
bool SkipWord(CTextReader& file) {
  char word[64];
  return file.ReadWord(word, sizeof word);
}

bool ReadLabelledInt(CTextReader& file, int32_t& value) {
  // The label is skipped without being compared, so the position in the text decides which value
  // is read.
  return SkipWord(file) && file.ReadIntWord(value);
}

// The channel of a curve's name word: the first channel name it contains; -1 for none.
int HrcChannelOf(const char* word) {
  for (int c = 0; c < CAnimationTrack::kChannelCount; ++c) {
    if (std::strstr(word, CAnimationTrack::kHrcChannelNames[c])) return c;
  }
  return -1;
}

constexpr size_t kHrcLineLength = 255;
// The smallest body a key needs in the cache, by version.
size_t CacheKeySize(int32_t version) { return version >= 3 ? 8 : 20; }

}  // namespace

CAnimationTrack::CAnimationTrack(const char* trackName, int32_t trackId)
    : CNamedValue(trackName, trackId) {
  kind = KIND_TRACK;
  // The mode arrays have no initialisers of their own, so they have to be filled here.
  std::fill(std::begin(preMode), std::end(preMode), int32_t(MODE_EXTRAPOLATE));
  std::fill(std::begin(postMode), std::end(postMode), int32_t(MODE_EXTRAPOLATE));
}

void CAnimationTrack::Evaluate(sAnimPoseEntry& out, float time) const {
  // The flag falls once a reader fills a channel. After that, channels without keys still fall
  // back on the constant pose one by one.
  if (isStatic) {
    out = constantPose;
    return;
  }
  for (int i = 0; i < 3; ++i) {
    out.scale[i] = EvaluateChannel(CHANNEL_SCALE_X + i, time);
    out.translation[i] = EvaluateChannel(CHANNEL_TRANSLATION_X + i, time);
  }
  EvaluateRotation(out.rotation, time);
}

float CAnimationTrack::GetEndTime() const {
  float end = 0;
  bool any = false;
  for (int c = 0; c < kChannelCount; ++c) {
    if (keyCount[c] <= 0) continue;
    const float last = keys[c][size_t(keyCount[c] - 1)].time;
    // The first channel with keys sets the end outright, so a track whose keys all lie before time
    // 0 reports its negative end instead of 0.
    end = any ? std::max(end, last) : last;
    any = true;
  }
  return end;
}

float CAnimationTrack::EvaluateChannel(int channel, float time) const {
  if (channel < 0 || channel >= kChannelCount) return 0;
  const int32_t n = keyCount[channel];
  if (n <= 0) {
    // The groups are tested from the highest down, so each test needs just its lower limit. A
    // rotation channel has no constant angle to give, because the constant pose holds its rotation
    // as a quaternion.
    if (channel >= CHANNEL_SCALE_X) return constantPose.scale[channel - CHANNEL_SCALE_X];
    if (channel >= CHANNEL_TRANSLATION_X)
      return constantPose.translation[channel - CHANNEL_TRANSLATION_X];
    return 0;
  }
  const sAnimKey* k = keys[channel].data();
  if (n == 1) return k[0].value;
  const int32_t hi = FindBracket(k, n, preMode[channel], postMode[channel], time);
  if (hi == kHoldFirst) return k[0].value;
  if (hi == kHoldLast) return k[n - 1].value;
  const sAnimKey& a = k[hi - 1];
  const sAnimKey& b = k[hi];
  // Two keys at the same time would divide by zero below; the lower key's value is taken.
  if (b.time == a.time) return a.value;
  // Each key is weighted by the time's distance from the other. From 10 at 1 s and 20 at 3 s, time
  // 2.5 gives (0.5 * 10 + 1.5 * 20) / 2 = 17.5. Outside the pair one weight turns negative, which
  // extrapolates: time 5 gives (-2 * 10 + 4 * 20) / 2 = 30.
  return ((b.time - time) * a.value + (time - a.time) * b.value) / (b.time - a.time);
}

void CAnimationTrack::EvaluateRotation(float out[4], float time) const {
  const int32_t n = int32_t(rotationTable.size());
  const float* result = constantPose.rotation;
  if (n == 1) result = rotationTable[0].q;
  if (n < 2) {
    CopyVector4(out, result);
    return;
  }
  // The x channel supplies the key times and modes for all three axes; the times of the y and z
  // keys have no effect on the rotation.
  const sAnimKey* k = keys[CHANNEL_ROTATION_X].data();
  const int32_t hi = FindBracket(k, n, preMode[0], postMode[0], time);
  if (hi == kHoldFirst || hi == kHoldLast) {
    CopyVector4(out, rotationTable[hi == kHoldFirst ? 0 : size_t(n - 1)].q);
    return;
  }
  const sAnimKey& a = k[hi - 1];
  const sAnimKey& b = k[hi];
  // Runs from 0 at the lower key to 1 at the upper one, and falls outside that range when a mode
  // extrapolates.
  const float u = b.time == a.time ? 0.0f : (time - a.time) / (b.time - a.time);
  switch (KeyframeInterpolation()) {
    case 0:
      CopyVector4(out, rotationTable[size_t(hi)].q);
      break;
    case 1:
    case 2:
      BlendQuaternions(out, rotationTable[size_t(hi - 1)].q, rotationTable[size_t(hi)].q, u);
      break;
    default:
      // Any other setting gives the first key's rotation at each time between or beyond the keys
      // that no mode holds.
      CopyVector4(out, rotationTable[0].q);
      break;
  }
}

void CAnimationTrack::BuildRotationTable() {
  rotationTable.clear();
  // Softimage curves arrive one channel at a time, each followed by a call here, so the table
  // stays empty until the third rotation channel is in. Until then EvaluateRotation gives the
  // constant rotation.
  if (keyCount[0] <= 0 || keyCount[1] <= 0 || keyCount[2] <= 0) return;
  if (keyCount[0] != keyCount[1] || keyCount[0] != keyCount[2]) {
    CConsole::print(1, "Behold! Unequal keys number in rotations!");
    const int32_t shortest = std::min({keyCount[0], keyCount[1], keyCount[2]});
    // With 5, 5 and 4 keys all three counts become 4. The lists keep their extra keys, which the
    // counts now hide from evaluation, the end time and the cache.
    for (int c = 0; c < 3; ++c) keyCount[c] = shortest;
  }
  rotationTable.resize(size_t(keyCount[0]));
  for (size_t i = 0; i < rotationTable.size(); ++i)
    EulerToQuaternion(rotationTable[i].q, keys[0][i].value, keys[1][i].value, keys[2][i].value);
}

sAnimPoseEntry CAnimationTrack::GetKey(int32_t k) const {
  if (isStatic) return constantPose;
  sAnimPoseEntry entry;
  for (int i = 0; i < 3; ++i) {
    const int sc = CHANNEL_SCALE_X + i, tc = CHANNEL_TRANSLATION_X + i;
    entry.scale[i] = k >= 0 && k < keyCount[sc] ? keys[sc][size_t(k)].value : constantPose.scale[i];
    entry.translation[i] =
        k >= 0 && k < keyCount[tc] ? keys[tc][size_t(k)].value : constantPose.translation[i];
  }
  GetKeyRotation(entry.rotation, k);
  return entry;
}

void CAnimationTrack::GetKeyRotation(float out[4], int32_t k) const {
  // The scalar part comes first. An index outside the table gives this identity and not the
  // constant rotation, unlike scale and translation in GetKey.
  static const float kIdentity[4] = {1, 0, 0, 0};
  CopyVector4(out, k >= 0 && size_t(k) < rotationTable.size() ? rotationTable[size_t(k)].q
                                                               : kIdentity);
}

bool CAnimationTrack::HasKeys(bool rotation, bool translation, bool scale) const {
  const bool groups[3] = {rotation, translation, scale};
  for (int c = 0; c < kChannelCount; ++c) {
    // Channels 0 to 2 give group 0, 3 to 5 group 1 and 6 to 8 group 2, in the order of the
    // arguments.
    if (groups[c / 3] && keyCount[c] > 0) return true;
  }
  return false;
}

void CAnimationTrack::UnifyRotationModes(int first, int32_t mode) {
  if (first < 0 || first + 3 > kChannelCount) return;
  for (int32_t* modes : {preMode, postMode}) {
    if (modes[first] == mode || modes[first + 1] == mode || modes[first + 2] == mode)
      std::fill(modes + first, modes + first + 3, mode);
  }
}

// The rotation table is not rebuilt here: after filling the rotation channels the caller has to
// run BuildRotationTable, or rotations still come from the old table. An empty list does not make
// the track static again.
void CAnimationTrack::SetChannelKeys(int channel, const std::vector<sAnimKey>& channelKeys) {
  if (channel < 0 || channel >= kChannelCount) return;
  keys[channel] = channelKeys;
  keyCount[channel] = int32_t(channelKeys.size());
  if (!channelKeys.empty()) isStatic = false;
}

// ---------------------------------------------------------------------------------------------
// The animation cache

bool CAnimationTrack::ReadBinary(CFieldReader& file, int32_t version) {
  int32_t storedKind = 0;
  sAnimPoseEntry pose;
  file.I32(&storedKind);
  for (float& f : pose.scale) file.F32(&f);
  for (float& f : pose.rotation) file.F32(&f);
  for (float& f : pose.translation) file.F32(&f);
  if (!file.Ok()) return false;
  // Kind and pose are taken over once all their bytes have been read, so a record that ends
  // earlier leaves them as they were.
  kind = storedKind;
  constantPose = pose;
  const size_t keySize = CacheKeySize(version);
  for (int c = 0; c < kChannelCount; ++c) {
    int32_t count = 0;
    file.I32(&count);
    file.I32(&preMode[c]);
    file.I32(&postMode[c]);
    // With 100 bytes left, a version 2 cache at 20 bytes a key can hold at most 5 keys, so a count
    // of 6 is refused before memory is taken for it.
    if (!file.Ok() || count < 0 || size_t(count) > file.Remaining() / keySize) return false;
    keys[c].assign(size_t(count), sAnimKey());
    for (sAnimKey& key : keys[c]) {
      file.F32(&key.value);
      file.F32(&key.time);
      // Keys before version 3 carry 12 more bytes after the value and the time, stepped over to
      // reach the next key.
      if (keySize > 8) file.Bytes(keySize - 8);
    }
    keyCount[c] = count;
    if (count > 0) isStatic = false;
  }
  BuildRotationTable();
  return file.Ok();
}

void CAnimationTrack::WriteBinary(CFieldWriter& file) const {
  file.I32(kind);
  for (float f : constantPose.scale) file.F32(f);
  for (float f : constantPose.rotation) file.F32(f);
  for (float f : constantPose.translation) file.F32(f);
  for (int c = 0; c < kChannelCount; ++c) {
    file.I32(keyCount[c]);
    file.I32(preMode[c]);
    file.I32(postMode[c]);
    // Goes by the count and not the list's size, in step with BinarySize and so with the buffer
    // MakeXsibin allocates.
    for (int32_t k = 0; k < keyCount[c]; ++k) {
      file.F32(keys[c][size_t(k)].value);
      file.F32(keys[c][size_t(k)].time);
    }
  }
}

size_t CAnimationTrack::BinarySize() const {
  size_t size = 4 + sizeof(sAnimPoseEntry) + kChannelCount * 12;
  for (int32_t count : keyCount) size += size_t(count) * 8;
  return size;
}

// ---------------------------------------------------------------------------------------------
// The Softimage animation text

bool CAnimationTrack::ReadHrcChannel(CTextReader& file) {
  char word[64];
  int32_t channel = -1;
  if (SkipWord(file) && file.ReadWord(word, sizeof word)) channel = HrcChannelOf(word);
  if (channel < 0 || !SkipWord(file)) return false;
  int32_t pre = 0, post = 0, count = 0;
  if (!ReadLabelledInt(file, pre) || !ReadLabelledInt(file, post)) return false;
  for (int skipped = 0; skipped < 4; ++skipped) {
    if (!SkipWord(file)) return false;
  }
  if (!ReadLabelledInt(file, count) || count < 0) return false;
  // The track is unchanged until the curve's header has been read in full. The modes are set ahead
  // of the keys, so a text that ends among the keys leaves the new modes with the old keys.
  preMode[channel] = pre;
  postMode[channel] = post;
  // The count is not trusted for an allocation: the keys are taken as the text gives them, and
  // a text that ends first fails the read.
  std::vector<sAnimKey> read;
  std::string line;
  for (int32_t k = 0; k < count; ++k) {
    sAnimKey key;
    for (;;) {
      if (!file.ReadRestOfLine(line, kHrcLineLength)) return false;
      // This line closes a key, which may therefore spread over several lines. A key without a
      // TIME line stays at value 0 and time 0.
      if (line.find("INTERPOLATION") != std::string::npos) break;
      if (line.find("TIME") != std::string::npos) {
        CTextReader fields(line);
        // The time comes before the value here, the reverse of the cache's order.
        if (SkipWord(fields) && fields.ReadFloatWord(key.time) && SkipWord(fields))
          fields.ReadFloatWord(key.value);
      }
    }
    read.push_back(key);
  }
  keys[channel] = std::move(read);
  keyCount[channel] = count;
  isStatic = false;
  BuildRotationTable();
  return true;
}

// ---------------------------------------------------------------------------------------------
// dotXSI

bool CAnimationTrack::ImportXsi(const CXsiNode& node) {
  // The node's static transform becomes the constant pose, so a group without a curve keeps the
  // node's own values.
  for (int i = 0; i < 3; ++i) {
    constantPose.scale[i] = node.scaling[i];
    constantPose.translation[i] = node.translation[i];
  }
  EulerToQuaternion(constantPose.rotation, node.rotation[0], node.rotation[1], node.rotation[2]);
  for (const CXsiFCurve& curve : node.curves.curves) {
    int first = -1;
    if (curve.kind == CXsiFCurve::KIND_ROTATION_XYZ) first = CHANNEL_ROTATION_X;
    if (curve.kind == CXsiFCurve::KIND_TRANSLATION_XYZ) first = CHANNEL_TRANSLATION_X;
    if (curve.kind == CXsiFCurve::KIND_SCALING_XYZ) first = CHANNEL_SCALE_X;
    if (first < 0) continue;
    for (int axis = 0; axis < 3; ++axis) {
      // One curve holds all three axes in each key, so it is split into three lists with the same
      // times and equal counts. A later curve of the same kind replaces an earlier one.
      std::vector<sAnimKey>& channelKeys = keys[first + axis];
      channelKeys.resize(curve.keys.size());
      for (size_t k = 0; k < curve.keys.size(); ++k) {
        channelKeys[k].time = curve.keys[k].time;
        channelKeys[k].value = curve.keys[k].value[axis];
      }
      // Holds the end keys outside the curve, in place of the extrapolation the constructor sets.
      preMode[first + axis] = postMode[first + axis] = MODE_HOLD;
      keyCount[first + axis] = int32_t(channelKeys.size());
      if (!channelKeys.empty()) isStatic = false;
    }
  }
  BuildRotationTable();
  return true;
}
