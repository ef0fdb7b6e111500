// A free-space map file comes with a scene, which anyone may have edited or cut short: loading it
// must refuse it or read it whole without a fault, in every version the reader knows. Each input
// is read as it stands and once more with its version field set to one of 16 to 19 chosen by its
// length, so every branch of the reader sees fuzzed bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzFileSupport.h"
#include "core/LittleEndian.h"
#include "navigation/FreeSpaceMap.h"
#include "support/FsmTestMaps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static test_support::CFsmTestWorld* world = [] {
    QuietConsole();
    return new test_support::CFsmTestWorld;
  }();
  world->Map.LoadFromBytes(data, size, "fuzz.data");
  if (size >= 7) {
    std::vector<uint8_t> bytes(data, data + size);
    StoreI32(bytes.data() + 3, int32_t(16 + size % 4));
    world->Map.LoadFromBytes(bytes.data(), bytes.size(), "fuzz.data");
  }
  // What was read must stand up to the map's own walks over it.
  for (int kind = 0; kind < 13; ++kind) world->Map.GetStatistic(kind);
  return 0;
}
