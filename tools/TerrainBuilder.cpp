// Makes Riverside's ground in a data folder:
//   dunvarrow_terrain <data folder>
// Four blocks around the village: a river of water cells below its banks running north to south,
// hills on the far sides, corner offsets that keep the ground from being a perfect grid, finer
// subdivision where the banks fall, and a rock texture spanning four by four cells on the west
// hill. The cells name their textures through the texture list of the scene text (written by
// hand), so the list read here numbers the textures in "terrain.data", version 5. The Toll
// House, an interior, gets the file of a scene without ground, as the editor saves it.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/TextReader.h"
#include "render/TextureManager.h"
#include "terrain/Terrain.h"

namespace {

constexpr int kFirstBlock = 24;  // blocks 24 and 25 on x and z: world 3840 to 4160
constexpr int kBlocks = 2;
constexpr float kWaterLevel = -1.0f;

float RiverCentre(float z) { return 3930 + 8 * std::sin((z - 3840) / 80); }

float Bump(float x, float z, float cx, float cz, float height, float spread) {
  return height * std::exp(-((x - cx) * (x - cx) + (z - cz) * (z - cz)) / spread);
}

float GroundHeight(float x, float z) {
  const float d = std::fabs(x - RiverCentre(z));
  float h = 0;
  if (d < 18) {
    h = -6;
  } else if (d < 34) {
    const float t = (d - 18) / 16;
    h = -6 + 6 * t * t * (3 - 2 * t);
  }
  return h + Bump(x, z, 3860, 4080, 6, 900) + Bump(x, z, 3870, 3880, 4, 600) +
         Bump(x, z, 4120, 4120, 5, 1200);
}

int Slot(const char* name) {
  const int slot = gTextureManager->Find(name, 2);
  if (slot <= 0) std::fprintf(stderr, "the scene's texture list lacks %s\n", name);
  return slot;
}

void BuildBlock(CTerrainBlock& block) {
  const float x0 = block.OriginX * kTerrainUnit, z0 = block.OriginZ * kTerrainUnit;
  for (int lx = 0; lx < CTerrainBlock::kLattice; ++lx)
    for (int lz = 0; lz < CTerrainBlock::kLattice; ++lz)
      block.Height(lx, lz) = GroundHeight(x0 + lx * kTerrainUnit, z0 + lz * kTerrainUnit);
  // Inner corners only: the border corners are shared with the neighbouring blocks.
  for (int i = 1; i < 16; ++i) {
    for (int j = 1; j < 16; ++j) {
      block.CornerXOffsets[i * 17 + j] = int8_t(40 * std::sin(i * 1.7f + j * 0.9f));
      block.CornerZOffsets[i * 17 + j] = int8_t(40 * std::cos(i * 1.3f - j * 2.1f));
    }
  }
  const int grass = Slot("grass.tga"), sand = Slot("sand.tga"), riverbed = Slot("riverbed.tga");
  const int rock = Slot("rock.tga"), water = Slot("water.tga");
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 16; ++j) {
      sTerrainCell& cell = block.Cell(i, j);
      const float cx = x0 + (i + 0.5f) * kTerrainCellSize, cz = z0 + (j + 0.5f) * kTerrainCellSize;
      const float d = std::fabs(cx - RiverCentre(cz));
      const int subdivision = d < 24 ? 2 : d < 40 ? 1 : 0;
      cell.Flags = uint16_t(subdivision << 3 | ((i + j) & 1) << 5);
      cell.BaseTexture = int16_t(d < 18 ? riverbed : d < 36 ? sand
                                 : GroundHeight(cx, cz) > 2 ? rock : grass);
      if (d < 30) {
        cell.SecondTexture = int16_t(water);
        cell.WaterLevel = int16_t(std::lround(kWaterLevel / 0.025f));
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
    return 2;
  }
  sConsoleOptions options;
  options.saveToFile = false;
  CConsole::SetOptions(options);
  const std::string scene = std::string(argv[1]) + "/scenes/riverside.scene/";
  std::ifstream file(scene + "scene.sce", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const std::string sceneText = text.str();
  CTextReader reader(sceneText);
  char word[256];
  while (reader.ReadWord(word, sizeof word) && std::string(word) != "terrain") {
  }
  gTextureManager = new CTextureManager;
  gTextureManager->Register("dummy.tga", 0);
  CTerrain terrain;
  std::vector<int> table;
  terrain.ReadTextureListAndData(reader, nullptr, &table);
  std::vector<int> numbers(CTerrain::kTextureTableSize, 0);
  for (size_t n = 1; n < table.size(); ++n) numbers[size_t(table[n])] = int(n);

  for (int x = kFirstBlock; x < kFirstBlock + kBlocks; ++x) {
    for (int z = kFirstBlock; z < kFirstBlock + kBlocks; ++z) {
      terrain.CreateBlock(x, z);
      BuildBlock(*terrain.GetBlock(x, z));
    }
  }
  // The rock of the west hill as one texture over four by four cells.
  CTerrainBlock& hill = *terrain.GetBlock(kFirstBlock, kFirstBlock + 1);
  for (int i = 0; i < 4; ++i) {
    for (int j = 6; j < 10; ++j) {
      sTerrainCell& cell = hill.Cell(i, j);
      cell.BaseTexture = int16_t(Slot("rock.tga"));
      cell.TextureSize = 4;
      cell.TexturePosition = uint8_t(i | (j - 6) << 4);
    }
  }
  int written = terrain.WriteData((scene + "terrain.data").c_str(), numbers);
  CTerrain none;
  written &= none.WriteData(
      (std::string(argv[1]) + "/scenes/tollhouse.scene/terrain.data").c_str(), numbers);
  delete gTextureManager;
  gTextureManager = nullptr;
  return written ? 0 : 1;
}
