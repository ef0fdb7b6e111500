// The Toll House's lightmaps bound to its meshes (LoadLightmapPaks: the pak read, its pages made
// and every record of its plain meshes bound) against reading its pak alone, in the same run, on
// the demo data the build placed beside the program. Without drawing, as the data tools run: the
// binding's own walk is measured, not the driver's uploads.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "../tools/DataToolSetup.h"
#include "app/SceneLoader.h"
#include "core/Console.h"
#include "properties/FeelManager.h"
#include "properties/MainFeel.h"
#include "world/lightmaps/LightmapPak.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/TemplateManager.h"

namespace {

// The build's data folder: beside the bench program's folder.
std::string DataFolder() {
  char path[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string exe = n > 0 ? std::string(path, size_t(n)) : std::string();
  const size_t slash = exe.rfind('/');
  exe = slash == std::string::npos ? "." : exe.substr(0, slash);
  return exe + "/../data";
}

// The loaded house keeps its own world and templates for the whole run. Loading a scene deletes
// the current world, which here belongs to whichever benchmark ran before (often not even on the
// heap): the load starts from none, and the world and templates current before are put back.
struct sTollHouse {
  CTemplateManager* templates = new CTemplateManager;
  CObjectManager* manager = nullptr;
  std::string pak;
  bool loaded = false;
  sTollHouse() {
    CObjectManager* savedManager = gObjectManager;
    CTemplateManager* savedTemplates = gTemplateManager;
    SetUpDataTool(DataFolder().c_str());
    CConsole::SetStartMode(1);
    gTemplateManager = templates;
    templates->RegisterBuiltinTemplates();
    templates->RegisterTemplate(gMainFeel->GetTemplatesDirectory(), false);
    const std::string scene = std::string(gMainFeel->GetScenesDirectory()) + "\\tollhouse.scene";
    gObjectManager = nullptr;
    loaded = gSceneLoader.LoadScene(scene.c_str(), 0) && gObjectManager;
    manager = gObjectManager;
    pak = CObjectManager::GetLightmapPakPath(false);
    gObjectManager = savedManager;
    gTemplateManager = savedTemplates;
  }
};

// The house made current for one benchmark, and what was current before put back after it.
struct sInHouse {
  CObjectManager* savedManager = gObjectManager;
  CTemplateManager* savedTemplates = gTemplateManager;
  sTollHouse& house;
  sInHouse() : house(Make()) {
    gObjectManager = house.manager;
    gTemplateManager = house.templates;
  }
  ~sInHouse() {
    gObjectManager = savedManager;
    gTemplateManager = savedTemplates;
  }
  static sTollHouse& Make() {
    static sTollHouse* house = new sTollHouse;
    return *house;
  }
};

void BM_LoadLightmapPaksTollHouse(benchmark::State& state) {
  sInHouse inHouse;
  sTollHouse& house = inHouse.house;
  if (!house.loaded) {
    state.SkipWithError("the Toll House did not load");
    return;
  }
  for (auto _ : state) {
    gObjectManager->LoadLightmapPaks();
    benchmark::DoNotOptimize(gObjectManager->LightmapDataSize);
  }
}
BENCHMARK(BM_LoadLightmapPaksTollHouse);

void BM_ReadLightmapPakAloneTollHouse(benchmark::State& state) {
  sInHouse inHouse;
  sTollHouse& house = inHouse.house;
  if (!house.loaded) {
    state.SkipWithError("the Toll House did not load");
    return;
  }
  for (auto _ : state) {
    CLightmapPak pak;
    benchmark::DoNotOptimize(pak.Load(house.pak.c_str(), false, false));
  }
}
BENCHMARK(BM_ReadLightmapPakAloneTollHouse);

}  // namespace
