// What the engine throws on a fatal data error, after the user has been shown why (a template
// used before anything built it, ...). Nothing catches it: the program ends, and not with
// success.
#pragma once

#include <stdexcept>

class CriticalErrorException : public std::runtime_error {
 public:
  explicit CriticalErrorException(const char* text) : std::runtime_error(text) {}
};
