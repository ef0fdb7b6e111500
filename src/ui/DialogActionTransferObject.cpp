/*
 * Moves items between two characters as the action begins; there is no Update of its own. Begin
 * finds both by name through the dialog manager, walks the giver's children and lets the receiver
 * take the items that match ItemClass, either every one of them or an amount from the first.
 */
#include "ui/DialogActionTransferObject.h"

#include <cstring>

#include "characters/BaseCharacterObject.h"
#include "core/WideChunkFile.h"
#include "ui/DialogManager.h"
#include "world/objects/ItemObject.h"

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

void CDialogActionTransferObject::Begin(const CGameTime& time) {
  CDialogAction::Begin(time);
  CBaseObject* giver = gDialogManager.FindDialogObject(Giver);
  CBaseObject* receiver = gDialogManager.FindDialogObject(Receiver);
  // Unless both names lead to characters nothing is handed over, and no message is printed.
  if (!giver || !receiver || !(giver->kind & OBJ_CHARACTER) || !(receiver->kind & OBJ_CHARACTER))
    return;
  // Amount counts only while AmountGiven is set; otherwise -1 is passed for each matching item.
  const float amount = AmountGiven ? Amount : -1.0f;
  // Taking an item moves it out of the giver's children: the next one is read first.
  for (CBaseObject* child = giver->objfirst; child;) {
    CBaseObject* next = child->next;
    auto* item = (child->kind & OBJ_ITEM) ? dynamic_cast<CItemObject*>(child) : nullptr;
    if (item && item->TestClass(ItemClass)) {
      receiver->TakeItem(item, false, amount, nullptr);
      // Only the first matching item is asked for the amount: with Amount 5 and a first item of 3,
      // the second is not asked for the other 2.
      if (AmountGiven) return;
    }
    child = next;
  }
}
