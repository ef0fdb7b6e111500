// One frame of a skinned character against the skinning pass alone, in one run: a 30-bone chain
// with 5,000 vertices of two influences each, animated by a set of 30 keyed tracks. The frame
// binds and evaluates the tracks (ApplyAnimation) and poses the vertices into frame arrays
// (Animate: bone matrices and skinning); the difference is what animation costs beyond skinning.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "mesh/animation/AnimPose.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/MeshModel.h"
#include "mesh/Skinning.h"
#include "render/FrameArena.h"
#include "render/VertexData.h"

namespace {

const int kBones = 30;
const int kVertices = 5000;

// Each benchmark builds its own character, which also owns the frame arena: the arena is created
// last here and destroyed with it, so two characters must not exist at once.
struct Character {
  Character() {
    model.kind = MESH_XSI_MODEL;
    model.nodes.resize(kBones);
    for (int b = 0; b < kBones; ++b) {
      sHierarchyNode& node = model.nodes[size_t(b)];
      node.kind = sHierarchyNode::KIND_BONE;
      node.name = "bone" + std::to_string(b);
      node.childCount = b + 1 < kBones ? 1 : 0;
      node.restMatrix.m[13] = 1;
      // The weights below are pushed into this record, so every bone needs one first.
      node.boneData = std::make_unique<sBoneData>();
    }
    AssignHierarchyIndices(model.nodes.data(), kBones);
    model.vertices.resize(kVertices);
    for (int v = 0; v < kVertices; ++v) {
      for (int k = 0; k < 2; ++k) {
        sBoneWeight w;
        w.vertex = v;
        w.position[0] = float(v % 17) * 0.5f;
        w.position[3] = 0.5f;
        w.normal[1] = 0.5f;
        // The two influences lie 11 bones apart, wrapping at the chain's end: vertex 25 hangs on
        // bones 25 and 6. Their fourth position components, 0.5 each, add up to 1, as do the y
        // parts of their normals.
        model.nodes[size_t((v + 11 * k) % kBones)].boneData->weights.push_back(w);
      }
    }
    // Must follow the loop above, as the tables are built from the weights of all bones.
    model.BuildSkinTables();
    for (int b = 0; b < kBones; ++b) {
      CAnimationTrack* track =
          set.AddTrack(std::make_unique<CAnimationTrack>(model.nodes[size_t(b)].name.c_str(), b));
      std::vector<sAnimKey> angles, offsets;
      for (int k = 0; k < 8; ++k) {
        angles.push_back({float(k * 10 + b), float(k) * 0.25f});
        offsets.push_back({float(k % 3), float(k) * 0.25f});
      }
      for (int c = 0; c < 3; ++c) track->SetChannelKeys(c, angles);
      // The first three channels share the angle keys, while channel 4 gets values that cycle
      // through 0, 1 and 2. Channel 3 is left without keys.
      track->SetChannelKeys(4, offsets);
      track->BuildRotationTable();
    }
    pose.Init(kBones, -1, -1);
    pose.valid = 1;
    reference.SetFromVertexRecords(kVertices, model.vertices.data());
    // The reference is filled before the instance shares from it.
    instance.ShareFrom(&reference);
    CreateFrameArena();
  }
  ~Character() { DestroyFrameArena(); }
  CMeshModel model;
  CAnimationSet set;
  sAnimPose pose;
  // In this order the instance is destroyed before the reference it shares from.
  CVertexData reference, instance;
};

void BM_AnimateFrame(benchmark::State& state) {
  Character c;
  float time = 0;
  for (auto _ : state) {
    // The posed vertices go into frame arrays, so the arena is emptied before each frame;
    // otherwise every iteration would take more of it.
    ResetFrameArena();
    time += 0.016f;
    c.model.SetAnimation(time, &c.set, &c.pose, nullptr, nullptr);
    c.model.ApplyAnimation(3, nullptr, 0, 0);
    c.model.Animate(&c.instance, &c.pose, nullptr);
    benchmark::ClobberMemory();
  }
  // Counted in vertices, as in the skinning benchmark, so that the two rates compare directly.
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_AnimateFrame);

void BM_SkinningPassAlone(benchmark::State& state) {
  Character c;
  // One full frame before the loop leaves the bones posed; the loop then repeats only the skinning
  // of that fixed pose.
  c.model.SetAnimation(0.5f, &c.set, &c.pose, nullptr, nullptr);
  c.model.ApplyAnimation(3, nullptr, 0, 0);
  c.model.Animate(&c.instance, &c.pose, nullptr);
  // Four floats per vertex, 20,000 in each array, allocated once outside the loop and overwritten
  // by every pass.
  std::vector<float> positions(size_t(kVertices) * 4), normals(size_t(kVertices) * 4);
  for (auto _ : state) {
    SkinVertices(c.model, 4, positions.data(), normals.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SkinningPassAlone);

}  // namespace
