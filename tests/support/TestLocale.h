// Runs a test in the "C" locale and again in a locale whose decimal mark is a comma: numbers as
// text must not follow the process locale. tools/install.sh generates de_DE.UTF-8.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace test_support {

class InEachLocale : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!std::setlocale(LC_ALL, GetParam()))
      GTEST_SKIP() << "locale " << GetParam() << " is not installed (tools/install.sh makes it)";
    // The comma locale must really be in force, or the test would prove nothing.
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    ASSERT_EQ(std::string(GetParam()) == "C" ? "1.5" : "1,5", std::string(text));
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// The parameter values: the C locale and a comma locale.
inline const char* const kTestLocales[] = {"C", "de_DE.UTF-8"};

inline std::string LocaleTestName(const testing::TestParamInfo<const char*>& info) {
  return std::string(info.param) == "C" ? "CLocale" : "CommaLocale";
}

}  // namespace test_support

#define INSTANTIATE_IN_EACH_LOCALE(Suite)                                            \
  INSTANTIATE_TEST_SUITE_P(Locales, Suite, testing::ValuesIn(test_support::kTestLocales), \
                           test_support::LocaleTestName)
