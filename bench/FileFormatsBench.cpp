// Reading the engine's binary formats: a compressed member straight through, and a chunk file
// read in the order its transfer routine wrote it (the fast path) and in reverse (every item a
// search of its chunk).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "core/GzStream.h"
#include "platform/Platform.h"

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

}  // namespace
