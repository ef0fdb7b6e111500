// Labels of dialog actions: wide texts compared without regard to letter case.
#pragma once

#include <string>

// Whether two labels are equal in any letter case of the Latin and Latin-1 letters; null counts
// as "".
bool SameLabel(const char16_t* a, const char16_t* b);
// A label as narrow (UTF-8) text for messages.
std::string LabelText(const char16_t* label);
