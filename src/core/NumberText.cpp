#include "core/NumberText.h"

#include <cassert>
#include <charconv>
#include <limits>
#include <system_error>

#include "platform/Ascii.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* SkipSpace(const char* p, const char* end) {
  while (p < end && IsAsciiSpace(*p)) ++p;
  return p;
}

// Skips white space and an optional sign; tells whether the sign was a minus.
const char* SkipSpaceAndSign(const char* p, const char* end, bool& negative) {
  p = SkipSpace(p, end);
  negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  return p;
}

// Reads decimal digits; the magnitude saturates just past 32 bits, which is all the callers need
// to tell an overflow. Null when there is no digit.
const char* ReadMagnitude(const char* p, const char* end, uint64_t& magnitude) {
  const char* start = p;
  magnitude = 0;
  constexpr uint64_t kPastRange = uint64_t(1) << 33;
  for (; p < end && IsDigit(*p); ++p) {
    if (magnitude < kPastRange) magnitude = magnitude * 10 + uint64_t(*p - '0');
  }
  return p == start ? nullptr : p;
}

// Whether a number text too large or too small for a double is the large kind: the sum of the
// position of its first significant digit and its exponent tells, since such a number lies far
// from 1 either way.
bool IsHuge(const char* p, const char* end, bool hex) {
  int64_t scale = 0;
  bool point = false, significant = false;
  for (; p < end; ++p) {
    const char c = *p;
    if (c == '.') {
      point = true;
      continue;
    }
    if (!(hex ? HexDigitValue(c) >= 0 : IsDigit(c))) break;
    if (c != '0') significant = true;
    if (significant && !point) ++scale;
    if (!significant && point) --scale;
  }
  int64_t exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P')) {
    bool negative = false;
    ++p;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    for (; p < end && IsDigit(*p); ++p) {
      if (exponent < 1000000000) exponent = exponent * 10 + (*p - '0');
    }
    if (negative) exponent = -exponent;
  }
  return (hex ? 4 * scale : scale) + exponent > 0;
}

template <typename Real>
const char* ReadReal(const char* begin, const char* end, Real& value) {
  bool negative = false;
  const char* p = SkipSpaceAndSign(begin, end, negative);
  Real magnitude = 0;
  std::from_chars_result result{nullptr, std::errc::invalid_argument};
  bool hex = false;
  // from_chars takes hexadecimal digits without their "0x"; a "0x" followed by no hexadecimal
  // number is the number 0 followed by an 'x', as for strtod.
  if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    result = std::from_chars(p + 2, end, magnitude, std::chars_format::hex);
    hex = result.ec != std::errc::invalid_argument;
  }
  const char* digits = hex ? p + 2 : p;
  if (!hex) result = std::from_chars(p, end, magnitude, std::chars_format::general);
  if (result.ec == std::errc::invalid_argument) return nullptr;
  if (result.ec == std::errc::result_out_of_range) {
    magnitude = IsHuge(digits, result.ptr, hex) ? std::numeric_limits<Real>::infinity() : Real(0);
  }
  value = negative ? -magnitude : magnitude;
  return result.ptr;
}

template <typename Number>
void AppendChars(std::string& text, Number value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.append(buffer, result.ptr);
}

void AppendReal(std::string& text, double value, std::chars_format format, int precision) {
  // Room for the largest double written in full ("%.6f" of 1e308 is 316 characters).
  assert(precision >= 0 && precision <= 100);
  char buffer[512];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  text.append(buffer, result.ptr);
}

}  // namespace

const char* ReadInt(const char* begin, const char* end, int32_t& value) {
  bool negative = false;
  uint64_t magnitude = 0;
  const char* p = ReadMagnitude(SkipSpaceAndSign(begin, end, negative), end, magnitude);
  if (!p) return nullptr;
  if (negative) {
    value = magnitude > uint64_t(INT32_MAX) + 1 ? INT32_MIN : int32_t(-int64_t(magnitude));
  } else {
    value = magnitude > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(magnitude);
  }
  return p;
}

const char* ReadUInt(const char* begin, const char* end, uint32_t& value) {
  bool negative = false;
  uint64_t magnitude = 0;
  const char* p = ReadMagnitude(SkipSpaceAndSign(begin, end, negative), end, magnitude);
  if (!p) return nullptr;
  if (magnitude > UINT32_MAX) {
    value = UINT32_MAX;
  } else {
    value = negative ? uint32_t(0) - uint32_t(magnitude) : uint32_t(magnitude);
  }
  return p;
}

const char* ReadFloat(const char* begin, const char* end, float& value) {
  return ReadReal(begin, end, value);
}

const char* ReadDouble(const char* begin, const char* end, double& value) {
  return ReadReal(begin, end, value);
}

void AppendInt(std::string& text, int32_t value) { AppendChars(text, value); }
void AppendUInt(std::string& text, uint32_t value) { AppendChars(text, value); }

void AppendFixed(std::string& text, double value, int precision) {
  AppendReal(text, value, std::chars_format::fixed, precision);
}

void AppendGeneral(std::string& text, double value, int precision) {
  AppendReal(text, value, std::chars_format::general, precision);
}
