// The object manager's lookups over a scene of 10,000 objects, against a plain loop over a
// vector of the same objects, and the cost of joining and leaving a list; registering template
// headers out of an archive against reading the same entries whole, and spawning from a loaded
// template against making and binding the bare object; a world update with 1,000 Update objects
// and 1,000 waiting ticks against an empty one, and a due tick's target check through the
// registry against a walk of the tree; moving the root of a 1,000-object tree against building
// and multiplying the same count of matrices alone, and a path flight's step, which must not
// allocate; reading a 10,000-object scene text against the tokenizer reading its words; the game
// start's two passes over a 10,000-object scene against a plain walk calling an empty virtual
// per object; one character step asked of 1,000 trigger boxes (TestMovement, as the movement check
// asks every box it may cross) against a plain point-in-box test of the same two points over the
// same boxes' matrices and sizes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <filesystem>
#include <string>

#include "CurrentWorldRestore.h"
#include "app/SceneLoader.h"
#include "core/Console.h"
#include "core/DistReport.h"
#include "core/FileSystem.h"
#include "AllocationCounter.h"
#include "QuietConsole.h"
#include "core/PakFile.h"
#include "core/TextReader.h"
#include "properties/PropertySchema.h"
#include "world/templates/BaseTemplate.h"
#include "world/objects/FlagObject.h"
#include "world/objects/FlightController.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/PathObject.h"
#include "world/scene/Scene.h"
#include "world/templates/TemplateManager.h"
#include "world/objects/TestBoxObject.h"
#include "world/manager/TimedEventManager.h"

namespace {

class CBenchObject : public CBaseObject {
 public:
  void Draw(int) override {}
};

constexpr int kObjects = 10000;

// A manager of its own with the objects a benchmark walks; the one current before it comes back.
template <class T>
struct sWorldOf {
  CObjectManager* saved = gObjectManager;
  CObjectManager manager;
  std::vector<T*> objects;
  ~sWorldOf() { gObjectManager = saved; }
};

// A scene of groups of ten: a parent under the root and nine children under it.
struct sBenchWorld : sWorldOf<CBaseObject> {
  sBenchWorld() {
    manager.Init();
    CBaseObject* parent = nullptr;
    for (int i = 0; i < kObjects; ++i) {
      auto* o = new CBenchObject;
      std::snprintf(o->Name, sizeof o->Name, "Object-%d", i);
      (i % 10 == 0 ? static_cast<CBaseObject*>(manager.GetScene()) : parent)->AddChild(o);
      if (i % 10 == 0) parent = o;
      objects.push_back(o);
    }
  }
};

// A world made once and kept for the whole run, installed as the current one for each benchmark.
template <class W>
W& InstalledWorld() {
  static W* world = [] {
    CObjectManager* saved = gObjectManager;
    auto* w = new W;
    w->saved = saved;
    return w;
  }();
  gObjectManager = &world->manager;
  return *world;
}

sBenchWorld& World() { return InstalledWorld<sBenchWorld>(); }

void BM_FindObjectByID(benchmark::State& state) {
  sCurrentWorldRestore restore;
  sBenchWorld& w = World();
  const uint32_t id = w.objects.back()->id;
  for (auto _ : state) benchmark::DoNotOptimize(w.manager.FindObjectByID(id));
}
BENCHMARK(BM_FindObjectByID);

void BM_VectorLoopByID(benchmark::State& state) {
  sCurrentWorldRestore restore;
  sBenchWorld& w = World();
  const uint32_t id = w.objects.back()->id;
  for (auto _ : state) {
    CBaseObject* found = nullptr;
    for (CBaseObject* o : w.objects)
      if (o->id == id) {
        found = o;
        break;
      }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_VectorLoopByID);

void BM_FindObjectByName(benchmark::State& state) {
  sCurrentWorldRestore restore;
  sBenchWorld& w = World();
  const char* name = w.objects.back()->Name;
  for (auto _ : state) benchmark::DoNotOptimize(w.manager.FindObjectByName(name));
}
BENCHMARK(BM_FindObjectByName);

void BM_VectorLoopByName(benchmark::State& state) {
  sCurrentWorldRestore restore;
  sBenchWorld& w = World();
  const char* name = w.objects.back()->Name;
  for (auto _ : state) {
    CBaseObject* found = nullptr;
    for (CBaseObject* o : w.objects)
      if (std::strcmp(o->Name, name) == 0) {
        found = o;
        break;
      }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_VectorLoopByName);

void BM_IsObjectPointerValid(benchmark::State& state) {
  sCurrentWorldRestore restore;
  sBenchWorld& w = World();
  const CBaseObject* last = w.objects.back();
  for (auto _ : state) benchmark::DoNotOptimize(w.manager.IsObjectPointerValid(last));
}
BENCHMARK(BM_IsObjectPointerValid);

void BM_VectorLoopPointer(benchmark::State& state) {
  sCurrentWorldRestore restore;
  sBenchWorld& w = World();
  const CBaseObject* last = w.objects.back();
  for (auto _ : state) {
    bool found = false;
    for (CBaseObject* o : w.objects)
      if (o == last) {
        found = true;
        break;
      }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_VectorLoopPointer);

// Every object joins the Update list and leaves it again; nothing may be allocated.
void BM_ListAddRemove(benchmark::State& state) {
  sCurrentWorldRestore restore;
  sBenchWorld& w = World();
  const long before = BenchAllocations();
  for (auto _ : state) {
    for (CBaseObject* o : w.objects) w.manager.AddObjectToUpdateList(o);
    for (CBaseObject* o : w.objects) w.manager.RemoveObjectFromUpdateList(o);
  }
  const long allocated = BenchAllocations() - before;
  state.counters["allocations"] = double(allocated);
  if (allocated != 0) state.SkipWithError("joining or leaving a list allocated memory");
  state.SetItemsProcessed(state.iterations() * 2 * kObjects);
}
BENCHMARK(BM_ListAddRemove);

constexpr int kTemplateEntries = 1000;

// A templates archive of 1,000 group templates of about 700 bytes each, loaded into the program's
// templates archive; the data root and the game's start mode point the file system at it while
// a benchmark runs.
struct sTemplateArchive {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("dunvarrow-bench-" + std::to_string(getpid()));
  std::vector<std::string> paths;

  sTemplateArchive() {
    std::filesystem::create_directories(folder / "data");
    const std::string root = (folder / "data").string();
    gFileSystem.SetDataRoot(root.c_str());
    gDistReport = true;
    CPakFile writer;
    const std::string archive = (folder / "templates.pak").string();
    writer.CreateEmpty(archive.c_str());
    for (int i = 0; i < kTemplateEntries; ++i) {
      const std::string name = "Bench" + std::to_string(i);
      const std::filesystem::path file = folder / "data" / (name + ".tmpdata");
      std::FILE* out = std::fopen(file.string().c_str(), "w");
      std::fprintf(out, "template\n    Type 2\n    Name %s\n    Version 1\n", name.c_str());
      for (int line = 0; line < 20; ++line) std::fprintf(out, "    Sound_range %d.000000\n", line);
      std::fprintf(out, "  end-variables\n");
      std::fclose(out);
      paths.push_back(root + "\\templates\\" + name + ".tmpdata");
      writer.AddFileToSession(file.string().c_str(), false, paths.back().c_str());
    }
    writer.WriteDirectory();
    gDistReport = false;
    gTemplatesPak.Load(archive.c_str());
  }
  ~sTemplateArchive() { std::filesystem::remove_all(folder); }
};

sTemplateArchive& TemplateArchive() {
  static sTemplateArchive archive;
  return archive;
}

// Points the file system at the archive for one benchmark, and back afterwards.
struct sArchiveMode {
  std::string savedRoot = gFileSystem.GetDataRoot();
  bool savedMode = gFileSystem.IsGameMode();
  sTemplateArchive& archive = TemplateArchive();
  sArchiveMode() {
    gFileSystem.SetDataRoot((archive.folder / "data").string().c_str());
    gFileSystem.SetGameMode(true);
  }
  ~sArchiveMode() {
    gFileSystem.SetDataRoot(savedRoot.c_str());
    gFileSystem.SetGameMode(savedMode);
  }
};

void BM_RegisterTemplateHeadersFromArchive(benchmark::State& state) {
  sArchiveMode mode;
  sTemplateArchive& archive = mode.archive;
  auto* registry = new CTemplateManager;
  const std::string folder = (archive.folder / "data").string() + "\\templates";
  for (auto _ : state) {
    registry->RegisterBuiltinTemplates();
    registry->RegisterTemplate(folder.c_str(), false);
  }
  if (registry->GetCount() != 13 + kTemplateEntries) state.SkipWithError("headers not registered");
  delete registry;
  state.SetItemsProcessed(state.iterations() * kTemplateEntries);
}
BENCHMARK(BM_RegisterTemplateHeadersFromArchive);

void BM_ReadTemplateEntriesWhole(benchmark::State& state) {
  sArchiveMode mode;
  sTemplateArchive& archive = mode.archive;
  std::string text;
  for (auto _ : state) {
    for (const std::string& path : archive.paths)
      gFileSystem.ReadWhole(&gTemplatesPak, path.c_str(), 1 << 20, text, DATA_QUIET);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * kTemplateEntries);
}
BENCHMARK(BM_ReadTemplateEntriesWhole);

// The registry with the built-in templates for the spawning benchmarks.
CTemplateManager& BuiltinRegistry() {
  static CTemplateManager* registry = [] {
    BuildAllPropertySchemas();
    auto* r = new CTemplateManager;
    r->RegisterBuiltinTemplates();
    return r;
  }();
  gTemplateManager = registry;
  return *registry;
}

// Slot 4 is the built-in test box: a loaded template whose object is a plain box.
void BM_SpawnFromLoadedTemplate(benchmark::State& state) {
  BuiltinRegistry();
  sCurrentWorldRestore restore;
  sBenchWorld& w = World();
  for (auto _ : state) {
    CBaseObject* o = w.manager.SpawnObjectByTemplateIndex(4, nullptr);
    w.manager.GetScene()->RemoveChild(o);
    delete o;
  }
}
BENCHMARK(BM_SpawnFromLoadedTemplate);

void BM_ConstructAndBindBareObject(benchmark::State& state) {
  CTemplateManager& registry = BuiltinRegistry();
  sCurrentWorldRestore restore;
  World();
  CBaseTemplate* box = registry.GetTemplate(4);
  for (auto _ : state) {
    auto* o = new CTestBoxObject;
    o->BindTemplate(box);
    delete o;
  }
}
BENCHMARK(BM_ConstructAndBindBareObject);

constexpr int kUpdateObjects = 1000;

// A world of its own for the update: objects on the Update list and ticks due in an hour, in a
// timed-event manager of its own.
struct sUpdateWorld {
  CObjectManager* saved = gObjectManager;
  CTimedEventManager events;
  CObjectManager* manager = new CObjectManager;

  explicit sUpdateWorld(int objects) {
    manager->Init();
    manager->TimedEvents = &events;
    const CGameTime hour(3600LL * 1000000000LL);
    for (int i = 0; i < objects; ++i) {
      auto* o = new CBenchObject;
      manager->GetScene()->AddChild(o);
      manager->AddObjectToUpdateList(o);
      events.AddDelayedCall(o, hour, "Open", 0, 1.0f);
    }
    gObjectManager = saved;
  }
  ~sUpdateWorld() {
    gObjectManager = manager;
    delete manager;
    gObjectManager = saved;
  }
};

// Frames a few milliseconds apart, none reaching the ticks; nothing may be allocated.
void RunUpdateFrames(benchmark::State& state, sUpdateWorld& world) {
  CObjectManager* saved = gObjectManager;
  gObjectManager = world.manager;
  int64_t now = 1000;
  world.manager->GameUpdate(0.016f, CGameTime(now));
  const long before = BenchAllocations();
  for (auto _ : state) {
    now += 16000000;
    world.manager->GameUpdate(0.016f, CGameTime(now));
  }
  const long allocated = BenchAllocations() - before;
  state.counters["allocations"] = double(allocated);
  if (allocated != 0) state.SkipWithError("a steady world update allocated memory");
  gObjectManager = saved;
}

void BM_GameUpdateBusyFrame(benchmark::State& state) {
  static sUpdateWorld world(kUpdateObjects);
  RunUpdateFrames(state, world);
}
BENCHMARK(BM_GameUpdateBusyFrame);

void BM_GameUpdateEmptyFrame(benchmark::State& state) {
  static sUpdateWorld world(0);
  RunUpdateFrames(state, world);
}
BENCHMARK(BM_GameUpdateEmptyFrame);

// A due tick's target in the 10,000-object scene, checked as the update does it (the registry and
// the target's parent chain) and as a walk of the whole tree would.
void BM_DueTickTargetByRegistry(benchmark::State& state) {
  sCurrentWorldRestore restore;
  sBenchWorld& w = World();
  const CBaseObject* target = w.objects[kObjects / 2];
  for (auto _ : state) benchmark::DoNotOptimize(w.manager.IsObjectPointerValid(target));
}
BENCHMARK(BM_DueTickTargetByRegistry);

void BM_DueTickTargetByTreeWalk(benchmark::State& state) {
  sCurrentWorldRestore restore;
  sBenchWorld& w = World();
  const CBaseObject* target = w.objects[kObjects / 2];
  CBaseObject* root = w.manager.GetScene();
  for (auto _ : state) {
    bool found = false;
    for (CBaseObject* o = root; o && !found; o = NextObjectDowntree(o, root)) found = o == target;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_DueTickTargetByTreeWalk);

// A tree of 1,000 objects under one top object: ten-object groups under it, in a world of its
// own.
constexpr int kTreeObjects = 1000;

struct sTreeWorld {
  CObjectManager* saved = gObjectManager;
  CObjectManager* manager = new CObjectManager;
  CBaseObject* top = nullptr;

  sTreeWorld() {
    gObjectManager = manager;
    manager->Init();
    top = new CBenchObject;
    manager->GetScene()->AddChild(top);
    CBaseObject* group = nullptr;
    for (int i = 1; i < kTreeObjects; ++i) {
      auto* o = new CBenchObject;
      (i % 10 == 1 ? top : group)->AddChild(o);
      if (i % 10 == 1) group = o;
      o->SetPosition(Vector(float(i % 7), 1, float(i % 5)));
      o->SetRotation(Vector(float(i % 90), float(i % 45), 0));
    }
    gObjectManager = saved;
  }
  ~sTreeWorld() {
    gObjectManager = manager;
    delete manager;
    gObjectManager = saved;
  }
};

// Moving the top object rebuilds the matrices of the whole tree and refiles every object.
void BM_SetPositionOnTreeRoot(benchmark::State& state) {
  static sTreeWorld world;
  CObjectManager* saved = gObjectManager;
  gObjectManager = world.manager;
  float x = 4000;
  for (auto _ : state) {
    x = x == 4000 ? 4001 : 4000;
    world.top->SetPosition(Vector(x, 0, 4000));
  }
  gObjectManager = saved;
  state.SetItemsProcessed(state.iterations() * kTreeObjects);
}
BENCHMARK(BM_SetPositionOnTreeRoot);

// The matrix work alone for the same count: both local matrices built and both world products.
void BM_MatrixBuildsForTree(benchmark::State& state) {
  std::vector<Matrix> local(kTreeObjects), inverse(kTreeObjects), world(kTreeObjects),
      inverseWorld(kTreeObjects);
  Matrix parent, inverseParent;
  parent.BuildLocationMatrix(Vector(4000, 0, 4000), Vector(0, 30, 0), Vector(1, 1, 1));
  inverseParent.BuildInverseLocationMatrix(Vector(4000, 0, 4000), Vector(0, 30, 0),
                                           Vector(1, 1, 1));
  float x = 4000;
  for (auto _ : state) {
    x = x == 4000 ? 4001 : 4000;
    for (int i = 0; i < kTreeObjects; ++i) {
      const Vector position(x + float(i % 7), 1, float(i % 5)), rotation(float(i % 90), 45, 0),
          scale(1, 1, 1);
      local[i].BuildLocationMatrix(position, rotation, scale);
      inverse[i].BuildInverseLocationMatrix(position, rotation, scale);
      world[i].Mult(parent, local[i]);
      inverseWorld[i].Mult(inverse[i], inverseParent);
    }
    benchmark::DoNotOptimize(world.data());
    benchmark::DoNotOptimize(inverseWorld.data());
  }
  state.SetItemsProcessed(state.iterations() * kTreeObjects);
}
BENCHMARK(BM_MatrixBuildsForTree);

// One object flying over a path of three flags with corners; the steps stay inside the flight,
// where no flag's script is due. Nothing may be allocated.
void BM_FlightStep(benchmark::State& state) {
  static sTreeWorld world;
  CObjectManager* saved = gObjectManager;
  gObjectManager = world.manager;
  auto* path = new CPathObject;
  world.manager->GetScene()->AddChild(path);
  path->SetPosition(Vector(0, 0, 0));
  const Vector corners[] = {{2000, 0, 2000}, {8000, 0, 2000}, {8000, 0, 8000}};
  for (const Vector& corner : corners) {
    auto* flag = new CFlagObject;
    path->AddChild(flag);
    flag->SetPosition(corner);
  }
  auto* flier = new CBenchObject;
  world.manager->GetScene()->AddChild(flier);
  flier->SetPosition(Vector(1000, 0, 2000));
  gGlobalTimer.SetGamePause(true, CGameTime(0));
  flier->FlyOverPath(path, 0.001f, true, "Landed");
  world.manager->GameUpdateCount++;  // the flight steps from the next world update on
  const int64_t second = CGlobalTimer::GetFrequencyTicks();
  int64_t now = 0;
  const long before = BenchAllocations();
  for (auto _ : state) {
    now += second / 60;
    flier->flight->Update(flier, CGameTime(now));
  }
  const long allocated = BenchAllocations() - before;
  state.counters["allocations"] = double(allocated);
  if (allocated != 0) state.SkipWithError("a flight step allocated memory");
  delete flier;
  delete path;
  gObjectManager = saved;
}
BENCHMARK(BM_FlightStep);

// Reading a scene text of 10,000 test boxes (groups of a box under the root and nine under it)
// into a fresh world, against the tokenizer alone reading every word of the same text.
const std::string& GeneratedSceneText() {
  static const std::string text = [] {
    std::string t = "scene\nobject-count 10000\nFormat-version 2\nlayer Default 0 0\n";
    char block[256];
    int parent = 0;
    for (int id = 1; id <= kObjects; ++id) {
      const int under = (id - 1) % 10 == 0 ? 0 : parent;
      if (under == 0) parent = id;
      std::snprintf(block, sizeof block,
                    "object %d\n  based-on-template TestBox\n  parent %d\n  variables\n"
                    "    Name Box-%d\n    Position %d 0 %d 1\n    Layer 0\n  end-variables\n",
                    id, under, id, id % 100, id / 100);
      t += block;
    }
    return t;
  }();
  return text;
}

void BM_ReadSceneText(benchmark::State& state) {
  BuiltinRegistry();
  CObjectManager* saved = gObjectManager;
  const std::string& text = GeneratedSceneText();
  CSceneLoader loader;
  for (auto _ : state) {
    auto* manager = new CObjectManager;
    manager->Init();
    CTextReader reader(text);
    benchmark::DoNotOptimize(loader.ReadSceneText(reader));
    state.PauseTiming();
    delete manager;
    state.ResumeTiming();
  }
  gObjectManager = saved;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadSceneText)->Unit(benchmark::kMillisecond);

void BM_ReadSceneTextWordsOnly(benchmark::State& state) {
  const std::string& text = GeneratedSceneText();
  char word[256];
  for (auto _ : state) {
    CTextReader reader(text);
    int words = 0;
    while (reader.ReadWord(word, sizeof word)) ++words;
    benchmark::DoNotOptimize(words);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadSceneTextWordsOnly)->Unit(benchmark::kMillisecond);

// The game start runs on a world of its own, without scripts: what is measured is the world's
// walks. Its step lines would flood the output, so the console is silent meanwhile, as in the
// game's start mode.
sBenchWorld& StartWorld() {
  static sBenchWorld* world = [] {
    CObjectManager* saved = gObjectManager;
    auto* w = new sBenchWorld;
    w->saved = saved;
    w->manager.ScriptHost = nullptr;
    return w;
  }();
  gObjectManager = &world->manager;
  return *world;
}

template <class Step>
void RunQuietly(benchmark::State& state, Step step) {
  sBenchWorld& w = StartWorld();
  {
    CQuietConsole quiet;
    for (auto _ : state) step(w.manager);
  }
  gObjectManager = w.saved;
  state.SetItemsProcessed(state.iterations() * (kObjects + 1));
}

void BM_BeginGame(benchmark::State& state) {
  RunQuietly(state, [](CObjectManager& m) { benchmark::DoNotOptimize(m.BeginGame(1000, 2)); });
}
BENCHMARK(BM_BeginGame)->Unit(benchmark::kMillisecond);

void BM_BeginGameForObjects(benchmark::State& state) {
  RunQuietly(state, [](CObjectManager& m) { m.BeginGameForObjects(1000); });
}
BENCHMARK(BM_BeginGameForObjects)->Unit(benchmark::kMillisecond);

void BM_WalkCallingEmptyVirtual(benchmark::State& state) {
  RunQuietly(state, [](CObjectManager& m) {
    CBaseObject* root = m.GetScene();
    for (CBaseObject* o = root; o; o = NextObjectDowntree(o, root)) o->Animate(0, 0, 0);
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_WalkCallingEmptyVirtual)->Unit(benchmark::kMillisecond);

// ---- One character step asked of 1,000 trigger boxes, against a plain point-in-box test ----

constexpr int kBoxes = 1000;

struct sBoxWorld : sWorldOf<CTestBoxObject> {
  sBoxWorld() {
    gObjectManager = &manager;
    manager.Init();
    for (int i = 0; i < kBoxes; ++i) {
      auto* box = new CTestBoxObject;
      manager.AddObjectToScene(box, nullptr);
      // Any walker counts and no event is raised: the cost measured is the test alone.
      box->Check_for_player_only = 0;
      box->SetPosition(Vector(100.0f + float(i % 40) * 30, 0, 100.0f + float(i / 40) * 30, 1));
      box->SetRotation(Vector(0, float(i % 7) * 10, 0, 1));
      objects.push_back(box);
    }
  }
};

const Vector kFrom(505, 0, 505, 1), kTo(506, 0, 505.5f, 1);

void BM_TestMovementOverBoxes(benchmark::State& state) {
  sBoxWorld& world = InstalledWorld<sBoxWorld>();
  CBaseObject* walker = world.objects.front();
  for (auto _ : state) {
    for (CTestBoxObject* box : world.objects)
      benchmark::DoNotOptimize(box->TestMovement(walker, kFrom, kTo));
  }
  state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_TestMovementOverBoxes);

bool PlainInside(const CTestBoxObject& box, const Vector& world) {
  const Vector p = box.inverseRenderMatrix * world;
  return p.x > -box.Size.x * 0.5f && p.x < box.Size.x * 0.5f && p.y > -box.Size.y * 0.5f &&
         p.y < box.Size.y * 0.5f && p.z > -box.Size.z * 0.5f && p.z < box.Size.z * 0.5f;
}

void BM_PlainPointInBoxOverBoxes(benchmark::State& state) {
  sBoxWorld& world = InstalledWorld<sBoxWorld>();
  for (auto _ : state) {
    for (const CTestBoxObject* box : world.objects)
      benchmark::DoNotOptimize(PlainInside(*box, kFrom) != PlainInside(*box, kTo));
  }
  state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_PlainPointInBoxOverBoxes);

}  // namespace
