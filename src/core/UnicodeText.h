// The one converter between the engine's narrow text (UTF-8) and its wide text (UTF-16). Malformed
// input of either kind becomes U+FFFD; nothing is dropped silently and nothing reads past the end.
#pragma once

#include <cstddef>
#include <string>

std::u16string Utf8ToUtf16(const char* text, size_t size);
// Into a buffer of capacity units without allocating: at most capacity - 1 units and a 0 after
// them; the units written.
size_t Utf8ToUtf16(const char* text, size_t size, char16_t* out, size_t capacity);
std::string Utf16ToUtf8(const char16_t* text, size_t size);
