/*
 * Builds small archives in a scratch folder and checks how CPakFile writes, loads, searches,
 * opens, extracts and refuses them. Many tests pack three known files through Build and read them
 * back with a second object, so that data passes through the disk; others lay out the bytes by
 * hand to control single fields. Entries are asked for by full path under the data folder but
 * stored relative to it. The fixture turns game mode on, since outside it the same calls are
 * served from the folder tree. Refusals are checked by the return value and often by the text
 * captured from stderr.
 */
#include "core/PakFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "FileTestSupport.h"
#include "support/ScopedEnv.h"
#include "core/ChunkFile.h"
#include "core/DistReport.h"
#include "core/FileUtilities.h"
#include "core/LittleEndian.h"
#include "support/PakArchiveBytes.h"

namespace {

using namespace filetest;

// The string is cut to what fread delivered, so a short read shows up as a shorter text in the
// comparison. The count must not be negative.
std::string ReadStream(std::FILE* stream, long count) {
  std::string text(size_t(count), '\0');
  text.resize(std::fread(&text[0], 1, size_t(count), stream));
  return text;
}

// Archives built with the builder's own writer (sessions) from files of the scratch data folder.
class PakFileTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    // The mode is global, so it is kept here and put back in TearDown for the tests that follow.
    SavedMode = gFileSystem.IsGameMode();
    gFileSystem.SetGameMode(true);
    gDistReport = true;
    // The text is 10 bytes long, a size that tests below check as a plain number.
    WriteText(Root / "data/globals/Material.set", "materials\n");
    WriteText(Root / "data/scenes/riverside/scene.sce", "scene text\n");
    // The same size and seed give the same bytes, so tests recreate the expected contents with
    // RandomBytes(30000, 7).
    WriteBytes(Root / "data/textures/stone.tga", RandomBytes(30000, 7));
  }
  void TearDown() override {
    gDistReport = false;
    gFileSystem.SetGameMode(SavedMode);
    ScratchTest::TearDown();
  }

  // Gives the full path the archive calls expect; the data folder in front is stripped before a
  // name is stored, so GetEntryName returns "\globals\Material.set".
  std::string Entry(const char* relative) { return Data() + relative; }

  // Packs every (source, compress, entry) into an archive and loads it into pak.
  void Build(CPakFile& pak, const fs::path& archive) {
    // A separate writer makes sure that pak knows nothing but what it reads from the finished
    // file.
    CPakFile writer;
    ASSERT_TRUE(writer.CreateEmpty(archive.string().c_str()));
    ASSERT_TRUE(writer.AddFileToSession((Root / "data/globals/Material.set").string().c_str(),
                                        false, Entry("\\globals\\Material.set").c_str()));
    // This is the one compressed entry, and its name differs from its source: scene.sce goes in as
    // scene.scb.
    ASSERT_TRUE(writer.AddFileToSession((Root / "data/scenes/riverside/scene.sce").string().c_str(),
                                        true, Entry("\\scenes\\riverside\\scene.scb").c_str()));
    ASSERT_TRUE(writer.AddFileToSession((Root / "data/textures/stone.tga").string().c_str(), false,
                                        Entry("\\textures\\stone.tga").c_str()));
    // The directory goes in after the last file, and without it the archive could not be loaded
    // with its entries.
    ASSERT_TRUE(writer.WriteDirectory());
    ASSERT_TRUE(pak.Load(archive.string().c_str()));
  }

  bool SavedMode = true;
};

TEST_F(PakFileTest, LookupIgnoresCaseAndSeparators) {
  CPakFile pak;
  Build(pak, Root / "test.pak");
  EXPECT_EQ(pak.GetEntryCount(), 3);
  // Entries keep the order in which they were added, and the stored name keeps its case although
  // lookups ignore it.
  EXPECT_STREQ(pak.GetEntryName(0), "\\globals\\Material.set");
  for (const char* relative : {"\\globals\\Material.set", "\\GLOBALS\\material.SET",
                               "/globals/material.set", "\\Globals/MATERIAL.set"}) {
    SCOPED_TRACE(relative);
    std::FILE* stream = pak.Open(Entry(relative).c_str(), "rb", false, false);
    ASSERT_NE(stream, nullptr);
    // The size is that of the entry, not of the archive file behind the stream.
    EXPECT_EQ(pak.GetSize(stream), 10);
    EXPECT_EQ(ReadStream(stream, pak.GetSize(stream)), "materials\n");
    // This entry is the first of three, so more archive bytes follow it; the end has to be judged
    // by the entry's own range, and right after its last byte.
    EXPECT_TRUE(pak.Eof(stream));
    EXPECT_EQ(pak.Close(stream), 0);
  }
  EXPECT_TRUE(pak.Exists(Entry("/TEXTURES/stone.tga").c_str()));
  EXPECT_FALSE(pak.Exists(Entry("\\textures\\none.tga").c_str()));
}

TEST_F(PakFileTest, BadNamesAndMissingEntriesAreReported) {
  CPakFile pak;
  Build(pak, Root / "test.pak");
  testing::internal::CaptureStderr();
  // The name does not start with the data folder, so no entry name can be taken from it.
  EXPECT_EQ(pak.Open("elsewhere\\globals\\Material.set", "rb", false, false), nullptr);
  EXPECT_EQ(pak.Open(Data().c_str(), "rb", false, false), nullptr);  // the folder itself
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Bad pakfile entry name \"elsewhere\\globals\\Material.set\""),
            std::string::npos);

  testing::internal::CaptureStderr();
  // The third argument silences the report of a missing entry; the result is null either way.
  EXPECT_EQ(pak.Open(Entry("\\globals\\none").c_str(), "rb", true, false), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // quiet
  testing::internal::CaptureStderr();
  EXPECT_EQ(pak.Open(Entry("\\globals\\none").c_str(), "rb", false, false), nullptr);
  // The entry exists, so it is the writing mode alone that gets refused.
  EXPECT_EQ(pak.Open(Entry("\\globals\\Material.set").c_str(), "r+b", false, false), nullptr);
  log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Pakfile entry not found \"\\globals\\none\""), std::string::npos);
  EXPECT_NE(log.find("open only for reading"), std::string::npos);
}

TEST_F(PakFileTest, ThirtyThreeOpenEntriesAreOneTooMany) {
  CPakFile pak;
  Build(pak, Root / "test.pak");
  std::string path = Entry("\\textures\\stone.tga");
  std::vector<std::FILE*> streams;
  // 32 is the number of entries one archive can hold open at once, and opening the same entry
  // again takes up a further slot.
  for (int i = 0; i < 32; i++) {
    streams.push_back(pak.Open(path.c_str(), "rb", false, false));
    ASSERT_NE(streams.back(), nullptr);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(pak.Open(path.c_str(), "rb", false, false), nullptr);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Too many opened files in pkFILE"), std::string::npos);
  // The report lists the open entries, so the name must occur 32 times. Stepping one past each hit
  // keeps the search from finding the same place again.
  size_t listed = 0;
  for (size_t at = 0; (at = log.find("\\textures\\stone.tga", at)) != std::string::npos; at++)
    listed++;
  EXPECT_EQ(listed, 32u);

  pak.Close(streams.back());
  // The closed stream leaves the list so that the loop at the end does not close it a second time.
  streams.pop_back();
  std::FILE* again = pak.Open(path.c_str(), "rb", false, false);
  EXPECT_NE(again, nullptr);
  streams.push_back(again);
  for (std::FILE* stream : streams) pak.Close(stream);
}

TEST_F(PakFileTest, SeekZeroReturnsToTheEntryStart) {
  CPakFile pak;
  Build(pak, Root / "test.pak");
  std::FILE* stream = pak.Open(Entry("\\textures\\stone.tga").c_str(), "rb", false, false);
  ASSERT_NE(stream, nullptr);
  // The slot ties a stream to its directory entry, whose offset counts from the start of the
  // archive file.
  const sPakEntry* entry = pak.FindSlot(stream);
  ASSERT_NE(entry, nullptr);
  std::string first = ReadStream(stream, 1000);
  EXPECT_FALSE(pak.Eof(stream));
  EXPECT_EQ(pak.Seek(stream, 0, SEEK_SET), 0);
  // Seek counts from the start of the entry, while ftell on the same stream gives the place in the
  // archive file, so position 0 shows as the entry's offset.
  EXPECT_EQ(std::ftell(stream), long(entry->offset));
  EXPECT_EQ(ReadStream(stream, 1000), first);
  std::vector<uint8_t> expected = RandomBytes(30000, 7);
  EXPECT_EQ(first, std::string(expected.begin(), expected.begin() + 1000));
  pak.Close(stream);
  // Closing frees the slot, so the stream no longer leads to an entry.
  EXPECT_EQ(pak.FindSlot(stream), nullptr);
}

TEST_F(PakFileTest, CompressedEntriesExtractIntoATemporaryFileRemovedOnClose) {
  CPakFile pak;
  Build(pak, Root / "test.pak");
  // A user folder of the test's own: other test programs make temporaries in the shared one.
  test_support::ScopedEnv home("DUNVARROW_HOME", (Root / "home").c_str());
  // rfind with position 0 can match only at the very start, so this counts names beginning with
  // "fisav".
  auto temporaries = [] {
    int count = 0;
    for (const auto& item : fs::directory_iterator(Sys_GetUserFolder()))
      count += item.path().filename().string().rfind("fisav", 0) == 0;
    return count;
  };
  int before = temporaries();
  // The last argument asks for extraction, so the stream reads the expanded text and not the gzip
  // bytes.
  std::FILE* stream = pak.Open(Entry("\\scenes\\riverside\\scene.scb").c_str(), "rt", false, true);
  ASSERT_NE(stream, nullptr);
  // Far more is asked for than the 11 bytes of text, so the read has to end with the extracted
  // file.
  EXPECT_EQ(ReadStream(stream, 100), "scene text\n");
  EXPECT_EQ(pak.Close(stream), 0);
  EXPECT_EQ(temporaries(), before);

  EXPECT_TRUE(pak.ExtractEntry(Entry("\\scenes\\riverside\\scene.scb").c_str(),
                               (Root / "out.sce").string().c_str()));
  EXPECT_EQ(ReadBytes(Root / "out.sce"), ReadBytes(Root / "data/scenes/riverside/scene.sce"));
  // An entry that is not a gzip member of its stored length does not extract.
  testing::internal::CaptureStderr();
  // Material.set was packed uncompressed, so its bytes are no gzip member.
  EXPECT_FALSE(pak.ExtractEntry(Entry("\\globals\\Material.set").c_str(),
                                (Root / "bad").string().c_str()));
  testing::internal::GetCapturedStderr();
}

// A compressed entry expands only when its member is sound and lies inside the entry: a member
// running past the entry would expand bytes that belong to the next one. Whatever expands it (an
// extraction, an extracting open, the chunk reader), a failure leaves an existing target as it
// was and no temporary beside it.
TEST_F(PakFileTest, CompressedEntriesExpandOnlyFromASoundMemberInsideTheEntry) {
  // Random bytes barely compress, so the member stays about as long as the source.
  WriteBytes(Root / "plain", RandomBytes(3000, 9));
  ASSERT_EQ(GzipFile((Root / "plain").string().c_str(), (Root / "member").string().c_str()), 0);
  const std::vector<uint8_t> sound = ReadBytes(Root / "member");
  std::string member(sound.begin(), sound.end());
  std::string badCrc = member;
  // The trailer is the last eight bytes and starts with the CRC, so this flips bits in the
  // checksum's first byte and leaves the compressed data as it was.
  badCrc[badCrc.size() - 8] ^= 0x55;
  const struct {
    const char* what;
    std::string bytes;
    // Eight bytes less leaves the trailer outside the entry, although the archive still holds it;
    // in the second case the size is true and only the CRC is wrong.
    uint32_t recordedSize;  // as the directory records the entry
  } cases[] = {
      {"a member running past its entry", member, uint32_t(member.size() - 8)},
      {"a member with a wrong CRC", badCrc, uint32_t(badCrc.size())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> archive =
        test_support::PakArchiveBytes({{"\\a.gz", c.bytes}, {"\\b.txt", "next"}});
    // The last four bytes of an archive hold the place of its directory. A record there starts
    // with the offset, then the size, so adding 4 reaches the size of the first entry.
    const uint32_t directory = LoadU32(archive.data() + archive.size() - 4);
    StoreU32(archive.data() + directory + 4, c.recordedSize);
    WriteBytes(Root / "members.pak", archive);
    CPakFile pak;
    ASSERT_TRUE(pak.Load((Root / "members.pak").string().c_str()));
    const std::string entry = Entry("\\a.gz");
    // The listing is taken before "out" is written, so once that is removed a difference can only
    // be a file left behind.
    const std::vector<std::string> before = FolderNames(Root);
    WriteText(Root / "out", "old");

    testing::internal::CaptureStderr();
    EXPECT_FALSE(pak.ExtractEntry(entry.c_str(), (Root / "out").string().c_str()));
    EXPECT_EQ(pak.Open(entry.c_str(), "rb", false, true), nullptr);
    // The third way in: the chunk reader expands the entry by itself, so it needs the archive and
    // the compressed flag set before it opens.
    CChunkFile chunks;
    chunks.Compressed = true;
    chunks.Pak = &pak;
    EXPECT_FALSE(chunks.Open(CChunkFile::MODE_READ, entry.c_str()));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Cannot expand the pakfile entry"), std::string::npos) << log;
    EXPECT_NE(log.find("Cannot read the compressed chunk file"), std::string::npos) << log;
    // The old three bytes must survive, which rules out writing straight into the target before
    // the member has been checked.
    EXPECT_EQ(ReadBytes(Root / "out"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    fs::remove(Root / "out");
    EXPECT_EQ(FolderNames(Root), before);
  }
}

TEST_F(PakFileTest, WholeArchivesSaveAndEntriesRemove) {
  CPakFile writer;
  // With the second argument true the file must exist in the data folder, which is why the missing
  // one below is refused; the third asks for compression.
  EXPECT_TRUE(writer.AddEntry(Entry("\\globals\\Material.set").c_str(), true, false));
  EXPECT_TRUE(writer.AddEntry(Entry("\\textures\\stone.tga").c_str(), true, true));
  // Adding a name twice succeeds without a second entry, so the count stays at 2.
  EXPECT_TRUE(writer.AddEntry(Entry("\\globals\\Material.set").c_str(), true, false));  // again
  EXPECT_FALSE(writer.AddEntry(Entry("\\globals\\none").c_str(), true, false));
  EXPECT_EQ(writer.GetEntryCount(), 2);
  ASSERT_TRUE(writer.Save((Root / "whole.pak").string().c_str()));

  CPakFile pak;
  ASSERT_TRUE(pak.Load((Root / "whole.pak").string().c_str()));
  ASSERT_EQ(pak.GetEntryCount(), 2);
  // Extraction accepts only gzip members, so this also proves that the entry was saved compressed.
  EXPECT_TRUE(pak.ExtractEntry(Entry("\\textures\\stone.tga").c_str(),
                               (Root / "stone").string().c_str()));
  EXPECT_EQ(ReadBytes(Root / "stone"), RandomBytes(30000, 7));
  EXPECT_TRUE(pak.RemoveEntry(Entry("\\GLOBALS\\material.set").c_str()));
  EXPECT_EQ(pak.GetEntryCount(), 1);
  // The entry behind the removed one moves down to index 0.
  EXPECT_STREQ(pak.GetEntryName(0), "\\textures\\stone.tga");
}

// A hand-made archive: one entry "abc" named "\a.txt".
std::vector<uint8_t> HandMadeArchive() {
  // 38 bytes in all: 15 for the header, contents and the word after them, 8 for offset and size, 4
  // for the name length, 7 for the name and 4 for the place of the directory. The tests below
  // overwrite fields at these fixed positions, so moving one means changing them too.
  std::vector<uint8_t> bytes(15 + 8 + 4 + 7 + 4);
  uint8_t* p = bytes.data();
  // The header is the version, 1, followed by the number of entries.
  StoreU32(p, 1);
  StoreU32(p + 4, 1);
  std::memcpy(p + 8, "abc", 3);
  StoreU32(p + 11, 0x1A);
  // The contents start right after the 8-byte header.
  StoreU32(p + 15, 8);   // offset
  StoreU32(p + 19, 3);   // size
  StoreU32(p + 23, 7);   // name length with its NUL
  // Seven bytes take the NUL along. The slash is deliberate input for the parsing test, which
  // expects a backslash back.
  std::memcpy(p + 27, "/a.txt", 7);
  // The directory begins at 8 + 3 + 4 = 15, and this closing word is what leads a reader to it.
  StoreU32(p + 34, 15);  // D
  return bytes;
}

TEST_F(PakFileTest, HandMadeArchiveParses) {
  WriteBytes(Root / "hand.pak", HandMadeArchive());
  CPakFile pak;
  ASSERT_TRUE(pak.Load((Root / "hand.pak").string().c_str()));
  EXPECT_STREQ(pak.GetEntryName(0), "\\a.txt");  // slashes read as backslashes
  std::FILE* stream = pak.Open(Entry("\\A.TXT").c_str(), "rb", false, false);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(ReadStream(stream, pak.GetSize(stream)), "abc");
  pak.Close(stream);

  // Twelve bytes: version 1, no entries, and a directory place of 8, directly behind the header.
  // Loading it into the same object must also drop the entry read before.
  WriteBytes(Root / "empty.pak", {1, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0});
  ASSERT_TRUE(pak.Load((Root / "empty.pak").string().c_str()));
  EXPECT_EQ(pak.GetEntryCount(), 0);

  // Dots that do not make a whole ".." step lead nowhere.
  for (const char* name : {"\\a..bc", "/.../x", "\\.\\ab"}) {
    std::vector<uint8_t> bytes = HandMadeArchive();
    // Six bytes replace the name and leave the NUL at position 33, so the recorded length of 7
    // still holds. The last name is one character shorter and brings its own NUL as the sixth
    // byte.
    std::memcpy(bytes.data() + 27, name, 6);
    WriteBytes(Root / "dots.pak", bytes);
    EXPECT_TRUE(pak.Load((Root / "dots.pak").string().c_str())) << name;
    EXPECT_EQ(pak.GetEntryCount(), 1) << name;
  }
}

// Names differing only in case or slashes share a lookup key, so they meet in one probe run of
// the index: the first in table order must win, and the builder's own lookup must still tell a
// slash from a backslash while the reading ones do not.
TEST_F(PakFileTest, NamesSharingALookupKeyKeepTableOrderAndTheSlashRules) {
  WriteBytes(Root / "same.pak", test_support::PakArchiveBytes({{"\\Dir\\x", "first"},
                                                               {"/dir/X", "second"},
                                                               {"\\dir\\y", "other"}}));
  CPakFile pak;
  ASSERT_TRUE(pak.Load((Root / "same.pak").string().c_str()));
  // Opens quietly, since a missing name is an expected answer here and comes back as "(none)".
  auto contents = [&](const char* relative) -> std::string {
    std::FILE* stream = pak.Open(Entry(relative).c_str(), "rb", true, false);
    if (!stream) return "(none)";
    std::string text = ReadStream(stream, pak.GetSize(stream));
    pak.Close(stream);
    return text;
  };
  const struct {
    const char* relative;
    const char* contents;
  } cases[] = {{"\\dir\\x", "first"}, {"/DIR/X", "first"}, {"\\dir/Y", "other"},
               {"\\dir\\z", "(none)"}};
  for (const auto& c : cases) EXPECT_EQ(contents(c.relative), c.contents) << c.relative;
  EXPECT_TRUE(pak.RemoveEntry(Entry("/dir/x").c_str()));
  // Removing takes the first match in table order, so the entry it had hidden is now the one
  // found.
  EXPECT_EQ(contents("\\dir\\x"), "second");

  CPakFile writer;
  // With the second argument false no file has to exist, so bare names can be added.
  EXPECT_TRUE(writer.AddEntry(Entry("/dir/x").c_str(), false, false));
  EXPECT_TRUE(writer.AddEntry(Entry("\\dir\\x").c_str(), false, false));  // another name here
  EXPECT_TRUE(writer.AddEntry(Entry("\\DIR\\X").c_str(), false, false));  // already there
  ASSERT_EQ(writer.GetEntryCount(), 2);
  // Reading lookups convert only the requested name: the stored "/dir/x" is never found.
  EXPECT_TRUE(writer.RemoveEntry(Entry("/dir/x").c_str()));
  // The request was turned into "\dir\x" and removed that entry, so the one stored with slashes is
  // left. Load avoids this by converting the stored names as well.
  EXPECT_STREQ(writer.GetEntryName(0), "/dir/x");
  EXPECT_FALSE(writer.Exists(Entry("/dir/x").c_str()));
}

// A thousand names pass through every index size up to 2048 slots and share many home slots on
// the way; a removal moves every later entry down one place.
TEST_F(PakFileTest, LookupsFollowGrowthRemovalAndClearing) {
  auto path = [this](int i) { return Entry(("\\many\\entry" + std::to_string(i)).c_str()); };
  const int kCount = 1000, kRemoved = 10;
  CPakFile pak;
  // Names alone are enough here, so no files are written. AddEntry looks for the name first, so a
  // wrong match would show as a missing entry in the count.
  for (int i = 0; i < kCount; i++) pak.AddEntry(path(i).c_str(), false, false);
  ASSERT_EQ(pak.GetEntryCount(), kCount);  // no name taken for another one sharing its slot
  EXPECT_TRUE(pak.RemoveEntry(path(kRemoved).c_str()));
  // Gathering the indices lets one failure show the whole pattern, such as everything after the
  // removed entry being off by one.
  std::vector<int> wrong;
  for (int i = 0; i < kCount; i++) {
    if (pak.Exists(path(i).c_str()) != (i != kRemoved)) wrong.push_back(i);
  }
  EXPECT_EQ(wrong, std::vector<int>());
  // Clearing must empty the lookup index along with the table, or this name would still lead to a
  // slot.
  pak.ClearEntries();
  EXPECT_FALSE(pak.Exists(path(0).c_str()));
}

// A session writes the header first and the directory last: the header alone, with no entries,
// is an archive that loads empty. Eight bytes that are not that header are not an archive.
TEST_F(PakFileTest, AnArchiveJustBegunLoadsEmpty) {
  CPakFile writer;
  ASSERT_TRUE(writer.CreateEmpty((Root / "begun.pak").string().c_str()));
  // The writer is still alive here, so the header has to be on disk before the session ends.
  ASSERT_EQ(ReadBytes(Root / "begun.pak"), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
  CPakFile pak;
  EXPECT_TRUE(pak.Load((Root / "begun.pak").string().c_str()));
  EXPECT_EQ(pak.GetEntryCount(), 0);
  EXPECT_FALSE(pak.Exists(Entry("\\globals\\Material.set").c_str()));

  // Each header differs from the valid one in a single field: a count of 1 with nothing behind it,
  // and a version of 2.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } headers[] = {
      {"entries but no directory", {1, 0, 0, 0, 1, 0, 0, 0}},
      {"another version", {2, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& header : headers) {
    SCOPED_TRACE(header.what);
    WriteBytes(Root / "header.pak", header.bytes);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pak.Load((Root / "header.pak").string().c_str()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Broken pakfile"), std::string::npos);
  }
}

TEST_F(PakFileTest, DirectoryInconsistentWithTheFileIsRefused) {
  // The position counts from the start of the hand-made archive: 4 is the entry count, 15 the
  // offset, 19 the size, 23 the name length, 27 the name and 34 the place of the directory.
  struct Damage {
    const char* what;
    size_t at;
    uint32_t value;
    const char* name = nullptr;  // when set, the entry's 6-character name, not the value
  };
  // Each row breaks one rule. A size of 8 at offset 8 ends at 16, one byte into the directory at
  // 15, and a name length of 6 makes the last counted character a "t" where the NUL must be.
  const Damage damages[] = {
      {"directory past the end", 34, 1000},   {"directory inside the header", 34, 4},
      {"count too large", 4, 0x20000000},     {"entry running into the directory", 19, 8},
      {"offset inside the header", 15, 2},    {"name longer than the file", 23, 0x7FFFFFFF},
      {"name without its NUL", 23, 6},        {"empty name", 23, 0},
      {"parent step", 27, 0, "\\..\\ab"},       {"parent step between slashes", 27, 0, "a/../b"},
      {"leading parent step", 27, 0, "..\\abc"}, {"trailing parent step", 27, 0, "/ab/.."},
  };
  CPakFile pak;
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    // Every round starts from a sound archive, so the refusal is due to this one damage.
    std::vector<uint8_t> bytes = HandMadeArchive();
    if (damage.name)
      std::memcpy(bytes.data() + damage.at, damage.name, 6);
    else
      StoreU32(bytes.data() + damage.at, damage.value);
    WriteBytes(Root / "broken.pak", bytes);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pak.Load((Root / "broken.pak").string().c_str()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Broken pakfile"), std::string::npos);
    // A refused archive must leave no entries behind, not even those read before the damage was
    // found.
    EXPECT_EQ(pak.GetEntryCount(), 0);
  }
  // Three bytes are too few even for the header.
  WriteBytes(Root / "tiny.pak", {1, 0, 0});
  testing::internal::CaptureStderr();
  EXPECT_FALSE(pak.Load((Root / "tiny.pak").string().c_str()));
  testing::internal::GetCapturedStderr();
}

TEST_F(PakFileTest, OutsideGameModeTheFolderTreeServes) {
  // Overrides the mode set by the fixture; TearDown puts back the one from before the test.
  gFileSystem.SetGameMode(false);
  CPakFile pak;  // never loaded
  std::FILE* stream = pak.Open(Entry("\\globals\\Material.set").c_str(), "rb", false, false);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(pak.GetSize(stream), 10);
  EXPECT_EQ(pak.Close(stream), 0);
  // In the folder tree a name may hold a wildcard, and "*.set" is met by Material.set.
  EXPECT_TRUE(pak.Exists(Entry("\\globals\\*.set").c_str()));
}

// The build packs data/ beside the program; the globals archive gives the project settings file
// back byte for byte.
TEST_F(PakFileTest, BuiltGlobalsArchiveHoldsTheSettingsFile) {
  // Both variables come from the test runner, and without them there is no build to look at, so
  // the test is skipped and does not fail.
  const char* game = std::getenv("DUNVARROW_GAME");
  const char* source = std::getenv("DUNVARROW_SOURCE");
  if (!game || !source) GTEST_SKIP() << "run through ctest";
  fs::path built = fs::path(game).parent_path() / "data";
  // From here on Data() is the built folder and no longer the scratch one, so the archive path and
  // the entry name both follow it.
  SetDataFolder(built);
  CPakFile pak;
  ASSERT_TRUE(pak.Load((Data() + "\\globals.pak").c_str()));
  std::FILE* stream = pak.Open((Data() + "\\globals\\ferrymans_toll.feel").c_str(), "rt", false,
                               false);
  ASSERT_NE(stream, nullptr);
  std::string text = ReadStream(stream, pak.GetSize(stream));
  pak.Close(stream);
  // The comparison goes back to the source tree, so it covers the packing done by the build as
  // well as the reading.
  std::vector<uint8_t> expected = ReadBytes(fs::path(source) / "data/globals/ferrymans_toll.feel");
  EXPECT_EQ(text, std::string(expected.begin(), expected.end()));
}

}  // namespace
