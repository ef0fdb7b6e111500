// Moving 1,000 objects a few units per frame through the terrain's block slots: the update that
// touches only the slots an object enters or leaves, against removing and re-adding every object
// (the baseline) in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "terrain/Terrain.h"
#include "world/objects/BaseObject.h"

namespace {

const int kObjects = 1000;

class CMovingObject : public CBaseObject {
 public:
  void Draw(int) override {}
  void GetGlobalBB(CBoundingBox& box) const override { box = World; }
  void MoveBy(float dx, float dz) {
    World.min = Vector(World.min.x + dx, 0, World.min.z + dz, 1);
    World.max = Vector(World.max.x + dx, 4, World.max.z + dz, 1);
  }
  CBoundingBox World;
};

struct sField {
  std::unique_ptr<CTerrain> terrain = std::make_unique<CTerrain>();
  std::vector<std::unique_ptr<CMovingObject>> objects;
  sField() {
    for (int i = 0; i < kObjects; ++i) {
      auto object = std::make_unique<CMovingObject>();
      const float x = 100.0f + float(i % 40) * 240, z = 100.0f + float(i / 40) * 390;
      object->World.min = Vector(x, 0, z, 1);
      object->World.max = Vector(x + 30, 4, z + 30, 1);
      terrain->AddObjectToBlocks(object.get());
      objects.push_back(std::move(object));
    }
    terrain->GameRunning = true;
  }
  ~sField() {
    for (auto& object : objects) terrain->RemoveObjectFromBlocks(object.get());
  }
  // Back and forth, so that the field stays in place over any number of iterations.
  float Step(int frame) const { return (frame / 40) % 2 ? -4.0f : 4.0f; }
};

// Every object moves each frame; the baseline refiles it from scratch.
void MoveAll(benchmark::State& state, bool removeThenAdd) {
  sField field;
  int frame = 0;
  for (auto _ : state) {
    const float d = field.Step(frame++);
    for (auto& object : field.objects) {
      object->MoveBy(d, d * 0.5f);
      if (removeThenAdd) {
        field.terrain->RemoveObjectFromBlocks(object.get());
        field.terrain->AddObjectToBlocks(object.get());
      } else {
        field.terrain->UpdateObjectBlocks(object.get(), object->World);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

void UpdateObjectBlocks(benchmark::State& state) { MoveAll(state, false); }
BENCHMARK(UpdateObjectBlocks);

void RemoveThenAdd(benchmark::State& state) { MoveAll(state, true); }
BENCHMARK(RemoveThenAdd);

}  // namespace
