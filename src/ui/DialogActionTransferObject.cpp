#include "ui/DialogActionTransferObject.h"

#include <cstring>

#include "core/WideChunkFile.h"

void CDialogActionTransferObject::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionTransferObject*>(&other);
  if (!copy) return;
  std::memcpy(copy->Giver, Giver, sizeof Giver);
  std::memcpy(copy->Receiver, Receiver, sizeof Receiver);
  std::memcpy(copy->ItemClass, ItemClass, sizeof ItemClass);
  copy->AmountGiven = AmountGiven;
  copy->Amount = Amount;
  std::memcpy(copy->ItemTexture, ItemTexture, sizeof ItemTexture);
  copy->ItemTime = ItemTime;
  copy->ItemSlot = ItemSlot;
}

void CDialogActionTransferObject::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  file.BeginChunk("aTrO");
  file.ItemString("trFr", Giver);
  file.ItemString("trTo", Receiver);
  file.ItemString("trOC", ItemClass);
  file.Item("gaos", &AmountGiven, 1);
  file.ItemFloat("gico", &Amount);
  file.ItemString("iTex", ItemTexture);
  file.ItemI32("iTim", &ItemTime);
  file.ItemI32("iSlo", &ItemSlot);
  file.EndChunk("aTrO");
}
