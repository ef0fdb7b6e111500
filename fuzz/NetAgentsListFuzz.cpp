// "NetAgents.lst" is read from the globals folder: any text must give names that are whole words
// of it, none empty, none longer than a host name may be, none holding white space.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzFileSupport.h"
#include "world/lightmaps/NetComputing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietConsole();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string& name : ReadNetAgentsList(text)) {
    if (name.empty() || name.size() > 259) std::abort();
    if (name.find_first_of(" \t\n\v\f\r") != std::string::npos) std::abort();
    if (std::strlen(name.c_str()) != name.size()) std::abort();
    if (text.find(name) == std::string_view::npos) std::abort();
  }
  return 0;
}
