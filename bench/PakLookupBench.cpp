// Finding an archive entry by name in the game's start mode: the cost should not grow with the
// number of entries, from a small archive to the size of the textures archive.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/PakFile.h"
#include "support/PakArchiveBytes.h"

namespace {

namespace fs = std::filesystem;

// Archives of small entries written once in a folder of this run's own, whose "data" subfolder is
// the data root, in the game's start mode, as the archive tests set them. The folder is removed at
// exit.
class CLookupArchives {
 public:
  CLookupArchives()
      : Folder(fs::temp_directory_path() / ("dunvarrow-paklookup-" + std::to_string(getpid()))) {
    fs::create_directories(Folder);
    Root = (Folder / "data").string();
  }
  ~CLookupArchives() {
    Paks.clear();
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }
  const std::string& GetRoot() const { return Root; }

  static std::string EntryName(int index) {
    return "\\textures\\set" + std::to_string(index % 50) + "\\stone" + std::to_string(index) +
           ".tga";
  }
  std::string EntryPath(int index) const { return Root + EntryName(index); }

  CPakFile& Archive(int count) {
    std::unique_ptr<CPakFile>& pak = Paks[count];
    if (!pak) {
      std::vector<test_support::PakArchiveEntry> entries;
      for (int i = 0; i < count; i++) entries.push_back({EntryName(i), "texel data"});
      const std::vector<uint8_t> bytes = test_support::PakArchiveBytes(entries);
      const fs::path path = Folder / ("lookup" + std::to_string(count) + ".pak");
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      pak = std::make_unique<CPakFile>();
      if (!pak->Load(path.string().c_str())) std::abort();
    }
    return *pak;
  }

 private:
  fs::path Folder;
  std::string Root;
  std::string SavedRoot;
  bool SavedMode = true;
  std::map<int, std::unique_ptr<CPakFile>> Paks;
};

CLookupArchives& Archives() {
  static CLookupArchives archives;
  return archives;
}

// The archives' data root and the start mode for one benchmark: other benchmarks of the run set
// roots of their own, and get theirs back afterwards.
struct sArchivesInUse {
  std::string savedRoot = gFileSystem.GetDataRoot();
  bool savedMode = gFileSystem.IsGameMode();
  sArchivesInUse() {
    gFileSystem.SetDataRoot(Archives().GetRoot().c_str());
    gFileSystem.SetGameMode(true);
  }
  ~sArchivesInUse() {
    gFileSystem.SetDataRoot(savedRoot.c_str());
    gFileSystem.SetGameMode(savedMode);
  }
};

// A name near the end of the table: the far end of a scan through it.
void BM_PakExists(benchmark::State& state) {
  const int count = int(state.range(0));
  sArchivesInUse inUse;
  CPakFile& pak = Archives().Archive(count);
  const std::string path = Archives().EntryPath(count - 2);
  for (auto _ : state) benchmark::DoNotOptimize(pak.Exists(path.c_str()));
}
BENCHMARK(BM_PakExists)->Arg(20)->Arg(200)->Arg(2000)->Arg(20000);

void BM_PakOpenClose(benchmark::State& state) {
  const int count = int(state.range(0));
  sArchivesInUse inUse;
  CPakFile& pak = Archives().Archive(count);
  const std::string path = Archives().EntryPath(count - 2);
  for (auto _ : state) {
    std::FILE* stream = pak.Open(path.c_str(), "rb", false, false);
    if (!stream) {
      state.SkipWithError("the entry did not open");
      break;
    }
    pak.Close(stream);
  }
}
BENCHMARK(BM_PakOpenClose)->Arg(20)->Arg(200)->Arg(2000)->Arg(20000);

}  // namespace
