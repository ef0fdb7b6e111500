// Reads pixels of the offscreen test window back for image tests. Check pixels lie well inside
// the shapes drawn (rasterisation at edges differs between drivers), and colours are compared
// within +-2 for the rounding of blending and colour conversion.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace test_support {

using Pixel = std::array<int, 3>;

// The back buffer's RGB at window pixel (x, y), y counted from the bottom as the GL does.
inline Pixel ReadPixel(int x, int y) {
  GLubyte rgba[4] = {};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return {rgba[0], rgba[1], rgba[2]};
}

inline ::testing::AssertionResult PixelNear(const Pixel& actual, const Pixel& expected,
                                            int tolerance = 2) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(actual[i] - expected[i]) > tolerance) {
      return ::testing::AssertionFailure()
             << "pixel (" << actual[0] << ", " << actual[1] << ", " << actual[2]
             << "), expected (" << expected[0] << ", " << expected[1] << ", " << expected[2]
             << ") +-" << tolerance;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace test_support
