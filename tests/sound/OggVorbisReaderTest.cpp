// The Ogg Vorbis reader over files made by sox: the stream's format, blocks of 16-bit PCM with
// two channels interleaved, clamped full-scale samples, and the warnings of data that is not a
// Vorbis stream, ends inside its headers or loses pages.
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
#include "SoundFolderSandbox.h"

namespace {

namespace fs = std::filesystem;

class OggVorbisReaderTest : public test_support::SoundFolderSandbox {
 protected:

  // An Ogg file made by sox in the sounds folder from the synth arguments; its bytes.
  static std::string MakeOgg(const std::string& name, const std::string& synth, int channels) {
    const fs::path path = fs::path("Sounds") / name;
    const std::string command = "sox -q -V1 -n -r 44100 -c " + std::to_string(channels) + " \"" +
                                path.string() + "\" synth " + synth;
    if (std::system(command.c_str()) != 0) return std::string();
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Every sample the reader decodes, with the number of blocks.
  static std::vector<int16_t> DecodeAll(COggVorbisReader& reader, int* blocks) {
    std::vector<int16_t> samples;
    *blocks = 0;
    while (reader.Decode()) {
      EXPECT_GT(reader.OutputBytes, 0);
      EXPECT_LE(reader.OutputBytes, int(COggVorbisReader::kOutputBytes));
      for (int i = 0; i + 1 < reader.OutputBytes; i += 2)
        samples.push_back(int16_t(LoadU16(reader.Output + i)));
      ++*blocks;
    }
    EXPECT_EQ(reader.OutputBytes, 0) << "the end leaves an empty block";
    return samples;
  }

  // Sign changes along every step-th sample from first: twice the frequency per second of tone.
  static int Crossings(const std::vector<int16_t>& samples, size_t first, size_t step) {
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
  EXPECT_GE(blocks, 44100 / 4096);
  EXPECT_NEAR(Crossings(samples, 0, 1), 880, 4);
  EXPECT_FALSE(reader.Decode()) << "the end stays the end";
}

TEST_F(OggVorbisReaderTest, TwoChannelsAreInterleavedFromMemory) {
  const std::string bytes = MakeOgg("pair.ogg", "1 sine 300 sine 1000", 2);
  ASSERT_FALSE(bytes.empty());
  COggVorbisReader reader;
  ASSERT_TRUE(reader.Open(nullptr, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_EQ(reader.GetChannels(), 2);
  int blocks = 0;
  const std::vector<int16_t> samples = DecodeAll(reader, &blocks);
  EXPECT_EQ(samples.size(), 2u * 44100);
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
  for (int16_t s : samples) highest = std::max(highest, std::abs(int(s)));
  EXPECT_GE(highest, 32767);
  EXPECT_NEAR(Crossings(samples, 0, 1), 100, 6);
}

TEST_F(OggVorbisReaderTest, DataThatIsNoVorbisStreamIsRefusedWithItsWarning) {
  std::string whole = MakeOgg("whole.ogg", "1 sine 440", 1);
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
    testing::internal::CaptureStderr();
    COggVorbisReader reader;
    EXPECT_FALSE(
        reader.Open(nullptr, reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()))
        << c.name;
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
  EXPECT_LT(samples.size(), 4u * 44100);
  EXPECT_GT(samples.size(), 44100u / 2) << "decoding went on after the hole";
}

TEST_F(OggVorbisReaderTest, AFileTooLargeToHoldIsRefused) {
  const fs::path path = fs::path("Sounds") / "huge.ogg";
  MakeOgg("huge.ogg", "0.1 sine 440", 1);
  fs::resize_file(path, uintmax_t(COggVorbisReader::kMaxFileBytes) + 1);
  testing::internal::CaptureStderr();
  COggVorbisReader reader;
  EXPECT_FALSE(reader.Open("Sounds/huge.ogg", nullptr, 0));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("huge.ogg"), std::string::npos) << log;
  fs::remove(path);
}

TEST_F(OggVorbisReaderTest, AWaveEncodedAsOggDecodesToItsLength) {
  const std::string command =
      "sox -q -V1 -n -r 44100 -c 1 -b 16 -e signed-integer Sounds/line.wav synth 1 sine 440";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(EncodeWavToOgg("Sounds/line.ogg", "Sounds/line.wav", 0.4f));
  std::ifstream in("Sounds/line.ogg", std::ios::binary);
  const std::string ogg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(ogg.find("ENCODER=ttsgenerated_text"), std::string::npos);
  COggVorbisReader reader;
  ASSERT_TRUE(reader.Open("Sounds/line.ogg", nullptr, 0));
  EXPECT_EQ(reader.GetChannels(), 1);
  EXPECT_EQ(reader.GetRate(), 44100);
  int blocks = 0;
  const std::vector<int16_t> samples = DecodeAll(reader, &blocks);
  EXPECT_NEAR(double(samples.size()), 44100.0, 44100 * 0.02);
  EXPECT_NEAR(Crossings(samples, 0, 1), 880, 8);

  // A header whose data chunk does not stand at byte 36 is refused, and nothing is written.
  std::string wav;
  {
    std::ifstream plain("Sounds/line.wav", std::ios::binary);
    wav.assign(std::istreambuf_iterator<char>(plain), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(wav.size(), 44u);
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
