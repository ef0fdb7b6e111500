/*
 * Brackets the placement list in one named chunk; the begin and end tags have to stay the same.
 */
#include "ui/DialogPlacement.h"

#include "core/WideChunkFile.h"

void TransferDialogPlacements(CChunkFile& file, std::vector<sDialogPlacement>& placements) {
  file.BeginChunk("obtm");
  TransferChunkList(file, "obtn", "entr", placements, [&](sDialogPlacement& entry) {
    file.ItemString("objN", entry.Object).ItemString("flgN", entry.Flag);
  });
  file.EndChunk("obtm");
}
