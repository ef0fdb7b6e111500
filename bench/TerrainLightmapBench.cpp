// One terrain block's lightmap at 128 (256 x 256 samples) under one static lamp with shadows, in
// a scene of 400 lightmapped boxes of which a few stand on the block: the shadow test against the
// light's occluder list (the meshes of the blocks between the light and the block), against the
// same samples tested against every mesh of the scene (no occluder list), in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "mesh/MeshModel.h"
#include "properties/PropertySchema.h"
#include "properties/SceneMainFeel.h"
#include "support/MeshShapes.h"
#include "terrain/Terrain.h"
#include "terrain/TerrainLightmap.h"
#include "world/objects/LightObject.h"
#include "world/objects/MeshObject.h"
#include "world/templates/BaseTemplate.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"
#include "world/templates/TemplateManager.h"

namespace {

// A lightmapped box of 8 x 8 x 8 units standing on its origin.
class CBoxMesh : public CMeshObject {
 public:
  explicit CBoxMesh(CMeshModel* model) : Model(model) {}
  void Draw(int) override {}
  CMeshModel* GetCurrentMesh() const override { return Model; }
  bool UsesLightmap() const override { return true; }
  CMeshModel* Model;
};

// The lamp without an occluder list: every mesh of the scene is a candidate for every sample.
class CListlessLamp : public CPointLightObject {
 public:
  void CollectOccluders(int, int) override {
    for (CMeshObject* mesh : *Everything) {
      occluders.Add(mesh, true);
      LightmapOccluders.Add(mesh, true);
    }
  }
  const std::vector<CMeshObject*>* Everything = nullptr;
};

constexpr int kBlock = 5;  // the block computed, (5, 5)

struct sLitWorld {
  CObjectManager* savedManager = gObjectManager;
  CTemplateManager* savedTemplates = gTemplateManager;
  CSceneMainFeel* savedSettings = gSceneMainFeel;
  CTemplateManager templates;
  CSceneMainFeel settings;
  std::unique_ptr<CObjectManager> manager;
  CMeshModel box;
  std::vector<CMeshObject*> meshes;
  CPointLightObject* lamp = nullptr;
  CListlessLamp* listless = nullptr;
  CTerrainLightmap lightmap{kBlock, kBlock};

  sLitWorld() {
    BuildAllPropertySchemas();
    gTemplateManager = &templates;
    gSceneMainFeel = &settings;
    settings.Lightmap_shadowing = 1;
    settings.Lightmap_terrain_shadowing = 0;
    manager = std::make_unique<CObjectManager>();
    manager->Init();
    test_support::BuildCube(box);
    for (sMeshVertex& v : box.vertices) {
      for (int c = 0; c < 3; ++c) v.position[c] *= 4;
      v.position[1] += 4;
    }
    box.ComputeBounds(nullptr, box.bounds);
    box.animatedBounds = box.bounds;
    CTerrain& terrain = *manager->Terrain;
    for (int x = kBlock - 1; x <= kBlock + 1; ++x) {
      for (int z = kBlock - 1; z <= kBlock + 1; ++z) {
        terrain.CreateBlock(x, z);
        terrain.UpdateBlockHeightBounds(x, z);
      }
    }
    // Six boxes on the block, the rest spread over a 20 by 20 grid of blocks around it.
    const float origin = kBlock * 160.0f;
    for (int i = 0; i < 400; ++i) {
      const float x = i < 6 ? origin + 20 + 22 * i : 80.0f * (i % 20) + 40;
      const float z = i < 6 ? origin + 50 + 9 * i : 80.0f * (i / 20) + 20;
      auto* mesh = new CBoxMesh(&box);
      manager->GetScene()->AddChild(mesh);
      mesh->SetPosition(Vector(x, 0, z, 1));
      terrain.AddObjectToBlocks(mesh);
      meshes.push_back(mesh);
    }
    CBaseTemplate* lampTemplate = templates.AddTemplate(OBJ_LIGHT | OBJ_POINT_LIGHT, "Lamp", nullptr);
    lamp = static_cast<CPointLightObject*>(lampTemplate->CreateObject());
    listless = new CListlessLamp;
    listless->BindTemplate(lampTemplate);
    listless->Everything = &meshes;
    for (CPointLightObject* light : {lamp, static_cast<CPointLightObject*>(listless)}) {
      manager->GetScene()->AddChild(light);
      light->SetPosition(Vector(origin + 100, 40, origin + 60, 1));
      light->SetScale(Vector(150, 400, 1, 1));
      light->Dynamic_light = 0;
      light->Cast_shadows = 1;
      light->UpdateProperties();
    }
  }
  ~sLitWorld() {
    manager->Terrain->ClearBlockSlots();
    manager.reset();
    gObjectManager = savedManager;
    gTemplateManager = savedTemplates;
    gSceneMainFeel = savedSettings;
  }
  // Only the one light shines.
  void Use(CLightObject* light) {
    lamp->Enable(light == lamp);
    listless->Enable(light == listless);
    gObjectManager = manager.get();
    gSceneMainFeel = &settings;
  }
};

sLitWorld& World() {
  static sLitWorld world;
  return world;
}

void ComputeBlock(benchmark::State& state, bool withList) {
  sLitWorld& w = World();
  w.Use(withList ? static_cast<CLightObject*>(w.lamp) : w.listless);
  CTerrainBlock& block = *w.manager->Terrain->GetBlock(kBlock, kBlock);
  std::vector<float> pixels;
  for (auto _ : state) {
    w.lightmap.DetachObject();
    if (!w.lightmap.ComputePixels(block, CTerrainLightmap::kSize, pixels)) state.SkipWithError("no lightmap");
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 256 * 256);
}

void BM_TerrainLightmapWithOccluderList(benchmark::State& state) { ComputeBlock(state, true); }
BENCHMARK(BM_TerrainLightmapWithOccluderList)->Unit(benchmark::kMillisecond);

void BM_TerrainLightmapAgainstEveryMesh(benchmark::State& state) { ComputeBlock(state, false); }
BENCHMARK(BM_TerrainLightmapAgainstEveryMesh)->Unit(benchmark::kMillisecond);

}  // namespace
