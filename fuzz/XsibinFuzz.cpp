// The animation cache comes from files. Any bytes must read without a fault and without an
// allocation larger than the bytes can back; what was read, node and key-shape tracks, must
// evaluate at any time, and a set read whole must write back to a file that reads to the same
// bytes again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "FuzzFileSupport.h"
#include "mesh/animation/AnimPose.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/xsi/XsiMesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  CAnimationSet set;
  const bool read = set.ReadXsibin(data, size);
  const float times[] = {0.0f, 0.5f, -3.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()};
  for (const auto& track : set.tracks) {
    for (float t : times) {
      sAnimPoseEntry entry;
      track->Evaluate(entry, t);
    }
    track->GetKey(1);
  }
  for (const auto& shape : set.shapeTracks) {
    sAnimPoseEntry entry;
    shape->Evaluate(entry, 0.0f);
    shape->GetEndTime();
  }
  set.GetLength();
  if (!read) return 0;
  const std::vector<uint8_t> written = set.MakeXsibin();
  CAnimationSet again;
  if (!again.ReadXsibin(written.data(), written.size()) || again.MakeXsibin() != written)
    std::abort();
  return 0;
}
