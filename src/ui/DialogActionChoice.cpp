/*
 * Copies the player's options and moves them to or from a dialog file, one chunk per option.
 */
#include "ui/DialogActionChoice.h"

#include "core/WideChunkFile.h"

void CDialogActionChoice::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  if (auto* copy = dynamic_cast<CDialogActionChoice*>(&other)) copy->Options = Options;
}

void CDialogActionChoice::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  TransferChunkList(file, "nChs", "chos", Options, [&](sDialogChoiceOption& option) {
    file.ItemWideBuffer("text", option.Text).ItemWideBuffer("labl", option.Label);
    file.ItemString("wave", option.Wave);
    file.BeginChunk("flgs");
    // The id travels with the conditions: the local starts from the option so that writing stores
    // it, and is copied back so that reading keeps it.
    int id = option.Id;
    TransferDialogFlags(file, option.Conditions, &id);
    option.Id = id;
    file.EndChunk("flgs");
  });
}
