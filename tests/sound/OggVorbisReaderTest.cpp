// The Ogg Vorbis reader over files made by sox: the stream's format, blocks of 16-bit PCM with
// two channels interleaved, clamped full-scale samples, the warnings of data that is not a
// Vorbis stream, ends inside its headers or loses pages, chains played to the end of their first
// stream, cut files and files read out of an archive.
#include "sound/OggVorbisReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/LittleEndian.h"
#include "core/PakFile.h"
#include "SoundFolderSandbox.h"
#include "support/PakArchiveBytes.h"

namespace {

namespace fs = std::filesystem;

// Fixture for tests that make their own input. The helpers use paths relative to the current
// directory, so it must hold a Sounds folder, and sox with Ogg support must be reachable from the
// shell. Tests in this file then open the made files by name or pass their bytes to the reader.
class OggVorbisReaderTest : public test_support::SoundFolderSandbox {
 protected:

  // An Ogg file made by sox in the sounds folder from the synth arguments; its bytes.
  static std::string MakeOgg(const std::string& name, const std::string& synth, int channels) {
    // The file stays in the folder after its bytes are returned, so a test can open the same
    // relative path through the reader.
    const fs::path path = fs::path("Sounds") / name;
    // With -n there is no input file: the synth effect makes the signal. Given two tones and two
    // channels, it puts the first tone on the left channel and the second on the right.
    const std::string command = "sox -q -V1 -n -r 44100 -c " + std::to_string(channels) + " \"" +
                                path.string() + "\" synth " + synth;
    // A failed sox run yields an empty string, which callers must assert against before they use
    // the bytes; otherwise a missing tool would look like a fault of the reader.
    if (std::system(command.c_str()) != 0) return std::string();
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Every sample the reader decodes, with the number of blocks.
  static std::vector<int16_t> DecodeAll(COggVorbisReader& reader, int* blocks) {
    // Drains the reader from where it stands to its end, so a second call on the same reader would
    // collect nothing. Samples of all channels land in one list: one second of stereo gives 88,200
    // entries, not 44,100.
    std::vector<int16_t> samples;
    *blocks = 0;
    while (reader.Decode()) {
      // A successful Decode must bring something: an empty block reported as success could keep
      // this loop running for ever.
      EXPECT_GT(reader.OutputBytes, 0);
      EXPECT_LE(reader.OutputBytes, int(COggVorbisReader::kOutputBytes));
      // The output is read as little-endian byte pairs, whatever the host's own byte order. The
      // bound i + 1 keeps the last pair inside the block.
      for (int i = 0; i + 1 < reader.OutputBytes; i += 2)
        samples.push_back(int16_t(LoadU16(reader.Output + i)));
      ++*blocks;
    }
    EXPECT_EQ(reader.OutputBytes, 0) << "the end leaves an empty block";
    return samples;
  }

  // Sign changes along every step-th sample from first: twice the frequency per second of tone.
  static int Crossings(const std::vector<int16_t>& samples, size_t first, size_t step) {
    // Zero counts as positive, so a sample that is exactly zero between a negative and a positive
    // one gives one crossing, not two. For interleaved stereo, step 2 with first 0 follows the
    // left channel and first 1 the right. Lists with no second sample of the channel give 0.
    int crossings = 0;
    for (size_t i = first + step; i < samples.size(); i += step)
      crossings += (samples[i] >= 0) != (samples[i - step] >= 0);
    return crossings;
  }
};

TEST_F(OggVorbisReaderTest, AMonoFileDecodesToItsLengthInBlocks) {
  ASSERT_FALSE(MakeOgg("tone.ogg", "1 sine 440", 1).empty());
  COggVorbisReader reader;
  ASSERT_TRUE(reader.Open("Sounds/tone.ogg", nullptr, 0));
  EXPECT_EQ(reader.GetChannels(), 1);
  EXPECT_EQ(reader.GetRate(), 44100);
  EXPECT_EQ(reader.GetFrames(), 44100);
  int blocks = 0;
  const std::vector<int16_t> samples = DecodeAll(reader, &blocks);
  EXPECT_EQ(samples.size(), 44100u);
  // 44100 / 4096 is 10 in integers: a second of sound has to arrive in at least ten blocks, not in
  // one large one.
  EXPECT_GE(blocks, 44100 / 4096);
  // 440 Hz crosses zero twice a period, so one second gives 880 changes. The margin of 4 allows
  // for the lossy coding and the two ends of the tone.
  EXPECT_NEAR(Crossings(samples, 0, 1), 880, 4);
  EXPECT_FALSE(reader.Decode()) << "the end stays the end";
}

TEST_F(OggVorbisReaderTest, TwoChannelsAreInterleavedFromMemory) {
  const std::string bytes = MakeOgg("pair.ogg", "1 sine 300 sine 1000", 2);
  ASSERT_FALSE(bytes.empty());
  COggVorbisReader reader;
  // A null path with a pointer and a size selects reading from memory. The string is declared
  // before the reader and therefore outlives it.
  ASSERT_TRUE(reader.Open(nullptr, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_EQ(reader.GetChannels(), 2);
  int blocks = 0;
  const std::vector<int16_t> samples = DecodeAll(reader, &blocks);
  // GetFrames counts one frame for both channels, while this list holds a sample for each, hence
  // the factor of two.
  EXPECT_EQ(samples.size(), 2u * 44100);
  // 300 Hz on the left gives 600 changes and 1,000 Hz on the right 2,000. Swapped channels, or
  // samples laid out one channel after the other, would miss these counts.
  EXPECT_NEAR(Crossings(samples, 0, 2), 600, 4);
  EXPECT_NEAR(Crossings(samples, 1, 2), 2000, 4);
}

TEST_F(OggVorbisReaderTest, FullScaleSamplesAreClampedNotWrapped) {
  // A full-scale square wave overshoots past 1.0 once encoded: clamped, each half period keeps
  // its sign; wrapped, the overshoot would flip it.
  ASSERT_FALSE(MakeOgg("square.ogg", "0.5 square 100 gain 3", 1).empty());
  COggVorbisReader reader;
  ASSERT_TRUE(reader.Open("Sounds/square.ogg", nullptr, 0));
  int blocks = 0;
  const std::vector<int16_t> samples = DecodeAll(reader, &blocks);
  int highest = 0;
  // Widened to int before abs, because 32,768, the magnitude of the lowest sample, does not fit in
  // 16 bits.
  for (int16_t s : samples) highest = std::max(highest, std::abs(int(s)));
  EXPECT_GE(highest, 32767);
  // Half a second at 100 Hz holds 50 periods, or 100 half periods with 99 changes between them.
  // Each wrapped peak would add two more changes and soon leave the margin of 6.
  EXPECT_NEAR(Crossings(samples, 0, 1), 100, 6);
}

TEST_F(OggVorbisReaderTest, DataThatIsNoVorbisStreamIsRefusedWithItsWarning) {
  std::string whole = MakeOgg("whole.ogg", "1 sine 440", 1);
  // Makes sure that the 120 bytes taken below are a real cut. The first page of a Vorbis stream
  // takes 58 bytes (27 of header, 1 segment length, 30 of identification packet), so the cut falls
  // behind it, among the remaining headers.
  ASSERT_GT(whole.size(), 200u);
  const struct {
    const char* name;
    std::string bytes;
    const char* warning;  // null: refused without a word
  } cases[] = {
      {"text of 4,096 bytes", std::string(4096, 'x'), "(Must not be Vorbis data.)."},
      {"a short text", std::string(100, 'x'), nullptr},
      {"nothing", std::string(), nullptr},
      {"cut inside the headers", whole.substr(0, 120),
       "(End of file before finding all Vorbis headers)."},
  };
  for (const auto& c : cases) {
    // Captured anew for each case, so a warning printed for one input cannot satisfy or spoil the
    // check of the next.
    testing::internal::CaptureStderr();
    COggVorbisReader reader;
    // For the empty case the pointer is still not null and only the size is 0: that is memory with
    // nothing in it, not a missing argument.
    EXPECT_FALSE(
        reader.Open(nullptr, reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()))
        << c.name;
    // A refused reader must stay harmless to ask: Decode reports the end and IsOpen says no,
    // without a Close in between.
    EXPECT_FALSE(reader.Decode()) << c.name;
    EXPECT_FALSE(reader.IsOpen()) << c.name;
    const std::string log = testing::internal::GetCapturedStderr();
    if (c.warning) {
      EXPECT_NE(log.find(std::string("Some kind of error in ogg stream ") + c.warning),
                std::string::npos)
          << c.name << ": " << log;
    } else {
      EXPECT_EQ(log.find("Some kind of error"), std::string::npos) << c.name << ": " << log;
    }
  }
  COggVorbisReader missing;
  EXPECT_FALSE(missing.Open("Sounds/none.ogg", nullptr, 0));
}

TEST_F(OggVorbisReaderTest, LostPagesAreReportedAndDecodingGoesOn) {
  std::string bytes = MakeOgg("long.ogg", "4 sine 440", 1);
  // The damage starts at half the size, so this bound puts it at byte 4,000 or later, and the
  // headers have to survive for Open to succeed.
  ASSERT_GT(bytes.size(), 8000u);
  // Bytes in the middle of the data break the checksum of their page, which is dropped.
  for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) bytes[i] = char(~bytes[i]);
  testing::internal::CaptureStderr();
  COggVorbisReader reader;
  ASSERT_TRUE(reader.Open(nullptr, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  int blocks = 0;
  const std::vector<int16_t> samples = DecodeAll(reader, &blocks);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Corrupt or missing data in bitstream; continuing..."), std::string::npos)
      << log;
  // Four seconds would be 176,400 samples. Fewer must come out, since the samples of the dropped
  // page are not made up for.
  EXPECT_LT(samples.size(), 4u * 44100);
  EXPECT_GT(samples.size(), 44100u / 2) << "decoding went on after the hole";
}

TEST_F(OggVorbisReaderTest, AFileLargerThanAnyWholeReadIsStreamedToItsStreamsEnd) {
  // Zeros after the stream take the file past the size a whole read was once refused at.
  const fs::path path = fs::path("Sounds") / "huge.ogg";
  ASSERT_FALSE(MakeOgg("huge.ogg", "0.1 sine 440", 1).empty());
  // The shift binds before the or: 64 x 1,048,576 + 1 = 67,108,865 bytes. resize_file fills the
  // added part with zeros, which hold no Ogg page.
  fs::resize_file(path, uintmax_t(64) << 20 | 1);
  testing::internal::CaptureStderr();
  COggVorbisReader reader;
  ASSERT_TRUE(reader.Open("Sounds/huge.ogg", nullptr, 0));
  // 0.1 s at 44,100 Hz is 4,410 frames: the length comes from the stream's own pages and the zeros
  // behind them add nothing.
  EXPECT_EQ(reader.GetFrames(), 4410);
  int blocks = 0;
  EXPECT_EQ(DecodeAll(reader, &blocks).size(), 4410u);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("The Ogg file Sounds/huge.ogg goes on after the end of its first stream"),
            std::string::npos)
      << log;
  fs::remove(path);
}

// The pages of an Ogg file: where each starts and ends and its granule position.
struct sPage {
  // Offset of the page's "OggS" mark; end is the offset just past its body, where the next page
  // starts.
  size_t offset;
  size_t end;
  // In a Vorbis stream, the number of frames complete once this page is decoded. Header pages
  // carry 0, and -1 marks a page on which no packet ends.
  int64_t granule;
};

// Walks from page to page by computing each length, so "OggS" bytes inside a body are not mistaken
// for a page. The walk stops at the first place without the mark or with too few bytes for the
// header. A body is not checked against the size, so callers compare the last end with the file's
// length.
std::vector<sPage> Pages(const std::string& bytes) {
  std::vector<sPage> pages;
  size_t at = 0;
  while (at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0) {
    const auto* header = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    // Byte 26 counts the segments and one length byte for each follows the 27 fixed bytes. Two
    // segments of 255 and 45 make a page of 27 + 2 + 300 = 329 bytes.
    const size_t segments = header[26];
    if (at + 27 + segments > bytes.size()) break;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += header[27 + i];
    int64_t granule = 0;
    // The granule stands little-endian in bytes 6 to 13, so it is gathered from byte 13 downwards.
    for (int i = 7; i >= 0; --i) granule = granule << 8 | header[6 + i];
    pages.push_back({at, at + 27 + segments + body, granule});
    at = pages.back().end;
  }
  return pages;
}

TEST_F(OggVorbisReaderTest, AChainPlaysItsFirstStreamInItsFormatWithOneWarning) {
  // Stereo at 44,100 Hz, then mono at 22,050 Hz: two encodings one after the other.
  const std::string first = MakeOgg("first.ogg", "1 sine 440 sine 1000", 2);
  ASSERT_FALSE(first.empty());
  std::string second;
  {
    // MakeOgg fixes the rate at 44,100 Hz, so the second stream, which must differ in rate, needs
    // its own command.
    const std::string command =
        "sox -q -V1 -n -r 22050 -c 1 Sounds/second.ogg synth 0.5 sine 300";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in("Sounds/second.ogg", std::ios::binary);
    second.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(second.empty());
  // Two complete Ogg files written end to end form a valid chained file; no bytes need changing at
  // the seam.
  const std::string chain = first + second;
  std::ofstream("Sounds/chain.ogg", std::ios::binary) << chain;

  for (const bool fromFile : {true, false}) {
    SCOPED_TRACE(fromFile ? "from the file" : "from memory");
    testing::internal::CaptureStderr();
    COggVorbisReader reader;
    ASSERT_TRUE(fromFile ? reader.Open("Sounds/chain.ogg", nullptr, 0)
                         : reader.Open(nullptr, reinterpret_cast<const uint8_t*>(chain.data()),
                                       chain.size()));
    EXPECT_EQ(reader.GetChannels(), 2);
    EXPECT_EQ(reader.GetRate(), 44100);
    EXPECT_EQ(reader.GetFrames(), 44100);
    int blocks = 0;
    const std::vector<int16_t> samples = DecodeAll(reader, &blocks);
    // Had the second stream been played too, its 0.5 s at 22,050 Hz would add 11,025 samples.
    EXPECT_EQ(samples.size(), 2u * 44100);
    EXPECT_NEAR(Crossings(samples, 0, 2), 880, 4);
    EXPECT_NEAR(Crossings(samples, 1, 2), 2000, 4);
    EXPECT_FALSE(reader.Decode());
    const std::string log = testing::internal::GetCapturedStderr();
    const size_t line = log.find("goes on after the end of its first stream: the rest is ignored");
    EXPECT_NE(line, std::string::npos) << log;
    // The search starts one past the first hit, so only a second warning can be found.
    EXPECT_EQ(log.find("goes on after", line + 1), std::string::npos) << "one line: " << log;
    EXPECT_EQ(log.find("Corrupt or missing data"), std::string::npos) << log;
  }

  // The first stream alone ends without a word.
  testing::internal::CaptureStderr();
  COggVorbisReader alone;
  ASSERT_TRUE(alone.Open("Sounds/first.ogg", nullptr, 0));
  int blocks = 0;
  EXPECT_EQ(DecodeAll(alone, &blocks).size(), 2u * 44100);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(OggVorbisReaderTest, ACutFileClaimsTheFramesItsWholePagesDecodeTo) {
  // Noise fills many pages.
  const std::string whole = MakeOgg("cut.ogg", "4 whitenoise", 1);
  const std::vector<sPage> pages = Pages(whole);
  ASSERT_GT(pages.size(), 6u);
  // Proves that the page walk covers the file to its last byte; the cuts below are placed by these
  // offsets.
  ASSERT_EQ(pages.back().end, whole.size());
  // Counts past the header pages, whose granule is 0, and past pages with -1, to the first page
  // that completes sound.
  size_t firstAudio = 0;
  while (firstAudio < pages.size() && pages[firstAudio].granule <= 0) ++firstAudio;
  ASSERT_LT(firstAudio + 2, pages.size());
  const sPage& audio = pages[firstAudio];
  const sPage& middle = pages[pages.size() / 2];
  const struct {
    const char* name;
    size_t size;
    int64_t frames;  // -1: the granule of the middle page
  } cases[] = {
      {"no audio page whole", audio.offset + (audio.end - audio.offset) / 2, 0},
      {"cut inside a middle page's header", middle.end + 10, -1},
      {"cut inside the page after the middle", middle.end + 200, -1},
      {"whole", whole.size(), 4 * 44100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = whole.substr(0, c.size);
    COggVorbisReader reader;
    ASSERT_TRUE(reader.Open(nullptr, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    // The granule of the last whole page is the length to expect. It can be compared with the
    // number of samples directly because the file is mono.
    const int64_t expected = c.frames >= 0 ? c.frames : middle.granule;
    EXPECT_EQ(reader.GetFrames(), expected);
    int blocks = 0;
    EXPECT_EQ(int64_t(DecodeAll(reader, &blocks).size()), expected) << "what it claims, it plays";
  }
}

TEST_F(OggVorbisReaderTest, AnArchiveEntryIsReadWithinItsBounds) {
  // The entry lies between two others; the one after it is an Ogg stream of its own, which a
  // reader running past the entry's end would take for a chained stream.
  const std::string tone = MakeOgg("tone.ogg", "1 sine 440", 1);
  // Unlike the tone in length, pitch and channels, so reading a neighbour by mistake would show in
  // the checks below.
  const std::string other = MakeOgg("other.ogg", "2 sine 300", 2);
  ASSERT_FALSE(tone.empty());
  ASSERT_FALSE(other.empty());
  const std::vector<uint8_t> archive = test_support::PakArchiveBytes(
      {{"\\Sounds\\before.ogg", other}, {"\\Sounds\\tone.ogg", tone},
       {"\\Sounds\\after.ogg", other}});
  std::ofstream("sounds.pak", std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
  // With the loose file gone, only the archive can supply the tone.
  fs::remove(fs::path("Sounds") / "tone.ogg");
  ASSERT_TRUE(gSoundsPak.Load("sounds.pak"));
  gFileSystem.SetGameMode(true);

  testing::internal::CaptureStderr();
  COggVorbisReader reader;
  const std::string path = gFileSystem.GetDataRoot() + "\\Sounds\\tone.ogg";
  // No ASSERT stands between here and the resets below: it would leave the test at once, with game
  // mode on and the archive's entries still loaded for whatever runs next. Results are gathered
  // first and judged afterwards.
  const bool opened = reader.Open(path.c_str(), nullptr, 0);
  int blocks = 0;
  const std::vector<int16_t> samples =
      opened ? DecodeAll(reader, &blocks) : std::vector<int16_t>();
  const int64_t frames = reader.GetFrames();
  reader.Close();
  const std::string log = testing::internal::GetCapturedStderr();
  gFileSystem.SetGameMode(false);
  gSoundsPak.ClearEntries();

  ASSERT_TRUE(opened) << log;
  EXPECT_EQ(frames, 44100);
  EXPECT_EQ(samples.size(), 44100u);
  EXPECT_NEAR(Crossings(samples, 0, 1), 880, 4);
  // An empty log also rules out the warning about a chained stream, which the entry behind this
  // one would cause.
  EXPECT_EQ(log, "");
}

TEST_F(OggVorbisReaderTest, AWaveEncodedAsOggDecodesToItsLength) {
  const std::string command =
      "sox -q -V1 -n -r 44100 -c 1 -b 16 -e signed-integer Sounds/line.wav synth 1 sine 440";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(EncodeWavToOgg("Sounds/line.ogg", "Sounds/line.wav", 0.4f));
  std::ifstream in("Sounds/line.ogg", std::ios::binary);
  const std::string ogg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Comment fields of a Vorbis stream are stored as plain text, so the tag can be searched for in
  // the raw bytes.
  EXPECT_NE(ogg.find("ENCODER=ttsgenerated_text"), std::string::npos);
  COggVorbisReader reader;
  ASSERT_TRUE(reader.Open("Sounds/line.ogg", nullptr, 0));
  EXPECT_EQ(reader.GetChannels(), 1);
  EXPECT_EQ(reader.GetRate(), 44100);
  int blocks = 0;
  const std::vector<int16_t> samples = DecodeAll(reader, &blocks);
  // The encoded length may differ by 2 %, that is 882 samples, where the files made by sox above
  // are held to the exact count.
  EXPECT_NEAR(double(samples.size()), 44100.0, 44100 * 0.02);
  EXPECT_NEAR(Crossings(samples, 0, 1), 880, 8);

  // A header whose data chunk does not stand at byte 36 is refused, and nothing is written.
  std::string wav;
  {
    std::ifstream plain("Sounds/line.wav", std::ios::binary);
    wav.assign(std::istreambuf_iterator<char>(plain), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(wav.size(), 44u);
  // Turns the tag "data" into "Lata" and leaves all else as it was, so the tag alone decides the
  // refusal.
  wav[36] = 'L';
  std::ofstream("Sounds/moved.wav", std::ios::binary) << wav;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(EncodeWavToOgg("Sounds/moved.ogg", "Sounds/moved.wav", 0.4f));
  EXPECT_FALSE(EncodeWavToOgg("Sounds/none.ogg", "Sounds/none.wav", 0.4f));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("is not a WAV file with a plain header"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists("Sounds/moved.ogg"));
}

}  // namespace
