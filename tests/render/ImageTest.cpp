// Images without a GL: the TGA, JPEG and Softimage readers, the TGA writer, the ".texture" file,
// DXT compression and decoding, depth conversion, rescaling and level dropping.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/LittleEndian.h"
#include "render/Image.h"
#include "support/SoftimagePicBytes.h"
#include "support/TestFolder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Binary mode keeps the bytes as given, and the stream closes on return, so a reader opened
// afterwards finds the whole file.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that can't be opened gives an empty vector, so callers check the size before they index
// into the result.
Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A TGA file: header, identification field, colour map and the given pixel bytes as stored.
Bytes TgaFile(int type, int width, int height, int bits, bool topFirst, const Bytes& pixels,
              int idLength = 0, int colorMapLength = 0) {
  // The 18 header bytes start as zero and only the fields the tests vary are filled in. Numbers
  // are little-endian, and map entries are 24 bits, hence three filler bytes for each entry after
  // the identification field.
  Bytes file(18, 0);
  file[0] = uint8_t(idLength);
  file[1] = colorMapLength > 0 ? 1 : 0;
  file[2] = uint8_t(type);
  StoreU16(&file[5], uint16_t(colorMapLength));
  file[7] = colorMapLength > 0 ? 24 : 0;
  StoreU16(&file[12], uint16_t(width));
  StoreU16(&file[14], uint16_t(height));
  file[16] = uint8_t(bits);
  // Bit 0x20 of the descriptor says that the first stored row is the top one; without it the rows
  // run from the bottom up.
  file[17] = topFirst ? 0x20 : 0;
  file.insert(file.end(), size_t(idLength), 'I');
  file.insert(file.end(), size_t(colorMapLength) * 3, 0xEE);
  file.insert(file.end(), pixels.begin(), pixels.end());
  return file;
}

// Pixels whose every byte differs from its neighbours, so shifts and swaps show.
Bytes Pattern(int width, int height, int bytesPerPixel, int seed = 0) {
  Bytes pixels(size_t(width) * height * bytesPerPixel);
  // The product wraps at 256. As 7 is odd, no value comes back within 256 bytes, so a shift by a
  // pixel or a row changes the result.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 + seed);
  return pixels;
}

// The stored (B G R (A)) form of R G B (A) rows, optionally with the rows reversed.
Bytes StoredForm(const Bytes& rgb, int width, int height, int bytesPerPixel, bool reverseRows) {
  Bytes stored(rgb.size());
  const size_t rowBytes = size_t(width) * bytesPerPixel;
  for (int y = 0; y < height; ++y) {
    // With reversed rows, stored row 0 is taken from the last row; with three rows the middle one
    // stays in place.
    const int from = reverseRows ? height - 1 - y : y;
    for (size_t p = 0; p < rowBytes; p += size_t(bytesPerPixel)) {
      const uint8_t* s = &rgb[size_t(from) * rowBytes + p];
      uint8_t* d = &stored[size_t(y) * rowBytes + p];
      for (int c = 0; c < bytesPerPixel; ++c) d[c] = s[c];
      // Swapping the first and third byte turns R G B into B G R and back, with alpha left alone:
      // 1 2 3 4 becomes 3 2 1 4. It needs at least three bytes per pixel.
      std::swap(d[0], d[2]);
    }
  }
  return stored;
}

// Gives each test a folder of its own, made in SetUp and removed with its contents in TearDown, so
// files such as "bad.tga" can be overwritten freely and don't reach another test.
class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = test_support::UniqueTestFolder("image");
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string Path(const char* name) const { return (folder / name).string(); }

  std::filesystem::path folder;
};

// Copies DataSize bytes, which for a compressed image means every level of its chain, not just the
// largest.
Bytes ImageBytes(const CImage& image) {
  return Bytes(image.Pixels, image.Pixels + image.DataSize);
}

// ---------------------------------------------------------------------------------------------
// TGA

TEST_F(ImageTest, TgaRoundTripsAtBothDepthsAndRowOrders) {
  for (int bits : {24, 32}) {
    for (bool topFirst : {false, true}) {
      SCOPED_TRACE(std::to_string(bits) + (topFirst ? " top first" : " bottom first"));
      const int w = 5, h = 3, bytes = bits / 8;
      // Alpha varies across the pattern, which matters at 32 bits: an image whose alpha is 255
      // throughout would load as 24 bits and fail the depth check. Rows of 5 pixels also show that
      // no padding is expected.
      const Bytes rgb = Pattern(w, h, bytes);
      // The loaded image keeps its bottom row first in R G B (A) order, so a top-first file has to
      // hold the same rows reversed to give identical pixels.
      WriteFile(Path("in.tga"),
                TgaFile(2, w, h, bits, topFirst, StoredForm(rgb, w, h, bytes, topFirst)));
      CImage image;
      ASSERT_TRUE(image.LoadTGA(Path("in.tga").c_str()));
      EXPECT_EQ(image.BitsPerPixel, bits);
      EXPECT_EQ(image.DataSize, w * h * bytes);
      EXPECT_EQ(ImageBytes(image), rgb);

      ASSERT_TRUE(image.SaveTGA(Path("out.tga").c_str()));
      Bytes expected = TgaFile(2, w, h, bits, false, StoredForm(rgb, w, h, bytes, false));
      // The writer puts the number of alpha bits into the descriptor, which the TgaFile helper
      // leaves out.
      expected[17] = bits == 32 ? 8 : 0;
      EXPECT_EQ(ReadFile(Path("out.tga")), expected)
          << "written bottom row first, B G R (A), descriptor 8 only for 32 bits";
      CImage again;
      ASSERT_TRUE(again.LoadTGA(Path("out.tga").c_str()));
      EXPECT_EQ(ImageBytes(again), rgb);
    }
  }
}

TEST_F(ImageTest, TgaPixelsFollowTheIdentificationFieldAndColourMap) {
  const Bytes rgb = Pattern(4, 2, 3);
  // Eleven identification bytes move the pixels to offset 18 + 11 = 29; a reader that ignored the
  // field would pick up its filler.
  WriteFile(Path("id.tga"), TgaFile(2, 4, 2, 24, false, StoredForm(rgb, 4, 2, 3, false), 11));
  CImage image;
  ASSERT_TRUE(image.LoadTGA(Path("id.tga").c_str()));
  EXPECT_EQ(ImageBytes(image), rgb);

  const Bytes indices = Pattern(4, 2, 1, 3);
  // Here the pixels start at 18 + 2 + 256 * 3 = 788. The map is skipped, not applied: the image
  // stays at 8 bits and holds the indices themselves.
  WriteFile(Path("mapped.tga"), TgaFile(1, 4, 2, 8, false, indices, 2, 256));
  CImage mapped;
  ASSERT_TRUE(mapped.LoadTGA(Path("mapped.tga").c_str()));
  EXPECT_EQ(mapped.BitsPerPixel, 8);
  EXPECT_EQ(ImageBytes(mapped), indices);
}

TEST_F(ImageTest, BrokenTgaFilesFailWithAnErrorLine) {
  const Bytes rgb = Pattern(4, 4, 3);
  const Bytes full = TgaFile(2, 4, 4, 24, false, StoredForm(rgb, 4, 4, 3, false));
  // Each row breaks one thing. The short header holds 10 of 18 bytes, the short rows lack one byte
  // of the 48 needed, and the last has a width of 0, which is refused with the same message as
  // missing data.
  const struct {
    const char* name;
    Bytes file;
    const char* message;
  } cases[] = {
      {"run-length", TgaFile(10, 4, 4, 24, false, rgb), "Unsupported format in texture '"},
      {"16 bits", TgaFile(2, 4, 4, 16, false, Pattern(4, 4, 2)), "Unsupported format"},
      {"short header", Bytes(full.begin(), full.begin() + 10), "Unsupported format"},
      {"short rows", Bytes(full.begin(), full.end() - 1), "which the file does not hold"},
      {"no pixels", TgaFile(2, 0, 4, 24, false, {}), "which the file does not hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Path("bad.tga"), c.file);
    CImage image;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(image.LoadTGA(Path("bad.tga").c_str()));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    // A failed load leaves the fresh image without a pixel buffer.
    EXPECT_EQ(image.Pixels, nullptr);
  }
}

TEST_F(ImageTest, UniformAlphaLoadsAs24Bits) {
  Bytes rgba = Pattern(4, 4, 4);
  // An alpha of 255 everywhere carries no information, so the loader drops the channel.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  WriteFile(Path("opaque.tga"), TgaFile(2, 4, 4, 32, false, StoredForm(rgba, 4, 4, 4, false)));
  CImage image;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(image.LoadTGA(Path("opaque.tga").c_str()));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Converting texture " + Path("opaque.tga") + " to 24bpp."),
            std::string::npos)
      << log;
  EXPECT_EQ(image.BitsPerPixel, 24);
  EXPECT_EQ(image.DataSize, 48);
  // Row 3 counted from the top is the bottom row, which is stored first, so its first pixel is
  // rgba[0] to rgba[2]. Red sits in the low byte, and a 24-bit image reports an alpha of 255.
  EXPECT_EQ(image.GetPixel(0, 3), 0xFF000000u | rgba[0] | (rgba[1] << 8) | (rgba[2] << 16));
  ASSERT_TRUE(CompressImageDxt(image));
  EXPECT_EQ(image.DxtKind, IMAGE_DXT1);
}

TEST_F(ImageTest, MissingTgaFallsBackToTheJpegBesideIt) {
  // Top half red, bottom half blue, as a PPM for cjpeg.
  const int w = 16, h = 16;
  std::string ppm = "P6\n16 16\n255\n";
  for (int y = 0; y < h; ++y) {
    // The explicit length of 3 is needed because the colours contain zero bytes, at which a plain
    // C string would end.
    for (int x = 0; x < w; ++x) ppm += y < h / 2 ? std::string("\xff\x00\x00", 3)
                                                   : std::string("\x00\x00\xff", 3);
  }
  WriteFile(Path("x.ppm"), Bytes(ppm.begin(), ppm.end()));
  // Needs cjpeg on the machine that runs the tests. Quality 100 keeps the colours close enough to
  // pure red and blue for the limits below.
  const std::string command = "cjpeg -quality 100 -outfile '" + Path("x.jpg") + "' '" +
                              Path("x.ppm") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);

  CImage image;
  // There is no x.tga in the folder; the loader finds x.jpg under the same base name.
  ASSERT_TRUE(image.LoadTGA(Path("x.tga").c_str()));
  EXPECT_EQ(image.BitsPerPixel, 24);
  EXPECT_EQ(image.Width, w);
  EXPECT_EQ(image.DataSize, w * h * 3);
  // The first stored row is the picture's bottom row (blue).
  EXPECT_LT(image.Pixels[0], 30);
  EXPECT_GT(image.Pixels[2], 220);
  // Row 2 from the top lies in the red half, and red is the low byte of the returned value.
  const uint32_t top = image.GetPixel(3, 2);
  EXPECT_GT(top & 0xFF, 220u);
  EXPECT_LT((top >> 16) & 0xFF, 30u);

  const Bytes jpeg = ReadFile(Path("x.jpg"));
  // Only the first 200 bytes are kept, so the fallback finds a JPEG but can't decode it.
  WriteFile(Path("broken.jpg"), Bytes(jpeg.begin(), jpeg.begin() + 200));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(image.LoadTGA(Path("broken.tga").c_str()));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(image.LoadTGA(Path("nothing.tga").c_str()));
}

// ---------------------------------------------------------------------------------------------
// DXT and the ".texture" file

CImage* Opaque(int width, int height, int bits) {
  // The caller owns the returned image; the tests put it into a unique_ptr. Alpha is forced to 255
  // at 32 bits so that a test decides itself which pixel isn't opaque. The pixel buffer here ends
  // with the function, so the image has to keep its own copy.
  auto* image = new CImage;
  Bytes pixels = Pattern(width, height, bits / 8);
  if (bits == 32) {
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  }
  image->CreateFromMemory(pixels.data(), width, height, bits);
  return image;
}

TEST_F(ImageTest, CompressionRaisesSidesToPowersOfTwoOfAtLeastFour) {
  // Sides go up to the next power of two and not below 4: 100 becomes 128, 5 becomes 8, and 1
  // becomes 4, the side of one DXT block.
  const struct {
    int width, height, expectedWidth, expectedHeight;
  } cases[] = {{100, 60, 128, 64}, {2, 2, 4, 4}, {64, 64, 64, 64}, {5, 1, 8, 4}};
  for (const auto& c : cases) {
    std::unique_ptr<CImage> image(Opaque(c.width, c.height, 24));
    ASSERT_TRUE(CompressImageDxt(*image));
    EXPECT_EQ(image->Width, c.expectedWidth);
    EXPECT_EQ(image->Height, c.expectedHeight);
    EXPECT_EQ(image->DataSize, DxtChainSize(c.expectedWidth, c.expectedHeight, IMAGE_DXT1));
  }
  // An 8-bit image isn't compressed; the call reports failure.
  CImage grey;
  grey.CreateBlank(4, 4, 8);
  EXPECT_FALSE(CompressImageDxt(grey));
}

TEST_F(ImageTest, AutomaticKindTurnsDxt5BelowAlpha250) {
  for (int alpha : {249, 250}) {
    std::unique_ptr<CImage> image(Opaque(8, 8, 32));
    // One pixel out of 64 is enough to decide the kind: 249 calls for DXT5, while 250 still passes
    // as opaque.
    image->Pixels[4 * 20 + 3] = uint8_t(alpha);
    ASSERT_TRUE(CompressImageDxt(*image));
    EXPECT_EQ(image->DxtKind, alpha == 249 ? IMAGE_DXT5 : IMAGE_DXT1) << alpha;
  }
  std::unique_ptr<CImage> wanted(Opaque(8, 8, 24));
  // A wanted kind overrides the automatic choice, even for a 24-bit image with no alpha at all.
  wanted->WantedKind = IMAGE_DXT5;
  ASSERT_TRUE(CompressImageDxt(*wanted));
  EXPECT_EQ(wanted->DxtKind, IMAGE_DXT5);
  EXPECT_EQ(wanted->DataSize, DxtChainSize(8, 8, IMAGE_DXT5));
}

TEST_F(ImageTest, CacheFileHoldsTheWholeChainAndLevelsDrop) {
  std::unique_ptr<CImage> image(Opaque(256, 256, 24));
  const std::string source = Path("stone.tga");
  // The source's content plays no part here, as the pixels are already in memory; the file exists
  // for its name and its time.
  WriteFile(source, {1});
  // Moving the source 10 seconds back makes the cache clearly newer, even where file times are
  // coarse.
  std::filesystem::last_write_time(
      source, std::filesystem::last_write_time(source) - std::chrono::seconds(10));
  ASSERT_TRUE(image->CompressAndSave(source.c_str()));
  const Bytes file = ReadFile(Path("stone.texture"));
  // 33 header bytes, then the chain from 256x256 down to 1x1 at 8 bytes a block: 32768 + 8192 +
  // 2048 + 512 + 128 + 32 + 8 + 8 + 8 = 43704. It is an ASSERT because the checks below index into
  // the file.
  ASSERT_EQ(file.size(), 33u + 43704u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "S3TCDXT1");
  EXPECT_EQ(LoadU32(&file[8]), 256u);
  EXPECT_EQ(LoadU32(&file[16]), 43704u);
  EXPECT_EQ(file[20], 24);
  EXPECT_EQ(Bytes(file.begin() + 21, file.begin() + 33), Bytes(12, 0));

  // Outside the game a cache older than its source is made again.
  gFileSystem.SetGameMode(false);
  CImage fresh;
  EXPECT_TRUE(fresh.LoadCompressedFile(source.c_str()));
  // Back 10 seconds and forward 20 leaves the source about 10 seconds newer than the cache.
  std::filesystem::last_write_time(
      source, std::filesystem::last_write_time(source) + std::chrono::seconds(20));
  CImage stale;
  EXPECT_FALSE(stale.LoadCompressedFile(source.c_str()));
  // The file system is a global, so game mode has to be switched on again for the tests that
  // follow.
  gFileSystem.SetGameMode(true);

  std::FILE* stream = std::fopen(Path("stone.texture").c_str(), "rb");
  CImage read;
  ASSERT_TRUE(read.ReadCompressedFile(stream));
  std::fclose(stream);
  EXPECT_EQ(read.DxtKind, IMAGE_DXT1);
  EXPECT_EQ(ImageBytes(read), Bytes(file.begin() + 33, file.end()));

  // An argument of 2 drops one level and 3 drops two: 256 goes to 128, and the data loses the
  // 32768 bytes of the largest level, leaving 10936. SourceWidth keeps the width from before the
  // drop.
  read.SkipMipLevels(2);
  EXPECT_EQ(read.Width, 128);
  EXPECT_EQ(read.Height, 128);
  EXPECT_EQ(read.DataSize, 10936);
  EXPECT_EQ(read.SourceWidth, 256);
  EXPECT_EQ(ImageBytes(read), Bytes(file.begin() + 33 + 32768, file.end()));

  CImage two;
  stream = std::fopen(Path("stone.texture").c_str(), "rb");
  ASSERT_TRUE(two.ReadCompressedFile(stream));
  std::fclose(stream);
  // Without the levels of 32768 and 8192 bytes, 2744 bytes remain.
  two.SkipMipLevels(3);
  EXPECT_EQ(two.Width, 64);
  EXPECT_EQ(two.DataSize, 43704 - 32768 - 8192);
}

TEST_F(ImageTest, TextureHeadersAreCheckedBeforeTheData) {
  std::unique_ptr<CImage> image(Opaque(8, 8, 32));
  ASSERT_TRUE(image->WriteRaw(Path("raw.texture").c_str()));
  const Bytes raw = ReadFile(Path("raw.texture"));
  // An uncompressed 32-bit image takes 8 * 8 * 4 = 256 bytes after the same 33-byte header.
  ASSERT_EQ(raw.size(), 33u + 256u);
  EXPECT_EQ(std::string(raw.begin(), raw.begin() + 4), "ABGR");

  // Magic and format are four bytes each with no terminator, hence memcpy with a fixed length; the
  // plain form's format is four zero bytes.
  auto header = [](const char* magic, const char* format, uint32_t w, uint32_t h, uint32_t size,
                   int bits) {
    Bytes bytes(33, 0);
    std::memcpy(bytes.data(), magic, 4);
    std::memcpy(bytes.data() + 4, format, 4);
    StoreU32(&bytes[8], w);
    StoreU32(&bytes[12], h);
    StoreU32(&bytes[16], size);
    bytes[20] = uint8_t(bits);
    return bytes;
  };
  // An 8x8 DXT1 chain takes 32 + 8 + 8 + 8 = 56 bytes and an 8x4 DXT5 chain 32 + 16 + 16 + 16 =
  // 80, as each level fills at least one block. The too wide case has a matching size and all its
  // data, so the width alone is at fault. Only the byte reader takes the plain form.
  const struct {
    const char* name;
    Bytes header;
    size_t dataBytes;
    bool fileAccepts;
    bool streamAccepts;
  } cases[] = {
      {"whole DXT1 chain", header("S3TC", "DXT1", 8, 8, 56, 24), 56, true, true},
      {"whole DXT5 chain", header("S3TC", "DXT5", 8, 4, 80, 32), 80, true, true},
      {"plain form", header(" BGR", "\0\0\0\0", 2, 2, 12, 24), 12, false, true},
      {"size short of the chain", header("S3TC", "DXT1", 8, 8, 48, 24), 48, false, false},
      {"data missing", header("S3TC", "DXT1", 8, 8, 56, 24), 55, false, false},
      {"zero width", header("S3TC", "DXT1", 0, 8, 0, 24), 0, false, false},
      {"too wide", header("S3TC", "DXT1", 32768, 4, uint32_t(DxtChainSize(32768, 4, 1)), 24),
       size_t(DxtChainSize(32768, 4, 1)), false, false},
      {"other magic", header("DDS ", "DXT1", 4, 4, 8, 24), 8, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = c.header;
    // Growing the vector keeps the header and fills the rest with a constant; the checks concern
    // sizes, not picture content.
    file.resize(33 + c.dataBytes, 0x5A);
    WriteFile(Path("t.texture"), file);
    testing::internal::CaptureStderr();
    std::FILE* stream = std::fopen(Path("t.texture").c_str(), "rb");
    CImage fromFile;
    EXPECT_EQ(fromFile.ReadCompressedFile(stream), c.fileAccepts);
    std::fclose(stream);

    // The same bytes as the file system hands over the archive's gzip member.
    CImage fromStream;
    EXPECT_EQ(fromStream.ReadCompressedBytes(file.data(), file.size()), c.streamAccepts);
    testing::internal::GetCapturedStderr();
    if (c.streamAccepts) { EXPECT_EQ(fromStream.DataSize, int(c.dataBytes)); }
    if (!c.streamAccepts) { EXPECT_EQ(fromStream.Pixels, nullptr); }
  }
}

TEST_F(ImageTest, DxtDecodesAsTheFormatDefines) {
  // A DXT1 block in its three-colour mode (first colour not above the second): index 2 is the
  // half-way colour, index 3 transparent black.
  Bytes block(8, 0);
  StoreU16(&block[0], 0x001F);  // blue
  StoreU16(&block[2], 0xF800);  // red
  // Indices are two bits each, lowest first: 0x0E is 00 00 11 10 in binary, which reads 2, 3, 0, 0
  // from the left pixel on.
  block[4] = 0x0E;              // pixels 0..3 of the first row: indices 2, 3, 0, 0
  CDxtDecoder decoder;
  decoder.SetSource(4, 4, 8, block.data());
  ASSERT_TRUE(decoder.AllocateOutput());
  ASSERT_TRUE(DecompressDxtImage(decoder, 1));
  const uint8_t* out = decoder.GetOutput();
  // Half way between blue and red, both channels come to about 127; the tolerance of 1 allows for
  // either rounding.
  EXPECT_NEAR(out[0], 127, 1);
  EXPECT_NEAR(out[2], 127, 1);
  EXPECT_EQ(out[3], 255);
  EXPECT_EQ(Bytes(out + 4, out + 8), Bytes({0, 0, 0, 0}));
  EXPECT_EQ(Bytes(out + 8, out + 12), Bytes({0, 0, 255, 255}));
  // The block belongs to the vector, so the decoder lets go of it before its destructor runs.
  decoder.DetachSource();

  CDxtDecoder shortSource;
  // An 8x8 DXT1 picture needs four blocks, 32 bytes, but the source is announced as 16, so
  // decoding has to fail.
  shortSource.SetSource(8, 8, 16, block.data());
  ASSERT_TRUE(shortSource.AllocateOutput());
  EXPECT_FALSE(DecompressDxtImage(shortSource, 1));
  shortSource.DetachSource();
}

TEST_F(ImageTest, ResizingDxtDecodesScalesAndCompressesAgain) {
  CImage image;
  Bytes pixels(16 * 16 * 3);
  // One flat colour means that scaling can't change it, so what differs at the end comes from the
  // two compressions.
  for (size_t i = 0; i < pixels.size(); i += 3) {
    pixels[i] = 200;
    pixels[i + 1] = 40;
    pixels[i + 2] = 80;
  }
  image.CreateFromMemory(pixels.data(), 16, 16, 24);
  ASSERT_TRUE(CompressImageDxt(image));
  // Resizing a compressed image gives a compressed image of the same kind, and SourceWidth still
  // tells the width of 16 it had before.
  image.Resize(8, 8);
  EXPECT_EQ(image.DxtKind, IMAGE_DXT1);
  EXPECT_EQ(image.Width, 8);
  EXPECT_EQ(image.SourceWidth, 16);
  // ScaleImage, unlike Resize, leaves the result decoded at 32 bits.
  ScaleImage(image, 4, 4);
  ASSERT_EQ(image.BitsPerPixel, 32);
  for (int i = 0; i < 16; ++i) {
    // DXT stores colours with 5 or 6 bits per channel, where a 5-bit step is about 8, hence the
    // tolerance.
    EXPECT_NEAR(image.Pixels[i * 4], 200, 8);
    EXPECT_NEAR(image.Pixels[i * 4 + 1], 40, 8);
    EXPECT_NEAR(image.Pixels[i * 4 + 2], 80, 8);
    EXPECT_EQ(image.Pixels[i * 4 + 3], 255);
  }
}

// ---------------------------------------------------------------------------------------------
// Conversion, pixels and scaling

TEST_F(ImageTest, DepthConversionsPickTheirBytes) {
  // The same bytes serve every depth: two pixels take all eight at 32 bits, the first six at 24
  // and the first two at 8.
  const uint8_t rgba[8] = {10, 20, 30, 40, 50, 60, 70, 80};
  const struct {
    int from, to;
    Bytes expected;
  } cases[] = {
      {32, 24, {10, 20, 30, 50, 60, 70}},
      {32, 8, {20, 60}},
      {24, 32, {10, 20, 30, 20, 40, 50, 60, 50}},
      {8, 24, {10, 10, 10, 20, 20, 20}},
  };
  // Going down to 8 bits keeps the green byte (20 and 60), and going from 24 to 32 copies green
  // into alpha (10 20 30 gains 20). From 8 bits, the one value is repeated for all three colours.
  for (const auto& c : cases) {
    CImage image;
    image.CreateFromMemory(rgba, 2, 1, c.from);
    ASSERT_TRUE(image.ConvertBpp(c.to));
    EXPECT_EQ(ImageBytes(image), c.expected) << c.from << " to " << c.to;
    EXPECT_EQ(image.BitsPerPixel, c.to);
  }
  CImage image;
  image.CreateFromMemory(rgba, 2, 1, 24);
  EXPECT_FALSE(image.ConvertBpp(16));
}

TEST_F(ImageTest, PixelAccessCountsRowsFromTheTop) {
  CImage image;
  image.CreateBlank(2, 2, 24);
  // Red is the low byte, so 0x33 is stored first. In a 2x2 image, column 1 of the top row is the
  // last pixel, at byte (1 * 2 + 1) * 3 = 9.
  image.SetPixel(1, 0, 0x00112233);
  EXPECT_EQ(image.Pixels[(1 * 2 + 1) * 3], 0x33) << "the top row is stored last";
  EXPECT_EQ(image.GetPixel(1, 0), 0xFF112233u);
  // Coordinates outside the image read as 0, which differs from a black pixel, 0xFF000000 at 24
  // bits.
  EXPECT_EQ(image.GetPixel(2, 0), 0u);
  EXPECT_EQ(image.GetPixel(0, -1), 0u);

  // The key has red in its high byte, the reverse of the pixel value: 0x332211 matches the pixel
  // set as 0x112233. That is the one match among four pixels, so the returned 4 is not a count of
  // matches. The image becomes 32-bit, and the pixels that don't match get an alpha of 255.
  EXPECT_EQ(image.SetColorKeyAlpha(7, 0x332211), 4);
  EXPECT_EQ(image.BitsPerPixel, 32);
  EXPECT_EQ(image.GetPixel(1, 0), 0x07112233u);
  EXPECT_EQ(image.GetPixel(0, 0) >> 24, 255u);

  // Four floats make a pixel, and the fourth is dropped at 24 bits. Values are clamped to 0..1,
  // then scaled and cut off: 0.5 * 255 = 127.5 gives 127 and 0.25 * 255 = 63.75 gives 63. The
  // clamping is written back into the caller's array, as the last two checks show.
  float values[8] = {2.0f, 0.5f, -1.0f, 1.0f, 0.25f, 1.0f, 0.0f, 0.0f};
  image.CreateFromFloats(values, 2, 1, 24);
  EXPECT_EQ(ImageBytes(image), Bytes({255, 127, 0, 63, 255, 0}));
  EXPECT_FLOAT_EQ(values[0], 1.0f);
  EXPECT_FLOAT_EQ(values[2], 0.0f);
}

TEST_F(ImageTest, ScalingAveragesDownAndKeepsFlatColours) {
  const Bytes pixels = {0, 100, 200, 50};
  // Each target pixel averages the source pixels it covers: (0 + 100) / 2 = 50 and (200 + 50) / 2
  // = 125.
  EXPECT_EQ(ScalePixels(pixels.data(), 4, 1, 1, 2, 1), Bytes({50, 125}));
  EXPECT_EQ(ScalePixels(pixels.data(), 4, 1, 1, 4, 1), pixels);
  const Bytes flat(6 * 5 * 3, 77);
  // Smaller, larger and single-pixel targets must all give 77 back, which holds only if the
  // weights for each pixel add up to one.
  for (auto size : {std::pair{3, 2}, std::pair{13, 11}, std::pair{1, 1}}) {
    EXPECT_EQ(ScalePixels(flat.data(), 6, 5, 3, size.first, size.second),
              Bytes(size_t(size.first) * size.second * 3, 77));
  }
  CImage image;
  image.CreateFromMemory(flat.data(), 6, 5, 24);
  // Uncompressed images have no stored chain, so this one is scaled: 6x5 halves to 3x2 with the
  // odd side rounded down, and 3 * 2 * 3 = 18 bytes.
  image.SkipMipLevels(2);
  EXPECT_EQ(image.Width, 3);
  EXPECT_EQ(image.Height, 2);
  EXPECT_EQ(image.DataSize, 18);
}

// ---------------------------------------------------------------------------------------------
// Softimage PIC

using test_support::PicFile;

TEST_F(ImageTest, SoftimagePicturesDecodeTheirPackets) {
  // Two rows of three pixels: RGB mixed run-length, alpha raw.
  const Bytes data = {
      // row 1 (becomes the last row): one literal pixel, then a run of two
      0, 1, 2, 3, 129, 4, 5, 6,
      // its alpha
      9, 8, 7,
      // row 2: a long run of three
      128, 0, 3, 10, 11, 12,
      // its alpha
      1, 2, 3};
  // The first packet descriptor starts with 1 because another follows, the last with 0. A count
  // byte below 128 means that many plus one literal pixels, above 128 a run of the count minus 127
  // (129 gives two), and exactly 128 puts the run length into the next two bytes, high byte first.
  const Bytes file = PicFile(3, 2, {{{1, 8, 2, 0xE0}}, {{0, 8, 0, 0x10}}}, data);
  auto picture = ParseSoftimagePic(file.data(), file.size(), "test");
  ASSERT_TRUE(picture);
  EXPECT_TRUE(picture->hasAlpha);
  EXPECT_EQ(picture->width, 3);
  // B G R A in memory; the file's first row is the last.
  EXPECT_EQ(Bytes(picture->pixels.begin() + 12, picture->pixels.begin() + 20),
            Bytes({3, 2, 1, 9, 6, 5, 4, 8}));
  // The file's second row comes first in memory: its run colour 10, 11, 12 reversed, followed by
  // the first alpha byte of that row.
  EXPECT_EQ(Bytes(picture->pixels.begin(), picture->pixels.begin() + 4), Bytes({12, 11, 10, 1}));

  // In the first case 131 asks for a run of 4 in a row of 3. Runs of zero fill no pixel and so are
  // refused. Three raw pixels need 9 bytes where the early end offers 4, and the nine descriptors
  // each announce another one.
  const struct {
    const char* name;
    Bytes file;
  } broken[] = {
      {"run past the row", PicFile(3, 1, {{{0, 8, 2, 0xE0}}}, {131, 1, 2, 3})},
      {"long run of zero", PicFile(3, 1, {{{0, 8, 2, 0xE0}}}, {128, 0, 0, 1, 2, 3})},
      {"pure run of zero", PicFile(3, 1, {{{0, 8, 1, 0xE0}}}, {0, 1, 2, 3})},
      {"ends early", PicFile(3, 1, {{{0, 8, 0, 0xE0}}}, {1, 2, 3, 4})},
      {"endless packets", PicFile(3, 1, std::vector<std::array<uint8_t, 4>>(9, {1, 8, 0, 0x80}),
                                  {})},
      {"taller than the file", PicFile(3, 9000, {{{0, 8, 0, 0xE0}}}, {1, 2, 3})},
  };
  for (const auto& c : broken) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ParseSoftimagePic(c.file.data(), c.file.size(), "test")) << c.name;
    const std::string log = testing::internal::GetCapturedStderr();
    // The message names the dimensions, which shows that the height itself was turned down rather
    // than the missing rows noticed later.
    if (std::string(c.name) == "taller than the file") {
      EXPECT_NE(log.find("is 3x9000 pixels"), std::string::npos) << "refused before reading";
    }
  }
}

}  // namespace
