// The visibility walk through the sector portals, from the first of four sectors in a row with
// 1,000 objects among them, against a plain frustum-cull loop over the same objects in the same
// run; the walk must not allocate.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "CurrentWorldRestore.h"
#include "AllocationCounter.h"
#include "render/Camera.h"
#include "render/GLProjection.h"
#include "support/GLBenchContext.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Sector.h"
#include "world/scene/SectorPortal.h"

namespace {

class CBoxObject : public CBaseObject {
 public:
  void Draw(int) override {}
  void GetMyBoundingBox(CBoundingBox& box) const override {
    box = CBoundingBox(CVector3(-0.5f, -0.5f, -0.5f), CVector3(0.5f, 0.5f, 0.5f));
  }
};

constexpr int kSectors = 4;
constexpr int kObjects = 1000;
constexpr float kDepth = 20;  // each sector's extent along z

// Sectors along -z from the eye at the origin, joined by square apertures of half-size 3;
// the objects spread over each sector's box, all of them animated so the walk tests each.
struct sSectorWorld {
  sSectorWorld() : camera(64, 64) {
    CObjectManager* saved = gObjectManager;
    gObjectManager = &manager;
    manager.Init();
    camera.camPosition[0] = camera.camPosition[1] = camera.camPosition[2] = 0;
    for (int s = 0; s < kSectors; ++s) {
      auto* sector = new CSector(nullptr, false);
      const float z1 = s == 0 ? 10 : -kDepth * s;
      sector->Box = CBoundingBox(CVector3(-10, -10, -kDepth * (s + 1)), CVector3(10, 10, z1));
      sectors.push_back(sector);
      if (s > 0) {
        const float z = -kDepth * s;
        auto* portal = new CSectorPortal(sectors[s - 1], sector, CVector3(-3, -3, z),
                                         CVector3(3, -3, z), CVector3(3, 3, z), CVector3(-3, 3, z));
        portal->next = sectors[s - 1]->Portals;
        sectors[s - 1]->Portals = portal;
        CSectorPortal* reverse = portal->CreateReverse();
        reverse->next = sector->Portals;
        sector->Portals = reverse;
      }
    }
    for (int i = 0; i < kObjects; ++i) {
      auto* o = new CBoxObject;
      std::snprintf(o->Name, sizeof o->Name, "Box-%d", i);
      const int s = i % kSectors;
      const int k = i / kSectors;
      const float x = -9 + float(k % 19);
      const float y = -9 + float((k / 19) % 19) * 1.5f;
      const float z = -kDepth * s - 1 - float(k % 17);
      o->renderMatrix = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
      sectors[size_t(s)]->Objects.Add(o, true);
      manager.AddObjectToAnimatedList(o);
      objects.push_back(o);
    }
    gObjectManager = saved;
  }

  CObjectManager manager;
  CCamera camera;
  std::vector<CSector*> sectors;  // owned by the world for the whole run
  std::vector<CBaseObject*> objects;
};

// The world and a view of it, installed for one benchmark; false without a GL context.
sSectorWorld* Install(benchmark::State& state) {
  if (!test_support::EnsureBenchGLContext()) {
    state.SkipWithError("no GL context");
    return nullptr;
  }
  static sSectorWorld* world = MakeKeptWorld<sSectorWorld>();
  gObjectManager = &world->manager;
  gMainCamera = &world->camera;
  GLSetFrustumProjection(-0.5f, 0.5f, -0.5f, 0.5f, 1, 1000);
  GLLoadIdentity();
  return world;
}

void Release() {
  gObjectManager = nullptr;
  gMainCamera = nullptr;
}

void SectorCollect(benchmark::State& state) {
  sCurrentWorldRestore restore;
  sSectorWorld* world = Install(state);
  if (!world) return;
  world->sectors[0]->CollectThroughPortals(10, 0);  // warm
  const long before = BenchAllocations();
  for (auto _ : state) {
    world->manager.ClearVisibleList();
    world->sectors[0]->CollectThroughPortals(10, 0);
  }
  const long allocated = BenchAllocations() - before;
  state.counters["allocations"] = double(allocated);
  int visible = 0;
  for (CBaseObject* o = world->manager.Visible.first; o; o = o->VisibleNode.next) ++visible;
  state.counters["visible"] = visible;
  state.counters["sectors"] = CSector::VisitedCount;
  if (allocated != 0) state.SkipWithError("the walk through the portals allocated memory");
  state.SetItemsProcessed(state.iterations() * kObjects);
  world->manager.ClearVisibleList();
  Release();
}
BENCHMARK(SectorCollect)->Unit(benchmark::kMicrosecond);

void PlainFrustumCull(benchmark::State& state) {
  sCurrentWorldRestore restore;
  sSectorWorld* world = Install(state);
  if (!world) return;
  Matrix view;
  GLGetModelview(view);
  for (auto _ : state) {
    world->manager.ClearVisibleList();
    for (CBaseObject* o : world->objects) {
      if (o->IsCullable() && o->IsVisibleIn(view)) world->manager.AddObjectToVisibleList(o);
    }
  }
  int visible = 0;
  for (CBaseObject* o = world->manager.Visible.first; o; o = o->VisibleNode.next) ++visible;
  state.counters["visible"] = visible;
  state.SetItemsProcessed(state.iterations() * kObjects);
  world->manager.ClearVisibleList();
  Release();
}
BENCHMARK(PlainFrustumCull)->Unit(benchmark::kMicrosecond);

}  // namespace
