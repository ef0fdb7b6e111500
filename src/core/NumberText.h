// Numbers as text, always in the C locale's form ("1.500000", never "1,500000"), whatever locale
// the process runs in: settings, templates, scenes and saves must read the same on every machine.
//
// The readers follow the C library's scanf conversions: leading white space (" \t\n\v\f\r")
// skipped, an optional sign, then the number. Each returns the position just past the number, or
// null when the text at `begin` holds none; the value is then left as it was. They never read at
// or past `end`. The writers append exactly what printf writes for the same conversion.
#pragma once

#include <cstdint>
#include <string>

// "%d": out-of-range numbers saturate at the int32 limits, as strtol does.
const char* ReadInt(const char* begin, const char* end, int32_t& value);

// "%u": a minus sign negates modulo 2^32 ("-1" gives 4294967295); a magnitude past 32 bits
// saturates at 4294967295, as strtoul does.
const char* ReadUInt(const char* begin, const char* end, uint32_t& value);

// "%f" into a float, and strtod: decimal, hexadecimal ("0x1p3"), "inf", "infinity", "nan".
// A number beyond the type's range reads as an infinity, one below it as zero.
const char* ReadFloat(const char* begin, const char* end, float& value);
const char* ReadDouble(const char* begin, const char* end, double& value);

void AppendInt(std::string& text, int32_t value);                    // "%d"
void AppendUInt(std::string& text, uint32_t value);                  // "%u"
void AppendFixed(std::string& text, double value, int precision);    // "%.<precision>f"
void AppendGeneral(std::string& text, double value, int precision);  // "%.<precision>g"
