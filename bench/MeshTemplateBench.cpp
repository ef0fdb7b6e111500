// Reading a mesh template of four levels of detail and 50 animation slots, its models from their
// binary caches, against reading the same five models directly, in one run: the difference is
// what the template's own text costs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/ChunkFile.h"
#include "core/FileSystem.h"
#include "mesh/MeshModel.h"
#include "mesh/MeshModelFixtures.h"
#include "properties/PropertySchema.h"
#include "world/templates/MeshTemplate.h"

namespace {

constexpr int kSlots = 50;

// A template folder on disk for the life of one benchmark, named after the process id so that two
// runs at once do not share it. While it exists the file system's data root points into it.
struct sMeshTemplateFolder {
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("dunvarrow-meshbench-" + std::to_string(getpid()));
  std::string templates;
  // These initializers run before the constructor's body changes the root and the mode, so they
  // hold the values the destructor puts back.
  std::string savedRoot = gFileSystem.GetDataRoot();
  bool savedMode = gFileSystem.IsGameMode();

  sMeshTemplateFolder() {
    BuildAllPropertySchemas();
    std::filesystem::create_directories(folder / "data" / "templates");
    gFileSystem.SetDataRoot((folder / "data").string().c_str());
    gFileSystem.SetGameMode(false);
    // This path ends in backslash-separated parts for the engine's own file code; the text file
    // below is written by the standard library and so uses the folder path instead.
    templates = (folder / "data").string() + "\\templates\\";
    std::string text = "template\n    Format_version 5\n  end-variables\nanimations\n";
    for (int slot = 0; slot < kSlots; ++slot) {
      // Every slot carries a sound block with one key and a bounding box, so the parser goes
      // through the nested parts 50 times.
      text += "  slot\t" + std::to_string(slot) + "\n    Name anim" + std::to_string(slot) +
              "\n    Time 1.5\n    Looped 1\n    Sounds\n*block _default_\n  *key step 0.5\n"
              "  *endkey\n*endblock\n*end\n    bbox02 -1.0 -1.0 -1.0 1.0 1.0 1.0\n  end-slot\n";
    }
    text += "end-animations\n\nmeshes\n  slot 0\n    file house.mesh\n    dist 0\n  end-slot\n";
    WriteModel("house.meshbin");
    // Level i goes to slot i + 1, since slot 0 is the main model: i = 2 gives slot 3, house.2.mesh
    // and distance 300. The text names .mesh files, but only .meshbin files are written.
    for (int i = 0; i < CMeshTemplate::kLodLevels; ++i) {
      const std::string name = "house." + std::to_string(i);
      WriteModel(name + ".meshbin");
      text += "  slot " + std::to_string(i + 1) + "\n    file " + name + ".mesh\n    dist " +
              std::to_string(100 * (i + 1)) + "\n  end-slot\n";
    }
    text += "meshes-end\n\nmaterial-params\n  material\n    two-sided 1\n  end-material\n"
            "end-material-params\n";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a benchmark reads it.
    std::ofstream(folder / "data" / "templates" / "house.tmpdata", std::ios::binary) << text;
  }
  ~sMeshTemplateFolder() {
    gFileSystem.SetDataRoot(savedRoot.c_str());
    gFileSystem.SetGameMode(savedMode);
    std::error_code ignored;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder, ignored);
  }
  // Needs the templates path set and its directory made. All five files get the same geometry, so
  // each model costs about the same to read.
  void WriteModel(const std::string& name) {
    CMeshModel model;
    mesh_fixtures::BuildTextModel(model, MESH_OBJECT_LIST);
    CChunkFile file;
    if (file.Open(CChunkFile::MODE_WRITE, (templates + name).c_str())) {
      model.TransferMeshbin(file);
      file.Close();
    }
  }
};

void BM_LoadMeshTemplate(benchmark::State& state) {
  sMeshTemplateFolder folder;
  const std::string path = folder.templates + "house.tmpdata";
  for (auto _ : state) {
    // A new template each time, so nothing loaded carries over; freeing it is part of the measured
    // time, as it is for the models read directly.
    CMeshTemplate t(0, "house", path.c_str());
    t.LoadText();
    // The fourth level comes from the last mesh slot, so its presence shows that the mesh list was
    // read to its end.
    if (!t.Loaded || !t.lodModels[3]) state.SkipWithError("the template did not load");
    benchmark::DoNotOptimize(t.mainModel.TriangleCount());
  }
}
BENCHMARK(BM_LoadMeshTemplate);

void BM_LoadTemplateModelsDirectly(benchmark::State& state) {
  sMeshTemplateFolder folder;
  for (auto _ : state) {
    std::unique_ptr<CMeshModel> models[CMeshTemplate::kLodLevels + 1];
    for (int i = 0; i <= CMeshTemplate::kLodLevels; ++i) {
      models[i] = std::make_unique<CMeshModel>();
      // Gives the same five names as the template's text: i = 0 is house.mesh, i = 3 is
      // house.2.mesh.
      const std::string name = i == 0 ? "house.mesh" : "house." + std::to_string(i - 1) + ".mesh";
      models[i]->LoadCached((folder.templates + name).c_str());
    }
    benchmark::DoNotOptimize(models[0]->TriangleCount());
  }
}
BENCHMARK(BM_LoadTemplateModelsDirectly);

}  // namespace
