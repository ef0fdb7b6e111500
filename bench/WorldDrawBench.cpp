// The unsectored world pass over 2,000 objects spread around the camera, against a plain loop
// asking each object the same visibility test, in one run so that they compare ("seen" and
// "drawn" count the objects that passed). The objects' own drawing is left out: what is measured
// is the pass around it, without labels (argument 0) and with every object labelled (3, which
// adds the label text drawing). A steady frame of the pass must not allocate: its lists are
// intrusive and the label array keeps its room.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "AllocationCounter.h"
#include "CurrentWorldRestore.h"
#include "properties/GameDebugFeel.h"
#include "properties/PropertySchema.h"
#include "render/Camera.h"
#include "render/GLProjection.h"
#include "support/GLBenchContext.h"
#include "terrain/Terrain.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"

namespace {

constexpr int kObjects = 2000;
constexpr float kCentre = 4080;

class CDrawBenchObject : public CBaseObject {
 public:
  void Draw(int) override {}
  void Render(int pass, int prepared) override { ++Drawn; }
  void GetMyBoundingBox(CBoundingBox& box) const override {
    box.min = CVector3(-2, 0, -2);
    box.max = CVector3(2, 4, 2);
  }
  static inline long Drawn = 0;
};

// A manager of its own with the objects filed in the terrain's block slots around the camera,
// which looks straight down on the middle of the field.
struct sDrawField {
  sCurrentWorldRestore restore;
  CCamera camera{64, 64};
  CGameDebugFeel debug;
  CObjectManager manager;
  std::vector<CBaseObject*> objects;

  sDrawField() {
    BuildAllPropertySchemas();
    manager.Init();
    camera.camPosition[0] = kCentre;
    camera.camPosition[2] = kCentre;
    gMainCamera = &camera;
    for (int i = 0; i < kObjects; ++i) {
      auto* o = new CDrawBenchObject;
      std::snprintf(o->Name, sizeof o->Name, "Object-%d", i);
      manager.GetScene()->AddChild(o);
      const float x = kCentre - 230 + float(i % 50) * 9.4f;
      const float z = kCentre - 230 + float(i / 50) * 11.5f;
      o->Position.Set(x, 0, z, 1);
      o->UpdateLocation();
      manager.Terrain->AddObjectToBlocks(o);
      objects.push_back(o);
    }
  }
  // The view: 240 units across, looking down the y axis at the field's middle. Through the
  // renderer's projection, which records the view volume the culling tests against.
  static void LoadView() {
    GLSetOrthoProjection(-120, 120, -120, 120, -1000, 1000);
    GLMatrixMode(GL_MODELVIEW);
    GLLoadIdentity();
    GLRotateXYZ(90, 0, 0);
    GLTranslate(-kCentre, 0, -kCentre);
  }
};

void UnsectoredDrawWorld(benchmark::State& state) {
  if (!test_support::EnsureBenchGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  sDrawField field;
  sDrawField::LoadView();
  gGameDebugFeel = &field.debug;
  field.debug.Display_description = int32_t(state.range(0));
  field.manager.DrawWorld(10, 0);  // the first frame makes the label array's room
  const long before = BenchAllocations();
  CDrawBenchObject::Drawn = 0;
  for (auto _ : state) field.manager.DrawWorld(10, 0);
  const long allocations = BenchAllocations() - before;
  gGameDebugFeel = nullptr;
  state.counters["drawn"] = double(CDrawBenchObject::Drawn) / double(state.iterations());
  state.counters["allocations"] = double(allocations);
  if (allocations != 0) state.SkipWithError("a steady frame of the world pass allocated");
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(UnsectoredDrawWorld)->Arg(0)->Arg(3);

// The same visibility test on every object, nothing else.
void PlainVisibilityLoop(benchmark::State& state) {
  if (!test_support::EnsureBenchGLContext()) {
    state.SkipWithError("no GL context");
    return;
  }
  sDrawField field;
  sDrawField::LoadView();
  long seen = 0;
  for (auto _ : state) {
    for (CBaseObject* o : field.objects) seen += o->IsVisible(10, 0) ? 1 : 0;
    benchmark::DoNotOptimize(seen);
  }
  state.counters["seen"] = double(seen) / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(PlainVisibilityLoop);

}  // namespace
