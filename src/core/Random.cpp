/*
 * Turns a 32-bit state per stream into integers, fractions and rolls. Each draw moves its stream
 * one step on, so the number and order of draws decide the later results. A stream number out of
 * range is reported on the console and gives 0, with no seed changed.
 */
#include "core/Random.h"

#include "core/Console.h"

uint32_t gRandomSeeds[RANDOM_STREAM_COUNT] = {1, 1, 1, 1, 1};

namespace {

// The single-precision number nearest 1/32767 (bit pattern 0x38000100) lies slightly below it,
// so the largest value scaled by n stays below n.
constexpr long double kRandomScale = 32769.0L / 1073741824.0L;

bool IsStream(int stream, const char* operation) {
  if (stream >= 0 && stream < RANDOM_STREAM_COUNT) return true;
  CConsole::print(1, "%s: no random stream %d (streams are 0 to %d)", operation, stream,
                  RANDOM_STREAM_COUNT - 1);
  return false;
}

int Draw(int stream) { return RandomNextFrom(gRandomSeeds[stream]); }

}  // namespace

int RandomNextFrom(uint32_t& state) {
  state = state * 214013u + 2531011u;
  return int((state >> 16) & 0x7FFF);
}

int RandomNext(int stream) { return IsStream(stream, "RandomNext") ? Draw(stream) : 0; }

float RandomFloat(int stream) {
  if (!IsStream(stream, "RandomFloat")) return 0;
  // The largest draw gives 1 - 2^-30, which rounds to exactly 1 as a float.
  return float(Draw(stream) * kRandomScale);
}

int RandomInt(int stream, int n) {
  if (!IsStream(stream, "RandomInt")) return 0;
  return int(Draw(stream) * (long double)n * kRandomScale);
}

float RandomRoll(float x, int n) {
  // Returns before drawing, so the stream does not advance and the remainder never divides by
  // zero.
  if (n <= 0) return 0;
  return x * float(Draw(RANDOM_ROLLS) % n + 1);
}

void RandomSetSeed(int stream, int seed) {
  if (IsStream(stream, "RandomSetSeed")) gRandomSeeds[stream] = uint32_t(seed);
}
