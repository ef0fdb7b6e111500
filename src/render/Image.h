// The renderer's in-memory pictures: plain pixels of 8, 24 or 32 bits, or S3TC (DXT) data with
// every mip level; the TGA, JPEG and Softimage PIC readers, the TGA writer, the compressed
// texture cache file ".texture", depth conversion, rescaling and level dropping.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>


enum : int {
  IMAGE_MAX_SIDE = 16384,  // the longest side any reader accepts
  TEXTURE_FILE_HEADER_SIZE = 33,
  // DXT kinds of an image
  IMAGE_PLAIN = 0,
  IMAGE_DXT1 = 1,
  IMAGE_DXT3 = 2,
  IMAGE_DXT5 = 3,
  IMAGE_DXT_AUTOMATIC = 4,  // wanted kind: DXT1 unless some alpha is below 250
};

class CImage {
 public:
  CImage() = default;
  virtual ~CImage();
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  virtual void FreePixels();
  // A new, zeroed pixel buffer of that many bytes in place of the old one.
  virtual bool Allocate(int bytes);

  // A TGA file (a data path) of type 2 with 24 or 32 bits, or type 1 with 8 bits; a missing file
  // falls back to the same name with ".jpg".
  bool LoadTGA(const char* path);
  // Reads the TGA picture of an open file; path only names it in messages.
  bool ParseTGA(std::FILE* file, const char* path);
  bool SaveTGA(const char* path);
  // The TGA file of the pixels (empty for DXT data or a depth TGA cannot hold).
  std::vector<uint8_t> EncodeTGA() const;
  bool LoadJPEG(const char* path);

  // The ".texture" cache of a source picture (a data path); fails when the cache is missing, or
  // older than its source where caches are not shipped (FileSystem.h).
  bool LoadCompressedFile(const char* sourcePath);
  bool ReadCompressedFile(std::FILE* file);
  // The same from the bytes of the archive's form, which may also hold the plain form.
  bool ReadCompressedBytes(const uint8_t* data, size_t size);
  // Compresses the image and writes its cache file.
  bool CompressAndSave(const char* sourcePath);
  // Writes the image's pixels in the plain ".texture" form to a data path.
  bool WriteRaw(const char* path);
  // Checks a ".texture" header and takes its fields; the header's bytes only.
  bool ParseCompressedHeader(const uint8_t* header, bool plainAllowed, const char* shownName);

  void CreateFromMemory(const void* pixels, int width, int height, int bitsPerPixel);
  // Four floats a pixel (R, G, B, A), clamped to 0..1 in place; the first bits / 8 are stored.
  void CreateFromFloats(float* values, int width, int height, int bitsPerPixel);
  void CreateBlank(int width, int height, int bitsPerPixel);

  bool ConvertBpp(int bits);
  void Resize(int width, int height);
  void SkipMipLevels(int factor);
  // Converts to 32 bits; pixels of the key colour (0xRRGGBB) get the alpha, all others 255.
  // Returns the pixel count.
  int SetColorKeyAlpha(int alpha, uint32_t key);
  // y counts from the top.
  uint32_t GetPixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t value);
  uint8_t* GetPixels() { return Pixels; }
  const uint8_t* GetPixels() const { return Pixels; }
  // Hands the pixel buffer over (the image keeps its sizes); for rescaling and compression.
  void TakePixels(uint8_t* pixels, int dataSize);

  int Width = 0;
  int Height = 0;
  int SourceWidth = 0;
  int SourceHeight = 0;
  int BitsPerPixel = 0;
  int DataSize = 0;
  uint8_t* Pixels = nullptr;  // rows bottom row first
  uint8_t BGROrder = 0;
  int DxtKind = IMAGE_PLAIN;
  int WantedKind = IMAGE_DXT_AUTOMATIC;

 private:
  bool ReadTGARows(std::FILE* file, int type, bool topFirst, bool keepBGR);
  bool ReadData(std::FILE* file);
};

// The bytes of a DXT mip chain of that kind (1 DXT1, 2 DXT3, 3 DXT5) from width x height down to
// 1 x 1; the size of one level alone when onlyFirst.
int64_t DxtChainSize(int width, int height, int kind, bool onlyFirst = false);

// Compresses the image to DXT1 or DXT5 with every mip level; false for 8-bit images.
bool CompressImageDxt(CImage& image);
// Rescales the pixels (DXT data is decoded to 32 bits first).
void ScaleImage(CImage& image, int width, int height);
// Rescales bottom-first pixel rows of `channels` bytes a pixel into a new buffer.
std::vector<uint8_t> ScalePixels(const uint8_t* pixels, int width, int height, int channels,
                                 int newWidth, int newHeight);

// Decodes S3TC data (kind 1 DXT1, 3 DXT3, 5 DXT5) into R G B A pixels.
class CDxtDecoder {
 public:
  ~CDxtDecoder();
  void SetSource(int width, int height, int size, const uint8_t* data);
  bool AllocateOutput();
  // Forgets the source, which the decoder never owns.
  void DetachSource() { Source = nullptr; }
  uint8_t* GetOutput() { return Output; }
  // The output, handed over to the caller.
  uint8_t* DetachOutput();

  int Width = 0;
  int Height = 0;
  int Size = 0;
  const uint8_t* Source = nullptr;
  uint8_t* Output = nullptr;
};

// Decodes the decoder's source into its output; false when the source is smaller than the level.
bool DecompressDxtImage(CDxtDecoder& decoder, int kind);

// A Softimage PIC picture: 32-bit pixels (B G R A bytes), the file's first row last.
struct sSoftimagePicture {
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint8_t> pixels;
  bool hasAlpha = false;
};

std::unique_ptr<sSoftimagePicture> ReadSoftimagePic(const char* path);
// The same over bytes in memory.
std::unique_ptr<sSoftimagePicture> ParseSoftimagePic(const uint8_t* data, size_t size,
                                                     const char* shownName);
