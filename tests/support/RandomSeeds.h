// Seeds for the random streams that make a chosen value come next, for tests of random picks.
#pragma once

#include <cstdint>

namespace test_support {

// The seed after which a stream's next value (0 to 32767) is r: the generator's step inverted.
inline uint32_t SeedGiving(int r) {
  const uint32_t a = 214013u;
  uint32_t inverse = a;
  for (int i = 0; i < 5; ++i) inverse *= 2u - a * inverse;
  const uint32_t next = uint32_t(r) << 16;
  return (next - 2531011u) * inverse;
}

}  // namespace test_support
