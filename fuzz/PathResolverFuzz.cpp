// Data paths come from settings, scenes, saves and scripts: the resolver and the plain-name
// check must take any text without crashing, and a plain name must never climb out of its
// folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Platform.h"

namespace {
void Quiet(int, const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool initialised = [] {
    Sys_SetLogHandler(Quiet);
    return true;
  }();
  (void)initialised;
  std::string text(reinterpret_cast<const char*>(data), size);
  Sys_ResolvePath(text);
  if (Sys_IsPlainName(text)) {
    std::string joined = Sys_JoinPlainName("folder", text);
    if (joined.compare(0, 7, "folder/") != 0 || joined.find('/', 7) != std::string::npos)
      std::abort();
  }
  return 0;
}
