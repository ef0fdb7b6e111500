// The per-node transform buffer of an animated model.
#pragma once

#include <vector>

#include "world/MathTypes.h"

struct sAnimPose {
  explicit sAnimPose(int nodeCount) : entries(size_t(nodeCount > 0 ? nodeCount : 0)) {}
  void Free() { std::vector<Matrix>().swap(entries); }

  std::vector<Matrix> entries;  // one per node of the model
};
