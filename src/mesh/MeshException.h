// What the model importers throw on a fatal import error: a formatted message of at most 255
// characters. Nothing in the engine catches it.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <exception>

class MeshException : public std::exception {
 public:
  explicit MeshException(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(Message, sizeof Message, format, args);
    va_end(args);
  }
  const char* what() const noexcept override { return Message; }

 private:
  char Message[256];
};
