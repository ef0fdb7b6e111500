// The bit library: numbers as 32-bit integers, each function's sign convention, and the
// remainders a 32-bit division cannot give.
#include <gtest/gtest.h>

#include <string>

#include "ScriptFixture.h"

namespace {

using BitLibraryTest = test_support::ScriptFixture;

// Arguments are cut toward zero and then taken modulo 2^32: 5.9 becomes 5, so band with 3 gives 1,
// and -1.9 becomes -1, whose low byte is 255. 2^63, infinity and NaN read as 0. Shift counts wrap
// at 32, so a shift by 32 leaves 1 alone and one by -1 moves it 31 places. The rows for rshift and
// bchg answer -1 as 4294967295, while lshift, arshift and bnot answer signed.
TEST_F(BitLibraryTest, FunctionsTreatNumbersAs32BitIntegers) {
  const struct {
    const char* call;
    const char* result;
  } cases[] = {
      {"bnot(0)", "-1"},
      {"bnot(4294967295)", "0"},
      {"band(5.9, 3)", "1"},
      {"band(4294967295, 255)", "255"},
      {"band(7)", "7"},
      {"band(-1.9, 255)", "255"},
      {"band(4294967301, 255)", "5"},  // 2^32 + 5
      {"band(2^63, 255)", "0"},
      {"band(1/0, 255)", "0"},
      {"band(0/0, 255)", "0"},
      {"bor(1, 2, 4, 8)", "15"},
      {"bxor(5, 3, 1)", "7"},
      {"lshift(1, 31)", "-2147483648"},
      {"lshift(1, 32)", "1"},
      {"lshift(1, -1)", "-2147483648"},
      {"rshift(-1, 0)", "4294967295"},
      {"rshift(-8, 1)", "2147483644"},
      {"arshift(-8, 1)", "-4"},
      {"imod(-7, 3)", "-1"},
      {"imod(7, -3)", "1"},
      {"imod('9', 4)", "1"},
      {"imod(-2147483647, -1)", "0"},
      {"bchg(240, 15, 255)", "15"},
      {"bchg(0, 256, 0)", "256"},
      {"bchg(-1, 0, 0)", "4294967295"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.call), c.result) << c.call;
}

// The last row fails because its quotient, 2147483648, does not fit a signed 32-bit integer,
// although the remainder would be 0.
TEST_F(BitLibraryTest, BadArgumentsAndImpossibleRemaindersAreScriptErrors) {
  const struct {
    const char* call;
    const char* error;
  } cases[] = {
      {"band()", "bad argument #1 to 'band'"},
      {"bor(1, {})", "bad argument #2 to 'bor'"},
      {"imod({}, {})", "bad argument #2 to 'imod'"},  // the divisor is read first
      {"bchg(1, 2)", "bad argument #3 to 'bchg'"},
      {"imod(5, 0)", "division by zero"},
      {"imod(-2147483648, -1)", "out of range"},
  };
  for (const auto& c : cases) ExpectRaises(std::string("x = ") + c.call, c.error);
}

}  // namespace
