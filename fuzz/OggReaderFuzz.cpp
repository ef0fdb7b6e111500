// Arbitrary bytes as an Ogg Vorbis file held in memory, opened and decoded to its end: block by
// block, and again through Read in pieces whose size the first byte chooses (odd sizes split
// samples across calls).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/OggVorbisReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  COggVorbisReader reader;
  if (reader.Open(nullptr, data, size)) {
    while (reader.Decode()) {
    }
  }
  const int piece = size > 0 ? 1 + data[0] * 97 : 1;
  std::vector<uint8_t> out(static_cast<size_t>(piece));
  if (reader.Open(nullptr, data, size)) {
    while (reader.Read(out.data(), piece) == piece) {
    }
  }
  return 0;
}
