// Comparisons of curve vectors for the curve and spline tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "world/math/NumVector3.h"

// Compares vectors by an absolute tolerance on each component and prints both on a mismatch. The
// bound is inclusive, so a tolerance of 0 asks for equal components, and a NaN fails because no
// comparison with it holds.
inline std::string Text(const CNumVector3& v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

inline ::testing::AssertionResult Near(const CNumVector3& actual, const CNumVector3& expected,
                                       float tolerance) {
  if (std::fabs(actual.x - expected.x) <= tolerance &&
      std::fabs(actual.y - expected.y) <= tolerance &&
      std::fabs(actual.z - expected.z) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << Text(actual) << " differs from " << Text(expected);
}
