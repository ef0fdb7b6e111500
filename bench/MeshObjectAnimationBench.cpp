// One frame of 500 animated mesh objects (Animate, then ComputePose for drawing) against posing
// the same model 500 times directly (SetAnimation, ApplyAnimation, Animate) in the same run: the
// difference is what the objects' channels cost beyond the posing itself. Neither may allocate.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "CurrentWorldRestore.h"
#include "AllocationCounter.h"
#include "mesh/animation/AnimPose.h"
#include "mesh/animation/AnimationDefinition.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/MeshModel.h"
#include "render/FrameArena.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"

namespace {

constexpr int kObjects = 500;
constexpr int kBones = 20;

// Draw is emptied because the benchmarks call Animate and ComputePose themselves and never draw.
class CBenchMesh : public CMeshObject {
 public:
  void Draw(int) override {}
};

// A template whose main model is a bone chain animated by a set of keyed tracks, and its objects
// playing the set on both channels, each from its own start.
struct sAnimatedWorld {
  // The manager becomes the current world before Init and before any object is made. The bones
  // come before the tracks, which take their names from them, and the set and its slot must be
  // ready before the objects start to play.
  sAnimatedWorld() {
    gObjectManager = &manager;
    manager.Init();
    CMeshModel& model = meshTemplate.mainModel;
    model.kind = MESH_XSI_MODEL;
    model.nodes.resize(kBones);
    // Each bone but the last has one child, so the 20 nodes in array order form a single chain.
    // The child counts must be in place before AssignHierarchyIndices, which gets nothing but the
    // nodes and their number.
    for (int b = 0; b < kBones; ++b) {
      sHierarchyNode& node = model.nodes[size_t(b)];
      node.kind = sHierarchyNode::KIND_BONE;
      node.name = "bone" + std::to_string(b);
      node.childCount = b + 1 < kBones ? 1 : 0;
      node.restMatrix.m[13] = 1;
    }
    AssignHierarchyIndices(model.nodes.data(), kBones);
    for (int b = 0; b < kBones; ++b) {
      CAnimationTrack* track =
          set.AddTrack(std::make_unique<CAnimationTrack>(model.nodes[size_t(b)].name.c_str(), b));
      std::vector<sAnimKey> angles;
      // The eight keys differ per bone: for bone 3 the first members run 3, 13 up to 73. The
      // second members run from 0 to 1.75, inside the set's length of 2.
      for (int k = 0; k < 8; ++k) angles.push_back({float(k * 10 + b), float(k) * 0.25f});
      for (int c = 0; c < 3; ++c) track->SetChannelKeys(c, angles);
      // Built only after all three channels have their keys.
      track->BuildRotationTable();
    }
    set.length = 2;
    meshTemplate.SetDefaults();
    // No file stands behind this template (its path is null), so it is marked as loaded by hand.
    meshTemplate.Loaded = 1;
    auto& definition = meshTemplate.animationSlots[0];
    definition = std::make_unique<CAnimationDefinition>(0);
    definition->name = "loop";
    // The slot points at the world's own set, so the set must live as long as the template; the
    // world is kept for the whole run.
    definition->set = &set;
    definition->time = 2;
    for (int i = 0; i < kObjects; ++i) {
      auto* o = new CBenchMesh;
      o->id = uint32_t(i + 1);
      o->BindTemplate(&meshTemplate);
      manager.GetScene()->AddChild(o);
      // Start times lie 1000 apart, so the objects stand at different points of the loop and do
      // not all evaluate the same moment.
      o->PlayAnimation(0, CGameTime(int64_t(i) * 1000), 1, gEventNone, 3, nullptr);
      objects.push_back(o);
    }
    // One pose per object, for the direct benchmark only. They are sized here so that their memory
    // is not counted in a measured frame.
    poses.resize(kObjects);
    for (sAnimPose& p : poses) p.Init(kBones, -1, -1);
    CreateFrameArena();
  }
  CObjectManager manager;
  CMeshTemplate meshTemplate{-1, "BenchMesh", nullptr};
  CAnimationSet set;
  std::vector<CBenchMesh*> objects;
  std::vector<sAnimPose> poses;
};

sAnimatedWorld& World() {
  static auto* world = MakeKeptWorld<sAnimatedWorld>();  // kept for the whole run
  // Set on every call, not only when the world is made, since another benchmark may have made its
  // own world current in between. Callers create their sCurrentWorldRestore first, while the
  // earlier world is still current.
  gObjectManager = &world->manager;
  return *world;
}

void BM_MeshObjectsAnimateAndPose(benchmark::State& state) {
  sCurrentWorldRestore restore;
  sAnimatedWorld& w = World();
  // A sixtieth of a second in timer ticks, cut to a whole number: a frequency of 1,000,000 would
  // give 16,666.
  const int64_t frame = int64_t(CGlobalTimer::GetFrequency() / 60);
  int64_t now = 0;
  // Read after World(), so building the world is not counted. There is no warm-up frame: an
  // allocation in the first measured frame counts too.
  const long before = BenchAllocations();
  for (auto _ : state) {
    ResetFrameArena();
    now += frame;
    for (CBenchMesh* o : w.objects) {
      o->Animate(now, 1.0f / 60, 1);
      o->ComputePose(true);
    }
  }
  const long allocated = BenchAllocations() - before;
  state.counters["allocations"] = double(allocated);
  if (allocated != 0) state.SkipWithError("a frame of the mesh objects allocated memory");
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_MeshObjectsAnimateAndPose);

void BM_PoseModelsDirectly(benchmark::State& state) {
  sCurrentWorldRestore restore;
  sAnimatedWorld& w = World();
  CMeshModel& model = w.meshTemplate.mainModel;
  float time = 0;
  const long before = BenchAllocations();
  for (auto _ : state) {
    ResetFrameArena();
    time += 1.0f / 60;
    for (int i = 0; i < kObjects; ++i) {
      sAnimPose& pose = w.poses[size_t(i)];
      // Each object is a thousandth further on than the one before, so the poses differ as they do
      // among the mesh objects.
      const float t = time + float(i) * 0.001f;
      // Wraps the time into the set's length of 2: for t = 5.3, int(2.65) is 2 and 5.3 - 4 leaves
      // 1.3. The three calls must stay together for each pose, because all 500 share this one
      // model and the next SetAnimation binds another pose to it.
      model.SetAnimation(t - 2 * float(int(t / 2)), &w.set, &pose, nullptr, nullptr);
      model.ApplyAnimation(3, nullptr, 0, 0);
      // No vertex data is passed, so this poses the bones without a target for skinned vertices.
      model.Animate(nullptr, &pose, nullptr);
    }
  }
  const long allocated = BenchAllocations() - before;
  state.counters["allocations"] = double(allocated);
  if (allocated != 0) state.SkipWithError("posing the models allocated memory");
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_PoseModelsDirectly);

}  // namespace
