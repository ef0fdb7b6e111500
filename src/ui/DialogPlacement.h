// A character placed on a flag object when a dialog begins (or by the move-to-flags action).
#pragma once

#include <vector>

class CChunkFile;

struct sDialogPlacement {
  char Object[100];  // the character's name
  char Flag[100];    // the flag object's name
};

// Chunk "obtm" { "obtn" count, per entry chunk "entr" { "objN", "flgN" } }.
void TransferDialogPlacements(CChunkFile& file, std::vector<sDialogPlacement>& placements);
