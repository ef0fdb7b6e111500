// JPEG pictures stand in for missing TGA files: any bytes must decode whole or fail with nothing
// allocated.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzFileSupport.h"
#include "render/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (QuietConsole(), true);
  (void)quiet;
  const std::string path = WriteScratchFile("picture.jpg", data, size);
  CImage image;
  if (image.LoadJPEG(path.c_str())) {
    if (!image.Pixels || image.BitsPerPixel != 24 ||
        image.DataSize != image.Width * image.Height * 3)
      std::abort();
  } else if (image.Pixels) {
    std::abort();
  }
  std::remove(path.c_str());
  return 0;
}
