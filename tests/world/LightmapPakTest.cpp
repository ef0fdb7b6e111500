// The lightmap pak: its file in both data forms and every version, the directory checks, the
// entries made from a scene's lightmap files, removal, and the game's archive.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/ChunkFile.h"
#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/PakFile.h"
#include "properties/MainFeel.h"
#include "support/CapturedStderr.h"
#include "support/FeelSandbox.h"
#include "support/PakBuilderRun.h"
#include "support/SolidTga.h"
#include "terrain/TerrainLightmap.h"
#include "world/lightmaps/LightmapPak.h"
#include "world/objects/MeshObject.h"

namespace {

namespace fs = std::filesystem;

// Builds lightmap paks by hand, loads them through CLightmapPak and compares the directory and
// bytes with what was written. Block and Object make the records, WritePak turns them into a file
// whose data follows FillByte, and ExpectEntries checks the loaded directory against the same
// records. Because WritePak does not use the class's own Save, it can store a false count, size or
// version on purpose. Entries made from picture files go through Save and Load instead. The
// fixture sets up the global file system and the current scene folder for each test, and the
// lightmap paths depend on that folder.
class CTestMesh : public CMeshObject {
 public:
  void Draw(int pass) override {}
};

// The bytes of a DXT chain, from the format's block sizes: a level of w x h takes
// ceil(w / 4) x ceil(h / 4) blocks of 8 bytes (DXT1) or 16 (DXT3, DXT5), down to 1 x 1.
int ChainBytes(int width, int height, int format) {
  int total = 0;
  for (;;) {
    // The level is added before the test for 1 x 1, so the last level counts too. An 8 x 8 DXT1
    // picture takes 32 + 8 + 8 + 8 = 56 bytes, and a 4 x 4 one 24 in DXT1 or 48 in DXT3.
    total += ((width + 3) / 4) * ((height + 3) / 4) * (format == 1 ? 8 : 16);
    if (width == 1 && height == 1) return total;
    // A side that has reached 1 stays there while the other goes on halving: 16 x 8 passes through
    // 2 x 1 before 1 x 1.
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
  }
}

// A directory record as the file holds it, with bytes made from its index.
struct sRecord {
  // A record belongs either to a ground block, with objectId -1, or to an object, with both block
  // numbers -1. The slot is the number of the object's lightmap.
  int32_t objectId, blockX, blockZ, width, height, size, slot;
  uint8_t format;
};

// Format 1 is DXT1, 2 is DXT3 and 3 is DXT5. The size is the full chain for that format, which is
// what Load demands of a record.
sRecord Block(int x, int z, int side, int format) {
  return {-1, x, z, side, side, ChainBytes(side, side, format), 0, uint8_t(format)};
}
sRecord Object(int id, int slot, int side, int format) {
  return {id, -1, -1, side, side, ChainBytes(side, side, format), slot, uint8_t(format)};
}

// Wraps at 256. Neighbouring records start 37 apart and each byte differs from the next, so bytes
// taken from the wrong entry or from a shifted offset show up: byte 5 of record 2 is 79.
uint8_t FillByte(int record, int k) { return uint8_t(record * 37 + k); }

// The entry count the writer stores when none is given: that of the records.
constexpr int kRecordCount = INT32_MIN;

// Writes a pak of any version with the records as given, the data in one item or one per entry
// (a record's size may lie: the bytes written are `written` when set).
void WritePak(const std::string& path, int version, const std::vector<sRecord>& records,
              bool oneItem, bool compressed, int count = kRecordCount,
              const std::vector<int>& written = {}) {
  CChunkFile file;
  file.Compressed = compressed;
  // A failed ASSERT leaves only this function. The test is marked as failed, but the caller goes
  // on.
  ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, path.c_str()));
  // Any count other than the marker is stored as given, even a negative one, so a test can write a
  // directory that lies about its length.
  int32_t v = version, n = count == kRecordCount ? int32_t(records.size()) : count;
  file.BeginChunk("pack").ItemI32("vers", &v).ItemI32("numb", &n).BeginChunk("dirl");
  // The item calls are given the addresses of the fields, so each record is copied and the
  // caller's list stays as it was.
  for (sRecord r : records) {
    file.ItemI32("xxxx", &r.objectId).ItemI32("xxxx", &r.blockX).ItemI32("xxxx", &r.blockZ);
    file.ItemI32("xxxx", &r.width).ItemI32("xxxx", &r.height).ItemI32("xxxx", &r.size);
    // Version 0 has neither slot nor format, version 1 adds the slot and version 2 the format.
    // Writing a field too early would shift every record after it.
    if (version >= 1) file.ItemI32("xxxx", &r.slot);
    if (version >= 2) file.Item("xxxx", &r.format, 1);
  }
  file.EndChunk("dirl").BeginChunk("data");
  std::vector<uint8_t> all;
  for (size_t i = 0; i < records.size(); ++i) {
    // When set, `written` needs one count for each record, as it is read by the record's index.
    const int bytes = written.empty() ? records[i].size : written[i];
    std::vector<uint8_t> one;
    for (int k = 0; k < bytes; ++k) one.push_back(FillByte(int(i), k));
    if (oneItem) {
      // Both forms hold the same bytes in the same order; they differ only in where one item ends
      // and the next begins.
      all.insert(all.end(), one.begin(), one.end());
    } else {
      file.Item("xxxx", one.data(), int(one.size()));
    }
  }
  if (oneItem) file.Item("xxxx", all.data(), int(all.size()));
  file.EndChunk("data").EndChunk("pack");
  ASSERT_TRUE(file.Close());
}

using test_support::Captured;
using test_support::Has;

// Gives each test a scene folder with an empty Lightmaps folder inside the sandbox, and a file
// system that reads loose files rather than the game's archives.
class LightmapPakTest : public test_support::FeelSandbox {
 protected:
  void SetUp() override {
    FeelSandbox::SetUp();
    // Read before it is changed, so that TearDown can put back the mode that was in force.
    SavedGameMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(false);
    gFileSystem.SetDataRoot(Program().c_str());
    Scene = (Program() / "Scenes" / "cave.scene").string();
    fs::create_directories(fs::path(Scene) / "Lightmaps");
    SetCurrentSceneFolder(Scene.c_str());
    // The separator is a backslash because the names made by the code under test are compared with
    // this string character by character.
    Lightmaps = Scene + "\\Lightmaps";
  }
  void TearDown() override {
    SetCurrentSceneFolder("");
    // The archive test fills this global; entries left in it would still be there for the next
    // test.
    gLightmapsPak.ClearEntries();
    gFileSystem.SetGameMode(SavedGameMode);
    gFileSystem.SetDataRoot(".");
    FeelSandbox::TearDown();
  }

  std::string Path(const char* name) const { return (Home() / name).string(); }

  // The pak's directory and data as a test can compare them.
  static void ExpectEntries(const CLightmapPak& pak, const std::vector<sRecord>& records) {
    ASSERT_EQ(pak.entries.count, int(records.size()));
    // The file holds no offsets. Load has to derive them by adding up the sizes, and the same sum
    // is made here: 0, 56 and 104 for kThree.
    int offset = 0;
    for (int i = 0; i < pak.entries.count; ++i) {
      const sLightmapPakEntry& e = pak.entries[i];
      const sRecord& r = records[size_t(i)];
      SCOPED_TRACE(i);
      EXPECT_EQ(e.objectId, r.objectId);
      EXPECT_EQ(e.blockX, r.blockX);
      EXPECT_EQ(e.blockZ, r.blockZ);
      EXPECT_EQ(e.width, r.width);
      EXPECT_EQ(e.height, r.height);
      EXPECT_EQ(e.size, r.size);
      EXPECT_EQ(e.slot, r.slot);
      EXPECT_EQ(e.format, r.format);
      EXPECT_EQ(e.offset, offset);
      // After a load all bytes lie in the pak's one data block, and no entry has a buffer of its
      // own.
      EXPECT_EQ(e.bytes, nullptr);
      offset += r.size;
    }
  }

  std::string Scene, Lightmaps;
  bool SavedGameMode = true;
};

// An object between two blocks, with one record in each DXT format. The sizes are 56, 48 and 368
// bytes, 472 in all.
const std::vector<sRecord> kThree = {Block(1, 2, 8, 1), Object(7, 3, 4, 3), Block(63, 0, 16, 2)};

TEST_F(LightmapPakTest, BothDataFormsReadBackToTheSameDirectoryByBothReads) {
  for (bool compressed : {false, true}) {
    for (bool oneItem : {false, true}) {
      SCOPED_TRACE(std::string(compressed ? "compressed" : "plain") +
                   (oneItem ? ", one item" : ", an item per entry"));
      const std::string path = Path(compressed ? "form.pkz" : "form.pak");
      WritePak(path, 2, kThree, oneItem, compressed);
      CLightmapPak pak;
      int total = 0;
      // The arguments after the path say whether the pak is compressed and whether its entries are
      // uploaded. Without an upload the data stays in the pak, where the checks below read it.
      const std::string log = Captured([&] { total = pak.Load(path.c_str(), compressed, false); });
      EXPECT_EQ(total, kThree[0].size + kThree[1].size + kThree[2].size) << log;
      ExpectEntries(pak, kThree);
      ASSERT_EQ(pak.dataSize, total);
      ASSERT_NE(pak.data, nullptr);
      // The third entry's bytes lie at its offset, whichever form they came in.
      EXPECT_EQ(pak.data[pak.entries[2].offset + 5], FillByte(2, 5));
      // The last byte of the last entry shows that the data was read to its end.
      EXPECT_EQ(pak.data[total - 1], FillByte(2, kThree[2].size - 1));
    }
  }
}

TEST_F(LightmapPakTest, WhatTheWriterSavesInEitherFormLoadsTheSame) {
  WritePak(Path("source.pak"), 2, kThree, true, false);
  CLightmapPak source;
  ASSERT_GT(source.Load(Path("source.pak").c_str(), false, false), 0);
  // One item from the pak's data.
  ASSERT_TRUE(source.Save(Path("one.pkz").c_str(), true, source.dataSize));
  // One item per entry, from the entries' own bytes.
  for (sLightmapPakEntry& e : source.entries) {
    // Save can now take each entry's bytes from the entry itself instead of the pak's common
    // block.
    e.bytes = new uint8_t[size_t(e.size)];
    std::memcpy(e.bytes, source.data + e.offset, size_t(e.size));
  }
  // The last argument chooses the form: the size of the pak's data writes that block as one item,
  // and 0 writes the buffers of the entries one by one.
  ASSERT_TRUE(source.Save(Path("each.pkz").c_str(), true, 0));
  for (const char* name : {"one.pak", "each.pak"}) {
    SCOPED_TRACE(name);
    CLightmapPak pak;
    // The path's extension gives way to ".pkz" for a compressed pak.
    ASSERT_EQ(pak.Load(Path(name).c_str(), true, false), source.dataSize);
    ExpectEntries(pak, kThree);
    // The directory alone would not show swapped or shifted data, so the whole block is compared
    // with the source.
    EXPECT_EQ(std::memcmp(pak.data, source.data, size_t(source.dataSize)), 0);
  }
}

TEST_F(LightmapPakTest, OlderVersionsReadWithSlotZeroAndDxt3) {
  // Both records are DXT3 because a version without a format field is read as DXT3, and the stored
  // sizes, 112 and 48, have to fit that format's chain.
  const std::vector<sRecord> dxt3 = {Object(5, 4, 8, 2), Block(2, 3, 4, 2)};
  for (int version : {0, 1}) {
    SCOPED_TRACE(version);
    WritePak(Path("old.pak"), version, dxt3, false, false);
    CLightmapPak pak;
    EXPECT_EQ(pak.Load(Path("old.pak").c_str(), false, false), dxt3[0].size + dxt3[1].size);
    std::vector<sRecord> expected = dxt3;
    // Version 0 has no slot in the file, so the object's 4 comes back as 0. Version 1 keeps it.
    if (version == 0) expected[0].slot = 0;
    ExpectEntries(pak, expected);
  }
}

// Every record of a pak is checked before use: a bad one is passed over with a line and the
// good ones keep their own bytes.
TEST_F(LightmapPakTest, BadDirectoryRecordsArePassedOver) {
  struct sCase {
    const char* what;
    sRecord bad;
  };
  const sRecord good = Block(4, 4, 8, 3);
  // The size must match the chain exactly: 8 x 8 in DXT1 takes 56 bytes, and both 48 and 64 are
  // refused. Under format 0 a 4 x 4 picture would take 4 x 4 x 4 = 64 bytes, so 48 does not fit
  // it.
  const sCase cases[] = {
      {"format 4", {-1, 1, 1, 4, 4, 16, 0, 4}},
      {"format 0 with DXT bytes", {-1, 1, 1, 4, 4, 48, 0, 0}},
      {"zero width", {-1, 1, 1, 0, 4, 48, 0, 2}},
      {"negative height", {-1, 1, 1, 4, -4, 48, 0, 2}},
      {"a side past the longest", {-1, 1, 1, 32768, 4, ChainBytes(32768, 4, 1), 0, 1}},
      {"a size short of the chain", {-1, 1, 1, 8, 8, ChainBytes(8, 8, 1) - 8, 0, 1}},
      {"a size past the chain", {-1, 1, 1, 8, 8, ChainBytes(8, 8, 1) + 8, 0, 1}},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool upload : {false, true}) {
      // The bad record comes first, so its bytes lie in front of the good entry's and have to be
      // stepped over, not merely left out of the directory.
      WritePak(Path("bad.pak"), 2, {c.bad, good}, false, false);
      CLightmapPak pak;
      int total = 0;
      const std::string log =
          Captured([&] { total = pak.Load(Path("bad.pak").c_str(), false, upload); });
      EXPECT_TRUE(Has(log, "entry 0")) << log;
      EXPECT_EQ(total, good.size);
      ASSERT_EQ(pak.entries.count, 1);
      // The gap closes: the kept entry starts at 0 although its bytes came second in the file.
      EXPECT_EQ(pak.entries[0].offset, 0);
      EXPECT_EQ(pak.entries[0].format, 3);
      if (!upload) {
        ASSERT_EQ(pak.dataSize, good.size);
        // The good entry was record 1 in the file, so its first byte is 37. A 0 here would be the
        // bad record's first byte.
        EXPECT_EQ(pak.data[0], FillByte(1, 0)) << "the good entry's own bytes";
      }
    }
  }
}

// Damage that leaves no entry's bytes where they can be found refuses the whole pak.
TEST_F(LightmapPakTest, ADamagedPakLoadsEmpty) {
  struct sCase {
    const char* what;
    int version;
    std::vector<sRecord> records;
    int count;
    std::vector<int> written;
    bool oneItem = false;
  };
  const sRecord a = Block(0, 0, 4, 1);
  const sRecord b = Block(1, 0, 4, 1);
  sRecord negative = Block(2, 0, 4, 1);
  // The three sizes still add up to 24, so a check of the total alone would not notice the
  // negative one.
  negative.size = -24;
  // Each case breaks one thing. Records a and b take 24 bytes each, so the directory promises 48:
  // the short case writes 34 and the large single item 54. In the last case one entry's item has
  // 30 bytes for a size of 24.
  const sCase cases[] = {
      {"version 3", 3, {a}, kRecordCount, {}},
      {"a count past the directory", 2, {a, b}, 3, {}},
      {"a negative count", 2, {a}, -1000, {}},
      {"a negative size", 2, {a, negative, b}, kRecordCount, {24, 0, 24}},
      {"data shorter than the directory", 2, {a, b}, kRecordCount, {24, 10}},
      {"a data item larger than the directory's total", 2, {a, b}, kRecordCount, {24, 30}, true},
      {"an entry's item larger than its size", 2, {a, b}, kRecordCount, {30, 24}},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.what);
    WritePak(Path("damaged.pak"), c.version, c.records, c.oneItem, false, c.count, c.written);
    CLightmapPak pak;
    WritePak(Path("good.pak"), 2, kThree, true, false);
    // The pak is filled first, so finding it empty afterwards shows that the failed load threw out
    // the old contents.
    ASSERT_GT(pak.Load(Path("good.pak").c_str(), false, false), 0);
    // Starts at -1, so the 0 checked below has to come from Load.
    int total = -1;
    const std::string log = Captured([&] { total = pak.Load(Path("damaged.pak").c_str(), false, false); });
    EXPECT_EQ(total, 0);
    EXPECT_TRUE(Has(log, "damaged.pak")) << log;
    EXPECT_EQ(pak.entries.count, 0);
    EXPECT_EQ(pak.dataSize, 0);
    EXPECT_EQ(pak.data, nullptr);
  }
  // A file that is not there leaves the pak as it was.
  CLightmapPak pak;
  ASSERT_GT(pak.Load(Path("good.pak").c_str(), false, false), 0);
  // The result is 0 for a damaged file and for an absent one. Only the entries tell the two apart:
  // gone in the first case, kept in the second.
  EXPECT_EQ(pak.Load(Path("missing.pak").c_str(), false, false), 0);
  EXPECT_EQ(pak.entries.count, 3);
}

TEST_F(LightmapPakTest, RemovingAnEntryTakesItsBytesOut) {
  CLightmapPak pak;
  const int sizes[3] = {100, 200, 300};
  pak.data = new uint8_t[600];
  pak.dataSize = 600;
  // Every byte carries its entry's number, 1, 2 or 3, so the bytes show which entry they belong to
  // after a removal.
  for (int i = 0; i < 600; ++i) pak.data[i] = uint8_t(i < 100 ? 1 : i < 300 ? 2 : 3);
  int offset = 0;
  for (int i = 0; i < 3; ++i) {
    sLightmapPakEntry e;
    // The middle entry is the object's and the outer two are blocks, so the first removal has to
    // close a gap in the middle of the data.
    e.objectId = i == 1 ? 12 : -1;
    e.blockX = e.blockZ = i;
    e.size = sizes[i];
    e.offset = offset;
    offset += sizes[i];
    pak.entries.Add(e);
  }
  CTestMesh object;
  object.id = 12;
  // The entry is found by the object's id. Its 200 bytes go, and the last entry's 300 move from
  // offset 300 to 100.
  pak.RemoveObject(&object);
  ASSERT_EQ(pak.entries.count, 2);
  EXPECT_EQ(pak.dataSize, 400);
  EXPECT_EQ(pak.entries[1].offset, 100);
  EXPECT_EQ(pak.data[99], 1);
  EXPECT_EQ(pak.data[100], 3);
  EXPECT_EQ(pak.data[399], 3);
  // A block goes the same way; an absent one changes nothing.
  pak.RemoveTerrainBlock(5, 5);
  EXPECT_EQ(pak.entries.count, 2);
  // Now the first 100 bytes go, and the remaining entry moves from offset 100 to 0.
  pak.RemoveTerrainBlock(0, 0);
  ASSERT_EQ(pak.entries.count, 1);
  EXPECT_EQ(pak.dataSize, 300);
  EXPECT_EQ(pak.entries[0].offset, 0);
  EXPECT_EQ(pak.data[0], 3);
}

TEST_F(LightmapPakTest, AnObjectGivesAnEntryForEachLightmapFileItHas) {
  CTestMesh tower;
  std::strcpy(tower.Name, "tower");
  tower.id = 31;
  test_support::WriteSolidTga(Lightmaps + "\\tower.tga", 8, 8, 0x406080);
  // The number after the two underscores is the slot, and the plain name is slot 0. There is no
  // file for slot 1, and slot 2 must be found all the same.
  test_support::WriteSolidTga(Lightmaps + "\\tower__2.tga", 16, 8, 0x102030);
  // The plain round has to come first: the compressed one leaves tower.texture behind, and the
  // check at the end of the loop expects no such file after the plain round.
  for (bool compress : {false, true}) {
    for (bool append : {false, true}) {
      SCOPED_TRACE(std::string(compress ? "compressed" : "plain") + (append ? ", appended" : ""));
      CLightmapPak pak;
      EXPECT_EQ(pak.AddObjectLightmaps(&tower, compress, append), 2);
      ASSERT_EQ(pak.entries.count, 2);
      const sLightmapPakEntry& first = pak.entries[0];
      const sLightmapPakEntry& second = pak.entries[1];
      EXPECT_EQ(first.objectId, 31);
      EXPECT_EQ(first.slot, 0);
      EXPECT_EQ(second.slot, 2);
      EXPECT_EQ(first.blockX, -1);
      EXPECT_EQ(second.width, 16);
      EXPECT_EQ(second.height, 8);
      EXPECT_EQ(first.format, compress ? 1 : 0) << "no alpha: DXT1, or plain R G B A";
      // For 16 x 8 that is 104 bytes in DXT1 and 512 as plain pixels.
      EXPECT_EQ(second.size, compress ? ChainBytes(16, 8, 1) : 16 * 8 * 4);
      // The offset counts the earlier entries even when nothing was appended to the pak's data.
      EXPECT_EQ(second.offset, first.size);
      // Appended bytes go into the pak's common block and the entry's own pointer stays null.
      // Otherwise the entry holds them and the block stays empty.
      EXPECT_EQ(pak.dataSize, append ? first.size + second.size : 0);
      EXPECT_EQ(first.bytes == nullptr, append);
      if (!compress) {
        // The bytes are looked up where this round put them. The colour 0x102030 must come out as
        // red, green, blue and a full alpha.
        const uint8_t* bytes = append ? pak.data + second.offset : second.bytes;
        EXPECT_EQ(bytes[0], 0x10);
        EXPECT_EQ(bytes[1], 0x20);
        EXPECT_EQ(bytes[2], 0x30);
        EXPECT_EQ(bytes[3], 0xFF);
      }
      // Written and read back, the entries are the same.
      ASSERT_TRUE(pak.Save(Path("tower.pak").c_str(), false, pak.dataSize));
      CLightmapPak again;
      EXPECT_EQ(again.Load(Path("tower.pak").c_str(), false, false), first.size + second.size);
      EXPECT_EQ(again.entries.count, 2);
    }
    // The compressed form was made beside the source, and is taken from there.
    EXPECT_EQ(fs::exists(fs::path(Scene) / "Lightmaps" / "tower.texture"), compress);
  }
}

TEST_F(LightmapPakTest, ANameThatWouldLeaveTheLightmapsFolderIsRefused) {
  // The file the name would reach exists: only the name check keeps it out.
  test_support::WriteSolidTga(Scene + "\\secret.tga", 8, 8, 0xFFFFFF);
  test_support::WriteSolidTga(Lightmaps + "\\sub\\secret.tga", 8, 8, 0xFFFFFF);
  // Both kinds of separator, upwards and downwards: a name that leads into a subfolder is refused
  // just like one that leads out.
  for (const char* name : {"..\\secret", "../secret", "sub\\secret", "sub/secret"}) {
    CTestMesh object;
    std::strcpy(object.Name, name);
    CLightmapPak pak;
    int added = -1;
    const std::string log =
        Captured([&] { added = pak.AddObjectLightmaps(&object, false, true); });
    EXPECT_EQ(added, 0) << name;
    EXPECT_TRUE(Has(log, "cannot name a file")) << name << ": " << log;
  }
}

TEST_F(LightmapPakTest, BlocksBelowTenUseTheOneFileNameAsWell) {
  // Each block number is padded with a space to two places, so 7 becomes " 7" while 17 and 45 stay
  // as they are.
  EXPECT_EQ(TerrainLightmapFileName(7, 45, "tga"), Lightmaps + "\\terrain. 7.45.tga");
  EXPECT_EQ(TerrainLightmapFileName(17, 45, "tga"), Lightmaps + "\\terrain.17.45.tga");
  EXPECT_EQ(CTerrainLightmap(3, 4).GetFileName(), Lightmaps + "\\terrain. 3. 4.tga");
  test_support::WriteSolidTga(Lightmaps + "\\terrain. 7.45.tga", 8, 8, 0x808080);
  test_support::WriteSolidTga(Lightmaps + "\\terrain.17.45.tga", 8, 8, 0x808080);
  CLightmapPak pak;
  EXPECT_TRUE(pak.AddTerrainLightmap(7, 45, true, true));
  EXPECT_TRUE(pak.AddTerrainLightmap(17, 45, true, true));
  // A block without a picture gives false and adds no entry, so the count below is 2.
  EXPECT_FALSE(pak.AddTerrainLightmap(18, 45, true, true)) << "no file";
  ASSERT_EQ(pak.entries.count, 2);
  EXPECT_EQ(pak.entries[0].blockX, 7);
  EXPECT_EQ(pak.entries[1].blockX, 17);
  EXPECT_EQ(pak.entries[1].blockZ, 45);
  EXPECT_EQ(pak.entries[1].objectId, -1);
}

TEST_F(LightmapPakTest, APakWithoutEntriesWritesNoFile) {
  CLightmapPak pak;
  EXPECT_FALSE(pak.Save(Path("empty.pak").c_str(), false, 0));
  EXPECT_FALSE(fs::exists(Home() / "empty.pak"));
  // Nor does one whose entries have no bytes to write.
  sLightmapPakEntry e;
  // The entry claims 24 bytes but neither it nor the pak has any. The two calls that follow try
  // both forms of Save, from the entries and from the pak's data.
  e.size = 24;
  pak.entries.Add(e);
  EXPECT_FALSE(pak.Save(Path("empty.pak").c_str(), false, 0));
  EXPECT_FALSE(pak.Save(Path("empty.pak").c_str(), false, 24));
  // The failed saves must not leave even an empty file behind.
  EXPECT_FALSE(fs::exists(Home() / "empty.pak"));
}

// The game reads a scene's pak through the lightmaps archive that the pak builder makes.
TEST_F(LightmapPakTest, TheGameReadsThePakFromTheBuiltArchive) {
  const std::string path = Lightmaps + "\\lightmaps_texture.pak";
  WritePak(Lightmaps + "\\lightmaps_texture.pkz", 2, kThree, true, true);
  // A picture of the kind the editor works with lies beside the pak; the entry count checked below
  // shows that the builder left it out.
  test_support::WriteSolidTga(Lightmaps + "\\terrain. 1. 2.tga", 8, 8, 0x808080);
  const fs::path out = Root / "paks";
  // The helper's own ASSERT would leave only the helper. This wrapper ends the test as well when
  // the builder fails.
  ASSERT_NO_FATAL_FAILURE(test_support::RunPakBuilder(Program(), out));
  ASSERT_TRUE(gLightmapsPak.Load((out / "lightmaps.pak").c_str()));
  EXPECT_EQ(gLightmapsPak.GetEntryCount(), 1) << "the pak alone, not the editor's pictures";
  // With the loose files gone, the archive is the only place the pak can come from. This has to
  // wait until the builder has read them.
  fs::remove_all(fs::path(Scene) / "Lightmaps");
  gFileSystem.SetGameMode(true);
  CLightmapPak pak;
  std::string log;
  int total = 0;
  // The path ends in .pak and the file was written as .pkz; a compressed load changes the
  // extension, inside the archive too.
  log = Captured([&] { total = pak.Load(path.c_str(), true, false); });
  EXPECT_EQ(total, kThree[0].size + kThree[1].size + kThree[2].size) << log;
  ExpectEntries(pak, kThree);
}

}  // namespace
