// JPEG decoding over files libjpeg writes here: RGB, CMYK with and without Adobe's inverted
// convention, YCCK, a file that lacks only its end marker and one cut inside its scan.
#include <gtest/gtest.h>

#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/TestFolder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const int kSide = 48;

// A JPEG file of kSide x kSide pixels of `components` bytes each, given in `input` and stored in
// `stored`; without the Adobe marker unless asked for.
Bytes EncodeJpeg(const Bytes& pixels, int components, J_COLOR_SPACE input, J_COLOR_SPACE stored,
                 bool adobeMarker) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = kSide;
  info.image_height = kSide;
  info.input_components = components;
  info.in_color_space = input;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, stored);
  info.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(pixels.data()) +
                   size_t(info.next_scanline) * kSide * size_t(components);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  Bytes file(out, out + size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return file;
}

// Every pixel one ink colour: cyan, magenta, yellow, black; Adobe's programs store 255 minus each.
Bytes Inks(const uint8_t (&ink)[4], bool inverted) {
  Bytes pixels;
  for (int i = 0; i < kSide * kSide; ++i) {
    for (uint8_t amount : ink) pixels.push_back(inverted ? uint8_t(255 - amount) : amount);
  }
  return pixels;
}

// Gradients with a ripple, so the scan holds much data and rows differ.
Bytes Picture() {
  Bytes pixels;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      pixels.push_back(uint8_t(x * 5));
      pixels.push_back(uint8_t(y * 5));
      pixels.push_back(uint8_t((x * y * 13) & 0xFF));
    }
  }
  return pixels;
}

size_t StartOfScan(const Bytes& file) {
  for (size_t i = 0; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xDA) return i;
  }
  return file.size();
}

TEST(PictureCodecsTest, JpegFilesOfEveryKindDecodeOrAreRefused) {
  const fs::path folder = test_support::UniqueTestFolder("jpeg");
  fs::create_directories(folder);
  const uint8_t ink[4] = {0, 128, 255, 51};
  // The light each ink leaves: (255 - ink) x (255 - black) / 255.
  const int light[3] = {204, 102, 0};
  const Bytes rgb = EncodeJpeg(Picture(), 3, JCS_RGB, JCS_YCbCr, false);
  const size_t scan = StartOfScan(rgb);
  ASSERT_LT(scan + 100, rgb.size());

  const struct {
    const char* name;
    Bytes file;
    bool accepted;
    bool inks;           // the pixels are the ink colour; else the RGB file's own
    const char* logged;  // a line that must be logged, or null for none
  } cases[] = {
      {"RGB", rgb, true, false, nullptr},
      {"RGB without its end marker", Bytes(rgb.begin(), rgb.end() - 2), true, false,
       "lacks its end marker"},
      {"RGB cut inside its scan",
       Bytes(rgb.begin(), rgb.begin() + long(scan + (rgb.size() - scan) / 2)), false, false,
       "ends early"},
      {"CMYK", EncodeJpeg(Inks(ink, false), 4, JCS_CMYK, JCS_CMYK, false), true, true, nullptr},
      {"Adobe's inverted CMYK", EncodeJpeg(Inks(ink, true), 4, JCS_CMYK, JCS_CMYK, true), true,
       true, nullptr},
      {"Adobe's YCCK", EncodeJpeg(Inks(ink, true), 4, JCS_CMYK, JCS_YCCK, true), true, true,
       nullptr},
  };

  int width = 0, height = 0;
  Bytes reference;
  {
    const fs::path path = folder / "reference.jpg";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
    ASSERT_TRUE(Sys_DecodeJpegFile(path.string(), 1024, &width, &height, &reference));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder / "case.jpg";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.file.data()), std::streamsize(c.file.size()));
    Bytes pixels;
    testing::internal::CaptureStderr();
    const bool decoded = Sys_DecodeJpegFile(path.string(), 1024, &width, &height, &pixels);
    const std::string log = testing::internal::GetCapturedStderr();
    if (c.logged) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    } else {
      EXPECT_EQ(log, "");
    }
    ASSERT_EQ(decoded, c.accepted) << log;
    if (!decoded) {
      EXPECT_TRUE(pixels.empty());
      continue;
    }
    EXPECT_EQ(width, kSide);
    EXPECT_EQ(height, kSide);
    ASSERT_EQ(pixels.size(), size_t(kSide) * kSide * 3);
    if (!c.inks) {
      EXPECT_EQ(pixels, reference) << "every row is there";
      continue;
    }
    for (size_t i = 0; i < pixels.size(); i += 3) {
      for (int k = 0; k < 3; ++k)
        ASSERT_NEAR(pixels[i + size_t(k)], light[k], 4) << "pixel " << i / 3;
    }
  }
  fs::remove_all(folder);
}

}  // namespace
