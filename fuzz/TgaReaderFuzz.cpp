// TGA pictures come from the data folders: any bytes must load whole or fail with nothing
// allocated, and a loaded picture must hold exactly its pixels and write back.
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
  const std::string path = WriteScratchFile("picture.tga", data, size);
  CImage image;
  if (image.LoadTGA(path.c_str())) {
    if (!image.Pixels || image.DataSize != image.Width * image.Height * image.BitsPerPixel / 8)
      std::abort();
    if (!image.SaveTGA((path + ".out").c_str())) std::abort();
    std::remove((path + ".out").c_str());
  } else if (image.Pixels) {
    std::abort();
  }
  std::remove(path.c_str());
  return 0;
}
