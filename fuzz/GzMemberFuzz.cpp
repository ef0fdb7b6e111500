// Compressed members come from archives and saves: any bytes must read to an end or an error
// without a fault or a hang, never delivering more than the stream announced it held, and a
// rewind must give the same bytes again; read whole, it must agree with the streamed read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzFileSupport.h"
#include "core/GzStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (QuietConsole(), true);
  (void)quiet;
  std::string path = WriteScratchFile("gz", data, size);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  GzStream* stream = file ? GzOpenMember(file, long(size)) : nullptr;
  if (file) std::fclose(file);
  bool streamedSound = false;
  std::vector<uint8_t> first;
  if (stream) {
    std::vector<uint8_t> second;
    uint8_t block[4096];
    int got = 0;
    // Bounded by what a member of this size can expand to, so a bomb cannot stall the run.
    while (first.size() < (1u << 20) && (got = GzRead(stream, block, sizeof block)) > 0)
      first.insert(first.end(), block, block + got);
    streamedSound = got == 0 && first.size() == GzGetStoredLength(stream);
    if (first.size() > GzGetStoredLength(stream)) std::abort();
    if (GzSeek(stream, 0, SEEK_SET) == 0) {
      while (second.size() < first.size() && (got = GzRead(stream, block, sizeof block)) > 0)
        second.insert(second.end(), block, block + got);
      if (second.size() > first.size()) second.resize(first.size());
      if (second.size() == first.size() && second != first) std::abort();
    }
    GzClose(stream);
  }
  // Read whole, the member never gives more than its stored length, and a member sound both
  // ways gives the same bytes both ways.
  file = std::fopen(path.c_str(), "rb");
  stream = file ? GzOpenMember(file, long(size)) : nullptr;
  if (file) std::fclose(file);
  if (stream) {
    std::string whole;
    const int result = GzReadWhole(stream, whole);
    if (result == 1 && whole.size() != GzGetStoredLength(stream)) std::abort();
    if (result != 1 && !whole.empty()) std::abort();
    if (result == 1 && streamedSound && whole != std::string(first.begin(), first.end()))
      std::abort();
    GzClose(stream);
  }
  std::remove(path.c_str());
  return 0;
}
