// The command line is outside input: any text must be read without a fault, leaving the two
// switches it may set.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/MainWindow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  bool fullScreen = true, consoleAllowed = false;
  ReadCommandLine(text.c_str(), &fullScreen, &consoleAllowed);
  return 0;
}
