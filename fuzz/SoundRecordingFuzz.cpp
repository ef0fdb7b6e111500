// "c:\recorded_sounds.bin" lies in the user folder where anyone may put any bytes: reading must
// never pass the data's end, keep only records of a sane size, and what it keeps must write
// and read back to the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzFileSupport.h"
#include "sound/SoundEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  std::vector<std::vector<uint8_t>> records;
  CSoundEngine::ParseRecording(data, size, records);
  for (const auto& record : records)
    if (record.size() > 1024) std::abort();
  const std::vector<uint8_t> file = CSoundEngine::SerializeRecording(records);
  std::vector<std::vector<uint8_t>> back;
  if (!CSoundEngine::ParseRecording(file.data(), file.size(), back) || back != records)
    std::abort();
  return 0;
}
