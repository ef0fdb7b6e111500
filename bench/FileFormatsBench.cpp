// Reading the engine's binary formats: a compressed member straight through and read whole
// (against zlib's one-call uncompress of the same bytes), and a chunk file
// read in the order its transfer routine wrote it (the fast path) and in reverse (every item a
// search of its chunk); a saved game of 10,000 objects, each the target of a timed event that
// carries it, saved and loaded (plain) against a raw read of the same file's bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/SavedGame.h"
#include "app/Startup.h"
#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/FileUtilities.h"
#include "core/GzStream.h"
#include "platform/Platform.h"
#include "properties/GameDebugFeel.h"
#include "properties/PropertySchema.h"
#include "script/LuaSystem.h"
#include "script/packages/ScriptHostHooks.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"
#include "world/templates/TemplateManager.h"
#include "world/manager/TimedEventManager.h"

namespace {

std::string ScratchPath(const char* name) {
  return Sys_GetUserFolder() + "bench-" + std::to_string(getpid()) + "-" + name;
}

void BM_GzRead1MB(benchmark::State& state) {
  std::string path = ScratchPath("member.gz");
  std::vector<uint8_t> data(1 << 20);
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t((i * 7) ^ (i >> 9));
  GzStream* writer = GzOpen(path.c_str(), "wb");
  GzWrite(writer, data.data(), unsigned(data.size()));
  GzClose(writer);
  std::vector<uint8_t> block(16384);
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    GzStream* stream = GzOpenMember(file, -1);
    std::fclose(file);
    while (GzRead(stream, block.data(), unsigned(block.size())) > 0) {
    }
    GzClose(stream);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
  std::remove(path.c_str());
}
BENCHMARK(BM_GzRead1MB);

// A megabyte of text-like bytes: words of a small vocabulary in a pseudo-random order, as a
// script, a settings file or a scene's text compresses.
std::string TextLikeMegabyte() {
  static const char* const words[] = {"position", "template", "0.125", "light", "-1", "mesh",
                                      "\\textures\\", "scale", "true", "{", "}", "name",
                                      "1024", "object", "=", "\n", "color", "event"};
  std::string text;
  uint32_t seed = 12345;
  while (text.size() < (1u << 20)) {
    seed = seed * 1664525u + 1013904223u;
    text += words[(seed >> 16) % (sizeof words / sizeof words[0])];
    text += ' ';
  }
  text.resize(1u << 20);
  return text;
}

// A compressed entry read whole, as an archive's file is read at once: the member's bytes
// decompressed in one piece, its trailer checked.
void BM_GzReadWholeMember(benchmark::State& state) {
  const std::string path = ScratchPath("whole.gz");
  const std::string text = TextLikeMegabyte();
  GzStream* writer = GzOpen(path.c_str(), "wb");
  GzWrite(writer, text.data(), unsigned(text.size()));
  GzClose(writer);
  std::string bytes;
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    GzStream* stream = GzOpenMember(file, -1);
    std::fclose(file);
    if (!GunzipStreamToBytes(stream, bytes) || bytes != text) state.SkipWithError("unsound read");
    GzClose(stream);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  std::remove(path.c_str());
}
BENCHMARK(BM_GzReadWholeMember);

// The yardstick: zlib's one-call uncompress of the same bytes at the same level, in memory.
void BM_ZlibUncompressSameBytes(benchmark::State& state) {
  const std::string text = TextLikeMegabyte();
  std::vector<Bytef> packed(compressBound(uLong(text.size())));
  uLongf packedSize = uLongf(packed.size());
  compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()),
            uLong(text.size()), Z_DEFAULT_COMPRESSION);
  std::string bytes(text.size(), '\0');
  for (auto _ : state) {
    uLongf size = uLongf(bytes.size());
    if (uncompress(reinterpret_cast<Bytef*>(&bytes[0]), &size, packed.data(), packedSize) != Z_OK)
      state.SkipWithError("uncompress failed");
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ZlibUncompressSameBytes);

const int kItems = 200;

void BM_ChunkRead(benchmark::State& state) {
  const bool reverse = state.range(0) != 0;
  std::string path = ScratchPath("items.chk");
  std::vector<std::string> tags;
  for (int i = 0; i < kItems; i++) {
    char tag[8];
    std::snprintf(tag, sizeof tag, "i%03d", i);
    tags.push_back(tag);
  }
  CChunkFile file;
  file.Open(CChunkFile::MODE_WRITE, path.c_str());
  file.BeginChunk("ROOT");
  for (int i = 0; i < kItems; i++) {
    uint32_t value = uint32_t(i);
    file.ItemU32(tags[size_t(i)].c_str(), &value);
  }
  file.EndChunk("ROOT");
  file.Close();
  for (auto _ : state) {
    file.Open(CChunkFile::MODE_READ, path.c_str());
    file.BeginChunk("ROOT");
    uint32_t sum = 0;
    for (int i = 0; i < kItems; i++) {
      uint32_t value = 0;
      file.ItemU32(tags[size_t(reverse ? kItems - 1 - i : i)].c_str(), &value);
      sum += value;
    }
    file.EndChunk("ROOT");
    file.Close();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kItems);
  std::remove(path.c_str());
}
BENCHMARK(BM_ChunkRead)->Arg(0)->Arg(1);

class CSaveBenchObject : public CBaseObject {
 public:
  void Draw(int) override {}
};

constexpr int kSavedObjects = 10000;

// A world of 10,000 objects under the root, each the target of a tick that carries it and a
// number, saved plain; the console kept quiet. The registry and settings live for the run; each
// benchmark makes its world and puts the globals back afterwards.
struct sSavedWorld {
  CTemplateManager templates;
  CGameDebugFeel debug;
  CGameTime pause;

  sSavedWorld() {
    sConsoleOptions options;
    options.saveToFile = false;
    CConsole::SetOptions(options);
    CConsole::SetStartMode(2);
    BuildAllPropertySchemas();
    debug.Use_uncompressed_savegame_format = 1;
  }
};

class CSavedWorldScope {
 public:
  CSavedWorldScope() : World(Get()) {
    gTemplateManager = &World.templates;
    if (World.templates.GetCount() == 0) World.templates.RegisterBuiltinTemplates();
    gGameDebugFeel = &World.debug;
    gCurrentSaveFolder = ScratchPath("saves");
    gObjectManager = nullptr;
    (new CObjectManager)->Init();
    const eventtype event{GetEventCode("BENCH-EVENT"), 0};
    gTimedEventManager.Clear();
    for (int i = 0; i < kSavedObjects; ++i) {
      auto* o = new CSaveBenchObject;
      gObjectManager->GetScene()->AddChild(o);
      gTimedEventManager.AddEvent(o, CGameTime(i), event, sEValue::FromObject(o, nullptr),
                                  sEValue::FromNumber(float(i)), 0, 0);
    }
  }
  // The world is this scope's own, or the one a load made in its place.
  ~CSavedWorldScope() {
    gTimedEventManager.Clear();
    delete gObjectManager;
    std::remove(SavedGamePath("bench").c_str());
    gObjectManager = Manager;
    gTemplateManager = Templates;
    gGameDebugFeel = Debug;
    gCurrentSaveFolder = Folder;
  }
  bool Save() { return SaveLoadGame(0, World.pause, "bench"); }
  bool Load() { return SaveLoadGame(1, World.pause, "bench"); }

 private:
  static sSavedWorld& Get() {
    static sSavedWorld* world = new sSavedWorld;
    return *world;
  }
  CObjectManager* Manager = gObjectManager;
  CTemplateManager* Templates = gTemplateManager;
  CGameDebugFeel* Debug = gGameDebugFeel;
  std::string Folder = gCurrentSaveFolder;
  sSavedWorld& World;
};

void BM_SavedGameSave(benchmark::State& state) {
  CSavedWorldScope world;
  for (auto _ : state) benchmark::DoNotOptimize(world.Save());
  state.SetItemsProcessed(int64_t(state.iterations()) * kSavedObjects);
}
BENCHMARK(BM_SavedGameSave)->Unit(benchmark::kMillisecond);

void BM_SavedGameLoad(benchmark::State& state) {
  CSavedWorldScope world;
  world.Save();
  for (auto _ : state) {
    state.PauseTiming();
    gTimedEventManager.Clear();
    state.ResumeTiming();
    benchmark::DoNotOptimize(world.Load());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSavedObjects);
}
BENCHMARK(BM_SavedGameLoad)->Unit(benchmark::kMillisecond);

// The floor of a load: the same file's bytes read raw through the chunk file.
void BM_SavedGameRawRead(benchmark::State& state) {
  CSavedWorldScope world;
  world.Save();
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    CChunkFile file;
    file.Open(CChunkFile::MODE_READ, SavedGamePath("bench").c_str());
    file.BeginChunk("SAVE");
    bytes.resize(size_t(file.BytesLeft()));
    file.ReadRaw(bytes.data(), int(bytes.size()));
    file.EndChunk("SAVE");
    file.Close();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.SetItemsProcessed(int64_t(state.iterations()) * kSavedObjects);
}
BENCHMARK(BM_SavedGameRawRead)->Unit(benchmark::kMillisecond);

// The script state beside a save: one global table of 10,000 entries (numbers, texts and small
// tables) written as "<path>.lb" and read back into the globals, against the raw read of the same
// "LuaE" chunk.
constexpr int kScriptEntries = 10000;

class CScriptStateScope {
 public:
  CScriptStateScope() : Base(ScratchPath("state")) {
    InstallScriptHostHooks();
    if (!gLua.State) gLua.Start(1);
    gLua.Enabled = 1;
    gLua.DoString(("gBench = {} for i = 1, " + std::to_string(kScriptEntries) +
                   " do local k = i % 3 gBench['e' .. i] = (k == 0 and i) or (k == 1 and "
                   "'text' .. i) or {n = i, s = 'v'} end")
                      .c_str());
  }
  ~CScriptStateScope() {
    gLua.DoString("gBench = nil");
    std::remove((Base + ".lb").c_str());
  }
  std::string Base;
};

void BM_ScriptStateSave(benchmark::State& state) {
  CScriptStateScope scope;
  for (auto _ : state) gLua.SaveScriptState(scope.Base.c_str());
  state.SetItemsProcessed(int64_t(state.iterations()) * kScriptEntries);
}
BENCHMARK(BM_ScriptStateSave)->Unit(benchmark::kMillisecond);

void BM_ScriptStateLoad(benchmark::State& state) {
  CScriptStateScope scope;
  gLua.SaveScriptState(scope.Base.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(gLua.LoadLuaBinary(scope.Base.c_str()));
  state.SetItemsProcessed(int64_t(state.iterations()) * kScriptEntries);
}
BENCHMARK(BM_ScriptStateLoad)->Unit(benchmark::kMillisecond);

// The floor of the load: the "LuaE" payload read raw through the chunk file.
void BM_ScriptStateRawRead(benchmark::State& state) {
  CScriptStateScope scope;
  gLua.SaveScriptState(scope.Base.c_str());
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    CChunkFile file;
    file.Open(CChunkFile::MODE_READ, (scope.Base + ".lb").c_str());
    file.BeginChunk("LuaE");
    bytes.resize(size_t(file.BytesLeft()));
    file.ReadRaw(bytes.data(), int(bytes.size()));
    file.EndChunk("LuaE");
    file.Close();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.SetItemsProcessed(int64_t(state.iterations()) * kScriptEntries);
}
BENCHMARK(BM_ScriptStateRawRead)->Unit(benchmark::kMillisecond);

}  // namespace
