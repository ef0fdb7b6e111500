// Ten seconds of a mono tone at 44,100 Hz decoded through the Ogg Vorbis reader (16-bit blocks,
// clamped samples) against the library's own float decoding of the same bytes, in one run.
#include <benchmark/benchmark.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Platform.h"
#include "sound/OggVorbisReader.h"

namespace {

const std::vector<uint8_t>& MusicFile() {
  static const std::vector<uint8_t> file = [] {
    std::vector<float> samples(441000);
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = 0.5f * std::sin(float(i) * 0.0627f) + 0.2f * std::sin(float(i) * 0.31f);
    std::vector<uint8_t> ogg;
    Sys_OggEncodeMono(samples.data(), samples.size(), 44100, 0.4f, "bench", 1, &ogg);
    return ogg;
  }();
  return file;
}

void BM_ReaderDecodesMusic(benchmark::State& state) {
  const std::vector<uint8_t>& file = MusicFile();
  for (auto _ : state) {
    COggVorbisReader reader;
    reader.Open(nullptr, file.data(), file.size());
    long bytes = 0;
    while (reader.Decode()) bytes += reader.OutputBytes;
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ReaderDecodesMusic)->Unit(benchmark::kMillisecond);

struct sMemory {
  const uint8_t* data;
  size_t size;
  size_t position;
};

size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
  auto* memory = static_cast<sMemory*>(source);
  const size_t items = std::min(count, (memory->size - memory->position) / size);
  std::memcpy(out, memory->data + memory->position, items * size);
  memory->position += items * size;
  return items;
}

void BM_RawFloatDecodingOfMusic(benchmark::State& state) {
  const std::vector<uint8_t>& file = MusicFile();
  for (auto _ : state) {
    sMemory memory{file.data(), file.size(), 0};
    OggVorbis_File vf;
    if (ov_open_callbacks(&memory, &vf, nullptr, 0, {ReadMemory, nullptr, nullptr, nullptr}) != 0)
      break;
    long frames = 0;
    for (;;) {
      float** pcm = nullptr;
      int section = 0;
      const long n = ov_read_float(&vf, &pcm, 4096, &section);
      if (n <= 0) break;
      frames += n;
    }
    ov_clear(&vf);
    benchmark::DoNotOptimize(frames);
  }
}
BENCHMARK(BM_RawFloatDecodingOfMusic)->Unit(benchmark::kMillisecond);

}  // namespace
