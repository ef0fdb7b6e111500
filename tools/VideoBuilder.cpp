// Makes the test video: two seconds of colour bars with a 440 Hz tone, Motion-JPEG and PCM in AVI.
//   dunvarrow_videos <output file> [<width> <height> <frames>]
// The tests play it; the demo itself plays no video. A smaller size and fewer frames make the
// fuzz target's seed.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Platform.h"

namespace {

constexpr int kFramesPerSecond = 25;
constexpr int kSeconds = 2;
constexpr int kSoundRate = 22050;
constexpr double kToneHz = 440;

// The eight bars from left to right: white, yellow, cyan, green, magenta, red, blue, black.
const uint8_t kBars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                             {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};

void DrawBars(int frame, int width, int height, uint8_t* rgb) {
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      const uint8_t* colour = kBars[x * 8 / width];
      // A grey square crosses the bottom strip, so the picture is seen to move.
      const bool square = y >= height * 7 / 8 && x >= frame * 5 && x < frame * 5 + height / 8;
      for (int c = 0; c < 3; c++) rgb[(size_t(y) * width + x) * 3 + c] = square ? 128 : colour[c];
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 5) {
    std::fprintf(stderr, "usage: %s <output file> [<width> <height> <frames>]\n", argv[0]);
    return 2;
  }
  const int width = argc == 5 ? std::atoi(argv[2]) : 320;
  const int height = argc == 5 ? std::atoi(argv[3]) : 240;
  const int frames = argc == 5 ? std::atoi(argv[4]) : kFramesPerSecond * kSeconds;
  if (frames <= 0 || frames > 100 * kFramesPerSecond) {
    std::fprintf(stderr, "frames: 1 to %d\n", 100 * kFramesPerSecond);
    return 2;
  }
  std::vector<int16_t> tone(size_t(kSoundRate) * size_t(frames) / kFramesPerSecond);
  for (size_t i = 0; i < tone.size(); i++)
    tone[i] = int16_t(std::lround(12000 * std::sin(2 * M_PI * kToneHz * double(i) / kSoundRate)));
  return Sys_WriteVideoFile(argv[1], width, height, kFramesPerSecond, frames, DrawBars,
                            kSoundRate, tone)
             ? 0
             : 1;
}
