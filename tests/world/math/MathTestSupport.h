// Comparisons of the math value types for the world tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "world/math/MathTypes.h"

// Compares vectors and matrices element by element within an absolute, inclusive tolerance; the
// first mismatch ends the comparison with a failure that carries both values as text and the
// index. The text uses the stream's default six digits, so values that differ slightly can print
// alike.
inline std::string Text(const Vector& v) {
  std::ostringstream out;
  out << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
  return out.str();
}

inline std::string Text(const CVector3& v) {
  std::ostringstream out;
  out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return out.str();
}

inline std::string Text(const Matrix& m) {
  std::ostringstream out;
  for (int i = 0; i < 4; ++i) out << Text(m[i]) << (i < 3 ? " " : "");
  return out.str();
}

// Component by component: four for a Vector, three for a CVector3.
template <class V>
::testing::AssertionResult Near(const V& actual, const V& expected, float tolerance) {
  // V must consist of floats alone, since any other member or padding would push the index past
  // the components.
  const int count = sizeof(V) / sizeof(float);
  for (int i = 0; i < count; ++i) {
    // The negated <= makes a NaN difference fail; a plain > would let it through.
    if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
      return ::testing::AssertionFailure()
             << Text(actual) << " differs from " << Text(expected) << " in component " << i;
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Near(const Matrix& actual, const Matrix& expected,
                                       float tolerance) {
  for (int k = 0; k < 16; ++k) {
    if (!(std::fabs(actual.m[k] - expected.m[k]) <= tolerance)) {
      return ::testing::AssertionFailure() << Text(actual) << "\ndiffers from\n"
                                           << Text(expected) << "\nin element " << k;
    }
  }
  return ::testing::AssertionSuccess();
}

inline Matrix IdentityMatrix() { return Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }
