// The one converter between the engine's narrow text (UTF-8) and its wide text (UTF-16). Malformed
// input of either kind becomes U+FFFD; nothing is dropped silently and nothing reads past the end.
#pragma once

#include <cstddef>
#include <string>

std::u16string Utf8ToUtf16(const char* text, size_t size);
std::string Utf16ToUtf8(const char16_t* text, size_t size);
