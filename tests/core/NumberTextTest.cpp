// Numbers as text must write what printf writes and read what scanf reads in the C locale, and
// must not change when the process runs in a locale with a decimal comma.
#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "support/TestLocale.h"

namespace {

// Tests run in the C locale unless they set another, so printf and strtod are the yardstick.
TEST(NumberTextTest, WritesWhatPrintfWrites) {
  // The seed is fixed, so a failing value comes back on the next run.
  std::mt19937_64 random(7);
  // Both signed zeros, infinities, NaN, the smallest denormal and values whose sixth decimal hangs
  // on rounding (0.5e-6, 2.5e-6) are named here because random bits would rarely or never hit
  // them.
  std::vector<double> values = {0.0, -0.0, 1.5, 0.1234567, 1e-7, 0.5e-6, 2.5e-6, 1e300,
                                -1e-300, 3.4028234663852886e38, 123456789.125,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::denorm_min()};
  for (int i = 0; i < 2000; ++i) {
    // Raw 64-bit patterns taken as doubles spread over the whole exponent range, which a uniform
    // range of numbers would not.
    uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    values.push_back(value);
    // The remainder lies within -1999999..1999999, so this adds floats of up to three decimals
    // between about -2000 and 2000; 1234567 gives 1234.567f, widened to double with its float
    // error.
    values.push_back(double(float(int64_t(bits) % 2000000) / 1000.0f));
  }
  // The longest "%.6f" text of a double has a sign, 309 digits, the point and 6 decimals, 317
  // characters, so nothing is cut off.
  char expected[512];
  for (double value : values) {
    std::string text;
    AppendFixed(text, value, 6);
    std::snprintf(expected, sizeof expected, "%.6f", value);
    EXPECT_EQ(expected, text);
    // The Append functions add to what the string already holds, so the fixed text has to go
    // before the general one is compared.
    text.clear();
    AppendGeneral(text, value, 16);
    std::snprintf(expected, sizeof expected, "%.16g", value);
    EXPECT_EQ(expected, text);
  }
  std::string text;
  AppendInt(text, INT32_MIN);
  text += ' ';
  AppendUInt(text, UINT32_MAX);
  EXPECT_EQ("-2147483648 4294967295", text);
}

TEST(NumberTextTest, ReadsWhatStrtodReads) {
  // The list mixes blanks before a number, junk after it, exponents and hex prefixes that break
  // off, and values out of range. "1e+" must end after the 1 and "0x" after the 0.
  const char* texts[] = {"1.5",   "  -0.25e2x", "+3",     ".5",        "5.",     "1e5",
                         "1e+",   "1e",         "0x1p3",  "-0X.8P1",   "0x",     "0xg",
                         "inf",   "-Infinity",  "nan",    "1e-320",    "1e-400", "-1e400",
                         "\t\n7", "1,5",        "",       "-",         "+.e1",   "abc",
                         "1e39",  "-1e-50",     "0.1",    "123456789012345678901234567890",
                         "0.000000000000000000000000000000000000000000000000000000001e-300"};
  for (const char* text : texts) {
    const char* end = text + std::strlen(text);
    char* libraryEnd = nullptr;
    const double expected = std::strtod(text, &libraryEnd);
    // None of the texts reads as -99, so finding it afterwards proves that a failed read left the
    // value alone.
    double value = -99;
    const char* after = ReadDouble(text, end, value);
    // strtod reports no number by returning the start of the text; ReadDouble returns null for the
    // same case.
    if (libraryEnd == text) {
      EXPECT_EQ(nullptr, after) << text;
      EXPECT_EQ(-99, value) << text;
      continue;
    }
    EXPECT_EQ(libraryEnd, after) << text;
    // NaN compares unequal to itself, so it needs a check of its own.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(value)) << text;
    } else {
      EXPECT_EQ(expected, value) << text;
    }

    // The float is held against strtof and not against the double narrowed, since 1e39 fits a
    // double but overflows a float.
    const float expectedFloat = std::strtof(text, &libraryEnd);
    float single = -99;
    EXPECT_EQ(libraryEnd, ReadFloat(text, end, single)) << text;
    if (!std::isnan(expectedFloat)) {
      EXPECT_EQ(expectedFloat, single) << text;
    }
  }
}

TEST(NumberTextTest, IntegersReadAsScanfWithSaturation) {
  // The count used includes leading blanks and the sign: " \t-7 8" uses 4. A negative text wraps
  // when read unsigned, so -7 gives 4294967296 - 7 = 4294967289, but a magnitude above UINT32_MAX
  // saturates instead.
  const struct {
    const char* text;
    bool read;
    int32_t asInt;
    uint32_t asUInt;
    size_t used;
  } table[] = {
      {"12", true, 12, 12u, 2},
      {" \t-7 8", true, -7, 4294967289u, 4},
      {"+5", true, 5, 5u, 2},
      {"-1", true, -1, 4294967295u, 2},
      {"2147483648", true, INT32_MAX, 2147483648u, 10},
      {"-2147483649", true, INT32_MIN, 2147483647u, 11},
      {"4294967296", true, INT32_MAX, UINT32_MAX, 10},
      {"-4294967296", true, INT32_MIN, UINT32_MAX, 11},
      {"99999999999999999999999", true, INT32_MAX, UINT32_MAX, 23},
      {"0x10", true, 0, 0u, 1},
      {"12.9", true, 12, 12u, 2},
      {"- 5", false, 0, 0u, 0},
      {"x", false, 0, 0u, 0},
      {"", false, 0, 0u, 0},
  };
  for (const auto& row : table) {
    const char* end = row.text + std::strlen(row.text);
    int32_t asInt = 0;
    uint32_t asUInt = 0;
    const char* afterInt = ReadInt(row.text, end, asInt);
    const char* afterUInt = ReadUInt(row.text, end, asUInt);
    EXPECT_EQ(row.read ? row.text + row.used : nullptr, afterInt) << row.text;
    // Both readers must stop at the same character, also where one saturates and the other does
    // not.
    EXPECT_EQ(afterInt, afterUInt) << row.text;
    EXPECT_EQ(row.asInt, asInt) << row.text;
    EXPECT_EQ(row.asUInt, asUInt) << row.text;
  }
}

TEST(NumberTextTest, ReadsStopAtTheEndGiven) {
  // Digits follow the given end, so a reader that ran on to the NUL would return 12345.
  const char text[] = "12345";
  int32_t value = 0;
  EXPECT_EQ(text + 2, ReadInt(text, text + 2, value));
  EXPECT_EQ(12, value);
  double real = 0;
  EXPECT_EQ(text + 3, ReadDouble(text, text + 3, real));
  EXPECT_EQ(123.0, real);
}

class NumberTextLocaleTest : public test_support::InEachLocale {};

TEST_P(NumberTextLocaleTest, NumbersIgnoreTheProcessLocale) {
  std::string text;
  AppendFixed(text, 1.5, 6);
  text += ' ';
  // 0.1f widened to double is 0.10000000149011612, and 16 significant digits of it end in ...1161.
  AppendGeneral(text, 0.1f, 16);
  EXPECT_EQ("1.500000 0.1000000014901161", text);
  const char number[] = "2.75";
  double value = 0;
  EXPECT_EQ(number + 4, ReadDouble(number, number + 4, value));
  EXPECT_EQ(2.75, value);
  // The comma ends the number even where the locale uses it as the decimal point, so one character
  // is read and the value is 2.
  const char comma[] = "2,75";
  EXPECT_EQ(comma + 1, ReadDouble(comma, comma + 4, value));
  EXPECT_EQ(2.0, value);
}

INSTANTIATE_IN_EACH_LOCALE(NumberTextLocaleTest);

}  // namespace
