// Makes Riverside's ground in a data folder:
//   dunvarrow_ground <data folder>
// Four blocks around the village, shaped the way the editor shapes ground: brush strokes carve
// a river running north to south and raise hills on the far sides, the bed is levelled vertex
// by vertex, a smoothing brush softens the banks, and the bank corners are shifted at random
// (from a fixed seed) so the ground is not a perfect grid. Cells are subdivided finer where the banks fall, which the editing keeps
// free of cracks; the river's cells take water, and a rock texture spans four by four cells on
// the west hill. The cells name their textures through the texture list of the scene text
// (written by hand), so the list read here numbers the textures in "terrain.data", version 5.
// The Toll House, an interior, gets the file of a scene without ground, as the editor saves it.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "properties/EditFeel.h"
#include "render/TextureManager.h"
#include "terrain/Terrain.h"

namespace {

constexpr int kFirstBlock = 24;  // blocks 24 and 25 on x and z: world 3840 to 4160
constexpr int kBlocks = 2;
constexpr int kFirstVertex = 64 * kFirstBlock;
constexpr int kLastVertex = 64 * (kFirstBlock + kBlocks);
constexpr float kWaterLevel = -1.0f;
constexpr float kBedHeight = -6.0f;
constexpr float kBedHalfWidth = 18.0f;  // world units from the centre line
constexpr float kBankSmoothing = 34;  // the smoothing strokes' distance from the centre line
// Random corner shifts of at most 0.3 terrain units: the banks are steep, and larger shifts would
// move the bank's height under a given point by a unit and more.
constexpr float kCornerShift = 0.3f;
constexpr int kCornerSeed = 1984;

float RiverCentre(float z) { return 3930 + 8 * std::sin((z - 3840) / 80); }

// The brushes' centre argument: the vertex name plus one.
uint32_t Brush(float worldX, float worldZ) {
  return CTerrain::MakeVertexName(int(std::lround(worldX / kTerrainUnit)),
                                  int(std::lround(worldZ / kTerrainUnit))) +
         1;
}

float RiverDistance(float x, float z) { return std::fabs(x - RiverCentre(z)); }

void SetSubdivisions(CTerrainBlock& block) {
  const float x0 = block.OriginX * kTerrainUnit, z0 = block.OriginZ * kTerrainUnit;
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 16; ++j) {
      const float d = RiverDistance(x0 + (i + 0.5f) * kTerrainCellSize,
                                    z0 + (j + 0.5f) * kTerrainCellSize);
      const int subdivision = d < 24 ? 2 : d < 40 ? 1 : 0;
      block.Cell(i, j).Flags = uint16_t(subdivision << 3 | ((i + j) & 1) << 5);
    }
  }
}

// Inner corners only: the border corners are shared with the neighbouring blocks.
void SetGridOffsets(CTerrainBlock& block) {
  for (int i = 1; i < 16; ++i) {
    for (int j = 1; j < 16; ++j) {
      block.CornerXOffsets[i * 17 + j] = int8_t(40 * std::sin(i * 1.7f + j * 0.9f));
      block.CornerZOffsets[i * 17 + j] = int8_t(40 * std::cos(i * 1.3f - j * 2.1f));
    }
  }
}

void ShapeGround(CTerrain& terrain) {
  const float north = kFirstVertex * kTerrainUnit, south = kLastVertex * kTerrainUnit;
  // The river bed: a flat-topped brush every cell down its course, past both ends.
  for (float z = north - 30; z <= south + 30; z += 10)
    terrain.RaiseVertices(Brush(RiverCentre(z), z), 12.4f, 30, -1.26f);
  // The hills: the west hill behind the village, its lower shoulder, the east rise.
  terrain.RaiseVertices(Brush(3860, 4080), 38, 4, 6);
  terrain.RaiseVertices(Brush(3870, 3880), 40, 3, 4);
  terrain.RaiseVertices(Brush(4120, 4120), 43, 4, 5);
  // The bed levelled, as the editor sets single heights.
  for (int X = kFirstVertex; X <= kLastVertex; ++X) {
    for (int Z = kFirstVertex; Z <= kLastVertex; ++Z) {
      if (RiverDistance(X * kTerrainUnit, Z * kTerrainUnit) < kBedHalfWidth)
        terrain.SetVertexHeight(CTerrain::MakeVertexName(X, Z), kBedHeight, true);
    }
  }
  // Softer banks on both sides.
  for (float z = north; z <= south; z += 20) {
    for (float side : {-kBankSmoothing, kBankSmoothing})
      terrain.SmoothVertices(Brush(RiverCentre(z) + side, z), 6, 4, 1.5f);
  }
  // The corners of the bank cells, shifted at random.
  terrain.ClearSelection();
  for (int X = kFirstVertex; X < kLastVertex; X += 4) {
    for (int Z = kFirstVertex; Z < kLastVertex; Z += 4) {
      const float d = RiverDistance(X * kTerrainUnit, Z * kTerrainUnit);
      if (d > 12 && d < 40) terrain.SelectVertexByName(CTerrain::MakeVertexName(X, Z), 1);
    }
  }
  CEditFeel editor;
  editor.Terrain_horizontal_random_shift_strength = kCornerShift;
  gEditFeel = &editor;
  RandomSetSeed(kTerrainEditRandomStream, kCornerSeed);
  terrain.RandomizeSelectedCorners(false);
  gEditFeel = nullptr;
  terrain.ClearSelection();
}

int Slot(const char* name) {
  const int slot = gTextureManager->Find(name, 2);
  if (slot <= 0) std::fprintf(stderr, "the scene's texture list lacks %s\n", name);
  return slot;
}

void DressBlock(CTerrainBlock& block) {
  const float x0 = block.OriginX * kTerrainUnit, z0 = block.OriginZ * kTerrainUnit;
  const int grass = Slot("grass.tga"), sand = Slot("sand.tga"), riverbed = Slot("riverbed.tga");
  const int rock = Slot("rock.tga"), water = Slot("water.tga");
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 16; ++j) {
      sTerrainCell& cell = block.Cell(i, j);
      const float d = RiverDistance(x0 + (i + 0.5f) * kTerrainCellSize,
                                    z0 + (j + 0.5f) * kTerrainCellSize);
      const float height = block.GetCellSurfacePoint(i, j, 0.5f, 0.5f).y;
      cell.BaseTexture = int16_t(d < 18 ? riverbed : d < 36 ? sand : height > 2 ? rock : grass);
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
      SetSubdivisions(*terrain.GetBlock(x, z));
      SetGridOffsets(*terrain.GetBlock(x, z));
    }
  }
  ShapeGround(terrain);
  for (int x = kFirstBlock; x < kFirstBlock + kBlocks; ++x) {
    for (int z = kFirstBlock; z < kFirstBlock + kBlocks; ++z) DressBlock(*terrain.GetBlock(x, z));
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
