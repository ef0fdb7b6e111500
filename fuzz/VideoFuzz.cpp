// Arbitrary bytes as a video file held in memory, opened by the video player and decoded to its
// end (at most a bounded number of packets, so a file that claims hours cannot hang the run):
// the memory reader's reads and seeks, the picture size check, the colour conversion and the
// sound conversion meet whatever the container and the decoders make of the bytes.
#include <cstddef>
#include <cstdint>

#include "platform/Platform.h"

namespace {
void Quiet(int, const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Sys_SetLogHandler(Quiet);
  if (HVIDEO video = Sys_OpenVideoMemory(data, size)) {
    Sys_VideoDecodeAll(video, 2000);
    Sys_CloseVideo(video);
  }
  return 0;
}
