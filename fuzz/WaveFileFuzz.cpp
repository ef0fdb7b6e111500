// Wave files come from the sounds folder: any bytes must either be refused or give a data block
// that lies inside the bytes, holds whole sample frames and lasts at most 15 seconds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sound/SoundSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sWaveFormat format;
  size_t offset = 0;
  uint32_t length = 0;
  if (!CSoundSource::ParseWave(data, size, &format, &offset, &length)) return 0;
  if (offset > size || length > size - offset) std::abort();
  if (length % uint32_t(format.channels * 2) != 0) std::abort();
  if (length > format.bytesPerSecond * CSoundSource::kMaxSeconds) std::abort();
  if (format.bytesPerSecond != uint32_t(format.channels * 2 * format.rate)) std::abort();
  return 0;
}
