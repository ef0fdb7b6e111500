// One game-view frame of 1,000 mesh objects of one template ("many instances": one shared
// reference, a set of index groups and a matrix each) queued through Render, against queueing
// the same chains straight into the render queue, in the same run: the difference is what the
// object's level of detail, lights and fade cost beyond the queueing. The queue is emptied
// without drawing (its debug bit), so neither measures the GL. A steady frame must not allocate.
#include <benchmark/benchmark.h>

#include <vector>

#include "CurrentWorldRestore.h"
#include "AllocationCounter.h"
#include "mesh/MeshMaterial.h"
#include "mesh/MeshModel.h"
#include "properties/PropertySchema.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "support/GLBenchContext.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"

namespace {

constexpr int kObjects = 1000;
constexpr int kMaterials = 4;

struct sInstanceField {
  CObjectManager manager;
  CMeshTemplate meshTemplate{-1, "BenchInstances", nullptr};
  std::vector<CMeshObject*> objects;

  sInstanceField() {
    BuildAllPropertySchemas();
    gObjectManager = &manager;
    manager.Init();
    meshTemplate.SetDefaults();
    meshTemplate.Loaded = 1;
    CMeshModel& model = *meshTemplate.GetMainModel();
    model.kind = MESH_XSI_IMPORT;
    // A strip of quads, one material per quarter of it.
    for (int q = 0; q < 64; ++q) {
      for (int k = 0; k < 4; ++k) {
        sMeshVertex v;
        v.position[0] = float(q + (k == 1 || k == 2));
        v.position[1] = float(k >= 2);
        v.position[3] = 1;
        v.normal[2] = 1;
        model.vertices.push_back(v);
      }
      for (int i : {0, 1, 2, 0, 2, 3}) model.triangles.push_back(q * 4 + i);
    }
    for (int m = 0; m < kMaterials; ++m) {
      auto* material = new CMeshMaterial("bench");
      material->triangleEnd = (m + 1) * model.TriangleCount() / kMaterials;
      model.AppendMaterial(material);
    }
    for (int i = 0; i < kObjects; ++i) {
      auto* o = static_cast<CMeshObject*>(meshTemplate.CreateObject());
      manager.GetScene()->AddChild(o);
      o->Position.Set(float(i % 40) * 10, 0, float(i / 40) * 10, 1);
      o->UpdateLocation();
      o->PostInitHook();
      objects.push_back(o);
    }
  }
};

sInstanceField& Field() {
  static auto* field = MakeKeptWorld<sInstanceField>();  // kept for the whole run
  gObjectManager = &field->manager;
  return *field;
}

// The queue empties without drawing while the benchmark runs.
struct sQueueOff {
  int32_t saved = gRenderDrawFilter;
  sQueueOff() { gRenderDrawFilter |= DRAW_FILTER_QUEUE; }
  ~sQueueOff() { gRenderDrawFilter = saved; }
};

// Frames of queueing each object (then the flush) after a first one that gives the queue its
// room; a steady frame that allocates fails the benchmark.
template <typename Queue>
void RunFrames(benchmark::State& state, Queue queue) {
  if (!test_support::EnsureBenchGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  sCurrentWorldRestore restore;
  sInstanceField& field = Field();
  sQueueOff off;
  auto frame = [&] {
    for (CMeshObject* o : field.objects) queue(*o);
    gRenderQueue.Flush(0);
  };
  frame();
  const long before = BenchAllocations();
  for (auto _ : state) frame();
  const long allocations = BenchAllocations() - before;
  state.counters["allocations"] = double(allocations);
  if (allocations != 0) state.SkipWithError("a steady frame of the mesh objects allocated");
  state.SetItemsProcessed(state.iterations() * kObjects);
}

void MeshObjectsRender(benchmark::State& state) {
  RunFrames(state, [](CMeshObject& o) { o.Render(10, 0); });
}
BENCHMARK(MeshObjectsRender);

// The same chains queued directly.
void MeshObjectChainsQueued(benchmark::State& state) {
  RunFrames(state, [](CMeshObject& o) { gRenderQueue.AddList(o.geometry.mainChain, false); });
}
BENCHMARK(MeshObjectChainsQueued);

}  // namespace
