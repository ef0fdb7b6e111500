// What an action printed on stderr (the console's lines), and a search in it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace test_support {

inline std::string Captured(const std::function<void()>& action) {
  testing::internal::CaptureStderr();
  action();
  return testing::internal::GetCapturedStderr();
}

inline bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace test_support
