/*
 * Fills a CImage from picture files or memory, changes its depth, size and compression, and writes
 * it out again. Plain pixels lie bottom row first, as R G B (A) unless BGROrder is set; DXT data
 * is a chain of mip levels, largest first. New buffers go in through Allocate or TakePixels, which
 * free the old one, so the fields describing the pixels must be kept in step by the caller.
 * Rescaling a DXT image decodes it to 32 bits first, and compressing rounds the sides up to powers
 * of two. The Softimage reader stands apart and returns its own picture in B G R A order.
 */
#include "render/Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "core/Console.h"
#include "core/FileSystem.h"
#include "core/FileUtilities.h"
#include "core/LittleEndian.h"
#include "platform/Platform.h"
#include "properties/RenderingFeel.h"
#include "render/GLContext.h"
#include "render/TextureManager.h"

namespace {

const int kTgaHeaderSize = 18;

// Bytes of one 4 x 4 pixel block. Kinds other than DXT1 count as 16.
int BlockBytes(int kind) { return kind == IMAGE_DXT1 ? 8 : 16; }

int PlatformDxtFormat(int kind) {
  return kind == IMAGE_DXT3 ? SYS_DXT3 : kind == IMAGE_DXT5 ? SYS_DXT5 : SYS_DXT1;
}

// The cast comes first so that the whole product is worked out in 64 bits; sides read from a file
// are multiplied here before they have been checked.
int64_t PlainSize(int width, int height, int bits) {
  return int64_t(width) * height * bits / 8;
}

bool ValidSide(int64_t side) { return side >= 1 && side <= IMAGE_MAX_SIDE; }

// The minimum must itself be a power of two, and above zero or the loop would not end. For 100
// with a minimum of 4 it doubles 4, 8, 16, 32, 64 and stops at 128.
int SmallestPowerOfTwo(int atLeast, int minimum) {
  int side = minimum;
  while (side < atLeast) side *= 2;
  return side;
}

// The path with its extension replaced by ".jpg" (or ".jpg" appended when it has none).
std::string JpegFallbackPath(const char* path) {
  std::string jpeg = path;
  const size_t dot = jpeg.find_last_of('.');
  const size_t separator = jpeg.find_last_of("/\\");
  // A dot counts as the start of an extension only after the last separator: "a.b/wall" becomes
  // "a.b/wall.jpg", while "a.b/wall.tga" loses its ".tga" first.
  if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) {
    jpeg.erase(dot);
  }
  return jpeg + ".jpg";
}

// One axis of a rescale: for each target index the source indices and their weights. Shrinking
// averages the source span that a target pixel covers; enlarging interpolates between the two
// nearest source pixel centres.
struct sTap {
  int source;
  float weight;
};

// The weights of one target pixel add up to about 1, so brightness is kept. Equal sizes take the
// enlarging branch, where the fraction is 0 and each pixel gets a single tap of weight 1.
std::vector<std::vector<sTap>> AxisTaps(int from, int to) {
  std::vector<std::vector<sTap>> taps(static_cast<size_t>(to));
  const double scale = double(from) / to;
  for (int i = 0; i < to; ++i) {
    std::vector<sTap>& list = taps[size_t(i)];
    if (to < from) {
      // The target pixel covers the source span from a to b, and each source pixel weighs as much
      // as its overlap with it. From 3 pixels to 2 the scale is 1.5: target 0 covers 0 to 1.5 and
      // takes pixel 0 at 2/3 and pixel 1 at 1/3.
      const double a = i * scale, b = (i + 1) * scale;
      for (int j = int(a); j < from && j < b; ++j) {
        const double w = std::min(b, double(j + 1)) - std::max(a, double(j));
        if (w > 0) list.push_back({j, float(w / scale)});
      }
    } else {
      // Pixel centres lie at half positions, hence the two shifts by 0.5. From 2 pixels to 4,
      // target 1 has its centre at 0.25 and takes pixel 0 at 0.75 and pixel 1 at 0.25. Target 0
      // has its centre at -0.25; the clamp turns both of its taps into pixel 0.
      const double centre = (i + 0.5) * scale - 0.5;
      const int j = int(std::floor(centre));
      const float f = float(centre - j);
      list.push_back({std::clamp(j, 0, from - 1), 1.0f - f});
      if (f > 0) list.push_back({std::clamp(j + 1, 0, from - 1), f});
    }
  }
  return taps;
}

// Builds the next mip level of R G B A pixels: 2 by 2 averages, a side of 1 staying 1.
std::vector<uint8_t> HalveRgba(const std::vector<uint8_t>& pixels, int width, int height) {
  const int w = std::max(1, width / 2), h = std::max(1, height / 2);
  std::vector<uint8_t> out(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    // On a side of 1 both indices clamp to 0, so the one row or column is counted twice and the
    // division by 4 still holds.
    const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
    for (int x = 0; x < w; ++x) {
      const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
      for (int c = 0; c < 4; ++c) {
        const int sum = pixels[(size_t(y0) * width + x0) * 4 + c] +
                        pixels[(size_t(y0) * width + x1) * 4 + c] +
                        pixels[(size_t(y1) * width + x0) * 4 + c] +
                        pixels[(size_t(y1) * width + x1) * 4 + c];
        // Adding 2 before the division rounds to the nearest value: a sum of 7 gives 2, not 1.
        out[(size_t(y) * w + x) * 4 + c] = uint8_t((sum + 2) / 4);
      }
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pixel buffer

CImage::~CImage() { delete[] Pixels; }

void CImage::FreePixels() {
  delete[] Pixels;
  Pixels = nullptr;
}

// Drops the old buffer even when the new one cannot be had, so Pixels is null after a failure. The
// extra byte gives a request for 0 bytes a real buffer, and the brackets zero the memory. DataSize
// is left to the caller.
bool CImage::Allocate(int bytes) {
  FreePixels();
  if (bytes < 0) return false;
  Pixels = new (std::nothrow) uint8_t[size_t(bytes) + 1]();
  return Pixels != nullptr;
}

// Takes ownership of an array made with new[]. It must not be the current Pixels, which are freed
// first, and the caller sets the width, height, depth and kind that go with it.
void CImage::TakePixels(uint8_t* pixels, int dataSize) {
  FreePixels();
  Pixels = pixels;
  DataSize = dataSize;
}

// ---------------------------------------------------------------------------------------------
// TGA and JPEG

bool CImage::LoadTGA(const char* path) {
  std::FILE* file = OpenDataFile(path, "rb");
  // Only a file that cannot be opened falls back to the JPEG; one that opens but does not parse
  // fails the load.
  if (!file) return LoadJPEG(JpegFallbackPath(path).c_str());
  const bool ok = ParseTGA(file, path);
  std::fclose(file);
  if (!ok) {
    FreePixels();
    return false;
  }
  // ParseTGA does not set DataSize, so it is worked out here from the sides and depth it read.
  DataSize = int(PlainSize(Width, Height, BitsPerPixel));

  if (BitsPerPixel == 32) {
    const uint8_t alpha = Pixels[3];
    // An alpha channel that is 0 everywhere or 255 everywhere tells the pixels apart in no way, so
    // it is dropped to save a quarter of the memory. A uniform value in between, such as 128, is
    // kept as 32 bits.
    bool uniform = alpha == 0 || alpha == 255;
    for (int64_t i = 0; uniform && i < int64_t(Width) * Height; ++i) {
      uniform = Pixels[i * 4 + 3] == alpha;
    }
    if (uniform) {
      CConsole::print(3, "Converting texture %s to 24bpp.", path);
      ConvertBpp(24);
    }
  }
  return true;
}

bool CImage::ParseTGA(std::FILE* file, const char* path) {
  FreePixels();
  DxtKind = IMAGE_PLAIN;
  BGROrder = 0;
  uint8_t header[kTgaHeaderSize];
  if (std::fread(header, 1, kTgaHeaderSize, file) != size_t(kTgaHeaderSize)) {
    CConsole::print(1, "Unsupported format in texture '%s'", path);
    return false;
  }
  const int idLength = header[0];
  const int colorMapType = header[1];
  const int type = header[2];
  const int colorMapLength = LoadU16(header + 5);
  const int colorMapEntryBits = header[7];
  // These fields are overwritten before the checks below, so after a failure they may describe the
  // refused file while Pixels is null.
  Width = SourceWidth = LoadU16(header + 12);
  Height = SourceHeight = LoadU16(header + 14);
  BitsPerPixel = header[16];
  const bool topFirst = (header[17] & 0x20) != 0;

  // Uncompressed files only: type 1 is colour-mapped, type 2 true colour. The run-length types are
  // refused.
  const bool supported = (type == 1 && BitsPerPixel == 8) ||
                         (type == 2 && (BitsPerPixel == 24 || BitsPerPixel == 32));
  if (!supported) {
    CConsole::print(1, "Unsupported format in texture '%s'", path);
    return false;
  }
  // The pixels follow the identification field and the colour map.
  const long colorMapBytes =
      colorMapType == 1 ? long(colorMapLength) * ((colorMapEntryBits + 7) / 8) : 0;
  // The colour map is stepped over and not applied; an 8-bit pixel keeps the byte stored in the
  // file. With no identification field and 256 entries of 24 bits, the pixels start at 18 + 0 +
  // 768 = 786.
  const long pixelStart = kTgaHeaderSize + idLength + colorMapBytes;
  const int64_t pixelBytes = PlainSize(Width, Height, BitsPerPixel);
  const long fileSize = StreamSize(file);
  // Comparing with the real file size before allocating keeps a short file with a large header
  // from claiming memory for pixels it does not have.
  if (!ValidSide(Width) || !ValidSide(Height) || fileSize < 0 ||
      pixelBytes > int64_t(fileSize) - pixelStart) {
    CConsole::print(1, "Texture '%s' is %dx%d pixels, which the file does not hold", path, Width,
                    Height);
    return false;
  }
  if (std::fseek(file, pixelStart, SEEK_SET) != 0 || !Allocate(int(pixelBytes))) {
    CConsole::print(1, "Cannot read texture '%s'", path);
    return false;
  }
  // With BGRA support present and switched on, the file's own channel order is kept and the swap
  // for each pixel is saved. BGROrder then has to tell every later reader of the pixels.
  const bool keepBGR =
      type == 2 && gRendererCaps.hasBGRA && gRenderingFeel &&
      gRenderingFeel->Use_BGRA_extension_if_available;
  if (!ReadTGARows(file, type, topFirst, keepBGR)) {
    CConsole::print(1, "Texture '%s' ends before its last row", path);
    FreePixels();
    return false;
  }
  BGROrder = keepBGR ? 1 : 0;
  return true;
}

bool CImage::ReadTGARows(std::FILE* file, int type, bool topFirst, bool keepBGR) {
  const int bytes = BitsPerPixel / 8;
  const size_t rowBytes = size_t(Width) * bytes;
  for (int i = 0; i < Height; ++i) {
    // Memory runs from the bottom row up. With a height of 4, the first row of a top-first file
    // goes to row 3; a bottom-first file is stored in the order it is read.
    uint8_t* row = Pixels + rowBytes * size_t(topFirst ? Height - 1 - i : i);
    if (std::fread(row, 1, rowBytes, file) != rowBytes) return false;
    if (type == 2 && !keepBGR) {
      // Exchanging the first and third bytes turns B G R into R G B; a fourth byte, the alpha,
      // stays where it is.
      for (size_t p = 0; p < rowBytes; p += size_t(bytes)) std::swap(row[p], row[p + 2]);
    }
  }
  return true;
}

// Returns an empty vector when there are no pixels or they are DXT data, which SaveTGA treats as a
// failed write.
std::vector<uint8_t> CImage::EncodeTGA() const {
  const int bytes = BitsPerPixel / 8;
  if (!Pixels || DxtKind != IMAGE_PLAIN || bytes < 1 || bytes > 4) return {};
  const size_t pixelBytes = size_t(PlainSize(Width, Height, BitsPerPixel));
  std::vector<uint8_t> file(kTgaHeaderSize + pixelBytes, 0);
  file[2] = 2;
  StoreU16(&file[12], uint16_t(Width));
  StoreU16(&file[14], uint16_t(Height));
  file[16] = uint8_t(BitsPerPixel);
  // The low bits give the number of alpha bits, 8 for a 32-bit image. The 0x20 bit stays clear,
  // meaning bottom row first, which is how Pixels is laid out.
  file[17] = bytes == 4 ? 8 : 0;
  std::memcpy(&file[kTgaHeaderSize], Pixels, pixelBytes);
  // The file holds B G R (A); pixels already in that order are written as they are.
  if (bytes >= 3 && !BGROrder) {
    for (size_t p = kTgaHeaderSize; p < file.size(); p += size_t(bytes)) {
      std::swap(file[p], file[p + 2]);
    }
  }
  return file;
}

bool CImage::SaveTGA(const char* path) {
  const std::vector<uint8_t> file = EncodeTGA();
  if (file.empty() || !gFileSystem.WriteAtomically(path, file.data(), file.size())) {
    CConsole::print(0, "Couldn't write texture '%s'", path);
    return false;
  }
  return true;
}

// Fails without a message of its own. The old pixels are gone by then, but the other fields are
// changed only once the decoder has succeeded.
bool CImage::LoadJPEG(const char* path) {
  FreePixels();
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const std::string real = Sys_ResolvePath(path);
  if (real.empty() || !Sys_DecodeJpegFile(real, IMAGE_MAX_SIDE, &width, &height, &rgb)) {
    return false;
  }
  Width = SourceWidth = width;
  Height = SourceHeight = height;
  BitsPerPixel = 24;
  DxtKind = IMAGE_PLAIN;
  BGROrder = 0;
  DataSize = int(rgb.size());
  if (!Allocate(DataSize)) return false;
  // The decoder gives the top row first; images keep the bottom row first.
  const size_t rowBytes = size_t(width) * 3;
  for (int y = 0; y < height; ++y) {
    std::memcpy(Pixels + rowBytes * size_t(height - 1 - y), rgb.data() + rowBytes * size_t(y),
                rowBytes);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The ".texture" file

int64_t DxtChainSize(int width, int height, int kind, bool onlyFirst) {
  // Sums the mip levels, each side rounded up to whole 4 x 4 blocks. For 8 x 8 in DXT1 that is 32
  // + 8 + 8 + 8 = 56 bytes for 8, 4, 2 and 1 pixels; with onlyFirst it is 32.
  int64_t total = 0;
  int w = width, h = height;
  while (true) {
    total += int64_t((w + 3) / 4) * ((h + 3) / 4) * BlockBytes(kind);
    if (onlyFirst || (w <= 1 && h <= 1)) break;
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  return total;
}

// Checks the whole header before it stores anything, so a refused one leaves the fields as they
// were. On success DataSize is what ReadData and ReadCompressedBytes rely on for the length of the
// data that follows.
bool CImage::ParseCompressedHeader(const uint8_t* header, bool plainAllowed,
                                   const char* shownName) {
  CFieldReader reader(header, TEXTURE_FILE_HEADER_SIZE);
  const uint8_t* magic = reader.Bytes(4);
  const uint8_t* format = reader.Bytes(4);
  uint32_t width = 0, height = 0, size = 0;
  reader.U32(&width);
  reader.U32(&height);
  reader.U32(&size);
  const uint8_t* bits = reader.Bytes(1);
  if (!reader.Ok()) return false;

  const bool dxt = std::memcmp(magic, "S3TC", 4) == 0;
  const bool plain =
      plainAllowed && (std::memcmp(magic, " BGR", 4) == 0 || std::memcmp(magic, "ABGR", 4) == 0);
  if (!dxt && !plain) return false;
  int kind = IMAGE_PLAIN;
  if (dxt) {
    if (std::memcmp(format, "DXT1", 4) == 0) kind = IMAGE_DXT1;
    if (std::memcmp(format, "DXT3", 4) == 0) kind = IMAGE_DXT3;
    if (std::memcmp(format, "DXT5", 4) == 0) kind = IMAGE_DXT5;
  }
  const int depth = *bits;
  const bool depthOk = kind != IMAGE_PLAIN ? (depth == 24 || depth == 32)
                                           : (depth == 8 || depth == 24 || depth == 32);
  // The sides are still unsigned 32-bit numbers here, and ValidSide takes 64 bits, so a huge value
  // is compared as it stands. The conversions to int below depend on this test coming first.
  if (!ValidSide(width) || !ValidSide(height) || !depthOk) {
    CConsole::print(1, "The texture file %s holds a %ux%u picture of %d bits: not readable",
                    shownName, width, height, depth);
    return false;
  }
  // The upload reads every level of the chain, so the data must hold exactly that.
  const int64_t expected = kind != IMAGE_PLAIN ? DxtChainSize(int(width), int(height), kind)
                                               : PlainSize(int(width), int(height), depth);
  if (int64_t(size) != expected) {
    CConsole::print(1, "The texture file %s holds %u bytes of data where %lld belong",
                    shownName, size, static_cast<long long>(expected));
    return false;
  }
  Width = SourceWidth = int(width);
  Height = SourceHeight = int(height);
  DataSize = int(size);
  BitsPerPixel = depth;
  DxtKind = kind;
  BGROrder = 0;
  return true;
}

// Expects DataSize to be set by ParseCompressedHeader and the stream to stand just behind the
// header.
bool CImage::ReadData(std::FILE* file) {
  if (!Allocate(DataSize) || std::fread(Pixels, 1, size_t(DataSize), file) != size_t(DataSize)) {
    FreePixels();
    return false;
  }
  return true;
}

bool CImage::ReadCompressedFile(std::FILE* file) {
  FreePixels();
  uint8_t header[TEXTURE_FILE_HEADER_SIZE];
  if (!file || std::fread(header, 1, sizeof header, file) != sizeof header) return false;
  // Plain pixels are not allowed here: a cache file must carry the "S3TC" mark. Archive data, read
  // by ReadCompressedBytes, may be either.
  if (!ParseCompressedHeader(header, false, "(cache)")) return false;
  if (!ReadData(file)) {
    CConsole::print(1, "A texture cache file ends before its data");
    return false;
  }
  return true;
}

// Copies what it needs, so the caller keeps its bytes and may free them afterwards. Bytes beyond
// the header and DataSize are ignored.
bool CImage::ReadCompressedBytes(const uint8_t* data, size_t size) {
  FreePixels();
  if (!data || size < TEXTURE_FILE_HEADER_SIZE) return false;
  if (!ParseCompressedHeader(data, true, "(archive)")) return false;
  const size_t left = size - TEXTURE_FILE_HEADER_SIZE;
  if (left < size_t(DataSize) || !Allocate(DataSize)) {
    FreePixels();
    CConsole::print(1, "A texture of the archive is damaged or ends before its data");
    return false;
  }
  if (DataSize > 0) std::memcpy(Pixels, data + TEXTURE_FILE_HEADER_SIZE, size_t(DataSize));
  return true;
}

bool CImage::LoadCompressedFile(const char* sourcePath) {
  const std::string cache = GetCompressedTexturePath(sourcePath);
  // A cache older than its source is passed over so that an edited picture is not shown in its
  // former state. When the caches are shipped the file times are not compared at all.
  if (!gFileSystem.AreCachesShipped() && IsFileOlder(cache.c_str(), sourcePath)) return false;
  std::FILE* file = OpenDataFile(cache.c_str(), "rb");
  if (!file) return false;
  const bool ok = ReadCompressedFile(file);
  std::fclose(file);
  return ok;
}

namespace {

// The 33-byte header and the data, ready to be written whole.
std::vector<uint8_t> TextureFileBytes(const CImage& image, const char* magic,
                                      const char* format) {
  // The image must own at least DataSize bytes of pixels, since that many are copied behind the
  // header.
  std::vector<uint8_t> bytes(TEXTURE_FILE_HEADER_SIZE + size_t(image.DataSize), 0);
  CFieldWriter writer(bytes.data(), TEXTURE_FILE_HEADER_SIZE);
  writer.Text(magic, 4);
  writer.Text(format, 4);
  writer.U32(uint32_t(image.Width));
  writer.U32(uint32_t(image.Height));
  writer.U32(uint32_t(image.DataSize));
  bytes[20] = uint8_t(image.BitsPerPixel);  // the twelve bytes after it stay zero
  if (image.DataSize > 0) {
    std::memcpy(&bytes[TEXTURE_FILE_HEADER_SIZE], image.Pixels, size_t(image.DataSize));
  }
  return bytes;
}

}  // namespace

// Compresses the image itself, not a copy: afterwards it holds DXT data, possibly with larger
// sides, even if writing the file fails. An image that is already DXT is written as it is.
bool CImage::CompressAndSave(const char* sourcePath) {
  CConsole::print(2, "Compressing texture: %s", sourcePath);
  if (!CompressImageDxt(*this)) return false;
  const char* format = DxtKind == IMAGE_DXT3 ? "DXT3" : DxtKind == IMAGE_DXT5 ? "DXT5" : "DXT1";
  const std::vector<uint8_t> bytes = TextureFileBytes(*this, "S3TC", format);
  const std::string cache = GetCompressedTexturePath(sourcePath);
  if (!gFileSystem.WriteAtomically(cache.c_str(), bytes.data(), bytes.size())) {
    CConsole::print(0, "Couldn't write texture '%s'", cache.c_str());
    return false;
  }
  return true;
}

bool CImage::WriteRaw(const char* path) {
  if (!Pixels || DxtKind != IMAGE_PLAIN) return false;
  const std::vector<uint8_t> bytes =
      TextureFileBytes(*this, BitsPerPixel == 32 ? "ABGR" : " BGR", "");
  if (!gFileSystem.WriteAtomically(path, bytes.data(), bytes.size())) {
    CConsole::print(0, "Couldn't write texture '%s'", path);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Creation and pixel access

void CImage::CreateFromMemory(const void* pixels, int width, int height, int bitsPerPixel) {
  CreateBlank(width, height, bitsPerPixel);
  if (Pixels && pixels) std::memcpy(Pixels, pixels, size_t(DataSize));
}

// Takes four floats a pixel whatever the depth; at 24 bits the fourth is skipped. The caller's
// array is changed too, as its values are clamped to 0 to 1 in place.
void CImage::CreateFromFloats(float* values, int width, int height, int bitsPerPixel) {
  CreateBlank(width, height, bitsPerPixel);
  if (!Pixels || !values) return;
  const int bytes = std::min(4, bitsPerPixel / 8);
  for (int64_t i = 0; i < int64_t(width) * height; ++i) {
    for (int c = 0; c < 4; ++c) {
      float& v = values[i * 4 + c];
      v = std::clamp(v, 0.0f, 1.0f);
      // The fraction is cut off: 0.5 gives 127.5 and is stored as 127.
      if (c < bytes) Pixels[i * bytes + c] = uint8_t(v * 255.0f);
    }
  }
}

// Negative sides count as 0. If the memory cannot be had, Pixels is null while the other fields
// keep the requested values, which is why the two functions above test Pixels.
void CImage::CreateBlank(int width, int height, int bitsPerPixel) {
  FreePixels();
  Width = SourceWidth = std::max(0, width);
  Height = SourceHeight = std::max(0, height);
  BitsPerPixel = bitsPerPixel;
  DxtKind = IMAGE_PLAIN;
  BGROrder = 0;
  DataSize = int(PlainSize(Width, Height, std::max(0, bitsPerPixel)));
  Allocate(DataSize);
}

// Here y counts from the top, unlike the rows in memory. The first stored channel lands in the
// lowest byte, and depths without alpha report 255 for it. A result of 0 may also mean a point
// outside the image or DXT data.
uint32_t CImage::GetPixel(int x, int y) const {
  if (!Pixels || DxtKind != IMAGE_PLAIN || x < 0 || y < 0 || x >= Width || y >= Height) return 0;
  const int bytes = BitsPerPixel / 8;
  const uint8_t* p = Pixels + (size_t(Height - 1 - y) * Width + x) * size_t(bytes);
  switch (BitsPerPixel) {
    case 8:
    case 16:
      // Spreads one byte over three channels: 0x40 becomes 0xFF404040.
      return 0xFF000000u | uint32_t(p[0]) * 0x010101u;
    case 24:
      return 0xFF000000u | p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    case 32:
      return LoadU32(p);
    default:
      return 0;
  }
}

void CImage::SetPixel(int x, int y, uint32_t value) {
  if (!Pixels || DxtKind != IMAGE_PLAIN || x < 0 || y < 0 || x >= Width || y >= Height) return;
  uint8_t* p = Pixels + (size_t(Height - 1 - y) * Width + x) * size_t(BitsPerPixel / 8);
  switch (BitsPerPixel) {
    case 8:
      // Eight-bit images keep the second byte of the value, usually green, which is the channel
      // ConvertBpp also picks when it reduces to 8 bits.
      p[0] = uint8_t(value >> 8);
      break;
    case 24:
      p[0] = uint8_t(value);
      p[1] = uint8_t(value >> 8);
      p[2] = uint8_t(value >> 16);
      break;
    case 32:
      StoreU32(p, value);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Conversion

bool CImage::ConvertBpp(int bits) {
  if (!Pixels || DxtKind != IMAGE_PLAIN) return false;
  if (bits == BitsPerPixel) return true;
  const int from = BitsPerPixel / 8;
  if ((bits != 8 && bits != 24 && bits != 32) || from < 1 || from > 4) return false;
  const int to = bits / 8;
  const int64_t count = int64_t(Width) * Height;
  uint8_t* converted = new uint8_t[size_t(count) * to + 1]();
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t* s = Pixels + i * from;
    // A one-byte pixel stands for all of its channels.
    auto byte = [s, from](int n) { return s[std::min(n, from - 1)]; };
    uint8_t* d = converted + i * to;
    if (to == 1) {
      d[0] = byte(1);
    } else {
      d[0] = byte(0);
      d[1] = byte(1);
      d[2] = byte(2);
      // The new alpha is a copy of the second channel: 10, 20, 30 becomes 10, 20, 30, 20. A grey
      // pixel thus gets its own brightness as alpha.
      if (to == 4) d[3] = byte(1);
    }
  }
  BitsPerPixel = bits;
  // This frees the old pixels, so it has to come after the loop that reads them.
  TakePixels(converted, int(count * to));
  return true;
}

// Rewrites the alpha of the whole image: the given value where the colour matches the key, 255
// elsewhere. The key's bits 16 to 23 are compared with the first stored byte. Returns the number
// of pixels processed, not of those matched, and 0 if the image cannot be brought to 32 bits.
int CImage::SetColorKeyAlpha(int alpha, uint32_t key) {
  if (!ConvertBpp(32)) return 0;
  const int count = Width * Height;
  for (int i = 0; i < count; ++i) {
    uint8_t* p = Pixels + size_t(i) * 4;
    const bool keyed = p[0] == uint8_t(key >> 16) && p[1] == uint8_t(key >> 8) &&
                       p[2] == uint8_t(key);
    p[3] = keyed ? uint8_t(alpha) : 255;
  }
  return count;
}

void CImage::Resize(int width, int height) {
  if (!Pixels || (width == Width && height == Height)) return;
  const int oldWidth = Width, oldHeight = Height, bits = BitsPerPixel;
  const bool wasDxt = DxtKind != IMAGE_PLAIN;
  ScaleImage(*this, width, height);
  // Scaling a DXT image leaves it plain at 32 bits, so the former depth is restored before it is
  // compressed again. That last step rounds up to powers of two, so asking for 100 x 60 gives 128
  // x 64.
  ConvertBpp(bits);
  if (wasDxt) CompressImageDxt(*this);
  SourceWidth = oldWidth;
  SourceHeight = oldHeight;
}

// Plain pixels are rescaled, dividing each side by the factor exactly as given. DXT data loses its
// first levels without being decoded, so there the factor is rounded up to a power of two.
void CImage::SkipMipLevels(int factor) {
  if (!Pixels || factor <= 1) return;
  const int oldWidth = Width, oldHeight = Height;
  if (DxtKind == IMAGE_PLAIN) {
    const int bits = BitsPerPixel;
    ScaleImage(*this, std::max(1, Width / factor), std::max(1, Height / factor));
    ConvertBpp(bits);
  } else {
    // A factor of 3 becomes 4 and drops two levels, taking 256 x 256 to 64 x 64.
    int c = 1;
    while (c < factor) c *= 2;
    int64_t skipped = 0;
    int w = Width, h = Height;
    // The last level stays whatever the factor.
    for (int step = 1; step < c && (w > 1 || h > 1); step *= 2) {
      skipped += DxtChainSize(w, h, DxtKind, true);
      w = std::max(1, w / 2);
      h = std::max(1, h / 2);
    }
    // Relies on DataSize covering the whole chain. An 8 x 8 DXT1 image of 56 bytes with a factor
    // of 2 skips 32 and keeps 24.
    const int kept = DataSize - int(skipped);
    uint8_t* rest = new uint8_t[size_t(kept) + 1];
    // The copy has to be made before TakePixels frees the buffer it reads from.
    std::memcpy(rest, Pixels + skipped, size_t(kept));
    TakePixels(rest, kept);
    Width = w;
    Height = h;
  }
  SourceWidth = oldWidth;
  SourceHeight = oldHeight;
}

// ---------------------------------------------------------------------------------------------
// Rescaling and DXT

std::vector<uint8_t> ScalePixels(const uint8_t* pixels, int width, int height, int channels,
                                 int newWidth, int newHeight) {
  // Scales in two passes, first across each row and then down the columns, which costs far fewer
  // steps than weighing a whole block of source pixels for each target. The rows in between stay
  // in floats so that rounding happens once, at the end. Both old and new sides must be at least
  // 1.
  const auto across = AxisTaps(width, newWidth);
  const auto down = AxisTaps(height, newHeight);
  std::vector<float> rows(size_t(height) * newWidth * channels, 0.0f);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < newWidth; ++x) {
      float* out = &rows[(size_t(y) * newWidth + x) * channels];
      for (const sTap& tap : across[size_t(x)]) {
        const uint8_t* in = pixels + (size_t(y) * width + tap.source) * channels;
        for (int c = 0; c < channels; ++c) out[c] += in[c] * tap.weight;
      }
    }
  }
  std::vector<uint8_t> result(size_t(newHeight) * newWidth * channels);
  for (int y = 0; y < newHeight; ++y) {
    for (int x = 0; x < newWidth; ++x) {
      for (int c = 0; c < channels; ++c) {
        float sum = 0.0f;
        for (const sTap& tap : down[size_t(y)]) {
          sum += rows[(size_t(tap.source) * newWidth + x) * channels + c] * tap.weight;
        }
        result[(size_t(y) * newWidth + x) * channels + c] =
            uint8_t(std::clamp(int(sum + 0.5f), 0, 255));
      }
    }
  }
  return result;
}

// Leaves the image untouched when a side is below 1, there are no pixels or the decoding fails.
// DXT data comes out as plain 32-bit pixels, so callers that need the old depth or kind restore
// it, as Resize does.
void ScaleImage(CImage& image, int width, int height) {
  if (!image.Pixels || width < 1 || height < 1) return;
  if (image.DxtKind != IMAGE_PLAIN) {
    CDxtDecoder decoder;
    decoder.SetSource(image.Width, image.Height, image.DataSize, image.Pixels);
    const int kind = image.DxtKind == IMAGE_DXT3 ? 3 : image.DxtKind == IMAGE_DXT5 ? 5 : 1;
    const bool decoded = decoder.AllocateOutput() && DecompressDxtImage(decoder, kind);
    // The decoder only borrowed the image's pixels and lets go of them before TakePixels frees
    // them. Its output, by contrast, is handed over to the image.
    decoder.DetachSource();
    if (!decoded) return;
    image.TakePixels(decoder.DetachOutput(), image.Width * image.Height * 4);
    image.DxtKind = IMAGE_PLAIN;
    image.BitsPerPixel = 32;
    image.BGROrder = 0;
  }
  const int channels = image.BitsPerPixel / 8;
  if (channels < 1 || channels > 4) return;
  const std::vector<uint8_t> scaled =
      ScalePixels(image.Pixels, image.Width, image.Height, channels, width, height);
  uint8_t* pixels = new uint8_t[scaled.size() + 1];
  std::memcpy(pixels, scaled.data(), scaled.size());
  image.TakePixels(pixels, int(scaled.size()));
  image.Width = width;
  image.Height = height;
}

// Replaces the pixels with a full DXT chain in the image itself. Images of 8 bits are refused, and
// one that is already DXT counts as done, whatever kind is wanted.
bool CompressImageDxt(CImage& image) {
  if (!image.Pixels || image.BitsPerPixel == 8) return false;
  if (image.DxtKind != IMAGE_PLAIN) return true;
  const int bytes = image.BitsPerPixel / 8;
  if (bytes != 3 && bytes != 4) return false;

  // Powers of two halve evenly down to 1, and a minimum of 4 makes the first level at least one
  // full block: 100 x 3 becomes 128 x 4.
  const int width = SmallestPowerOfTwo(image.Width, 4);
  const int height = SmallestPowerOfTwo(image.Height, 4);
  std::vector<uint8_t> source(image.Pixels, image.Pixels + image.DataSize);
  if (width != image.Width || height != image.Height) {
    source = ScalePixels(source.data(), image.Width, image.Height, bytes, width, height);
  }

  int kind = IMAGE_DXT5;
  if (image.WantedKind == IMAGE_DXT_AUTOMATIC) {
    kind = IMAGE_DXT1;
    for (size_t i = 3; bytes == 4 && i < source.size(); i += 4) {
      // Alpha from 250 up passes as opaque, so slight noise does not double the size. The test
      // reads the rescaled pixels, where averaging may have softened the alpha. When a kind is
      // asked for, DXT1 is honoured and the rest become DXT5.
      if (source[i] < 250) {
        kind = IMAGE_DXT5;
        break;
      }
    }
  } else if (image.WantedKind == IMAGE_DXT1) {
    kind = IMAGE_DXT1;
  }

  // The library takes R G B A pixels.
  std::vector<uint8_t> level(size_t(width) * height * 4);
  for (size_t i = 0; i < size_t(width) * height; ++i) {
    const uint8_t* s = &source[i * bytes];
    uint8_t* d = &level[i * 4];
    d[0] = image.BGROrder ? s[2] : s[0];
    d[1] = s[1];
    d[2] = image.BGROrder ? s[0] : s[2];
    d[3] = bytes == 4 ? s[3] : 255;
  }
  const int64_t total = DxtChainSize(width, height, kind);
  uint8_t* chain = new uint8_t[size_t(total) + 1];
  int64_t offset = 0;
  int w = width, h = height;
  while (true) {
    // The offset grows by the size of one level at a time and ends at the total worked out above;
    // the loop and DxtChainSize must therefore halve the sides in the same way.
    Sys_CompressDxt(level.data(), w, h, PlatformDxtFormat(kind), chain + offset);
    offset += DxtChainSize(w, h, kind, true);
    if (w == 1 && h == 1) break;
    level = HalveRgba(level, w, h);
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  image.TakePixels(chain, int(total));
  image.Width = width;
  image.Height = height;
  image.DxtKind = kind;
  // The channels were put in R G B A order above, so the mark is cleared. BitsPerPixel keeps 24 or
  // 32, the depths ParseCompressedHeader accepts for DXT.
  image.BGROrder = 0;
  return true;
}

// ---------------------------------------------------------------------------------------------
// DXT decoding

CDxtDecoder::~CDxtDecoder() { delete[] Output; }

// Keeps the pointer without copying, so the data must outlive the decoding.
void CDxtDecoder::SetSource(int width, int height, int size, const uint8_t* data) {
  Width = width;
  Height = height;
  Size = size;
  Source = data;
}

bool CDxtDecoder::AllocateOutput() {
  delete[] Output;
  Output = nullptr;
  if (!ValidSide(Width) || !ValidSide(Height)) return false;
  Output = new (std::nothrow) uint8_t[size_t(Width) * Height * 4 + 1]();
  return Output != nullptr;
}

// The caller now owns the array and frees it with delete[]; clearing Output keeps the destructor
// from freeing it as well.
uint8_t* CDxtDecoder::DetachOutput() {
  uint8_t* output = Output;
  Output = nullptr;
  return output;
}

// Decodes the first level alone, so the source needs to hold just that much and not a whole chain.
// AllocateOutput must have been called before.
bool DecompressDxtImage(CDxtDecoder& decoder, int kind) {
  const int imageKind = kind == 3 ? IMAGE_DXT3 : kind == 5 ? IMAGE_DXT5 : IMAGE_DXT1;
  if (!decoder.Source || !decoder.Output ||
      decoder.Size < DxtChainSize(decoder.Width, decoder.Height, imageKind, true)) {
    return false;
  }
  Sys_DecompressDxt(decoder.Source, decoder.Width, decoder.Height, PlatformDxtFormat(imageKind),
                    decoder.Output);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Softimage PIC

namespace {

struct sPicPacket {
  int compression;
  int channels;  // mask: 0x80 red, 0x40 green, 0x20 blue, 0x10 alpha
};

// The byte offsets of the packet's channels in a B G R A pixel, in the file's order.
int PacketOffsets(int mask, int offsets[4]) {
  static const int kMasks[4] = {0x80, 0x40, 0x20, 0x10};
  static const int kOffsets[4] = {2, 1, 0, 3};
  // A mask of 0xE0 gives the offsets 2, 1, 0 and returns 3; 0x10 gives the single offset 3.
  // Entries past the returned count are not set.
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    if (mask & kMasks[i]) offsets[n++] = kOffsets[i];
  }
  return n;
}

// Walks over bytes it does not own. Position never passes Size, so the subtraction in the length
// tests cannot wrap around. A failed read leaves the position where it was.
class CPicReader {
 public:
  CPicReader(const uint8_t* data, size_t size) : Data(data), Size(size) {}
  bool Byte(int* value) {
    if (Position >= Size) return false;
    *value = Data[Position++];
    return true;
  }
  bool U16BE(int* value) {
    if (Size - Position < 2) return false;
    *value = (Data[Position] << 8) | Data[Position + 1];
    Position += 2;
    return true;
  }
  bool Skip(size_t n) {
    if (Size - Position < n) return false;
    Position += n;
    return true;
  }
  size_t Remaining() const { return Size - Position; }

 private:
  const uint8_t* Data;
  size_t Size;
  size_t Position = 0;
};

// Reads one row of one packet into the row's pixels.
bool ReadPicPacketRow(CPicReader& in, const sPicPacket& packet, uint8_t* row, int width) {
  int offsets[4];
  const int n = PacketOffsets(packet.channels, offsets);
  auto readPixel = [&](uint8_t* pixel) {
    for (int c = 0; c < n; ++c) {
      int v;
      if (!in.Byte(&v)) return false;
      pixel[offsets[c]] = uint8_t(v);
    }
    return true;
  };
  auto repeat = [&](int x, int count) {
    uint8_t value[4] = {};
    if (!readPixel(value)) return false;
    for (int i = 0; i < count; ++i) {
      // Writes just this packet's channels, because colour and alpha may come in separate packets
      // for the same row and must not wipe each other out.
      for (int c = 0; c < n; ++c) row[(x + i) * 4 + offsets[c]] = value[offsets[c]];
    }
    return true;
  };
  int x = 0;
  while (x < width) {
    int count = 0;
    switch (packet.compression) {
      case 0:
        if (!readPixel(row + x * 4)) return false;
        count = 1;
        break;
      case 1:
        // A pure run: a count byte, then one pixel value. A count of 0 is refused because x would
        // not advance and the loop would go on; a run past the end of the row is cut short.
        if (!in.Byte(&count) || count == 0) return false;
        count = std::min(count, width - x);
        if (!repeat(x, count)) return false;
        break;
      case 2: {
        int n8 = 0;
        if (!in.Byte(&n8)) return false;
        // Mixed runs: 0 to 127 announces that many plus one separate pixels, 128 a run whose
        // length follows in two bytes, and 129 to 255 a run of 2 to 128. For example, 130 repeats
        // one pixel 3 times. Runs past the end of the row are refused here, not cut.
        if (n8 < 128) {
          count = n8 + 1;
          if (count > width - x) return false;
          for (int i = 0; i < count; ++i) {
            if (!readPixel(row + (x + i) * 4)) return false;
          }
        } else {
          if (n8 == 128) {
            if (!in.U16BE(&count)) return false;
          } else {
            count = n8 - 127;
          }
          if (count == 0 || count > width - x || !repeat(x, count)) return false;
        }
        break;
      }
      default:
        return false;
    }
    x += count;
  }
  return true;
}

}  // namespace

std::unique_ptr<sSoftimagePicture> ParseSoftimagePic(const uint8_t* data, size_t size,
                                                     const char* shownName) {
  static const uint8_t kMagic[4] = {0x53, 0x80, 0xF6, 0x34};
  CPicReader in(data, size);
  int width = 0, height = 0;
  // The size test has to come first, since the comparisons read up to byte 92. The sides then
  // stand at bytes 92 to 95, and after 8 skipped bytes the packets begin at 104.
  if (size < 96 || std::memcmp(data, kMagic, 4) != 0 || std::memcmp(data + 88, "PICT", 4) != 0 ||
      !in.Skip(92) || !in.U16BE(&width) || !in.U16BE(&height) || !in.Skip(8)) {
    CConsole::print(1, "%s is not a Softimage picture", shownName);
    return nullptr;
  }
  std::vector<sPicPacket> packets;
  bool alpha = false;
  int chained = 1;
  // The first byte of a packet tells whether another follows. The limit of 8 packets ends a chain
  // that damaged data would keep going.
  while (chained) {
    int packetSize = 0, compression = 0, channels = 0;
    if (!in.Byte(&chained) || !in.Byte(&packetSize) || !in.Byte(&compression) ||
        !in.Byte(&channels) || packetSize != 8 || compression > 2 || packets.size() >= 8) {
      CConsole::print(1, "The Softimage picture %s has unreadable channel packets", shownName);
      return nullptr;
    }
    packets.push_back({compression, channels});
    alpha = alpha || (channels & 0x10);
  }
  // Every row takes at least one byte of every packet: a height the file cannot hold is refused
  // before the pixels are allocated.
  if (!ValidSide(width) || !ValidSide(height) ||
      size_t(height) * packets.size() > in.Remaining()) {
    CConsole::print(1, "The Softimage picture %s is %dx%d pixels: not readable", shownName,
                    width, height);
    return nullptr;
  }
  auto picture = std::make_unique<sSoftimagePicture>();
  picture->width = uint16_t(width);
  picture->height = uint16_t(height);
  picture->hasAlpha = alpha;
  // Filling with 0xFF makes the picture opaque when no packet carries alpha, as channels without a
  // packet keep this value.
  picture->pixels.assign(size_t(width) * height * 4, 0xFF);
  for (int y = 0; y < height; ++y) {
    // The file gives the top row first, so rows are filled from the end of the buffer. All packets
    // of one row come before the next row, hence the order of the loops.
    uint8_t* row = &picture->pixels[size_t(height - 1 - y) * width * 4];
    for (const sPicPacket& packet : packets) {
      if (!ReadPicPacketRow(in, packet, row, width)) {
        CConsole::print(1, "The Softimage picture %s is damaged or ends early", shownName);
        return nullptr;
      }
    }
  }
  return picture;
}

// Returns null both when the file cannot be read and when it does not parse. The picture holds its
// own pixels, so the file's bytes are freed either way.
std::unique_ptr<sSoftimagePicture> ReadSoftimagePic(const char* path) {
  long size = 0;
  char* bytes = ReadWholeFile(path, "rb", &size);
  if (!bytes) return nullptr;
  auto picture = ParseSoftimagePic(reinterpret_cast<const uint8_t*>(bytes), size_t(size), path);
  delete[] bytes;
  return picture;
}
