// Softimage pictures come from the editor's import: any bytes must give a whole picture or none,
// whatever their runs and packets claim.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzFileSupport.h"
#include "render/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (QuietConsole(), true);
  (void)quiet;
  auto picture = ParseSoftimagePic(data, size, "fuzz");
  if (picture && picture->pixels.size() != size_t(picture->width) * picture->height * 4)
    std::abort();
  return 0;
}
