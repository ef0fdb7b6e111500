// The pose of an animated model: one entry (scale, rotation, translation) per hierarchy node, at
// the node's index. The owning object keeps one per model it poses and refills it every frame;
// the two split indices divide the node range into the upper-body block and the rest, so that
// two animations can share one pose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// 40 bytes, also the constant pose a track stores on disk. The rotation is a quaternion stored
// w, x, y, z.
struct sAnimPoseEntry {
  float scale[3] = {1, 1, 1};
  float rotation[4] = {1, 0, 0, 0};
  float translation[3] = {0, 0, 0};
};

static_assert(sizeof(sAnimPoseEntry) == 40, "the entry is 40 bytes");

struct sAnimPose {
  sAnimPose() = default;
  explicit sAnimPose(int32_t nodeCount) { Init(nodeCount, 0, 0); }

  // count identity entries, split indices stored (-1 as 0), valid cleared.
  void Init(int32_t nodeCount, int32_t upperSplit, int32_t lowerSplit);
  void Free();
  // count identity entries (none for a count of 0 or less).
  void Allocate(int32_t nodeCount);
  sAnimPoseEntry* GetEntry(int32_t i) { return i >= 0 && i < count ? &entries[size_t(i)] : nullptr; }
  const sAnimPoseEntry* GetEntry(int32_t i) const {
    return i >= 0 && i < count ? &entries[size_t(i)] : nullptr;
  }
  // Copies one part of the source's entries: part 0 is [A, B) when A <= B, else [A, n); any
  // other part is the rest, [0, A) and [B, n) when A <= B, else [0, A). Then valid is set.
  void CopyPart(const sAnimPose& source, int part);

  std::vector<sAnimPoseEntry> entries;
  uint8_t valid = 0;  // a part of another pose was copied in
  int32_t splitA = 0;
  int32_t splitB = 0;
  int32_t count = 0;
};
