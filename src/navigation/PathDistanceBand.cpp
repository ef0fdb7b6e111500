#include "navigation/PathDistanceBand.h"

namespace {
constexpr float kUnitsPerCell = 5.0f;
}  // namespace

// The bounds are whole cells: 4, 10 and 50 of them.
const sPathDistanceBand gPathDistanceBands[4] = {
    {0.5f, kUnitsPerCell * 4, 1},
    {1.0f, kUnitsPerCell * 10, 3},
    {3.0f, kUnitsPerCell * 50, 6},
    {8.0f, FLT_MAX, 10},
};

const sPathDistanceBand& GetPathDistanceBand(float distance) {
  for (const sPathDistanceBand& band : gPathDistanceBands)
    if (distance < band.bound) return band;
  // Only what no float is below: the largest float itself, infinity and NaN.
  return gPathDistanceBands[3];
}
