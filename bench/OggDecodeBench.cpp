// Ten seconds of a mono tone at 44,100 Hz decoded through the Ogg Vorbis reader (16-bit blocks,
// clamped samples) against the library's own float decoding of the same bytes, in one run. And
// the heap a music file of 2 and of 20 minutes takes at its peak while the reader streams it from
// its file, against the same file read whole and decoded from memory.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/FileSystem.h"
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

// Music of the given minutes at 8,000 Hz (quick to encode): a sweeping tone over noise, written
// once per run into a scratch folder that is removed at exit.
class CMusicFiles {
 public:
  ~CMusicFiles() {
    std::error_code ignored;
    if (!Folder.empty()) std::filesystem::remove_all(Folder, ignored);
  }
  const std::string& Path(int minutes) {
    std::string& path = Paths[minutes];
    if (!path.empty()) return path;
    if (Folder.empty()) {
      Folder = std::filesystem::temp_directory_path() /
               ("dunvarrow-ogg-bench-" + std::to_string(getpid()));
      std::filesystem::create_directories(Folder);
    }
    const size_t rate = 8000;
    std::vector<float> samples(size_t(minutes) * 60 * rate);
    uint32_t noise = 12345;
    for (size_t i = 0; i < samples.size(); ++i) {
      noise = noise * 1664525u + 1013904223u;
      const float t = float(i % (rate * 7)) / float(rate);
      samples[i] = 0.4f * std::sin(float(i) * (0.05f + 0.02f * t)) +
                   0.1f * (float(noise >> 8) / float(1 << 24) - 0.5f);
    }
    std::vector<uint8_t> ogg;
    Sys_OggEncodeMono(samples.data(), samples.size(), long(rate), 0.0f, "bench", minutes, &ogg);
    path = (Folder / (std::to_string(minutes) + "min.ogg")).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(ogg.data()), std::streamsize(ogg.size()));
    return path;
  }

 private:
  std::filesystem::path Folder;
  std::map<int, std::string> Paths;
};

CMusicFiles gMusicFiles;

// The heap in use, large blocks (mapped on their own) included.
size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Decodes the whole file at path, streamed by the reader or (whole) read into memory first, and
// reports the heap's peak above what was in use before.
void DecodeMusicFile(benchmark::State& state, bool whole) {
  const std::string& path = gMusicFiles.Path(int(state.range(0)));
  const bool gameMode = gFileSystem.IsGameMode();
  gFileSystem.SetGameMode(false);  // the plain file, not the sounds archive
  size_t peak = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    peak = before;
    {
      std::string bytes;
      COggVorbisReader reader;
      const bool opened =
          whole ? gFileSystem.ReadWhole(nullptr, path.c_str(), 1L << 30, bytes) &&
                      reader.Open(nullptr, reinterpret_cast<const uint8_t*>(bytes.data()),
                                  bytes.size())
                : reader.Open(path.c_str(), nullptr, 0);
      if (!opened) {
        state.SkipWithError("the music file does not open");
        break;
      }
      frames = 0;
      while (reader.Decode()) {
        frames += reader.OutputBytes / 2;
        peak = std::max(peak, HeapInUse());
      }
    }
    peak -= before;
  }
  gFileSystem.SetGameMode(gameMode);
  state.counters["peak_heap_bytes"] = double(peak);
  state.counters["file_bytes"] = double(std::filesystem::file_size(path));
  state.counters["frames"] = double(frames);
}

void BM_StreamedMusicPeakHeap(benchmark::State& state) { DecodeMusicFile(state, false); }
BENCHMARK(BM_StreamedMusicPeakHeap)->Arg(2)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WholeReadMusicPeakHeap(benchmark::State& state) { DecodeMusicFile(state, true); }
BENCHMARK(BM_WholeReadMusicPeakHeap)->Arg(2)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
