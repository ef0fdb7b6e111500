// The terrain's text: the texture list of a scene text and the terrain part of a container file.
// Any text, zero bytes included, must read without a fault, every block created inside the grid.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "FuzzFileSupport.h"
#include "core/TextReader.h"
#include "render/TextureManager.h"
#include "terrain/Terrain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (QuietConsole(), true);
  (void)ready;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CTextureManager textures;
  gTextureManager = &textures;
  CTerrain terrain;
  {
    CTextReader reader(text);
    std::vector<int> table;
    terrain.ReadTextureListAndData(reader, nullptr, &table);
  }
  // A container placed two blocks on and one back, onto a grid holding one block already.
  terrain.CreateBlock(2, 0);
  {
    CTextReader reader(text);
    std::vector<CTerrainBlock*> newBlocks;
    terrain.ReadTextBlocks(reader, 4, 2, -1, newBlocks);
    for (CTerrainBlock* block : newBlocks)
      if (!block) std::abort();
  }
  // What was read writes out again.
  for (int i = 0; i < CTerrain::kGridSize * CTerrain::kGridSize; ++i) terrain.Slots[i].Mark = true;
  std::string written;
  terrain.WriteTextBlocks(written);
  gTextureManager = nullptr;
  return 0;
}
