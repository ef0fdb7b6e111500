#include "terrain/Terrain.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/Console.h"
#include "core/TextReader.h"
#include "render/DynamicLight.h"
#include "world/BaseObject.h"
#include "world/BoundingBox.h"

namespace {

constexpr int kMaxTextures = 4096;

bool InRange(const int32_t (&range)[4], int row, int column) {
  return range[0] >= 0 && row >= range[0] && row <= range[1] && column >= range[2] &&
         column <= range[3];
}

}  // namespace

CTerrain::~CTerrain() {
  for (auto& row : BlockLights) {
    for (auto& lights : row) {
      for (CDynamicLight* light : lights) std::fill_n(light->blockRange, 4, -1);
    }
  }
}

void CTerrain::RefileObject(CBaseObject* object, const CBoundingBox& worldBox) {
  int32_t* range = object->BlockRange;
  range[0] = BlockIndexOf(worldBox.min.x);
  range[1] = BlockIndexOf(worldBox.max.x);
  range[2] = BlockIndexOf(worldBox.min.z);
  range[3] = BlockIndexOf(worldBox.max.z);
}

void CTerrain::RemoveObject(CBaseObject* object) { std::fill_n(object->BlockRange, 4, -1); }

int CTerrain::BlockIndexOf(float coordinate) {
  // Clamped before the conversion: a far or non-finite coordinate never reaches the int.
  const float block = std::floor(coordinate / kBlockSize);
  if (!(block >= 0.0f)) return 0;
  if (block >= float(kGridSize - 1)) return kGridSize - 1;
  return int(block);
}

void CTerrain::UpdateLightBlocks(CDynamicLight* light) {
  const float reach = light->GetReach();
  int32_t range[4] = {0, kGridSize - 1, 0, kGridSize - 1};
  if (std::isfinite(reach)) {
    range[0] = BlockIndexOf(light->position.x - reach);
    range[1] = BlockIndexOf(light->position.x + reach);
    range[2] = BlockIndexOf(light->position.z - reach);
    range[3] = BlockIndexOf(light->position.z + reach);
  }
  const int32_t(&old)[4] = light->blockRange;
  if (old[0] >= 0) {
    for (int row = old[0]; row <= old[1]; ++row) {
      for (int column = old[2]; column <= old[3]; ++column) {
        if (InRange(range, row, column)) continue;
        auto& lights = BlockLights[row][column];
        lights.erase(std::remove(lights.begin(), lights.end(), light), lights.end());
      }
    }
  }
  for (int row = range[0]; row <= range[1]; ++row) {
    for (int column = range[2]; column <= range[3]; ++column) {
      if (!InRange(old, row, column)) BlockLights[row][column].push_back(light);
    }
  }
  std::copy_n(range, 4, light->blockRange);
}

void CTerrain::RemoveLightFromBlocks(CDynamicLight* light) {
  const int32_t(&range)[4] = light->blockRange;
  if (range[0] >= 0) {
    for (int row = range[0]; row <= range[1]; ++row) {
      for (int column = range[2]; column <= range[3]; ++column) {
        auto& lights = BlockLights[row][column];
        lights.erase(std::remove(lights.begin(), lights.end(), light), lights.end());
      }
    }
  }
  std::fill_n(light->blockRange, 4, -1);
}

bool CTerrain::ReadTextureList(CTextReader& reader, std::vector<int>& table) {
  table.clear();
  char word[256];
  if (!reader.ReadWord(word, sizeof word)) return false;
  char* end = nullptr;
  errno = 0;
  const long count = std::strtol(word, &end, 10);
  if (end == word || *end != '\0' || errno == ERANGE || count < 0 || count > kMaxTextures) {
    CConsole::print(1, "Error: terrain texture list of '%s' textures; list skipped.", word);
    return false;
  }
  for (long i = 0; i < count && reader.ReadWord(word, sizeof word); ++i) {
    int index = 0;
    while (index < int(TextureNames.size()) && TextureNames[index] != word) ++index;
    if (index == int(TextureNames.size())) TextureNames.push_back(word);
    table.push_back(index);
  }
  return true;
}

void CTerrain::WriteTextBlocks(std::string& text) const {
  char line[300];
  std::snprintf(line, sizeof line, "\t%d\n", int(TextureNames.size()));
  text += line;
  for (const std::string& name : TextureNames) text += "\t" + name + "\n";
  for (int j = 0; j < kGridSize; ++j) {
    for (int i = 0; i < kGridSize; ++i) {
      const CTerrainBlock* block = SlotSelected[i][j] ? GetBlock(i, j) : nullptr;
      if (!block) continue;
      std::snprintf(line, sizeof line, "terrain-object %d %d\n", i, j);
      text += line;
      block->WriteText(text);
    }
  }
}
