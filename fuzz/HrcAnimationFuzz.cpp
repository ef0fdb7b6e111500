// Softimage animation text comes from files. Any bytes, zero bytes inside words included, must
// read without a fault and without allocating for key counts the text cannot hold; what was read
// must evaluate at any time and bind to a model without leaving it.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "FuzzFileSupport.h"
#include "mesh/animation/AnimPose.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/MeshModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CAnimationSet set;
  set.ReadHrc(text);
  set.state = CAnimationSet::STATE_HRC;
  for (const auto& track : set.tracks) {
    for (float t : {0.0f, 1.0f, -1e30f, 1e30f, std::numeric_limits<float>::infinity()}) {
      sAnimPoseEntry entry;
      track->Evaluate(entry, t);
    }
  }
  CMeshModel model;
  model.kind = MESH_HIERARCHICAL;
  model.nodes.resize(3);
  model.nodes[0].name = "being";
  model.nodes[0].childCount = 2;
  model.nodes[1].index = 1;
  model.nodes[2].index = 2;
  sAnimPose pose(3);
  set.BindToModel(model);
  model.SetAnimation(0.5f, &set, &pose, nullptr, nullptr);
  model.ApplyAnimation(3, nullptr, 0, 0);
  model.Animate(nullptr, &pose, nullptr);
  model.ClearAnimation();
  return 0;
}
