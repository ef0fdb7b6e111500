// The terrain's files: the texture list of the scene text, "terrain.data", the blocks of
// container files and the saved game's "TMap".
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/DistReport.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/LittleEndian.h"
#include "core/TextReader.h"
#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "render/TextureManager.h"
#include "terrain/Terrain.h"

#include <algorithm>
#include "terrain/TerrainSectionKeywords.h"

namespace {

constexpr int kGrid = CTerrain::kGridSize;
constexpr int kCornerCount = CTerrainBlock::kCorners * CTerrainBlock::kCorners;
constexpr int kLatticeSize = CTerrainBlock::kLattice * CTerrainBlock::kLattice;
constexpr int kCellCount = CTerrainBlock::kCells * CTerrainBlock::kCells;
// Every block of the grid at the largest record: far above anything a scene holds.
constexpr long kMaxDataSize = 128L * 1024 * 1024;
constexpr size_t kNameSize = 255;

// The arguments are 64 bits wide so that a caller can add an offset to a position read from a file
// and test the sum without it wrapping round into the grid.
bool InGrid(int64_t x, int64_t z) { return x >= 0 && x < kGrid && z >= 0 && z < kGrid; }

void AppendI32(std::string& out, int32_t value) {
  uint8_t bytes[4];
  StoreI32(bytes, value);
  out.append(reinterpret_cast<const char*>(bytes), 4);
}

void AppendF32(std::string& out, float value) {
  uint8_t bytes[4];
  StoreF32(bytes, value);
  out.append(reinterpret_cast<const char*>(bytes), 4);
}

// NaN and both infinities become 0 and add one to the caller's count. Counting lets a whole load
// be reported in one message by ReportBadHeights instead of one message for each height.
float FiniteHeight(float height, int* badHeights) {
  if (std::isfinite(height)) return height;
  ++*badHeights;
  return 0;
}

// The fewest bytes a block body of a version can take: what bounds a block count against the
// bytes left.
size_t SmallestBody(int version) {
  // The last term counts a height for the corners alone: a block whose cells all have subdivision
  // 0 stores no others, as GetHeightMask shows. A cell record takes 10 bytes in version 5 and 12
  // in versions 3 and 4.
  if (version >= 3) return 2 * kCornerCount + kCellCount * (version == 5 ? 10 : 12) + kCornerCount * 4;
  const size_t record = version == 0 ? 4 : version == 1 ? 8 : 12;
  // In the older forms a cell carries 16 bytes besides its record, so a version 0 cell takes 4 +
  // 16 = 20 bytes and a version 2 cell 12 + 16 = 28.
  return kCellCount * (record + 4 * 4);
}

// The slot the texture manager has for a terrain texture name, registered when new; 0 when it
// has none.
int TerrainTextureSlot(const char* name) {
  if (!gTextureManager || !name[0]) return 0;
  gTextureManager->Register(name, 2);
  const int slot = gTextureManager->Find(name, 2);
  // A slot above 32767 counts as no texture, just like a name that Find does not know.
  return slot > 0 && slot <= INT16_MAX ? slot : 0;
}

std::string TerrainTextureName(int slot) {
  // A slot that cannot be named still yields a line. The reader numbers textures by their place in
  // the list, so leaving one out would shift the number of each texture after it.
  if (!gTextureManager || slot < 0 || slot >= int(gTextureManager->Slots.size())) return "-";
  const std::string& name = gTextureManager->Slots[size_t(slot)].FileName;
  // An empty line would make the reader take the next name for this one.
  return name.empty() ? "-" : name;
}

void ReportBadHeights(int badHeights, const char* where) {
  if (badHeights > 0)
    CConsole::print(2, "Warning: %d terrain heights of %s were not numbers and read as 0.",
                    badHeights, where);
}

// The closing backslash matters to the prefix test in SerializeFile: with the root "scenes\" a
// path such as "scenes2\a" does not pass as lying under it.
std::string ScenesRoot() {
  return std::string(gMainFeel ? gMainFeel->GetScenesDirectory() : "scenes") + "\\";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Block forms

int CTerrainBlock::GetHeightMask(bool (&mask)[kLattice * kLattice]) const {
  std::fill(std::begin(mask), std::end(mask), false);
  for (int i = 0; i < kCorners; ++i) {
    for (int j = 0; j < kCorners; ++j) mask[4 * i * kLattice + 4 * j] = true;
  }
  for (int i = 0; i < kCells; ++i) {
    for (int j = 0; j < kCells; ++j) {
      const int s = Cell(i, j).GetSubdivision();
      if (s == 0) continue;
      // Subdivision 1 marks every second point, 3 by 3 for the cell, and a higher one all 5 by 5.
      // Four of these are corners already marked above, so a lone cell of subdivision 1 adds 9 - 4
      // = 5 heights. Points on an edge shared by two cells are marked twice but counted once.
      const int step = s == 1 ? 2 : 1;
      for (int a = 0; a <= 4; a += step) {
        for (int b = 0; b <= 4; b += step) mask[(4 * i + a) * kLattice + 4 * j + b] = true;
      }
    }
  }
  return int(std::count(std::begin(mask), std::end(mask), true));
}

// The order is x offsets, z offsets, cells, then the masked heights. ReadBinary depends on it: the
// cells must come before the heights, because their subdivisions tell which heights follow. The
// numbers map, from BuildTextureList, turns texture slots into places in the written list.
void CTerrainBlock::WriteBinary(std::string& out, const std::vector<int>& numbers) const {
  out.append(reinterpret_cast<const char*>(CornerXOffsets), kCornerCount);
  out.append(reinterpret_cast<const char*>(CornerZOffsets), kCornerCount);
  for (const sTerrainCell& cell : Cells) cell.WriteBinary(out, numbers);
  bool mask[kLatticeSize];
  GetHeightMask(mask);
  for (int k = 0; k < kLatticeSize; ++k) {
    if (mask[k]) AppendF32(out, Heights[k]);
  }
}

// Returns false as soon as the data runs out, which leaves the block partly filled;
// ReadDataFromMemory then drops the whole terrain. The table is the reverse of the writer's map:
// it is indexed by the number in the file and gives the texture slot of this run.
bool CTerrainBlock::ReadBinary(CFieldReader& in, int version, const std::vector<int>& table,
                               int* badHeights) {
  // Versions below 3 have no separate offset and height arrays. Each cell is read in turn with the
  // block and its own position at hand, and no mask is used.
  if (version < 3) {
    for (int i = 0; i < kCells; ++i) {
      for (int j = 0; j < kCells; ++j) {
        if (!Cell(i, j).ReadBinaryOld(in, version, table, *this, i, j, badHeights)) return false;
      }
    }
    return true;
  }
  const uint8_t* offsets = in.Bytes(2 * kCornerCount);
  if (!offsets) return false;
  for (int k = 0; k < kCornerCount; ++k) {
    CornerXOffsets[k] = int8_t(offsets[k]);
    CornerZOffsets[k] = int8_t(offsets[kCornerCount + k]);
  }
  for (sTerrainCell& cell : Cells) {
    if (!cell.ReadBinary(in, version, table)) return false;
  }
  bool mask[kLatticeSize];
  // The mask can be built only now that the cells are read. Before that their subdivisions would
  // be those of the new block, and the heights would be taken from the wrong places.
  GetHeightMask(mask);
  for (int k = 0; k < kLatticeSize; ++k) {
    // A height outside the mask takes no bytes from the file and keeps the value the block already
    // had.
    if (!mask[k]) continue;
    float height = 0;
    if (!in.F32(&height)) return false;
    Heights[k] = FiniteHeight(height, badHeights);
  }
  return true;
}

// Unlike the binary form, the text holds each lattice height, so ReadText needs no mask and can
// read the heights before the cells. Heights are rounded to three decimals: 1.23456 is written as
// 1.235.
void CTerrainBlock::WriteText(std::string& text, const std::vector<int>& numbers) const {
  char field[80];
  for (int i = 0; i < kCorners; ++i) {
    for (int j = 0; j < kCorners; ++j) {
      std::snprintf(field, sizeof field, "%d %d ", CornerXOffsets[i * kCorners + j],
                    CornerZOffsets[i * kCorners + j]);
      text += field;
    }
    text += "\n";
  }
  for (int k = 0; k < kLatticeSize; ++k) {
    std::snprintf(field, sizeof field, "%.3f ", double(Heights[k]));
    text += field;
    if ((k + 1) % 16 == 0) text += "\n";
  }
  text += "\n";
  for (const sTerrainCell& cell : Cells) cell.WriteText(text, numbers);
}

bool CTerrainBlock::ReadText(CTextReader& reader, const std::vector<int>& table,
                             int* badHeights) {
  for (int k = 0; k < kCornerCount; ++k) {
    int32_t x = 0, z = 0;
    if (!reader.ReadIntWord(x) || !reader.ReadIntWord(z)) return false;
    // Only the low 8 bits are kept and taken as signed: -3 stays -3, while 200 becomes -56.
    CornerXOffsets[k] = int8_t(uint8_t(x));
    CornerZOffsets[k] = int8_t(uint8_t(z));
  }
  for (float& height : Heights) {
    float value = 0;
    if (!reader.ReadFloatWord(value)) return false;
    height = FiniteHeight(value, badHeights);
  }
  for (sTerrainCell& cell : Cells) {
    if (!cell.ReadText(reader, table)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The texture list

void CTerrain::BuildTextureList(std::vector<int>& numbers, std::vector<std::string>& names) const {
  numbers.assign(kTextureTableSize, 0);
  names.clear();
  bool warned = false;
  for (int z = 0; z < kGrid; ++z) {
    for (int x = 0; x < kGrid; ++x) {
      const CTerrainBlock* block = GetBlock(x, z);
      if (!block) continue;
      for (const sTerrainCell& cell : block->Cells) {
        for (int slot : {int(cell.BaseTexture), int(cell.SecondTexture)}) {
          if (slot == 0) continue;
          // The check must come before numbers is indexed by the slot. One warning is given for
          // the whole terrain, however many cells are affected.
          if (slot < 0 || slot >= kTextureTableSize) {
            if (!warned)
              CConsole::print(2, "Warning: terrain texture slot %d lies beyond the texture "
                                 "list; its cells are written without it.", slot);
            warned = true;
            continue;
          }
          if (numbers[size_t(slot)] != 0) continue;
          names.push_back(TerrainTextureName(slot));
          numbers[size_t(slot)] = int(names.size());
        }
      }
    }
  }
}

void CTerrain::WriteTextureList(std::string& text, const std::vector<std::string>& names) {
  char line[32];
  std::snprintf(line, sizeof line, "\t%d\n", int(names.size()));
  text += line;
  for (const std::string& name : names) text += "\t" + name + "\n";
}

// Reads the list and, when dataPath is given, the blocks that refer to it. A null dataPath reads
// the list alone, for containers, whose blocks follow in the same text; the caller then passes
// table to receive the slots. The result is 0 without a dataPath, otherwise that of ReadDataFile.
int CTerrain::ReadTextureListAndData(CTextReader& reader, const char* dataPath,
                                     std::vector<int>* table) {
  std::vector<int> own;
  std::vector<int>& numbers = table ? *table : own;
  // Entry 0 stands for "no texture", so the first name lands at index 1, matching the numbers
  // given by BuildTextureList.
  numbers.assign(1, 0);
  char word[64];
  long count = 0;
  if (reader.ReadWord(word, sizeof word)) {
    char* end = nullptr;
    errno = 0;
    count = std::strtol(word, &end, 10);
    // The whole word must be a number: "12x" is refused as well as "x". The count then becomes 0
    // and the data file is still read, with a table that holds entry 0 alone.
    if (end == word || *end != '\0' || errno == ERANGE || count < 0) {
      CConsole::print(1, "Error: terrain texture list of '%s' textures; list skipped.", word);
      count = 0;
    }
  }
  if (count > kMaxTextureNames)
    CConsole::print(2, "Warning: terrain texture list of %ld names; the first %d are kept.", count,
                    kMaxTextureNames);
  std::string name;
  for (long i = 0; i < count; ++i) {
    // Steps over the end of the line before and the tab that WriteTextureList puts before a name.
    // Blank lines are skipped too, which is why a name must not be written empty.
    for (int c = reader.PeekChar(); c == ' ' || (c >= '\t' && c <= '\r'); c = reader.PeekChar())
      reader.SkipChar();
    // Read on, the lines after a short list would all become names and the text around it
    // would be lost to its reader.
    const bool keyword = AtTerrainSectionKeyword(reader);
    if (keyword || !reader.ReadRestOfLine(name, kNameSize)) {
      CConsole::print(1, "Error: terrain texture list names %ld textures but ends after %ld, at "
                         "%s; list refused.", count, i, keyword ? "a keyword" : "the end of the "
                         "text");
      numbers.assign(1, 0);
      // The load of a scene's terrain replaces the terrain all the same.
      if (dataPath) DeleteAllBlocks();
      return 0;
    }
    // Names past the limit are still read, so that the reader ends up behind the list, but they
    // are neither registered nor given a number.
    if (i < kMaxTextureNames) numbers.push_back(TerrainTextureSlot(name.c_str()));
  }
  if (!dataPath) return 0;
  return ReadDataFile(dataPath, numbers);
}

// Writes the list first and then the data file with the same map, so both agree on the numbers. A
// caller that passes numbers gets the map back to write blocks of its own; a null dataPath writes
// the list alone.
void CTerrain::WriteTextureListAndData(std::string& text, const char* dataPath,
                                       std::vector<int>* numbers) {
  std::vector<int> own;
  std::vector<int>& table = numbers ? *numbers : own;
  std::vector<std::string> names;
  BuildTextureList(table, names);
  WriteTextureList(text, names);
  if (dataPath) WriteData(dataPath, table);
}

// ---------------------------------------------------------------------------------------------
// "terrain.data"

std::string CTerrain::WriteDataToMemory(const std::vector<int>& numbers) const {
  std::string out;
  int count = 0;
  for (int z = 0; z < kGrid; ++z) {
    for (int x = 0; x < kGrid; ++x) count += GetBlock(x, z) != nullptr;
  }
  // The version is stored negated, which tells it apart from the oldest form, where the first word
  // is the block count. Two blocks give -5, 2, and then for each block x, z and its body.
  AppendI32(out, -5);
  AppendI32(out, count);
  for (int z = 0; z < kGrid; ++z) {
    for (int x = 0; x < kGrid; ++x) {
      const CTerrainBlock* block = GetBlock(x, z);
      if (!block) continue;
      AppendI32(out, x);
      AppendI32(out, z);
      block->WriteBinary(out, numbers);
    }
  }
  return out;
}

int CTerrain::WriteData(const char* path, const std::vector<int>& numbers) {
  const std::string data = WriteDataToMemory(numbers);
  if (!gFileSystem.WriteAtomically(path, data.data(), data.size())) {
    CConsole::print(1, "Error: terrain data %s could not be written.", path);
    return 0;
  }
  return 1;
}

// Entries are set to null as they are deleted, so the grid can be filled again or emptied twice.
// FileVersion goes back to 0 along with the blocks it described.
void CTerrain::DeleteAllBlocks() {
  for (CTerrainBlock*& block : Blocks) {
    delete block;
    block = nullptr;
  }
  FileVersion = 0;
}

int CTerrain::ReadData(const char* path, const std::vector<int>& table) {
  // The terrain is emptied before the file is opened, so a missing file leaves no terrain and
  // gives 0 without a message.
  DeleteAllBlocks();
  std::string data;
  if (!gFileSystem.ReadWhole(nullptr, path, kMaxDataSize, data)) return 0;
  const int version =
      ReadDataFromMemory(reinterpret_cast<const uint8_t*>(data.data()), data.size(), table);
  DistReportAddFile(path);
  return version;
}

// Fills the grid from a whole data file in memory and returns its version. Reading is all or
// nothing: each failure goes through RefuseData, which leaves an empty terrain. Since 0 is also
// the version of the oldest form, the result alone does not show a failure; damaged does.
int CTerrain::ReadDataFromMemory(const uint8_t* data, size_t size, const std::vector<int>& table,
                                 bool* damaged) {
  DeleteAllBlocks();
  if (damaged) *damaged = false;
  CFieldReader in(data, size);
  int32_t word = 0;
  if (!in.I32(&word)) {
    CConsole::print(1, "Error: terrain data holds no version word; no terrain read.");
    return RefuseData(damaged);
  }
  int version = 0;
  // A first word of 12 means version 0 with 12 blocks; -5 followed by 12 means version 5 with 12
  // blocks.
  int64_t count = word;
  if (word < 0) {
    // Widened before the sign is changed, because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    const int64_t stored = -int64_t(word);
    int32_t blocks = 0;
    if (stored > 5 || !in.I32(&blocks)) {
      CConsole::print(1, "Error: terrain data of version %lld is not known; no terrain read.",
                      static_cast<long long>(stored));
      return RefuseData(damaged);
    }
    version = int(stored);
    count = blocks;
  }
  if (count < 0) {
    CConsole::print(1, "Error: terrain data of %lld blocks; no terrain read.",
                    static_cast<long long>(count));
    return RefuseData(damaged);
  }
  FileVersion = version;
  // Each block takes at least 8 bytes for x and z plus its smallest body. The bound refuses an
  // absurd count before the loop creates a single block.
  const int64_t fits = int64_t(in.Remaining() / (8 + SmallestBody(version)));
  if (count > fits) {
    // A count the file cannot hold is no cut at the end: the file is damaged where the count
    // is, and what follows it may not be blocks at all.
    CConsole::print(1, "Error: terrain data names %lld blocks but holds at most %lld; no terrain "
                       "read.", static_cast<long long>(count), static_cast<long long>(fits));
    return RefuseData(damaged);
  }
  // One spare block takes the bodies of all blocks outside the grid. It is made when first needed
  // and freed on every way out.
  std::unique_ptr<CTerrainBlock> outside;
  int badHeights = 0;
  for (int64_t n = 0; n < count; ++n) {
    int32_t x = 0, z = 0;
    if (!in.I32(&x) || !in.I32(&z)) {
      CConsole::print(1, "Error: terrain data names %lld blocks but ends after %lld; no terrain "
                         "read.", static_cast<long long>(count), static_cast<long long>(n));
      return RefuseData(damaged);
    }
    CTerrainBlock* block = nullptr;
    if (!InGrid(x, z)) {
      CConsole::print(2, "Warning: terrain block %d %d lies outside the grid; skipped.", x, z);
      // The body is read all the same: its size depends on its cells.
      if (!outside) outside = std::make_unique<CTerrainBlock>();
      block = outside.get();
    } else {
      CTerrainBlock*& entry = Blocks[x * kGrid + z];
      if (entry) {
        CConsole::print(2, "Warning: terrain block %d %d appears twice; the later one is kept.",
                        x, z);
        delete entry;
      }
      // The block goes into the grid before its body is read. If the body then fails, RefuseData
      // finds the block there and deletes it with the others.
      entry = block = new CTerrainBlock(this, x, z);
    }
    if (!block->ReadBinary(in, version, table, &badHeights)) {
      CConsole::print(1, "Error: terrain data ends inside block %d %d; no terrain read.", x, z);
      return RefuseData(damaged);
    }
  }
  ReportBadHeights(badHeights, "the terrain data");
  return version;
}

int CTerrain::RefuseData(bool* damaged) {
  DeleteAllBlocks();
  if (damaged) *damaged = true;
  return 0;
}

// Outside the archive this is ReadData, whose result is the version. From the archive the result
// is 1 for data that was read and 0 for data that is absent or damaged, so callers should not take
// it for a version number.
int CTerrain::ReadDataFile(const char* path, const std::vector<int>& table) {
  if (!gFileSystem.ReadsFromArchive(nullptr, path)) return ReadData(path, table);
  // The builder packs every scene's data: out of the archive a missing one is an error, and
  // what it holds is taken as read.
  DeleteAllBlocks();
  std::string data;
  if (!gFileSystem.ReadWhole(nullptr, path, kMaxDataSize, data)) {
    CConsole::print(1, "Error: terrain \"%s\" not found.", path);
    return 0;
  }
  bool damaged = false;
  ReadDataFromMemory(reinterpret_cast<const uint8_t*>(data.data()), data.size(), table, &damaged);
  DistReportAddFile(path);
  return damaged ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Container files

void CTerrain::WriteTextBlocks(std::string& text) const {
  std::vector<int> numbers;
  std::vector<std::string> names;
  BuildTextureList(numbers, names);
  WriteTextureList(text, names);
  char line[64];
  for (int z = 0; z < kGrid; ++z) {
    for (int x = 0; x < kGrid; ++x) {
      const CTerrainBlock* block = Slots[x * kGrid + z].Mark ? GetBlock(x, z) : nullptr;
      if (!block) continue;
      std::snprintf(line, sizeof line, "%s %d %d\n", "terrain-object", x, z);
      text += line;
      block->WriteText(text, numbers);
    }
  }
}

// Reads up to count blocks, each moved by dx and dz: with dx 2 and dz -1, block 3 7 lands at 5 6.
// The blocks made here are also handed back in newBlocks, which is cleared first. The grid holds
// these blocks, so the caller must not delete them through the list.
void CTerrain::ReadTextBlocks(CTextReader& reader, int count, int dx, int dz,
                              std::vector<CTerrainBlock*>& newBlocks) {
  std::vector<int> table;
  ReadTextureListAndData(reader, nullptr, &table);
  newBlocks.clear();
  // The count comes from the file: no container makes more blocks than the grid holds.
  newBlocks.reserve(size_t(std::clamp(count, 0, kGrid * kGrid)));
  char word[64];
  for (int n = 0; n < count; ++n) {
    bool found = false;
    // Words are passed over until the next block keyword. This is also what skips the body of a
    // block that was refused or lies outside the grid, since nothing else reads it.
    while (reader.ReadWord(word, sizeof word)) {
      if (std::strcmp(word, "terrain-object") == 0) {
        found = true;
        break;
      }
    }
    if (!found) break;
    int32_t x = 0, z = 0;
    if (!reader.ReadIntWord(x) || !reader.ReadIntWord(z)) {
      CConsole::print(1, "Error: container terrain block without its position; skipped.");
      continue;
    }
    // Added in 64 bits, so that a huge position from the file cannot overflow before InGrid sees
    // it.
    const int64_t bx = int64_t(x) + dx, bz = int64_t(z) + dz;
    if (!InGrid(bx, bz)) continue;
    if (CTerrainBlock* block = ReadTextBlock(reader, int(bx), int(bz), table))
      newBlocks.push_back(block);
  }
}

CTerrainBlock* CTerrain::ReadTextBlock(CTextReader& reader, int x, int z,
                                       const std::vector<int>& table) {
  if (!InGrid(x, z)) return nullptr;
  // An existing block wins over the one in the container. The user is told and the text of the new
  // block stays unread.
  if (GetBlock(x, z)) {
    Sys_MessageBox(nullptr, "One of the terrain blocks is overlapping!", "Warning!", MB_OK);
    return nullptr;
  }
  CTerrainBlock* block = CreateBlock(x, z) ? GetBlock(x, z) : nullptr;
  if (!block) return nullptr;
  int badHeights = 0;
  // A block that ends early is kept and returned with what was read up to there.
  if (!block->ReadText(reader, table, &badHeights))
    CConsole::print(1, "Error: container terrain block %d %d ends early.", x, z);
  ReportBadHeights(badHeights, "the container");
  return block;
}

// ---------------------------------------------------------------------------------------------
// Saved games

void CTerrain::SerializeFile(CChunkFile& file, int mode) {
  const std::string root = ScenesRoot();
  if (mode == 0) {
    std::vector<int> numbers;
    std::vector<std::string> names;
    BuildTextureList(numbers, names);
    uint32_t count = uint32_t(names.size());
    file.BeginCountedChunk("Texs", &count);
    // The length includes the closing zero, which std::string keeps behind its characters.
    for (std::string& name : names) file.ItemString("name", name.data(), int(name.size() + 1));
    file.EndChunk("Texs");
    // Without a scene there is no data file to name: an empty path reads back as nothing.
    const std::string scene = GetCurrentSceneFolder();
    std::string path = scene.empty() ? std::string() : scene + "\\terrain.data";
    file.ItemRelativePath("File", path.data(), int(path.size() + 1), root.c_str());
    return;
  }
  uint32_t count = 0;
  std::vector<int> table(1, 0);
  file.BeginCountedChunk("Texs", &count);
  if (count > uint32_t(kMaxTextureNames)) {
    CConsole::print(2, "Warning: saved terrain texture list of %u names; the first %d are kept.",
                    count, kMaxTextureNames);
  }
  // Names over the limit are read but not kept. The loop also stops at the first name that is not
  // there, so a count larger than the list does no more than end it early.
  for (uint32_t i = 0; i < count && !file.IsMissing(); ++i) {
    char name[260] = {};
    file.ItemString("name", name, sizeof name);
    if (!file.ItemFound()) break;
    if (i < uint32_t(kMaxTextureNames)) table.push_back(TerrainTextureSlot(name));
  }
  file.EndChunk("Texs");
  char path[CChunkFile::kRelativePathSize] = {};
  file.ItemRelativePath("File", path, sizeof path, root.c_str());
  // Without a path the method leaves here, before anything is cleared, so the blocks of the
  // current terrain stay.
  if (!file.ItemFound() || !path[0]) return;
  const size_t rootLength = root.size();
  const bool rooted = std::strncmp(path, root.c_str(), rootLength) == 0;
  // The path comes from the saved game, so it must begin with the scenes root and the part after
  // it must pass IsNameKeptInsideFolder. The order matters: path + rootLength lies within the text
  // only once the prefix is known to match.
  if (!rooted || !IsNameKeptInsideFolder(path + rootLength)) {
    CConsole::print(1, "Error: saved terrain data \"%s\" lies outside the scenes folder; not read.",
                    path);
    return;
  }
  // Done only after the path is accepted; a refused path leaves both slots and blocks as they
  // were.
  ClearBlockSlots();
  ReadDataFile(path, table);
}
