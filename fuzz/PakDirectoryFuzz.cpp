// Archives come from the data folder: any bytes must load or be refused without a fault, and
// every entry of a directory that loads must lie inside the file and be named below the data
// folder (backslashes only, no ".." step).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzFileSupport.h"
#include "core/PakFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (QuietConsole(), true);
  (void)quiet;
  std::string path = WriteScratchFile("pak", data, size);
  CPakFile pak;
  if (pak.Load(path.c_str())) {
    for (int i = 0; i < pak.GetEntryCount(); i++) {
      const std::string name = std::string("\\") + pak.GetEntryName(i) + "\\";
      if (name.find('/') != std::string::npos || name.find("\\..\\") != std::string::npos)
        std::abort();
    }
    for (int i = 0; i < pak.GetEntryCount() && i < 8; i++) {
      std::string name = std::string(".") + pak.GetEntryName(i);
      std::FILE* stream = pak.Open(name.c_str(), "rb", true, false);
      if (!stream) continue;
      const sPakEntry* entry = pak.FindSlot(stream);
      if (!entry || uint64_t(entry->offset) + entry->size > size) std::abort();
      char buffer[64];
      long want = pak.GetSize(stream) < long(sizeof buffer) ? pak.GetSize(stream) : long(sizeof buffer);
      if (std::fread(buffer, 1, size_t(want), stream) != size_t(want)) std::abort();
      pak.Close(stream);
    }
  }
  std::remove(path.c_str());
  return 0;
}
