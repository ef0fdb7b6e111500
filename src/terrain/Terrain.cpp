#include "terrain/Terrain.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/Console.h"
#include "core/TextReader.h"

namespace {

constexpr int kMaxTextures = 4096;

}  // namespace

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
