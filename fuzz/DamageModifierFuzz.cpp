// A saved damage modifier comes from a save file: any bytes read through its transfer, and the
// restart at the game start that follows, must finish without a fault for every kind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzFileSupport.h"
#include "characters/DamageModifier.h"
#include "core/ChunkFile.h"
#include "core/LittleEndian.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    QuietConsole();
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  // The first byte chooses the kind, and whether the rest is the whole file or the payload of
  // a "da_1" item, which reaches the record's fields more often.
  const int type = data[0] % CDamageModifier::kTypes;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 0x80) {
    uint8_t head[8] = {'d', 'a', '_', '1'};
    StoreU32(head + 4, uint32_t(bytes.size()));
    bytes.insert(0, reinterpret_cast<const char*>(head), sizeof head);
  }
  const std::string path = WriteScratchFile(
      "modifier", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  CDamageModifier* modifier = CDamageModifier::Create(type);
  if (!modifier) return 0;
  {
    CChunkFile file;
    if (file.Open(CChunkFile::MODE_READ, path.c_str())) {
      modifier->Transfer(file);
      file.Close();
    }
  }
  // Only the senses read a multiplier.
  if (modifier->Multiplier != 1.0f && type != CDamageModifier::kBlindness &&
      type != CDamageModifier::kDeafness)
    std::abort();
  // The game starts at a time from the input's last bytes: any saved end against any start.
  const int64_t base = size >= 9 ? int64_t(LoadU64(data + size - 8)) : 0;
  modifier->Restart(CGameTime(base));
  delete modifier;
  return 0;
}
