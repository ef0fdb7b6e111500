// A named point of the world as a chunk file carries it: a used flag and, when used, the name and
// the three coordinates.
#pragma once

#include <cstdint>

class CChunkFile;

struct sNamedPosition {
  static constexpr int kNameSize = 64;
  uint8_t used = 0;
  char name[kNameSize] = "";
  float x = 0, y = 0, z = 0;
};

// Writes or reads the record as the file's mode is: "used", then "name", "posx", "posy", "posz".
// A name read is cut to the buffer and terminated.
void SaveLoadNamedPosition(CChunkFile& file, sNamedPosition& position);
