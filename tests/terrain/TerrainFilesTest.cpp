// The terrain's files: "terrain.data" of every version, the texture list, the block text form of
// container files, the scenes archive and the saved game's "TMap".
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "core/DistReport.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/LittleEndian.h"
#include "core/PakFile.h"
#include "core/TextReader.h"
#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "render/TextureManager.h"
#include "support/FeelSandbox.h"
#include "terrain/Terrain.h"

namespace {

namespace fs = std::filesystem;

// Little-endian bytes of a hand-made file.
struct Bytes {
  std::string data;
  // The appenders return the object itself, so a test writes a record as one chain of calls in the
  // order of the file's fields.
  Bytes& I32(int32_t v) {
    uint8_t b[4];
    StoreI32(b, v);
    data.append(reinterpret_cast<char*>(b), 4);
    return *this;
  }
  Bytes& U16(uint16_t v) {
    uint8_t b[2];
    StoreU16(b, v);
    data.append(reinterpret_cast<char*>(b), 2);
    return *this;
  }
  Bytes& F32(float v) {
    uint8_t b[4];
    StoreF32(b, v);
    data.append(reinterpret_cast<char*>(b), 4);
    return *this;
  }
  Bytes& Zeros(size_t n) {
    data.append(n, '\0');
    return *this;
  }
};

// Fixture that puts a known texture manager and file system state in place of the global ones.
// Manager belongs to the fixture, so the global pointer must be put back before the fixture is
// destroyed; SetUp saves what TearDown restores.
class TerrainFilesTest : public test_support::FeelSandbox {
 protected:
  void SetUp() override {
    FeelSandbox::SetUp();
    // Both globals are saved before they are changed. Tests start outside game mode, so terrain
    // data is read from loose files unless a test switches the mode itself.
    SavedGameMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
    gFileSystem.SetDataRoot(gMainFeel->Main_data_directory);
    SavedManager = gTextureManager;
    gTextureManager = &Manager;
    // Slots 0 to 7 by name, so that tests can name a slot.
    Manager.Register("dummy.tga", 0);
    // The dummy holds slot 0, so the names registered after it must land on 1 to 7: "ground5.tga"
    // is slot 5. Many expectations below rest on this, so a changed numbering stops here first.
    for (int i = 1; i <= 7; ++i) {
      const std::string name = "ground" + std::to_string(i) + ".tga";
      ASSERT_EQ(Manager.Register(name.c_str(), 2), i);
    }
  }
  void TearDown() override {
    gTextureManager = SavedManager;
    // The scenes archive is global too; entries loaded by one test would otherwise still answer
    // file lookups in the next.
    gScenesPak.ClearEntries();
    gFileSystem.SetGameMode(SavedGameMode);
    FeelSandbox::TearDown();
  }

  // Reads a hand-made file image. The default table maps file number n to slot n for 0 to 2, so
  // expected texture slots can be read straight off the bytes.
  int Read(CTerrain& terrain, const std::string& data, const std::vector<int>& table = {0, 1, 2}) {
    return terrain.ReadDataFromMemory(reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                                      table);
  }
  // Runs the action and returns what it wrote to stderr, which is where the terrain's messages are
  // expected. Captures must not be nested, because the test library allows one stderr capture at a
  // time.
  static std::string Captured(const std::function<void()>& action) {
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
  }

  CTextureManager Manager;
  CTextureManager* SavedManager = nullptr;
  bool SavedGameMode = false;
  std::unique_ptr<CTerrain> Terrain = std::make_unique<CTerrain>();
};

// A block with something in every field the file keeps.
void FillBlock(CTerrainBlock& block) {
  // Multiples of one half from -7 to 41, which a float holds exactly, so round trips can be
  // compared with ==. For k = 100 the value is 3 * 0.5 - 7 = -5.5.
  for (int k = 0; k < CTerrainBlock::kLattice * CTerrainBlock::kLattice; ++k)
    block.Heights[k] = float(k % 97) * 0.5f - 7;
  // 289 is 17 x 17, the corners of 16 x 16 cells. The x offsets run through the full int8_t range,
  // from -128 at k = 0 to 127 at k = 255, then start again at -128; the z offsets run from 127
  // down to -72.
  for (int k = 0; k < 289; ++k) {
    block.CornerXOffsets[k] = int8_t(k % 256 - 128);
    block.CornerZOffsets[k] = int8_t(127 - k % 200);
  }
  block.Cell(0, 0).Flags = 2 << 3;  // subdivision 2
  // Bits 3 and 4 hold the subdivision, here 1. With bits 5 and 6 and the low value 5 the word is
  // 0x6D, so a reader that mixes up neighbouring fields shows.
  block.Cell(0, 1).Flags = 1 << 3 | 0x20 | 0x40 | 5;
  // Gives 0xFFE7: every bit set but the two of the subdivision, so this cell adds no heights of
  // its own to the file.
  block.Cell(5, 9).Flags = 0xFFFF & ~(3 << 3);
  block.Cell(3, 4).BaseTexture = 7;
  block.Cell(3, 4).SecondTexture = 3;
  block.Cell(3, 4).WaterLevel = -400;
  block.Cell(3, 4).TexturePosition = 0x21;
  block.Cell(3, 4).TextureSize = 4;
}

// What the file keeps of a block: every corner, the heights its cells' subdivisions store.
void ExpectSameBlock(const CTerrainBlock& a, const CTerrainBlock& b) {
  bool mask[65 * 65];
  a.GetHeightMask(mask);
  for (int k = 0; k < 65 * 65; ++k) {
    if (mask[k]) {
      ASSERT_EQ(a.Heights[k], b.Heights[k]) << k;
    } else {
      // A height the mask leaves out is lost on writing, and the reader must leave 0 there.
      // FillBlock gives nearly the whole lattice a value, so most of these are not 0 in the
      // source.
      ASSERT_EQ(b.Heights[k], 0) << k;
    }
  }
  EXPECT_EQ(0, std::memcmp(a.CornerXOffsets, b.CornerXOffsets, 289));
  EXPECT_EQ(0, std::memcmp(a.CornerZOffsets, b.CornerZOffsets, 289));
  for (int c = 0; c < 256; ++c) {
    const sTerrainCell &x = a.Cells[c], &y = b.Cells[c];
    ASSERT_EQ(x.Flags, y.Flags) << c;
    ASSERT_EQ(x.BaseTexture, y.BaseTexture) << c;
    ASSERT_EQ(x.SecondTexture, y.SecondTexture) << c;
    ASSERT_EQ(x.WaterLevel, y.WaterLevel) << c;
    ASSERT_EQ(x.TexturePosition, y.TexturePosition) << c;
    ASSERT_EQ(x.TextureSize, y.TextureSize) << c;
  }
}

TEST_F(TerrainFilesTest, VersionFiveRoundTripKeepsHeightsOffsetsAndCells) {
  ASSERT_TRUE(Terrain->CreateBlock(2, 3));
  // 63 is the last column of the 64 wide grid, so an off-by-one in the position check would lose
  // this block.
  ASSERT_TRUE(Terrain->CreateBlock(63, 0));
  FillBlock(*Terrain->GetBlock(2, 3));
  Terrain->GetBlock(63, 0)->Cell(15, 15).BaseTexture = 5;

  std::vector<int> numbers;
  std::string text;
  const std::string path = gMainFeel->GetScenesDirectory() + std::string("\\a.scene\\terrain.data");
  // The path names a file, and its folder must exist before the data can be written.
  MakePathFolders(Sys_ResolvePath(path).c_str());
  // Writes two things that belong together: the texture list into the text, and the block data,
  // which refers to textures by their number in that list, into the file at the path.
  Terrain->WriteTextureListAndData(text, path.c_str(), &numbers);

  CTerrain back;
  CTextReader reader(text);
  // The new terrain turns the numbers back into slots through the list. ExpectSameBlock compares
  // slots, so it checks both mappings: slot 7 to its number and back to 7.
  EXPECT_EQ(back.ReadTextureListAndData(reader, path.c_str(), nullptr), 5);
  EXPECT_EQ(back.FileVersion, 5);
  ASSERT_NE(back.GetBlock(2, 3), nullptr);
  ASSERT_NE(back.GetBlock(63, 0), nullptr);
  EXPECT_EQ(back.GetBlock(0, 0), nullptr);
  ExpectSameBlock(*Terrain->GetBlock(2, 3), *back.GetBlock(2, 3));
  ExpectSameBlock(*Terrain->GetBlock(63, 0), *back.GetBlock(63, 0));
  EXPECT_EQ(back.GetBlock(63, 0)->bx, 63);
}

TEST_F(TerrainFilesTest, BlocksStoreTheHeightsTheirSubdivisionsMark) {
  // Header 8, position 8, offsets 578, 256 records of 10 bytes, then 4 bytes a height.
  const struct {
    int subdivision;
    int heights;
  } cases[] = {{0, 289}, {2, 310}, {1, 294}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subdivision);
    CTerrain terrain;
    ASSERT_TRUE(terrain.CreateBlock(0, 0));
    terrain.GetBlock(0, 0)->Cell(0, 0).Flags = uint16_t(c.subdivision << 3);
    const std::string data = terrain.WriteDataToMemory(std::vector<int>(8192, 0));
    // For subdivision 0 this is 16 + 578 + 2560 + 1156 = 4310 bytes.
    EXPECT_EQ(data.size(), size_t(16 + 578 + 2560 + 4 * c.heights));
  }
}

// A version 3 or 4 block with one cell record of flags 0xFFE7 (subdivision 0) and the rest 0.
std::string OldBody(int version, uint16_t flags) {
  Bytes b;
  // The version is stored negated, followed by the block count, the position (1, 2) and two bytes
  // of offsets for each of the 289 corners.
  b.I32(-version).I32(1).I32(1).I32(2).Zeros(578);
  // A record is four 16-bit fields and one 32-bit word, 12 bytes. The flags passed in must have
  // subdivision 0, or the reader would expect more than the 289 heights that follow.
  for (int c = 0; c < 256; ++c) b.U16(c == 0 ? flags : 0).U16(c == 0 ? 1 : 0).U16(0).U16(7).I32(-1);
  for (int k = 0; k < 289; ++k) b.F32(float(k));
  return b.data;
}

TEST_F(TerrainFilesTest, OlderVersionsReadAsTheyWereWritten) {
  // Version 3 wrote bits 5-7 before they meant the split and the shape; 4 keeps them.
  ASSERT_EQ(Read(*Terrain, OldBody(3, 0xFFE7)), 3);
  ASSERT_NE(Terrain->GetBlock(1, 2), nullptr);
  // 0xFFE7 with bits 5 to 7 (0xE0) cleared is 0xFF07; the bits above them are untouched.
  EXPECT_EQ(Terrain->GetBlock(1, 2)->Cell(0, 0).Flags, 0xFF07);
  EXPECT_EQ(Terrain->GetBlock(1, 2)->Cell(0, 0).BaseTexture, 1);
  EXPECT_EQ(Terrain->GetBlock(1, 2)->Cell(0, 1).WaterLevel, 7);
  // The heights were written as 0, 1, 2 and so on, so the last corner holds 288. Had the reader
  // taken 10-byte records it would start inside the cell records and find another value here.
  EXPECT_EQ(Terrain->GetBlock(1, 2)->Height(64, 64), 288) << "12-byte records, then the heights";
  ASSERT_EQ(Read(*Terrain, OldBody(4, 0xFFE7)), 4);
  EXPECT_EQ(Terrain->GetBlock(1, 2)->Cell(0, 0).Flags, 0xFFE7);

  // A first word of 3 is version 0 with three blocks; heights in quarters.
  Bytes v0;
  v0.I32(3);
  for (int block = 0; block < 3; ++block) {
    v0.I32(block).I32(0);
    // Here the heights follow their own cell instead of standing together after the records, and
    // there are no corner offsets. Cell 17 is (1, 1), as 17 = 16 + 1; at subdivision 1 it carries
    // 3 x 3 heights, the others 2 x 2.
    for (int c = 0; c < 256; ++c) {
      v0.U16(c == 17 ? uint16_t(1 << 3) : 0).U16(c == 17 ? 2 : 0);
      const int n = c == 17 ? 3 : 2;
      for (int k = 0; k < n * n; ++k) v0.F32(c == 17 ? float(k) : 1.0f);
    }
  }
  ASSERT_EQ(Read(*Terrain, v0.data), 0);
  EXPECT_EQ(Terrain->FileVersion, 0);
  for (int x = 0; x < 3; ++x) ASSERT_NE(Terrain->GetBlock(x, 0), nullptr) << x;
  const CTerrainBlock& b = *Terrain->GetBlock(2, 0);
  // Cell (1, 1) at subdivision 1: vertex (4 + 2a, 4 + 2b) holds 4 x (3a + b).
  EXPECT_EQ(b.Height(4 + 2, 4 + 4), 4.0f * 5);
  EXPECT_EQ(b.Height(6, 6), 4.0f * 4);
  // Cell (1, 1) stored 8 for this vertex, which would give 32. Cell (2, 2) comes later in the file
  // and stores 1 for the same vertex, giving 4.
  EXPECT_EQ(b.Height(8, 8), 4.0f) << "the later cell's corner wins";
  EXPECT_EQ(b.Height(0, 0), 4.0f);
  EXPECT_EQ(b.Cell(1, 1).BaseTexture, 2);

  // Version 1 adds the water; version 2 four ignored bytes and heights as they are.
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    Bytes v;
    v.I32(-version).I32(1).I32(0).I32(0);
    for (int c = 0; c < 256; ++c) {
      v.U16(0).U16(1).U16(c == 0 ? 2 : 0).U16(40);
      if (version == 2) v.I32(-1);
      for (int k = 0; k < 4; ++k) v.F32(3);
    }
    ASSERT_EQ(Read(*Terrain, v.data), version);
    const CTerrainBlock& block = *Terrain->GetBlock(0, 0);
    EXPECT_EQ(block.Cell(0, 0).SecondTexture, 2);
    EXPECT_EQ(block.Cell(0, 0).WaterLevel, 40);
    // The same stored 3 is read as 3 x 4 = 12 in version 1 and as 3 in version 2. The cells
    // meeting at this vertex agree on it, so their order does not matter.
    EXPECT_EQ(block.Height(4, 4), version == 1 ? 12 : 3);
  }
}

TEST_F(TerrainFilesTest, BrokenDataSaysWhy) {
  CTerrain source;
  for (int x : {4, 5}) ASSERT_TRUE(source.CreateBlock(x, 1));
  // Different heights tell the two records apart when both are moved to the same place.
  source.GetBlock(4, 1)->Height(0, 0) = 1;
  source.GetBlock(5, 1)->Height(0, 0) = 2;
  // The second block stores more than the smallest body, so a cut shows only inside it.
  for (sTerrainCell& cell : source.GetBlock(5, 1)->Cells) cell.Flags = 2 << 3;
  const std::string two = source.WriteDataToMemory(std::vector<int>(8192, 0));
  // Size of the first block's record: 8 + 578 + 2560 + 1156 = 4302 bytes. It is also the smallest
  // a version 5 block can be, as its cells have subdivision 0.
  const size_t record = 8 + 578 + 2560 + 4 * 289;
  // Copies the two-block file and replaces the x of each position. The first position starts at
  // byte 8, after the version and the count; both z stay 1.
  auto withPosition = [&](int first, int second) {
    std::string data = two;
    StoreI32(reinterpret_cast<uint8_t*>(&data[8]), first);
    StoreI32(reinterpret_cast<uint8_t*>(&data[8 + record]), second);
    return data;
  };
  // The limit of 5 in the count message comes from the sizes: the first record has 4302 bytes and
  // the second 8 + 578 + 2560 + 4 * 4225 = 20046, together 24348, and 24348 / 4302 rounds down to
  // 5. A count of 3 passes that limit and fails when the third block is looked for.
  const struct {
    const char* name;
    std::string data;
    std::vector<int> blocks;  // x of the blocks in row 1 afterwards
    const char* line;
    bool damaged = true;
  } cases[] = {
      {"outside the grid", withPosition(64, 5), {5}, "terrain block 64 1 lies outside the grid",
       false},
      {"twice", withPosition(5, 5), {5}, "terrain block 5 1 appears twice", false},
      // A file that holds fewer blocks than its count is damaged: none of it is kept.
      {"cut short", two.substr(0, two.size() - 1), {}, "ends inside block 5 1; no terrain read"},
      {"count past the data", Bytes().I32(-5).I32(1000000).data + two.substr(8), {},
       "names 1000000 blocks but holds at most 5; no terrain read"},
      {"count one past the blocks", Bytes().I32(-5).I32(3).data + two.substr(8), {},
       "names 3 blocks but ends after 2; no terrain read"},
      {"unknown version", Bytes().I32(-6).data + two.substr(4), {}, "version 6 is not known"},
      {"no version word", "ab", {}, "no version word"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at the opposite of the expected value, so the check below fails if the call leaves
    // the flag alone.
    bool damaged = !c.damaged;
    int version = -1;
    const std::string log = Captured([&] {
      version = Terrain->ReadDataFromMemory(reinterpret_cast<const uint8_t*>(c.data.data()),
                                            c.data.size(), {0, 1, 2}, &damaged);
    });
    EXPECT_EQ(damaged, c.damaged);
    EXPECT_EQ(version, c.damaged ? 0 : 5);
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
    // The same terrain serves all cases in turn, so an empty result also shows that a damaged file
    // clears the blocks of the read before it.
    std::vector<int> found;
    for (int x = 0; x < 64; ++x)
      if (Terrain->GetBlock(x, 1)) found.push_back(x);
    EXPECT_EQ(found, c.blocks);
  }
  // The later of two records for one place wins.
  Read(*Terrain, withPosition(5, 5));
  EXPECT_EQ(Terrain->GetBlock(5, 1)->Height(0, 0), 2);

  // Heights that are not numbers read as 0.
  std::string data = two;
  // The first height of the first block: 16 bytes of header and position, 578 of offsets and 2560
  // of cell records.
  const size_t firstHeight = 16 + 578 + 2560;
  StoreF32(reinterpret_cast<uint8_t*>(&data[firstHeight]), std::numeric_limits<float>::quiet_NaN());
  StoreF32(reinterpret_cast<uint8_t*>(&data[firstHeight + 4]),
           std::numeric_limits<float>::infinity());
  const std::string log = Captured([&] { Read(*Terrain, data); });
  EXPECT_NE(log.find("2 terrain heights"), std::string::npos) << log;
  EXPECT_EQ(Terrain->GetBlock(4, 1)->Height(0, 0), 0);
  // The block has subdivision 0, so the second stored height belongs to the next corner, four
  // lattice steps along the second index.
  EXPECT_EQ(Terrain->GetBlock(4, 1)->Height(0, 4), 0);
}

TEST_F(TerrainFilesTest, TextureListNumbersSlotsInOrderOfFirstUse) {
  ASSERT_TRUE(Terrain->CreateBlock(0, 0));
  ASSERT_TRUE(Terrain->CreateBlock(1, 0));
  CTerrainBlock& first = *Terrain->GetBlock(0, 0);
  first.Cell(0, 0).BaseTexture = 0;  // slots 0 and 0: no name
  // Slot 7 is met first and becomes number 1, slot 3 becomes number 2. Later uses, also as a
  // second texture or in another block, add no further names.
  first.Cell(0, 1).BaseTexture = 7;
  first.Cell(0, 2).BaseTexture = 3;
  first.Cell(0, 2).SecondTexture = 7;
  Terrain->GetBlock(1, 0)->Cell(0, 0).BaseTexture = 3;
  std::vector<int> numbers;
  std::string text;
  Terrain->WriteTextureListAndData(text, nullptr, &numbers);
  EXPECT_EQ(text, "\t2\n\tground7.tga\n\tground3.tga\n");
  EXPECT_EQ(numbers[7], 1);
  EXPECT_EQ(numbers[3], 2);
  EXPECT_EQ(numbers[0], 0);
  const std::string data = Terrain->WriteDataToMemory(numbers);
  // Cell (0, 2) of the first block: base 2, second 1.
  const uint8_t* record = reinterpret_cast<const uint8_t*>(data.data()) + 16 + 578 + 2 * 10;
  EXPECT_EQ(LoadU16(record + 2), 2);
  EXPECT_EQ(LoadU16(record + 4), 1);

  // Read back, numbers beyond the list and negative ones are slot 0.
  CTerrain back;
  CTextReader reader(text);
  std::vector<int> table;
  back.ReadTextureListAndData(reader, nullptr, &table);
  // The table is the inverse of numbers: its index is the number in the file, its value the slot.
  // Entry 0 stands for no name, so a list of two names gives three entries.
  EXPECT_EQ(table, (std::vector<int>{0, 7, 3}));
  EXPECT_EQ(TextureSlotOfNumber(table, 3), 0);
  EXPECT_EQ(TextureSlotOfNumber(table, -1), 0);

  // A slot beyond the table is written as 0, once said.
  first.Cell(9, 9).BaseTexture = 8192;
  std::vector<std::string> names;
  const std::string log = Captured([&] { Terrain->BuildTextureList(numbers, names); });
  EXPECT_NE(log.find("slot 8192 lies beyond the texture list"), std::string::npos) << log;
  EXPECT_EQ(TextureNumberOfSlot(numbers, 8192), 0);
}

TEST_F(TerrainFilesTest, TextureListReadsNamesToTheLineEnd) {
  std::vector<int> table;
  // Mixes the line forms the reader must accept: a carriage return before the line feed, an empty
  // line that does not count as a name, leading spaces, and a name with a space in it.
  CTextReader reader("\t3\n\tground5.tga\r\n\n  two words.tga\n\tground2.tga\nend-terrain\n");
  Terrain->ReadTextureListAndData(reader, nullptr, &table);
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[1], 5);
  // This name was not registered before, so reading the list has to give it a slot.
  EXPECT_EQ(Manager.Slots[size_t(table[2])].FileName, "two words.tga");
  EXPECT_EQ(table[3], 2);
  char word[32];
  // The reader must stand right behind the list, because the caller goes on reading the same text.
  ASSERT_TRUE(reader.ReadWord(word, sizeof word));
  EXPECT_STREQ(word, "end-terrain");

  // Without a texture manager no name is known: every number is slot 0.
  gTextureManager = nullptr;
  CTextReader unknown("\t1\n\tground5.tga\n");
  Terrain->ReadTextureListAndData(unknown, nullptr, &table);
  EXPECT_EQ(table, (std::vector<int>{0, 0}));
  gTextureManager = &Manager;

  // A longer list keeps its first 8,191 names and reads past the rest.
  std::string list = "\t8193\n";
  for (int i = 0; i < 8193; ++i) list += "\tground1.tga\n";
  list += "after\n";
  CTextReader longList(list);
  const std::string log =
      Captured([&] { Terrain->ReadTextureListAndData(longList, nullptr, &table); });
  EXPECT_NE(log.find("the first 8191 are kept"), std::string::npos) << log;
  // 8191 names and the entry for number 0.
  EXPECT_EQ(table.size(), 8192u);
  // Two names were dropped but still had to be read; otherwise the next word would be one of them.
  ASSERT_TRUE(longList.ReadWord(word, sizeof word));
  EXPECT_STREQ(word, "after");
}

// A count larger than the names that follow: the list ends at the first line that begins with a
// keyword of the text around it, which is left to that text's reader, or at the end of the text.
TEST_F(TerrainFilesTest, ShortTextureListIsRefused) {
  const struct {
    const char* name;
    std::string text;
    const char* next;  // the word read after the list; "" for none
  } cases[] = {
      {"end of the section", "\t4\n\tground1.tga\nend-terrain\nlayer Default 0 0\n", "end-terrain"},
      {"layer", "\t4\n\tground1.tga\n  layer Default 0 0\n", "layer"},
      {"root object", "\t4\n\tground1.tga\nobject 0\n", "object"},
      {"cameras", "\t4\n\tground1.tga\ncameras\r\n", "cameras"},
      {"container block", "\t4\n\tground1.tga\nterrain-object 0 0\n", "terrain-object"},
      {"end of the text", "\t4\n\tground1.tga\n\tground2.tga\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> table;
    CTextReader reader(c.text);
    int result = -1;
    const std::string log =
        Captured([&] { result = Terrain->ReadTextureListAndData(reader, nullptr, &table); });
    EXPECT_EQ(result, 0);
    EXPECT_NE(log.find("Error: terrain texture list names 4 textures but ends after"),
              std::string::npos) << log;
    // The name that was read is dropped as well: just the entry for number 0 is left, so no cell
    // can get a texture from a refused list.
    EXPECT_EQ(table, std::vector<int>{0});
    // Starts empty, so the comparison with "" holds when there is no word left to read.
    char word[32] = "";
    EXPECT_EQ(reader.ReadWord(word, sizeof word), c.next[0] != '\0');
    EXPECT_STREQ(word, c.next);
  }

  // A name that only begins like a keyword is a name.
  std::vector<int> table;
  // A keyword counts as a whole word: "layered.tga" begins with "layer" but must not end the list.
  CTextReader names("\t2\n\tlayered.tga\n\tobject.tga\nend-terrain\n");
  Terrain->ReadTextureListAndData(names, nullptr, &table);
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(Manager.Slots[size_t(table[1])].FileName, "layered.tga");
  EXPECT_EQ(Manager.Slots[size_t(table[2])].FileName, "object.tga");

  // The data of a refused list is not read: its numbers name the list's textures.
  ASSERT_TRUE(Terrain->CreateBlock(2, 2));
  Terrain->GetBlock(2, 2)->Cell(0, 0).BaseTexture = 3;
  const std::string path = gMainFeel->GetScenesDirectory() + std::string("\\r.scene\\terrain.data");
  MakePathFolders(Sys_ResolvePath(path).c_str());
  std::string text;
  Terrain->WriteTextureListAndData(text, path.c_str(), nullptr);
  CTerrain back;
  CTextReader whole(text);
  // The complete list is read first, so that the block is known to be there before the refused
  // read.
  EXPECT_EQ(back.ReadTextureListAndData(whole, path.c_str(), nullptr), 5);
  ASSERT_NE(back.GetBlock(2, 2), nullptr);
  CTextReader shortList("\t2\n\tground3.tga\nend-terrain\n");
  Captured([&] { EXPECT_EQ(back.ReadTextureListAndData(shortList, path.c_str(), nullptr), 0); });
  // The data file is still in place and intact. The refused list alone must leave the terrain
  // empty, including the block from the read before.
  EXPECT_EQ(back.GetBlock(2, 2), nullptr);
}

TEST_F(TerrainFilesTest, BlockTextFormRoundTrips) {
  ASSERT_TRUE(Terrain->CreateBlock(1, 1));
  CTerrainBlock& block = *Terrain->GetBlock(1, 1);
  FillBlock(block);
  block.CornerXOffsets[0] = -128;
  block.CornerZOffsets[0] = 127;
  // With at most three decimals, the comparison after the round trip does not depend on how many
  // more digits the text form writes.
  for (float& h : block.Heights) h = std::round(h * 1000) / 1000;
  std::vector<int> numbers(8192, 0);
  numbers[7] = 1;
  numbers[3] = 2;
  std::string text;
  block.WriteText(text, numbers);
  // 17 offset lines, 265 height lines with the last value alone, 256 cell lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 17 + 265 + 256);
  EXPECT_NE(text.find("1 1 1 1 1 0 0 0 0 0 1 \n"), std::string::npos) << "cell (0, 1)";

  CTerrainBlock back(Terrain.get(), 1, 1);
  back.Cell(5, 9).Flags = 0xFF00;  // bits above the shape keep their value
  CTextReader reader(text);
  int bad = 0;
  // The table undoes numbers: number 1 is slot 7 and number 2 is slot 3.
  ASSERT_TRUE(back.ReadText(reader, {0, 7, 3}, &bad));
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(back.CornerXOffsets[0], -128);
  EXPECT_EQ(back.CornerZOffsets[0], 127);
  // Unlike the binary file, the text holds the full lattice, so heights outside the subdivision
  // mask must come back too.
  for (int k = 0; k < 65 * 65; ++k) ASSERT_EQ(back.Heights[k], block.Heights[k]) << k;
  EXPECT_EQ(back.Cell(3, 4).BaseTexture, 7);
  EXPECT_EQ(back.Cell(3, 4).SecondTexture, 3);
  EXPECT_EQ(back.Cell(3, 4).WaterLevel, -400);
  EXPECT_EQ(back.Cell(3, 4).TexturePosition, 0x21);
  EXPECT_EQ(back.Cell(3, 4).TextureSize, 4);
  EXPECT_EQ(back.Cell(0, 1).Flags, block.Cell(0, 1).Flags);
  // The text carries the low eight bits of the flags. The reader has to merge them into the word:
  // 0xFF00 set beforehand and 0xE7 from the text give 0xFFE7.
  EXPECT_EQ(back.Cell(5, 9).Flags, 0xFF00 | (block.Cell(5, 9).Flags & 0xFF));

  const std::string half = text.substr(0, text.size() / 2);
  CTextReader cut(half);
  EXPECT_FALSE(back.ReadText(cut, {0}, &bad));
}

TEST_F(TerrainFilesTest, ContainerBlocksLoadAroundAnOverlap) {
  ASSERT_TRUE(Terrain->CreateBlock(0, 0));
  ASSERT_TRUE(Terrain->CreateBlock(1, 0));
  Terrain->GetBlock(1, 0)->Height(0, 0) = 9;
  Terrain->GetBlock(0, 0)->Cell(0, 0).BaseTexture = 4;
  Terrain->GetBlockSlot(0, 0)->Mark = true;
  Terrain->GetBlockSlot(1, 0)->Mark = true;
  std::string text;
  Terrain->WriteTextBlocks(text);
  // A search from the end limited to position 0 can match at the start alone, so this tests that
  // the text begins with the list and the first block's header.
  EXPECT_EQ(text.rfind("\t1\n\tground4.tga\nterrain-object 0 0\n", 0), 0u) << text.substr(0, 60);

  // Placed one block further on x: block 0 lands on the existing 1, block 1 on the free 2.
  CTextReader reader(text);
  // The list must be emptied by the read, or this entry would show up in the comparison below.
  std::vector<CTerrainBlock*> newBlocks = {nullptr};  // left from an earlier read
  const std::string log =
      Captured([&] { Terrain->ReadTextBlocks(reader, 2, 1, 0, newBlocks); });
  EXPECT_NE(log.find("One of the terrain blocks is overlapping!"), std::string::npos) << log;
  ASSERT_NE(Terrain->GetBlock(2, 0), nullptr);
  EXPECT_EQ(newBlocks, std::vector<CTerrainBlock*>{Terrain->GetBlock(2, 0)});
  EXPECT_EQ(Terrain->GetBlock(2, 0)->Height(0, 0), 9);
  // The block in the text has slot 4 here, so a 4 would mean the overlap had been written over.
  // The overlapping block's lines must still be read to reach the block after it.
  EXPECT_EQ(Terrain->GetBlock(1, 0)->Cell(0, 0).BaseTexture, 0) << "the existing block stays";

  // Placed at the grid's edge with a count far beyond the blocks there are: block 0 lands on
  // the free 63 and block 1 off the grid, which is passed over and not listed.
  CTextReader edge(text);
  // The count is an upper limit: the read has to end with the last block in the text, and must not
  // reserve or loop by the number given.
  Captured([&] { Terrain->ReadTextBlocks(edge, INT_MAX, 63, 0, newBlocks); });
  ASSERT_NE(Terrain->GetBlock(63, 0), nullptr);
  EXPECT_EQ(newBlocks, std::vector<CTerrainBlock*>{Terrain->GetBlock(63, 0)});
}

TEST_F(TerrainFilesTest, GameModeReadsTheDataOutOfTheScenesArchive) {
  ASSERT_TRUE(Terrain->CreateBlock(6, 6));
  Terrain->GetBlock(6, 6)->Height(32, 32) = 5;
  const std::string path = gMainFeel->GetScenesDirectory() + std::string("\\p.scene\\terrain.data");
  MakePathFolders(Sys_ResolvePath(path).c_str());
  ASSERT_EQ(Terrain->WriteData(path.c_str(), std::vector<int>(8192, 0)), 1);
  const std::string archive = (Program() / "scenes.pak").string();
  {
    gDistReport = true;
    CPakFile builder;
    ASSERT_TRUE(builder.CreateEmpty(archive.c_str()));
    // The entry is stored under the same path that is later asked for, not under the resolved one
    // on disk.
    ASSERT_TRUE(builder.AddFileToSession(Sys_ResolvePath(path).c_str(), true, path.c_str()));
    ASSERT_TRUE(builder.WriteDirectory());
    gDistReport = false;
  }
  // Without the loose file, the archive is the one place left that can supply the data.
  fs::remove(Sys_ResolvePath(path));
  ASSERT_TRUE(gScenesPak.Load(archive.c_str()));
  gFileSystem.SetGameMode(true);
  // Counted after the archive is written and before the read, so a file left behind by the read
  // raises the number.
  const size_t filesBefore = std::distance(fs::directory_iterator(Home()), {});
  CTerrain back;
  CTextReader list("\t0\n");
  // Read this way, success gives 1, where the loose file in the tests above gives its version, 5.
  EXPECT_EQ(back.ReadTextureListAndData(list, path.c_str(), nullptr), 1);
  ASSERT_NE(back.GetBlock(6, 6), nullptr);
  EXPECT_EQ(back.GetBlock(6, 6)->Height(32, 32), 5);
  EXPECT_EQ(size_t(std::distance(fs::directory_iterator(Home()), {})), filesBefore)
      << "the temporary file is gone";

  CTextReader again("\t0\n");
  const std::string missing = gMainFeel->GetScenesDirectory() + std::string("\\q\\terrain.data");
  const std::string log =
      Captured([&] { EXPECT_EQ(back.ReadTextureListAndData(again, missing.c_str(), nullptr), 0); });
  EXPECT_NE(log.find("Error: terrain \"" + missing + "\" not found."), std::string::npos) << log;
  // A file that is not found still empties the terrain, so the block of the successful read is
  // gone.
  EXPECT_EQ(back.GetBlock(6, 6), nullptr);
}

TEST_F(TerrainFilesTest, SavedGameItemReloadsTheTerrain) {
  const std::string scene = gMainFeel->GetScenesDirectory() + std::string("\\s.scene");
  const std::string path = scene + "\\terrain.data";
  MakePathFolders(Sys_ResolvePath(path).c_str());
  ASSERT_TRUE(Terrain->CreateBlock(3, 4));
  Terrain->GetBlock(3, 4)->Cell(2, 2).BaseTexture = 6;
  Terrain->GetBlock(3, 4)->Height(8, 8) = 11;
  std::vector<int> numbers;
  std::string text;
  Terrain->WriteTextureListAndData(text, path.c_str(), &numbers);
  // The scene folder is global state and has to be set before the item is written.
  SetCurrentSceneFolder(scene.c_str());

  const std::string save = (Home() / "t.sav").string();
  {
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, save.c_str()));
    file.BeginChunk("TMap");
    // The second argument chooses the direction: 0 writes the item, 1 reads it.
    Terrain->SerializeFile(file, 0);
    file.EndChunk("TMap");
    ASSERT_TRUE(file.Close());
  }
  // The names come back in a new order of slots.
  CTextureManager fresh;
  gTextureManager = &fresh;
  fresh.Register("dummy.tga", 0);
  CTerrain back;
  {
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, save.c_str()));
    file.BeginChunk("TMap");
    back.SerializeFile(file, 1);
    file.EndChunk("TMap");
    file.Close();
  }
  ASSERT_NE(back.GetBlock(3, 4), nullptr);
  EXPECT_EQ(back.GetBlock(3, 4)->Height(8, 8), 11);
  const int slot = back.GetBlock(3, 4)->Cell(2, 2).BaseTexture;
  ASSERT_GT(slot, 0);
  EXPECT_EQ(fresh.Slots[size_t(slot)].FileName, "ground6.tga");
  // fresh is a local of this test, so the global pointer must not outlive it.
  gTextureManager = &Manager;

  // A saved path that leaves the scenes folder is not read.
  {
    CChunkFile file;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, save.c_str()));
    // Builds the item by hand in the order the reader expects: an empty texture list, then the
    // path of the data file.
    file.BeginChunk("TMap");
    uint32_t count = 0;
    file.BeginCountedChunk("Texs", &count).EndChunk("Texs");
    char escape[] = "..\\elsewhere\\terrain.data";
    file.ItemString("File", escape, sizeof escape);
    file.EndChunk("TMap");
    ASSERT_TRUE(file.Close());
  }
  CChunkFile file;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, save.c_str()));
  file.BeginChunk("TMap");
  const std::string log = Captured([&] { back.SerializeFile(file, 1); });
  file.EndChunk("TMap");
  file.Close();
  EXPECT_NE(log.find("lies outside the scenes folder"), std::string::npos) << log;
  // The path is refused before the terrain is touched, so the block loaded above stays. This
  // differs from a file that is not found, which clears the terrain.
  EXPECT_NE(back.GetBlock(3, 4), nullptr) << "nothing was read";
}

}  // namespace
