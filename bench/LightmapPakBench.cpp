// The Toll House's lightmaps bound to its meshes (LoadLightmapPaks: the pak read, its pages made
// and every record of its plain meshes bound) against reading its pak alone, in the same run, on
// the demo data the build placed beside the program. Without drawing, as the data tools run: the
// binding's own walk is measured, not the driver's uploads.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <memory>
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

struct sTollHouse {
  std::unique_ptr<CTemplateManager> templates;
  std::string pak;
  bool loaded = false;
  sTollHouse() {
    SetUpDataTool(DataFolder().c_str());
    CConsole::SetStartMode(1);
    templates = std::make_unique<CTemplateManager>();
    gTemplateManager = templates.get();
    templates->RegisterBuiltinTemplates();
    templates->RegisterTemplate(gMainFeel->GetTemplatesDirectory(), false);
    const std::string scene = std::string(gMainFeel->GetScenesDirectory()) + "\\tollhouse.scene";
    loaded = gSceneLoader.LoadScene(scene.c_str(), 0) && gObjectManager;
    pak = CObjectManager::GetLightmapPakPath(false);
  }
};

sTollHouse& TollHouse() {
  static sTollHouse house;
  return house;
}

void BM_LoadLightmapPaksTollHouse(benchmark::State& state) {
  sTollHouse& house = TollHouse();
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
  sTollHouse& house = TollHouse();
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
