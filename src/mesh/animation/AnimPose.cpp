#include "mesh/animation/AnimPose.h"

#include <algorithm>

void sAnimPose::Init(int32_t nodeCount, int32_t upperSplit, int32_t lowerSplit) {
  splitA = upperSplit == -1 ? 0 : upperSplit;
  splitB = lowerSplit == -1 ? 0 : lowerSplit;
  valid = 0;
  Allocate(nodeCount);
}

void sAnimPose::Free() {
  count = 0;
  std::vector<sAnimPoseEntry>().swap(entries);
}

void sAnimPose::Allocate(int32_t nodeCount) {
  count = std::max(nodeCount, 0);
  entries.assign(size_t(count), sAnimPoseEntry());
}

void sAnimPose::CopyPart(const sAnimPose& source, int part) {
  // Split indices come from the model's node names and the source may be a pose of another
  // size: every range is kept inside both poses.
  const int32_t n = std::min(count, source.count);
  const int32_t a = std::clamp(splitA, 0, n);
  const int32_t b = std::clamp(splitB, 0, n);
  auto copy = [&](int32_t from, int32_t to) {
    if (from < to) std::copy(source.entries.begin() + from, source.entries.begin() + to,
                             entries.begin() + from);
  };
  if (part == 0) {
    copy(a, splitA <= splitB ? b : n);
  } else {
    copy(0, a);
    if (splitA <= splitB) copy(b, n);
  }
  valid = 1;
}
