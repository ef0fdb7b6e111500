// Narrow text comes from data files and scripts, wide text from string files: any input converts
// without a fault, and converting the result back and forth again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/UnicodeText.h"

namespace {

std::u16string Wide(const std::string& s) { return Utf8ToUtf16(s.data(), s.size()); }
std::string Narrow(const std::u16string& s) { return Utf16ToUtf8(s.data(), s.size()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string wide = Wide(std::string(reinterpret_cast<const char*>(data), size));
  if (Wide(Narrow(wide)) != wide) std::abort();
  // The same bytes as wide code units, lone surrogates included.
  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(&units[0], data, units.size() * sizeof(char16_t));
  const std::string narrow = Narrow(units);
  if (Narrow(Wide(narrow)) != narrow) std::abort();
  return 0;
}
