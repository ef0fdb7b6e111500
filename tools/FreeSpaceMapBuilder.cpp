// Generates the free-space maps of the demo's scenes in a data folder:
//   dunvarrow_freespace <data folder> <scene name>...
// Loads each named scene ("scenes/<name>.scene") as the editor does, outside the game's start
// mode and without a window, after the models' caches are written; generates its map from the
// ground, the static-collision meshes and the wall paths; saves "freespacemap.data" beside the
// scene text and makes sure the text names the map with "Freespace-map-defined", so the pak
// builder packs the map and the game loads it with the scene. Fails when a scene does not load
// or its map comes out empty.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/SceneLoader.h"
#include "core/Console.h"
#include "core/FileSystem.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/FeelManager.h"
#include "properties/MainFeel.h"
#include "properties/PropertySchema.h"
#include "render/TextureManager.h"
#include "script/LuaSystem.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/TemplateManager.h"
#include "SceneToolMain.h"


namespace {

// Adds the line that names the map after the terrain section when the text lacks it.
bool NameTheMap(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  if (s.find("\nFreespace-map-defined") != std::string::npos) return true;
  const std::string marker = "end-terrain\n";
  const size_t at = s.find(marker);
  const size_t insert = at == std::string::npos ? s.size() : at + marker.size();
  s.insert(insert, "Freespace-map-defined\n");
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << s;
  return bool(out);
}

// Generates and saves one scene's map; false on a fault.
bool BuildSceneMap(const std::string& root, const std::string& name) {
  const std::string scene = std::string(gMainFeel->GetScenesDirectory()) + "\\" + name + ".scene";
  if (!gSceneLoader.LoadScene(scene.c_str(), 0) || !gObjectManager ||
      !gObjectManager->FreeSpaceMap) {
    std::fprintf(stderr, "the scene %s did not load\n", scene.c_str());
    return false;
  }
  CFreeSpaceMap& map = *gObjectManager->FreeSpaceMap;
  map.Clear(-1, -1);
  map.Generate(-1, -1, gObjectManager);
  const int triangles = map.GetStatistic(11);
  const int leaves = map.GetStatistic(8);
  if (triangles == 0) {
    std::fprintf(stderr, "the scene %s gave an empty map\n", scene.c_str());
    return false;
  }
  if (!map.Save((scene + "\\freespacemap.data").c_str())) return false;
  if (!NameTheMap(root + "/scenes/" + name + ".scene/scene.sce")) {
    std::fprintf(stderr, "the scene text of %s could not be written\n", scene.c_str());
    return false;
  }
  std::printf("%s: %d triangles, %d leaves\n", name.c_str(), triangles, leaves);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  return RunSceneTool(argc, argv, [](const char* data, const char* scene) {
    return BuildSceneMap(data, scene);
  });
}
