// "terrain.data" comes with a scene, from anybody's editor or a damaged archive: any bytes must
// read without a fault, as they stand and as the body of every version, and what was read must
// write and read back to the same blocks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzFileSupport.h"
#include "core/LittleEndian.h"
#include "terrain/Terrain.h"

namespace {

int CountBlocks(const CTerrain& terrain) {
  int count = 0;
  for (const CTerrainBlock* block : terrain.Blocks) count += block != nullptr;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (QuietConsole(), true);
  (void)ready;
  // Kept for the process: its destructor would log after the console is gone.
  static CTerrain& terrain = *new CTerrain;
  // List numbers 0 to 3 name slots; the rest lie outside the table.
  const std::vector<int> table = {0, 5, 9, 8191};
  terrain.ReadDataFromMemory(data, size, table);
  for (int version = 1; version <= 5; ++version) {
    // A negative version word, and the input's first four bytes as the block count.
    std::string file(4, '\0');
    StoreI32(reinterpret_cast<uint8_t*>(&file[0]), -version);
    file.append(reinterpret_cast<const char*>(data), size);
    terrain.ReadDataFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), table);
    const int blocks = CountBlocks(terrain);
    std::vector<int> numbers(CTerrain::kTextureTableSize, 0);
    const std::string written = terrain.WriteDataToMemory(numbers);
    CTerrain again;
    if (again.ReadDataFromMemory(reinterpret_cast<const uint8_t*>(written.data()), written.size(),
                                 table) != 5 ||
        CountBlocks(again) != blocks)
      std::abort();
  }
  return 0;
}
