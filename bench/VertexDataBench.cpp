// The per-frame refresh of an animated mesh's interleaved copy (positions and normals written
// into a copy that also holds both coordinate sets and colours) against one memcpy of the same
// number of bytes, in one run so that they compare: 10,000 vertices.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "render/VertexData.h"
#include "render/VertexMemory.h"

namespace {

const int kVertices = 10000;

struct AnimatedMesh {
  AnimatedMesh() : memory(size_t(kVertices) * 11 * 4 + 64) {
    VarAttachBuffer(memory.data(), memory.size());
    data.Allocate(kVertices, VERTEX_ALL);
    for (int i = 0; i < kVertices * 4; ++i) data.positions[i] = data.normals[i] = float(i);
    for (int i = 0; i < kVertices * 2; ++i) data.texCoords0[i] = data.texCoords1[i] = 0.5f;
    for (int i = 0; i < kVertices; ++i) data.colors[i] = 0xFFFFFFFFu;
    ready = data.Prepare(false);
  }
  ~AnimatedMesh() { VarAttachBuffer(nullptr, 0); }

  std::vector<unsigned char> memory;
  CVertexData data;
  bool ready = false;
};

void BM_CopyPositionsAndNormals(benchmark::State& state) {
  AnimatedMesh mesh;
  if (!mesh.ready) {
    state.SkipWithError("no room for the copy");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(mesh.data.CopyToInterleaved(VERTEX_POSITIONS | VERTEX_NORMALS));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kVertices * 24);
}
BENCHMARK(BM_CopyPositionsAndNormals)->Unit(benchmark::kMicrosecond);

// The floor: the same bytes (three floats of position and three of normal per vertex) copied in
// one block.
void BM_MemcpySameBytes(benchmark::State& state) {
  const size_t bytes = size_t(kVertices) * 24;
  std::vector<unsigned char> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
