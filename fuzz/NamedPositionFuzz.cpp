// A named position read from any bytes: the name stays inside its buffer and terminated.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzFileSupport.h"
#include "core/ChunkFile.h"
#include "world/objects/NamedPosition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (QuietConsole(), true);
  (void)quiet;
  std::string path = WriteScratchFile("named", data, size);
  CChunkFile file;
  sNamedPosition position;
  if (file.Open(CChunkFile::MODE_READ, path.c_str())) {
    SaveLoadNamedPosition(file, position);
    file.Close();
  }
  if (std::strlen(position.name) >= sizeof position.name) std::abort();
  std::remove(path.c_str());
  return 0;
}
