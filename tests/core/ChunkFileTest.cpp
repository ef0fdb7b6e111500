/*
 * Exercises CChunkFile by writing small files, reading them back and comparing values, positions
 * and log text. One set of item calls serves both directions, with the mode given to Open deciding
 * whether values go to the file or come from it. Damaged inputs are either built byte by byte with
 * Tagged and Append or made by altering a file that was written properly. Error cases check that
 * the caller's values stay as they were, that a message reaches stderr, and that the same object
 * can be opened again. Later tests cover archive entries, replacing a target file through a
 * temporary, and the fix-ups left by object references.
 */
#include "core/ChunkFile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "FileTestSupport.h"
#include "core/DistReport.h"
#include "core/LittleEndian.h"
#include "core/PakFile.h"

namespace {

using namespace filetest;

// Builds only the eight-byte header, four tag characters and then the size as a little-endian u32.
// The payload is appended separately and nothing compares the two, which lets a test claim 1000
// bytes and supply none. The tag must have at least four characters, since exactly four are copied
// without looking for a terminator.
std::vector<uint8_t> Tagged(const char* tag, uint32_t size) {
  std::vector<uint8_t> bytes(tag, tag + 4);
  bytes.resize(8);
  StoreU32(bytes.data() + 4, size);
  return bytes;
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// Fixture for both groups of tests below. The scratch folder Root comes from ScratchTest, and file
// names without a folder are placed directly in it.
class ChunkFileTest : public ScratchTest {
 protected:
  // Returns a temporary string, so a c_str() taken from it is valid only within the same full
  // expression. The tests therefore call it inside the Open call itself.
  std::string Path(const char* name = "file.chk") { return (Root / name).string(); }

  // The transfer routine of a small record, the same for both modes.
  struct Record {
    // The zero and empty defaults differ from the values the tests write, so a member that was
    // never read shows up in the comparison.
    uint32_t a = 0;
    float b = 0;
    // Holds at most 15 characters and the terminator. ItemString is given the array itself, so the
    // room is known from its type.
    char name[16] = "";
  };
  // Calls the items in one fixed order, which makes the stored order aaaa, bbbb, name. Tests that
  // read out of order rely on name being last.
  static void Transfer(CChunkFile& file, Record& r) {
    file.BeginChunk("RECD").ItemU32("aaaa", &r.a).ItemFloat("bbbb", &r.b).ItemString("name", r.name);
    file.EndChunk("RECD");
  }
};

TEST_F(ChunkFileTest, ChunkWithOneItemIsTwentyBytes) {
  CChunkFile file;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, Path().c_str()));
  uint32_t x = 0x11223344;
  file.BeginChunk("AAAA").ItemU32("xxxx", &x).EndChunk("AAAA");
  file.BeginChunk("EMPT").EndChunk("EMPT");
  ASSERT_TRUE(file.Close());
  // A chunk's size counts its payload and not its own header: 8 bytes of item header and 4 of
  // value give 12, and with the chunk's header the whole is 20 bytes. The empty chunk is a bare
  // header with size 0.
  std::vector<uint8_t> expected = Tagged("AAAA", 12);
  Append(expected, Tagged("xxxx", 4));
  Append(expected, {0x44, 0x33, 0x22, 0x11});
  Append(expected, Tagged("EMPT", 0));
  EXPECT_EQ(ReadBytes(Path()), expected);
}

TEST_F(ChunkFileTest, ItemsReadInAnotherOrderGiveTheSameValues) {
  Record written{7, 2.5f, "seven"};
  CChunkFile file;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, Path().c_str()));
  Transfer(file, written);
  ASSERT_TRUE(file.Close());

  Record read;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, Path().c_str()));
  // The name is stored last, so bbbb and aaaa both lie behind the position once it is read. They
  // are found only because the search can start again from the beginning of the payload.
  file.BeginChunk("RECD").ItemString("name", read.name).ItemFloat("bbbb", &read.b);
  file.ItemU32("aaaa", &read.a).EndChunk("RECD");
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(read.a, 7u);
  EXPECT_EQ(read.b, 2.5f);
  EXPECT_STREQ(read.name, "seven");
}

TEST_F(ChunkFileTest, MissingItemsAndChunksLeaveValuesAndPositionAlone) {
  CChunkFile file;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, Path().c_str()));
  uint32_t one = 1, two = 2;
  file.BeginChunk("ROOT");
  file.BeginChunk("AAAA").ItemU32("vone", &one).EndChunk("AAAA");
  file.BeginChunk("BBBB").ItemU32("vtwo", &two).EndChunk("BBBB");
  file.EndChunk("ROOT");
  ASSERT_TRUE(file.Close());

  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, Path().c_str()));
  uint32_t value = 99, raw = 77, preset = 42, second = 0;
  file.BeginChunk("ROOT").BeginChunk("AAAA");
  // Taken just inside AAAA, before its one item. A failed search has to look past vone, so the
  // equal Tell afterwards shows that the position is put back.
  long before = file.Tell();
  file.ItemU32("none", &value);
  EXPECT_FALSE(file.ItemFound());
  EXPECT_EQ(value, 99u);
  EXPECT_EQ(file.Tell(), before);
  file.EndChunk("AAAA");

  // A chunk the file lacks: everything inside is a no-op, nested chunks included.
  file.BeginChunk("MISS");
  EXPECT_TRUE(file.IsMissing());
  // This tag does exist in the file, inside BBBB, so an unchanged value shows that lookups do not
  // escape from the missing chunk into other parts of the file.
  file.ItemU32("vtwo", &value);
  EXPECT_EQ(file.ReadRaw(&raw, 4), 0);
  // The count keeps its 42 because the missing chunk supplies none. A caller that loops up to the
  // count must therefore set it to zero before the call.
  file.BeginCountedChunk("CNTD", &preset).ItemU32("vone", &value).EndChunk("CNTD");
  file.EndChunk("MISS");
  EXPECT_EQ(value, 99u);
  EXPECT_EQ(raw, 77u);
  EXPECT_EQ(preset, 42u);
  // The next sibling reads normally.
  file.BeginChunk("BBBB").ItemU32("vtwo", &second).EndChunk("BBBB").EndChunk("ROOT");
  EXPECT_EQ(second, 2u);
  // Depth -1 means that no chunk is open. It is reached only if the missing chunks were counted on
  // BeginChunk and taken off again on EndChunk like real ones.
  EXPECT_EQ(file.GetDepth(), -1);
  file.Close();
}

TEST_F(ChunkFileTest, CountedChunksCarryTheirCount) {
  CChunkFile file;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, Path().c_str()));
  uint32_t count = 3;
  // The count is passed by pointer in both modes: it is stored from here when writing and filled
  // in when reading, before the elements are visited.
  file.BeginCountedChunk("LIST", &count);
  for (uint32_t i = 0; i < count; i++) {
    uint32_t v = 10 + i;
    file.BeginChunk("ELEM").ItemU32("valu", &v).EndChunk("ELEM");
  }
  file.EndChunk("LIST");
  ASSERT_TRUE(file.Close());

  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, Path().c_str()));
  uint32_t read = 0;
  file.BeginCountedChunk("LIST", &read);
  ASSERT_EQ(read, 3u);
  std::vector<uint32_t> values;
  for (uint32_t i = 0; i < read; i++) {
    uint32_t v = 0;
    // The elements share one tag. Each EndChunk leaves the position after its element, so the next
    // BeginChunk finds the following one and the values come out as 10, 11, 12.
    file.BeginChunk("ELEM").ItemU32("valu", &v).EndChunk("ELEM");
    values.push_back(v);
  }
  file.EndChunk("LIST");
  file.Close();
  EXPECT_EQ(values, (std::vector<uint32_t>{10, 11, 12}));

  // A count that cannot fit its payload is refused.
  std::vector<uint8_t> bytes = Tagged("LIST", 4);
  // The payload is the count alone, 0x7FFFFFFF in little-endian order, and no bytes are left for
  // elements.
  Append(bytes, {0xFF, 0xFF, 0xFF, 0x7F});
  WriteBytes(Root / "count.chk", bytes);
  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, Path("count.chk").c_str()));
  // Starts at a value other than zero to show that a refused count is cleared, so that a loop over
  // it does nothing. A missing chunk differs: it leaves the count alone.
  read = 5;
  testing::internal::CaptureStderr();
  file.BeginCountedChunk("LIST", &read).EndChunk("LIST");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("does not fit"), std::string::npos);
  EXPECT_EQ(read, 0u);
  file.Close();
}

TEST_F(ChunkFileTest, CompressedFilesRoundTrip) {
  Record written{123456, -1.25f, "compressed"};
  CChunkFile file;
  // Set before Open. The same object is opened for reading further down without setting it again.
  file.Compressed = true;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, Path().c_str()));
  Transfer(file, written);
  ASSERT_TRUE(file.Close());
  std::vector<uint8_t> bytes = ReadBytes(Path());
  ASSERT_GT(bytes.size(), 18u);
  // 0x1F 0x8B is the gzip signature, so the gzip member begins after a prefix of eight bytes.
  EXPECT_EQ(bytes[8], 0x1F);
  EXPECT_EQ(bytes[9], 0x8B);

  Record read;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, Path().c_str()));
  // Out of order, so the search rewinds inside the member.
  testing::internal::CaptureStderr();
  // Finding name passes over aaaa and bbbb, so the request for aaaa goes backwards in the
  // compressed data. This costs time and is logged as a warning, but the values still arrive
  // correctly.
  file.BeginChunk("RECD").ItemString("name", read.name).ItemU32("aaaa", &read.a);
  file.ItemFloat("bbbb", &read.b).EndChunk("RECD");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Performance warning"), std::string::npos);
  file.Close();
  EXPECT_EQ(read.a, 123456u);
  EXPECT_EQ(read.b, -1.25f);
  EXPECT_STREQ(read.name, "compressed");
}

// A compressed chunk file is read by seeking, so a read may never come to the member's end:
// opening it checks the member whole, and one that disagrees with its prefix or trailer does
// not open.
TEST_F(ChunkFileTest, CompressedFilesThatAreNotSoundDoNotOpen) {
  Record written{77, 7.5f, "member"};
  CChunkFile file;
  file.Compressed = true;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, Path().c_str()));
  Transfer(file, written);
  ASSERT_TRUE(file.Close());
  const std::vector<uint8_t> sound = ReadBytes(Path());
  // Each case changes one u32 of a good file and leaves the compressed data alone. A gzip member
  // ends with its CRC and then its uncompressed length, four bytes each, which gives the offsets
  // -8 and -4. The stored length sits at the very start of the file, before the member.
  const struct {
    const char* what;
    long field;  // the u32 changed: its offset, from the end when negative
    int32_t change;
  } cases[] = {
      {"a wrong CRC", -8, 1},
      {"a wrong length in the trailer", -4, 1},
      {"a stored length above the member's", 0, 4},
      {"a stored length below the member's", 0, -4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = sound;
    // For a file of 60 bytes, the field -8 becomes 60 - 8 = 52. The sign is removed before the
    // conversion to size_t, so the subtraction stays within the file's size.
    const size_t at = c.field < 0 ? bytes.size() - size_t(-c.field) : size_t(c.field);
    // The change is added in unsigned arithmetic, where -4 becomes 0xFFFFFFFC and the sum wraps
    // round: a stored 100 turns into 96.
    StoreU32(bytes.data() + at, LoadU32(bytes.data() + at) + uint32_t(c.change));
    WriteBytes(Root / "bad.chk", bytes);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(file.Open(CChunkFile::MODE_READ, Path("bad.chk").c_str()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Cannot read the compressed chunk file"),
              std::string::npos);
    // A failed Open must leave the object closed, because the next case and the final good read
    // open the same object without calling Close.
    EXPECT_EQ(file.GetMode(), CChunkFile::MODE_CLOSED);
  }
  // The sound file still opens and reads after all that.
  Record read;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, Path().c_str()));
  Transfer(file, read);
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(read.a, 77u);
  EXPECT_STREQ(read.name, "member");
}

TEST_F(ChunkFileTest, OversizeItemsAreRefused) {
  CChunkFile file;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, Path().c_str()));
  // Twenty characters, far more than the four-byte array that will be offered for them on reading.
  char longText[32] = "far longer than four";
  uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint32_t after = 5;
  file.BeginChunk("ROOT").ItemString("text", longText).Item("big8", eight, 8);
  file.ItemU32("aftr", &after).EndChunk("ROOT");
  ASSERT_TRUE(file.Close());

  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, Path().c_str()));
  char small[4] = "abc";
  uint32_t value = 9, next = 0;
  testing::internal::CaptureStderr();
  // Both items exist but are larger than their places. Neither is cut to fit, so small and value
  // keep their contents, and aftr is still found afterwards because a refused item does not upset
  // the search.
  file.BeginChunk("ROOT").ItemString("text", small).ItemU32("big8", &value);
  file.ItemU32("aftr", &next).EndChunk("ROOT");
  std::string log = testing::internal::GetCapturedStderr();
  file.Close();
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(value, 9u);
  EXPECT_EQ(next, 5u);
  EXPECT_NE(log.find("does not fit its 4-byte place"), std::string::npos);
}

// A fixed-size value is replaced whole or not at all: an item shorter than the value would
// change only its first bytes.
TEST_F(ChunkFileTest, ItemsShorterThanTheirValueAreRefused) {
  // Adds up header and payload of the four items: 10 + 11 + 20 + 12 = 53 bytes. The sum must match
  // what is appended below, or the reader would meet damage other than the short items under test.
  std::vector<uint8_t> bytes = Tagged("ROOT", 8 + 2 + 8 + 3 + 8 + 12 + 8 + 4);
  Append(bytes, Tagged("half", 2));
  Append(bytes, {0xAA, 0xBB});
  Append(bytes, Tagged("flt3", 3));
  Append(bytes, {0xCC, 0xCC, 0xCC});
  Append(bytes, Tagged("vec3", 12));
  Append(bytes, std::vector<uint8_t>(12, 0xEE));
  Append(bytes, Tagged("next", 4));
  Append(bytes, {5, 0, 0, 0});
  WriteBytes(Root / "short.chk", bytes);

  CChunkFile file;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, Path("short.chk").c_str()));
  uint32_t half = 0x11223344, next = 0;
  float real = 1.5f;
  uint8_t vector[16];
  // Gives every byte a different value, none of them the 0xEE of the stored item, so even a
  // partial copy is noticed at the exact index.
  for (int i = 0; i < 16; i++) vector[i] = uint8_t(i);
  testing::internal::CaptureStderr();
  file.BeginChunk("ROOT").ItemU32("half", &half);
  // ItemFound is false for an item that is present but refused, just as for one that is absent, so
  // callers can use it to learn whether the value was replaced.
  EXPECT_FALSE(file.ItemFound());
  file.ItemFloat("flt3", &real).Item("vec3", vector, 16).ItemU32("next", &next).EndChunk("ROOT");
  std::string log = testing::internal::GetCapturedStderr();
  file.Close();
  EXPECT_EQ(half, 0x11223344u);
  EXPECT_EQ(real, 1.5f);
  for (int i = 0; i < 16; i++) EXPECT_EQ(vector[i], i) << i;
  EXPECT_EQ(next, 5u);
  EXPECT_NE(log.find("\"half\" of 2 bytes does not fill its 4-byte place"), std::string::npos);
  EXPECT_NE(log.find("\"flt3\" of 3 bytes does not fill its 4-byte place"), std::string::npos);
  EXPECT_NE(log.find("\"vec3\" of 12 bytes does not fill its 16-byte place"), std::string::npos);
}

// A loader that must take a file whole or not at all (a save) learns whether any damage was met
// while reading, until the next Open.
TEST_F(ChunkFileTest, DamageIsRememberedUntilTheNextOpen) {
  CChunkFile file;
  uint32_t value = 1;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, Path("sound.chk").c_str()));
  file.BeginChunk("ROOT").ItemU32("valu", &value).EndChunk("ROOT");
  ASSERT_TRUE(file.Close());

  typedef void (*Reader)(CChunkFile& file);
  // Each case pairs the bytes of a damaged file with the calls that run into the damage. The bytes
  // come from lambdas called on the spot, and the readers capture nothing, which lets them convert
  // to the plain function pointer Reader.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    Reader read;
  } cases[] = {
      {"a header running past its chunk",
       [] {
         // ROOT has room for exactly one item header, and that header claims 1000 bytes beyond the
         // end of ROOT.
         std::vector<uint8_t> b = Tagged("ROOT", 8);
         Append(b, Tagged("valu", 1000));
         return b;
       }(),
       [](CChunkFile& f) {
         uint32_t v = 0;
         f.BeginChunk("ROOT").ItemU32("valu", &v).EndChunk("ROOT");
       }},
      {"a count that does not fit its chunk",
       [] {
         // The count is 65535 although the payload ends right after the count.
         std::vector<uint8_t> b = Tagged("LIST", 4);
         Append(b, {0xFF, 0xFF, 0, 0});
         return b;
       }(),
       [](CChunkFile& f) {
         uint32_t count = 0;
         f.BeginCountedChunk("LIST", &count).EndChunk("LIST");
       }},
      {"raw bytes running past their chunk",
       [] {
         std::vector<uint8_t> b = Tagged("ROOT", 2);
         Append(b, {1, 2});
         return b;
       }(),
       [](CChunkFile& f) {
         uint8_t raw[4];
         f.BeginChunk("ROOT");
         // Asks for four bytes where ROOT holds two. Unlike a raw read inside a missing chunk,
         // which returns 0 quietly, this counts as damage.
         f.ReadRaw(raw, 4);
         f.EndChunk("ROOT");
       }},
      {"a reference of the wrong size",
       [] {
         std::vector<uint8_t> b = Tagged("objc", 2);
         Append(b, {1, 2});
         return b;
       }(),
       [](CChunkFile& f) {
         void* object = nullptr;
         // A single reference is stored as a four-byte id, so a payload of two bytes cannot be
         // one.
         f.Process({2, "objc", 0, nullptr, &object, CHUNK_OBJECT});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(Root / "damaged.chk", c.bytes);
    ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, Path("damaged.chk").c_str()));
    EXPECT_FALSE(file.IsDamaged());
    testing::internal::CaptureStderr();
    c.read(file);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Damaged chunk file"), std::string::npos);
    file.Close();
    // Asked after Close on purpose: the mark outlives the file, so a loader can finish reading,
    // close, and only then decide whether to keep what it read.
    EXPECT_TRUE(file.IsDamaged());

    ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, Path("sound.chk").c_str()));
    // Open clears the mark, and reading a good file must not set it again. The sound file is read
    // between the cases to check both.
    EXPECT_FALSE(file.IsDamaged());
    value = 0;
    file.BeginChunk("ROOT").ItemU32("valu", &value).EndChunk("ROOT");
    file.Close();
    EXPECT_EQ(value, 1u);
    EXPECT_FALSE(file.IsDamaged());
  }
}

TEST_F(ChunkFileTest, DamagedSizesNeverReadPastTheirPayload) {
  // ROOT claims 100 bytes but the file ends after 8 more; an item inside claims more than ROOT.
  std::vector<uint8_t> bytes = Tagged("ROOT", 100);
  Append(bytes, Tagged("item", 1000));
  WriteBytes(Root / "bad.chk", bytes);
  CChunkFile file;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, Path("bad.chk").c_str()));
  uint32_t value = 3;
  testing::internal::CaptureStderr();
  file.BeginChunk("ROOT");
  // The claimed 100 bytes pass the end of the file, so ROOT is not entered at all and is treated
  // like a chunk that is not there.
  EXPECT_TRUE(file.IsMissing());
  file.ItemU32("item", &value).EndChunk("ROOT");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(value, 3u);
  file.Close();

  // Now ROOT tells the truth about its 8 bytes and is entered, and only the item inside it claims
  // too much. The search for othr must also stop at that header instead of skipping 1000 bytes
  // ahead.
  bytes = Tagged("ROOT", 8);
  Append(bytes, Tagged("item", 1000));
  WriteBytes(Root / "bad.chk", bytes);
  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, Path("bad.chk").c_str()));
  testing::internal::CaptureStderr();
  file.BeginChunk("ROOT").ItemU32("item", &value).ItemU32("othr", &value).EndChunk("ROOT");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Damaged chunk file"), std::string::npos);
  EXPECT_EQ(value, 3u);
  file.Close();
}

TEST_F(ChunkFileTest, OwnedTextsAndRelativePaths) {
  CChunkFile file;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, Path().c_str()));
  char* owned = nullptr;
  char* ownedPath = new char[32];
  std::strcpy(ownedPath, "data\\scenes\\x");
  char path[64] = "data\\globals\\y";
  char16_t wide[8] = u"w\u00e9de";
  // The folder given here is the one the path is stored relative to. Reading with another folder
  // moves the path there: data\scenes\x written against data comes back as root\scenes\x when read
  // against root.
  file.ItemOwnedString("ownd", &owned).ItemOwnedRelativePath("orel", &ownedPath, "data");
  file.ItemRelativePath("rela", path, sizeof path, "data").ItemWideString("wide", wide, 8);
  ASSERT_TRUE(file.Close());
  delete[] ownedPath;

  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, Path().c_str()));
  // Starts with an allocated text to show that reading replaces it. The pointer was null when
  // written and was stored as an empty item. The test keeps no other pointer to the old text, so
  // releasing it is left to ItemOwnedString.
  owned = new char[4];
  std::strcpy(owned, "old");
  ownedPath = nullptr;
  char readPath[64] = "";
  char16_t readWide[8] = {};
  file.ItemOwnedString("ownd", &owned).ItemOwnedRelativePath("orel", &ownedPath, "root");
  file.ItemRelativePath("rela", readPath, sizeof readPath, "root");
  file.ItemWideString("wide", readWide, 8);
  file.Close();
  EXPECT_EQ(owned, nullptr);  // an empty item gives null
  ASSERT_NE(ownedPath, nullptr);
  EXPECT_STREQ(ownedPath, "root\\scenes\\x");
  EXPECT_STREQ(readPath, "root\\globals\\y");
  EXPECT_EQ(std::u16string(readWide), u"w\u00e9de");
  // The path was allocated while reading and now belongs to the caller, who frees it with
  // delete[].
  delete[] ownedPath;
}

// A list read by its count takes only elements at or after the position: an element of the
// tag before it (which the search from the payload's start would find again) ends the list, and
// the stream stays where the list ended.
TEST_F(ChunkFileTest, CountedListsReadOnlyWhatFollows) {
  CChunkFile file;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, Path().c_str()));
  uint32_t value = 1;
  // LIST ends up holding elem 1, elem 2, part and tail in that order, which the positions checked
  // below depend on.
  file.BeginChunk("LIST").ItemU32("elem", &value);
  value = 2;
  file.ItemU32("elem", &value);
  file.BeginChunk("part").EndChunk("part");
  file.ItemU32("tail", &value).EndChunk("LIST");
  // Three bytes cannot be a whole number of two-byte characters. The item is written after LIST,
  // at the top level of the file.
  const uint8_t odd[] = {'a', 0, 0};
  file.Item("wide", const_cast<uint8_t*>(odd), 3);
  ASSERT_TRUE(file.Close());

  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, Path().c_str()));
  file.BeginChunk("LIST");
  std::vector<uint32_t> read;
  // The bound is larger than the two stored elements, so the loop has to end through AdvancedFrom
  // and not by its own count.
  for (int i = 0; i < 10; i++) {
    const long before = file.Tell();
    uint32_t element = 0;
    file.ItemU32("elem", &element);
    // The third lookup finds nothing ahead, starts again from the payload's beginning and meets
    // elem 1 a second time. ItemFound alone could not tell this from a new element, so the
    // position is compared with the one before the call, and the value is kept only if the stream
    // moved forward.
    if (!file.AdvancedFrom(before)) break;
    read.push_back(element);
  }
  EXPECT_EQ(read, (std::vector<uint32_t>{1, 2}));
  // Succeeds only because the stream was left just after elem 2. Had it stayed behind the element
  // found again, the later checks would start from the wrong place.
  ASSERT_TRUE(file.BeginNextChunk("part"));
  file.EndChunk("part");
  // A false result opens no chunk, so no EndChunk belongs to it. This differs from BeginChunk,
  // which needs its EndChunk even when the chunk is missing.
  EXPECT_FALSE(file.BeginNextChunk("part")) << "the only one lies behind";
  uint32_t tail = 0;
  const long before = file.Tell();
  file.ItemU32("tail", &tail);
  EXPECT_TRUE(file.AdvancedFrom(before));
  EXPECT_EQ(tail, 2u);
  file.EndChunk("LIST");
  char16_t wide[4] = u"old";
  testing::internal::CaptureStderr();
  file.ItemWideString("wide", wide, 4);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("holds no whole wide text"),
            std::string::npos);
  EXPECT_EQ(std::u16string(wide), u"old") << "an odd size is refused";
  file.Close();
}

TEST_F(ChunkFileTest, ReadsThroughAnArchiveEntry) {
  Record written{5, 0.5f, "packed"};
  fs::create_directories(Root / "data/globals");
  CChunkFile file;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, (Data() + "\\globals\\record.chk").c_str()));
  Transfer(file, written);
  ASSERT_TRUE(file.Close());

  CChunkFile packed;
  packed.Compressed = true;
  ASSERT_TRUE(packed.Open(CChunkFile::MODE_WRITE, (Data() + "\\globals\\packed.chk").c_str()));
  Transfer(packed, written);
  ASSERT_TRUE(packed.Close());

  // The mode belongs to a global object shared with other tests, so the old value is kept here and
  // put back once the last archive read is done.
  const bool savedMode = gFileSystem.IsGameMode();
  gFileSystem.SetGameMode(true);
  gDistReport = true;
  CPakFile writer;
  ASSERT_TRUE(writer.CreateEmpty((Root / "g.pak").string().c_str()));
  // Another entry first, so the record does not start the archive.
  ASSERT_TRUE(writer.AddFileToSession((Data() + "\\globals\\record.chk").c_str(), false,
                                      (Data() + "\\globals\\first.chk").c_str()));
  // The source file comes first and the entry's name last. The call above stored the same bytes as
  // first.chk, so this entry begins at an offset other than zero, and positions in the chunk file
  // must be counted from the entry's start.
  ASSERT_TRUE(writer.AddFileToSession((Data() + "\\globals\\record.chk").c_str(), false,
                                      (Data() + "\\globals\\record.chk").c_str()));
  ASSERT_TRUE(writer.AddFileToSession((Data() + "\\globals\\packed.chk").c_str(), false,
                                      (Data() + "\\globals\\packed.chk").c_str()));
  ASSERT_TRUE(writer.WriteDirectory());
  gDistReport = false;
  // With the loose files gone, the reads below can get their data only from the archive, even
  // though they ask for the same paths.
  fs::remove(Root / "data/globals/packed.chk");
  fs::remove(Root / "data/globals/record.chk");
  CPakFile pak;
  ASSERT_TRUE(pak.Load((Root / "g.pak").string().c_str()));

  Record read;
  file.Pak = &pak;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, (Data() + "\\globals\\record.chk").c_str()));
  // Asks for the last item first, so the search has to go back to the start of the payload inside
  // the entry and not to the start of the archive.
  file.BeginChunk("RECD").ItemString("name", read.name).ItemU32("aaaa", &read.a);
  file.EndChunk("RECD");
  file.Close();
  EXPECT_EQ(read.a, 5u);
  EXPECT_STREQ(read.name, "packed");

  // A compressed chunk file inside the archive.
  Record unpacked;
  file.Compressed = true;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, (Data() + "\\globals\\packed.chk").c_str()));
  Transfer(file, unpacked);
  file.Close();
  gFileSystem.SetGameMode(savedMode);
  EXPECT_EQ(unpacked.a, 5u);
  EXPECT_EQ(unpacked.b, 0.5f);
  EXPECT_STREQ(unpacked.name, "packed");
}

// Writes go to a temporary of their own beside the target: another file that happens to carry
// the name "<target>.tmp" is neither used nor removed, the target keeps its permissions, and a
// write that fails, even at the rename, leaves nothing behind.
TEST_F(ChunkFileTest, WritesUseATemporaryOfTheirOwnBesideTheTarget) {
  Record written{3, 3.5f, "three"};
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    fs::create_directories(Root / "out");
    WriteText(Root / "out/file.chk", "old");
    // A file with the obvious temporary name, placed here to catch a writer that would overwrite
    // or delete it.
    WriteText(Root / "out/file.chk.tmp", "another file's");
    // Uses permissions that a newly created file is unlikely to have by default, so a target that
    // simply took over the temporary's own permissions would fail the check.
    fs::permissions(Root / "out/file.chk", fs::perms::owner_read | fs::perms::owner_write |
                                               fs::perms::group_read);
    CChunkFile file;
    file.Compressed = compressed;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, (Root / "out/file.chk").string().c_str()));
    Transfer(file, written);
    ASSERT_TRUE(file.Close());
    // Comparing the whole folder listing catches a leftover temporary whatever its name is.
    EXPECT_EQ(FolderNames(Root / "out"), (std::vector<std::string>{"file.chk", "file.chk.tmp"}));
    const std::vector<uint8_t> other = ReadBytes(Root / "out/file.chk.tmp");
    EXPECT_EQ(std::string(other.begin(), other.end()), "another file's");
    EXPECT_EQ(fs::status(Root / "out/file.chk").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    Record read;
    ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, (Root / "out/file.chk").string().c_str()));
    Transfer(file, read);
    file.Close();
    EXPECT_STREQ(read.name, "three");

    // A chunk left open fails the write; so does a target the rename cannot replace.
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, (Root / "out/file.chk").string().c_str()));
    file.BeginChunk("OPEN");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(file.Close());
    // A folder that is not empty cannot be replaced by renaming a file onto it. The writing itself
    // therefore succeeds and the failure comes at the last step, where the temporary still has to
    // be removed.
    fs::create_directories(Root / "out/folder.chk/inside");
    ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, (Root / "out/folder.chk").string().c_str()));
    Transfer(file, written);
    EXPECT_FALSE(file.Close());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(FolderNames(Root / "out"),
              (std::vector<std::string>{"file.chk", "file.chk.tmp", "folder.chk"}));
    // The second pass, with compression, must start from the same empty state as the first.
    fs::remove_all(Root / "out");
  }
}

TEST_F(ChunkFileTest, FailedWritesReplaceNothing) {
  WriteText(Root / "file.chk", "keep");
  CChunkFile file;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, Path().c_str()));
  file.BeginChunk("OPEN");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(file.Close());  // a chunk left open
  testing::internal::GetCapturedStderr();
  // The old contents survive because the target is replaced only when Close succeeds.
  EXPECT_EQ(ReadBytes(Root / "file.chk"), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
  EXPECT_FALSE(fs::exists(Root / "file.chk.tmp"));

  // Nesting deeper than 15 is refused and the pairs stay balanced.
  ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, Path("deep.chk").c_str()));
  testing::internal::CaptureStderr();
  for (int i = 0; i < 17; i++) file.BeginChunk("DEEP");
  // Refused BeginChunk calls are still counted, so callers can pair each one with an EndChunk
  // without checking. Seventeen of each bring the depth back to -1.
  for (int i = 0; i < 17; i++) file.EndChunk("DEEP");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("nested deeper"), std::string::npos);
  EXPECT_EQ(file.GetDepth(), -1);
  testing::internal::CaptureStderr();
  // The pairs are balanced here, so the failure comes from the refused nesting: a file that lacks
  // chunks the caller asked for is not put in place.
  EXPECT_FALSE(file.Close());
  testing::internal::GetCapturedStderr();
}

}  // namespace

namespace {

using namespace filetest;

// Object references are read as fix-ups for the saved-game driver; ids at or above the limit,
// and sizes that are not what the kind takes, stand for no object or are refused.
TEST_F(ChunkFileTest, ReferenceKindsLeaveFixUpsAndNames) {
  std::vector<uint8_t> bytes;
  // Appends one item whose payload is the words as little-endian i32 values, with a size of four
  // bytes per word. The list {3, 4, 1000}, for example, gets size 12.
  auto item = [&](const char* tag, std::vector<int32_t> words) {
    Append(bytes, Tagged(tag, uint32_t(words.size() * 4)));
    for (int32_t w : words) {
      uint8_t b[4];
      StoreI32(b, w);
      Append(bytes, {b[0], b[1], b[2], b[3]});
    }
  };
  item("objc", {7});
  item("pair", {900, -5});
  item("list", {3, 4, 1000});
  // Two words make 8 bytes, twice what a single reference takes.
  item("bad4", {1, 2});
  Append(bytes, Tagged("name", 4));
  Append(bytes, {'a', 'b', 'c', 0});
  WriteBytes(Root / "refs.chk", bytes);

  CChunkFile file;
  // Ids must be below 100 to stand for an object, so 900 and 1000 in the items above do not
  // qualify.
  file.IdLimit = 100;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, (Root / "refs.chk").string().c_str()));
  void* object = nullptr;
  void* bad = &object;
  sChunkObjectPair pair = {nullptr, 0};
  Dynarray<void*> list;
  int named = 0;
  file.Process({2, "objc", 0, nullptr, &object, CHUNK_OBJECT});
  file.Process({2, "pair", 0, nullptr, &pair, CHUNK_OBJECT_AND_INT});
  file.Process({2, "list", 0, nullptr, &list, CHUNK_OBJECT_ARRAY});
  testing::internal::CaptureStderr();
  file.Process({2, "bad4", 0, nullptr, &bad, CHUNK_OBJECT});
  EXPECT_NE(testing::internal::GetCapturedStderr().find("wrong size"), std::string::npos);
  file.Process({2, "name", 0, nullptr, &named, CHUNK_NAME});
  file.Close();

  EXPECT_EQ(pair.value, -5);
  ASSERT_EQ(list.count, 3);
  // One fix-up for objc, one for pair and three for list. They are kept in the order of the
  // Process calls, which fixes the indexes used below, and the refused bad4 adds none.
  ASSERT_EQ(file.Fixups.count, 5);
  EXPECT_EQ(file.Fixups[0].target, static_cast<void*>(&object));
  EXPECT_EQ(file.Fixups[0].savedId, 7);
  EXPECT_EQ(file.Fixups[1].target, static_cast<void*>(&pair.object));
  EXPECT_EQ(file.Fixups[1].savedId, -1);  // at or above the limit
  EXPECT_EQ(file.Fixups[1].kind, 2);
  // An id above the limit still gets its slot in the list and a fix-up with id -1, so the other
  // elements keep their indexes. The targets are addresses inside list.data, so the list's storage
  // must not move until the fix-ups have been applied.
  EXPECT_EQ(file.Fixups[4].target, static_cast<void*>(&list.data[2]));
  EXPECT_EQ(file.Fixups[4].savedId, -1);
  ASSERT_EQ(file.Names.count, 1);
  EXPECT_STREQ(file.Names[0].name, "abc");
  // For a name, the text is kept together with the address of the variable it is meant for, and
  // the variable itself is not given the text.
  EXPECT_EQ(file.Names[0].target, static_cast<void*>(&named));
  file.ClearReferences();
  EXPECT_EQ(file.Fixups.count, 0);
}

// An array's values go into the room it has: fewer stored values leave the rest, more are refused.
TEST_F(ChunkFileTest, IntArraysFillTheRoomTheyHave) {
  Dynarray<int32_t> three, two;
  for (int32_t v : {-1, 2, 3}) three.Add(v);
  for (int32_t v : {8, 9}) two.Add(v);
  CChunkFile file;
  ASSERT_TRUE(file.Open(CChunkFile::MODE_WRITE, Path().c_str()));
  file.ItemIntArray("thre", &three).ItemIntArray("two ", &two);
  ASSERT_TRUE(file.Close());

  Dynarray<int32_t> room;
  for (int32_t v : {0, 0, 0}) room.Add(v);
  ASSERT_TRUE(file.Open(CChunkFile::MODE_READ, Path().c_str()));
  file.ItemIntArray("thre", &room);
  EXPECT_EQ(std::vector<int32_t>(room.begin(), room.end()), (std::vector<int32_t>{-1, 2, 3}));
  // Two stored values go into three places: 8 and 9 replace the first two, the 3 from the previous
  // read stays, and the count remains 3.
  file.ItemIntArray("two ", &room);
  EXPECT_EQ(std::vector<int32_t>(room.begin(), room.end()), (std::vector<int32_t>{8, 9, 3}));
  // Lowers only the count, while the storage still has a third place. The refusal that follows
  // shows that the room is measured by the count and not by what was allocated.
  room.count = 2;
  testing::internal::CaptureStderr();
  file.ItemIntArray("thre", &room);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("does not fit"), std::string::npos);
  // Nothing was copied, not even the two values that would have fitted, so the array still holds 8
  // and 9.
  EXPECT_EQ(std::vector<int32_t>(room.begin(), room.end()), (std::vector<int32_t>{8, 9}));
  file.Close();
}

}  // namespace
