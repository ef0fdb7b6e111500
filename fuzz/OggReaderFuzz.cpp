// Arbitrary bytes as an Ogg Vorbis file held in memory, opened and decoded to its end.
#include <cstddef>
#include <cstdint>

#include "sound/OggVorbisReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  COggVorbisReader reader;
  if (reader.Open(nullptr, data, size)) {
    while (reader.Decode()) {
    }
  }
  return 0;
}
