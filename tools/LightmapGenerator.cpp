// Merges the static prop hierarchies and computes the lightmaps of the demo's scenes in a data
// folder:
//   dunvarrow_lightmaps <data folder> <scene name>...
// Loads each named scene ("scenes/<name>.scene") as the editor does, without a window (the
// lightmap agent's start mode: the computation draws nothing), after the models' caches and the
// free-space maps are written; merges every eligible mesh hierarchy, computes the lightmaps of
// every plain mesh and terrain block into the scene's Lightmaps folder, writes the two lightmap
// paks (plainly and gzipped, the form the pak builder packs), saves the scene with the merged
// hierarchies' templates and reads it back, which writes the merged models' caches. Fails when a
// scene does not load, its lightmaps cannot be generated or it cannot be saved.
#include <cstdio>
#include <string>

#include "SceneToolMain.h"
#include "app/SceneLoader.h"
#include "core/Console.h"
#include "properties/FeelManager.h"
#include "properties/MainFeel.h"
#include "render/TextureManager.h"
#include "world/lightmaps/NetComputing.h"
#include "world/manager/ObjectManager.h"
#include "world/templates/TemplateManager.h"

namespace {

// The lightmaps come from a network server's local peer, without agents: the same path as an
// editor's server run. It listens on loopback only, on a port the system picks.
bool ComputeLightmapsOnLocalPeer() {
  CNetComputingServer server;
  server.serverPort = 0;
  server.localAddress = 0x7F000001;
  gNetComputing = &server;
  server.Start(CNetComputingServer::TASKS_ALL);
  while (server.IsActive()) gLocalAgent.Pump();
  gNetComputing = nullptr;
  gLocalAgent.Stop();
  return server.failedTasks == 0;
}

bool GenerateSceneLightmaps(const std::string& name) {
  const std::string scene = std::string(gMainFeel->GetScenesDirectory()) + "\\" + name + ".scene";
  if (!gSceneLoader.LoadScene(scene.c_str(), 0) || !gObjectManager) {
    std::fprintf(stderr, "the scene %s did not load\n", scene.c_str());
    return false;
  }
  gObjectManager->OptimizeHierarchies(false);
  if (!ComputeLightmapsOnLocalPeer()) {
    std::fprintf(stderr, "the lightmaps of %s could not be generated\n", scene.c_str());
    return false;
  }
  if (!gSceneLoader.SaveScene(scene.c_str(), 0)) {
    std::fprintf(stderr, "the scene %s could not be saved\n", scene.c_str());
    return false;
  }
  std::printf("%s: %d bytes of lightmaps, %d->%d objects merged\n", name.c_str(),
              gObjectManager->LightmapDataSize, gObjectManager->OptimizedObjectsBefore,
              gObjectManager->OptimizedObjectsAfter);
  // The merged models were saved as text, which the game does not read: the scene read back
  // once writes their binary caches beside them.
  if (!gSceneLoader.LoadScene(scene.c_str(), 0) || !gObjectManager) {
    std::fprintf(stderr, "the saved scene %s did not load\n", scene.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  return RunSceneTool(argc, argv, [](const char* data, const char* scene) {
    return GenerateSceneLightmaps(scene);
  });
}
