// ".texture" files come from the compressed textures folders and, as gzip members, from the
// textures archive: any bytes must read whole or fail, and what is read must be exactly the data
// the upload walks, every level of the chain.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzFileSupport.h"
#include "render/Image.h"

namespace {

void Check(const CImage& image) {
  if (!image.Pixels) std::abort();
  const int64_t expected = image.DxtKind != IMAGE_PLAIN
                               ? DxtChainSize(image.Width, image.Height, image.DxtKind)
                               : int64_t(image.Width) * image.Height * image.BitsPerPixel / 8;
  if (image.DataSize != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (QuietConsole(), true);
  (void)quiet;
  // The bytes as a plain cache file.
  const std::string path = WriteScratchFile("cache.texture", data, size);
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    CImage image;
    if (image.ReadCompressedFile(file)) Check(image);
    std::fclose(file);
  }
  // The same bytes as the file system hands over an archive member's content.
  {
    CImage image;
    if (image.ReadCompressedBytes(data, size)) Check(image);
  }
  std::remove(path.c_str());
  return 0;
}
