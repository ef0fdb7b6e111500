#include "core/GzStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "FileTestSupport.h"
#include "core/FileUtilities.h"
#include "core/LittleEndian.h"

namespace {

using namespace filetest;

class GzStreamTest : public ScratchTest {
 protected:
  std::string PathOf(const char* name) { return (Root / name).string(); }

  void WriteMember(const std::string& path, const std::vector<uint8_t>& data) {
    GzStream* stream = GzOpen(path.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    if (!data.empty()) {
      ASSERT_EQ(GzWrite(stream, data.data(), unsigned(data.size())), int(data.size()));
    }
    ASSERT_EQ(GzClose(stream), 0);
  }

  // A reading stream at a byte offset of the file; the file is closed with the stream's end.
  GzStream* OpenAt(const std::string& path, long offset) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return nullptr;
    std::fseek(file, offset, SEEK_SET);
    GzStream* stream = GzOpenMember(file, -1);
    std::fclose(file);
    return stream;
  }

  std::vector<uint8_t> ReadAll(GzStream* stream) {
    std::vector<uint8_t> all;
    uint8_t block[1000];
    int got;
    while ((got = GzRead(stream, block, sizeof block)) > 0) all.insert(all.end(), block, block + got);
    return all;
  }
};

TEST_F(GzStreamTest, EmptyMemberHasItsPrefixAndHeaderAndReadsBackEmpty) {
  std::string path = PathOf("empty.gz");
  WriteMember(path, {});
  std::vector<uint8_t> bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), 28u);
  const std::vector<uint8_t> start = {0, 0, 0, 0, 20, 0, 0, 0, 0x1F, 0x8B, 8, 0,
                                      0, 0, 0, 0, 0, 11};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 18), start);

  GzStream* stream = OpenAt(path, 0);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(GzGetStoredLength(stream), 0u);
  uint8_t byte;
  EXPECT_EQ(GzRead(stream, &byte, 1), 0);
  EXPECT_EQ(GzClose(stream), 0);
}

TEST_F(GzStreamTest, MembersBackToBackReadIndependently) {
  std::vector<uint8_t> first = RandomBytes(5000, 1), second = RandomBytes(3000, 2);
  WriteMember(PathOf("a"), first);
  WriteMember(PathOf("b"), second);
  std::vector<uint8_t> joined = ReadBytes(PathOf("a"));
  const long secondAt = long(joined.size());
  std::vector<uint8_t> b = ReadBytes(PathOf("b"));
  joined.insert(joined.end(), b.begin(), b.end());
  WriteBytes(PathOf("joined"), joined);

  GzStream* stream = OpenAt(PathOf("joined"), 0);
  ASSERT_NE(stream, nullptr);
  // A read for more than the member holds gives what is there, then 0.
  std::vector<uint8_t> got(8000);
  EXPECT_EQ(GzRead(stream, got.data(), 8000), 5000);
  got.resize(5000);
  EXPECT_EQ(got, first);
  EXPECT_EQ(GzRead(stream, got.data(), 10), 0);
  GzClose(stream);

  stream = OpenAt(PathOf("joined"), secondAt);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(ReadAll(stream), second);
  GzClose(stream);
}

TEST_F(GzStreamTest, CorruptCrcFailsTheNextRead) {
  std::vector<uint8_t> data = RandomBytes(4000, 3);
  WriteMember(PathOf("m"), data);
  std::vector<uint8_t> bytes = ReadBytes(PathOf("m"));
  bytes[bytes.size() - 8] ^= 0xFF;  // the trailer's CRC
  WriteBytes(PathOf("m"), bytes);

  GzStream* stream = OpenAt(PathOf("m"), 0);
  ASSERT_NE(stream, nullptr);
  std::vector<uint8_t> got(4000);
  EXPECT_EQ(GzRead(stream, got.data(), 4000), 4000);
  EXPECT_EQ(got, data);
  EXPECT_EQ(GzRead(stream, got.data(), 1), -1);
  EXPECT_LT(GzClose(stream), 0);
}

TEST_F(GzStreamTest, SeekingBackRereadsTheSameBytes) {
  std::vector<uint8_t> data = RandomBytes(50000, 4);
  WriteMember(PathOf("m"), data);
  GzStream* stream = OpenAt(PathOf("m"), 0);
  ASSERT_NE(stream, nullptr);
  std::vector<uint8_t> once(30000), twice(30000);
  ASSERT_EQ(GzRead(stream, once.data(), 30000), 30000);
  EXPECT_EQ(GzTell(stream), 30000);
  EXPECT_EQ(GzSeek(stream, 0, SEEK_SET), 0);
  ASSERT_EQ(GzRead(stream, twice.data(), 30000), 30000);
  EXPECT_EQ(once, twice);
  // Forward and relative seeks land where asked.
  EXPECT_EQ(GzSeek(stream, 1000, SEEK_CUR), 31000);
  uint8_t byte;
  ASSERT_EQ(GzRead(stream, &byte, 1), 1);
  EXPECT_EQ(byte, data[31000]);
  EXPECT_EQ(GzSeek(stream, 0, SEEK_END), -1);
  GzClose(stream);
}

TEST_F(GzStreamTest, GzipThenGunzipRestoresTheFile) {
  std::vector<uint8_t> data = RandomBytes(100 * 1024, 5);
  WriteBytes(Root / "plain", data);
  WriteText(Root / "packed", "an older packed file");
  WriteText(Root / "unpacked", "an older unpacked file");
  ASSERT_EQ(GzipFile(PathOf("plain").c_str(), PathOf("packed").c_str()), 0);
  ASSERT_EQ(GunzipFile(PathOf("packed").c_str(), PathOf("unpacked").c_str()), 1);
  EXPECT_EQ(ReadBytes(Root / "unpacked"), data);
  EXPECT_EQ(FolderNames(Root), (std::vector<std::string>{"data", "packed", "plain", "unpacked"}));
}

// CRC-32 as RFC 1952 defines it, bit by bit: the oracle for trailers made by hand.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; i++) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; bit++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// A reader that takes exactly the stored length in one read and stops there must still learn
// of a bad trailer, also when the bytes after its last data byte lie beyond the piece of input
// that gave that byte. Stored (level 0) members with a flush before their end put their last
// data byte at every offset around the 16 KiB pieces the stream reads its input in, and leave
// blocks after it that give no byte.
TEST_F(GzStreamTest, AReaderStoppingAtTheStoredLengthStillMeetsABadTrailer) {
  for (unsigned size = 16300; size < 16420; size++) {
    const std::vector<uint8_t> data = RandomBytes(size, size);
    GzStream* writer = GzOpen(PathOf("m").c_str(), "wb0");
    ASSERT_NE(writer, nullptr);
    ASSERT_EQ(GzWrite(writer, data.data(), size), int(size));
    ASSERT_EQ(GzFlush(writer, 2 /* sync flush */), 0);
    ASSERT_EQ(GzClose(writer), 0);
    std::vector<uint8_t> member = ReadBytes(PathOf("m"));
    member[member.size() - 8] ^= 0xFF;
    WriteBytes(Root / "m", member);

    GzStream* reader = OpenAt(PathOf("m"), 0);
    ASSERT_NE(reader, nullptr);
    std::vector<uint8_t> got(size);
    EXPECT_EQ(GzRead(reader, got.data(), size), int(size)) << size;
    EXPECT_LT(GzClose(reader), 0) << size;
  }
}

void AddToField(std::vector<uint8_t>& bytes, size_t at, int32_t change) {
  StoreU32(bytes.data() + at, LoadU32(bytes.data() + at) + uint32_t(change));
}

// Members whose deflate data are whole but whose prefix or trailer disagrees with them. Every
// reader must see the fault: one reading in blocks larger than the member (so it stops at the
// stored length without ever asking for more), and the file conversion, which must also keep the
// target it would have replaced.
TEST_F(GzStreamTest, MembersDisagreeingWithTheirPrefixOrTrailerFailEveryReader) {
  const std::vector<uint8_t> data = RandomBytes(4000, 11);
  WriteMember(PathOf("sound"), data);
  const std::vector<uint8_t> sound = ReadBytes(PathOf("sound"));
  fs::remove(Root / "sound");
  typedef void (*Damage)(std::vector<uint8_t>& member, const std::vector<uint8_t>& data);
  const struct {
    const char* what;
    Damage damage;
  } cases[] = {
      {"a wrong CRC", [](std::vector<uint8_t>& m, const std::vector<uint8_t>&) {
         m[m.size() - 8] ^= 0xFF;
       }},
      {"a wrong length in the trailer", [](std::vector<uint8_t>& m, const std::vector<uint8_t>&) {
         AddToField(m, m.size() - 4, 1);
       }},
      {"the trailer cut off, the prefix cut with it",
       [](std::vector<uint8_t>& m, const std::vector<uint8_t>&) {
         m.resize(m.size() - 8);
         AddToField(m, 4, -8);
       }},
      {"a stored length above what the member holds",
       [](std::vector<uint8_t>& m, const std::vector<uint8_t>&) { AddToField(m, 0, 1); }},
      {"a stored length below what the member holds",
       [](std::vector<uint8_t>& m, const std::vector<uint8_t>&) { AddToField(m, 0, -100); }},
      {"more bytes than prefix and trailer announce",
       [](std::vector<uint8_t>& m, const std::vector<uint8_t>& d) {
         const uint32_t announced = uint32_t(d.size() - 100);
         StoreU32(m.data(), announced);
         StoreU32(m.data() + m.size() - 8, Crc32(d.data(), announced));
         StoreU32(m.data() + m.size() - 4, announced);
       }},
  };
  std::vector<uint8_t> block(64 * 1024);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> member = sound;
    c.damage(member, data);
    WriteBytes(Root / "bad", member);

    GzStream* stream = OpenAt(PathOf("bad"), 0);
    ASSERT_NE(stream, nullptr);
    size_t total = 0;
    int got;
    while ((got = GzRead(stream, block.data(), unsigned(block.size()))) > 0) total += size_t(got);
    EXPECT_LE(total, GzGetStoredLength(stream));
    EXPECT_EQ(got, -1);
    EXPECT_LT(GzClose(stream), 0);

    stream = OpenAt(PathOf("bad"), 0);
    ASSERT_NE(stream, nullptr);
    std::string whole = "stale";
    EXPECT_EQ(GzReadWhole(stream, whole), 0);
    EXPECT_TRUE(whole.empty());
    EXPECT_EQ(GzRead(stream, block.data(), 1), -1);
    EXPECT_LT(GzClose(stream), 0);

    WriteText(Root / "out", "old");
    testing::internal::CaptureStderr();
    EXPECT_EQ(GunzipFile(PathOf("bad").c_str(), PathOf("out").c_str()), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot expand"), std::string::npos);
    EXPECT_EQ(ReadBytes(Root / "out"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(FolderNames(Root), (std::vector<std::string>{"bad", "data", "out"}));
  }
}

// A member read whole gives what streaming gives, and leaves its stream as a streamed read to
// the end would: reads give 0, a rewind streams it again. A stored member, and one already read
// from, are left to streaming.
TEST_F(GzStreamTest, WholeReadsGiveTheStreamedBytesOrLeaveTheStreamToGzRead) {
  const std::vector<uint8_t> data = RandomBytes(70000, 21);
  WriteMember(PathOf("m"), data);
  std::vector<uint8_t> member = ReadBytes(PathOf("m"));
  member.insert(member.end(), {9, 9, 9});  // a neighbour in an archive, never read
  WriteBytes(Root / "m", member);
  GzStream* stream = OpenAt(PathOf("m"), 0);
  ASSERT_NE(stream, nullptr);
  std::string whole;
  ASSERT_EQ(GzReadWhole(stream, whole), 1);
  EXPECT_EQ(std::vector<uint8_t>(whole.begin(), whole.end()), data);
  uint8_t byte;
  EXPECT_EQ(GzRead(stream, &byte, 1), 0);
  EXPECT_EQ(GzReadWhole(stream, whole), -1);
  ASSERT_EQ(GzRewind(stream), 0);
  EXPECT_EQ(ReadAll(stream), data);
  EXPECT_EQ(GzClose(stream), 0);

  stream = OpenAt(PathOf("m"), 0);
  ASSERT_EQ(GzRead(stream, &byte, 1), 1);
  EXPECT_EQ(GzReadWhole(stream, whole), -1);
  std::vector<uint8_t> rest = ReadAll(stream);
  rest.insert(rest.begin(), byte);
  EXPECT_EQ(rest, data);
  EXPECT_EQ(GzClose(stream), 0);

  // Stored bytes behind the prefix, without the gzip magic.
  WriteBytes(Root / "stored", {5, 0, 0, 0, 5, 0, 0, 0, 'p', 'l', 'a', 'i', 'n'});
  stream = OpenAt(PathOf("stored"), 0);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(GzReadWhole(stream, whole), -1);
  std::string streamed;
  EXPECT_TRUE(GunzipStreamToBytes(stream, streamed));
  EXPECT_EQ(streamed, "plain");
  GzClose(stream);

  // A prefix announcing far more than its deflate data could ever give is refused unread.
  std::vector<uint8_t> small = ReadBytes(PathOf("m"));
  StoreU32(small.data(), 0xFFFFFFF0u);
  WriteBytes(Root / "huge", small);
  stream = OpenAt(PathOf("huge"), 0);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(GzReadWhole(stream, whole), 0);
  EXPECT_LT(GzClose(stream), 0);
}

TEST_F(GzStreamTest, FailuresOfTheFileConversionsAreReported) {
  WriteText(Root / "plain", "text");
  EXPECT_EQ(GzipFile(PathOf("missing").c_str(), PathOf("packed").c_str()), 1);
  EXPECT_EQ(GzipFile(PathOf("plain").c_str(), PathOf("no-folder/x/packed").c_str()), 1);
  EXPECT_EQ(GunzipFile(PathOf("missing").c_str(), PathOf("out").c_str()), 0);
}

TEST_F(GzStreamTest, TruncatedMemberEndsItsStream) {
  std::vector<uint8_t> data = RandomBytes(60000, 6);
  WriteMember(PathOf("m"), data);
  std::vector<uint8_t> bytes = ReadBytes(PathOf("m"));
  bytes.resize(bytes.size() / 2);
  WriteBytes(Root / "cut", bytes);

  GzStream* stream = OpenAt(PathOf("cut"), 0);
  ASSERT_NE(stream, nullptr);
  std::vector<uint8_t> got = ReadAll(stream);
  EXPECT_LT(got.size(), data.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
  uint8_t byte;
  EXPECT_EQ(GzRead(stream, &byte, 1), 0);
  GzClose(stream);

  stream = OpenAt(PathOf("cut"), 0);
  ASSERT_NE(stream, nullptr);
  std::string whole;
  EXPECT_EQ(GzReadWhole(stream, whole), 0);
  EXPECT_TRUE(whole.empty());
  GzClose(stream);

  testing::internal::CaptureStderr();
  EXPECT_EQ(GunzipFile(PathOf("cut").c_str(), PathOf("out").c_str()), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot expand"), std::string::npos);

  // A prefix cut short opens nothing.
  WriteBytes(Root / "short", {1, 2, 3});
  EXPECT_EQ(OpenAt(PathOf("short"), 0), nullptr);
}

TEST_F(GzStreamTest, ModesAndStreamsAreChecked) {
  EXPECT_EQ(GzOpen(PathOf("x").c_str(), "b"), nullptr);
  EXPECT_EQ(GzDOpen(-1, "rb"), nullptr);
  uint8_t byte = 0;
  EXPECT_EQ(GzRead(nullptr, &byte, 1), -2);
  GzStream* writing = GzOpen(PathOf("w").c_str(), "wb9");
  ASSERT_NE(writing, nullptr);
  EXPECT_EQ(GzRead(writing, &byte, 1), -2);
  // Forward seeks while writing fill with zeros; backward ones fail.
  EXPECT_EQ(GzSeek(writing, 100, SEEK_SET), 100);
  EXPECT_EQ(GzSeek(writing, 50, SEEK_SET), -1);
  EXPECT_EQ(GzClose(writing), 0);
  GzStream* reading = OpenAt(PathOf("w"), 0);
  ASSERT_NE(reading, nullptr);
  EXPECT_EQ(ReadAll(reading), std::vector<uint8_t>(100, 0));
  GzClose(reading);

  // Bytes that are not gzip data are read as they are, up to the stored length.
  std::vector<uint8_t> stored = {5, 0, 0, 0, 5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 'X', 'X'};
  WriteBytes(Root / "stored", stored);
  reading = OpenAt(PathOf("stored"), 0);
  ASSERT_NE(reading, nullptr);
  std::vector<uint8_t> got = ReadAll(reading);
  EXPECT_EQ(std::string(got.begin(), got.end()), "hello");
  GzClose(reading);
}

}  // namespace

namespace {

using namespace filetest;

TEST_F(GzStreamTest, TextOperationsRoundTrip) {
  std::string path = (Root / "text.gz").string();
  GzStream* writing = GzOpen(path.c_str(), "wb");
  ASSERT_NE(writing, nullptr);
  EXPECT_EQ(GzPuts(writing, "first line\n"), 11);
  EXPECT_EQ(GzPrintf(writing, "%s %d\n", "second", 2), 9);
  EXPECT_EQ(GzPrintf(writing, "%s", ""), 0);
  EXPECT_EQ(GzPutC(writing, 'z'), 'z');
  EXPECT_EQ(GzFlush(writing, 2 /* full flush */), 0);
  EXPECT_EQ(GzSetParams(writing, 9, 0), 0);
  EXPECT_EQ(GzClose(writing), 0);

  GzStream* reading = OpenAt(path, 0);
  ASSERT_NE(reading, nullptr);
  EXPECT_EQ(GzGetStoredLength(reading), 21u);
  char line[64];
  ASSERT_NE(GzGetS(reading, line, sizeof line), nullptr);
  EXPECT_STREQ(line, "first line\n");
  ASSERT_NE(GzGetS(reading, line, 4), nullptr);
  EXPECT_STREQ(line, "sec");
  GzGetS(reading, line, sizeof line);
  EXPECT_EQ(GzGetC(reading), 'z');
  EXPECT_EQ(GzGetC(reading), -1);
  EXPECT_EQ(GzGetS(reading, line, sizeof line), nullptr);
  int error = 0;
  GzError(reading, &error);
  EXPECT_EQ(error, GZ_STREAM_END);
  EXPECT_STREQ(GzError(nullptr, &error), "stream error");
  EXPECT_EQ(GzEof(reading), 1);
  EXPECT_EQ(GzRewind(reading), 0);
  EXPECT_EQ(GzGetC(reading), 'f');
  GzClose(reading);
}

}  // namespace
