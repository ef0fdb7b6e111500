/*
 * Searches a named character for an item of a class when the action begins, and sends the dialog
 * to the target label when there is none.
 */
#include "ui/DialogActionCheckObject.h"

#include <cstring>

#include "characters/BaseCharacterObject.h"
#include "core/Console.h"
#include "core/WideChunkFile.h"
#include "ui/Dialog.h"
#include "ui/DialogManager.h"

void CDialogActionCheckObject::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionCheckObject*>(&other);
  if (!copy) return;
  std::memcpy(copy->CharacterName, CharacterName, sizeof CharacterName);
  std::memcpy(copy->ItemClass, ItemClass, sizeof ItemClass);
  std::memcpy(copy->TargetLabel, TargetLabel, sizeof TargetLabel);
}

void CDialogActionCheckObject::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  file.BeginChunk("aChO");
  file.ItemString("ChaC", CharacterName);
  file.ItemString("ObjC", ItemClass);
  file.ItemWideBuffer("labl", TargetLabel);
  file.EndChunk("aChO");
}

void CDialogActionCheckObject::Begin(const CGameTime& time) {
  CDialogAction::Begin(time);
  CDialogManager& manager = gDialogManager;
  CBaseObject* object = manager.FindDialogObject(CharacterName);
  if (object && (object->kind & OBJ_CHARACTER)) {
    // Only direct children are visited, so an item held inside another child does not count. The
    // first match returns, and the dialog goes on after this action.
    for (CBaseObject* child = object->objfirst; child; child = child->next)
      if ((child->kind & OBJ_ITEM) && child->TestClass(ItemClass)) return;
  } else {
    // A missing object, or one that is not a character, is reported and then treated like a
    // character without the item: the jump below still happens.
    CConsole::print(2, "Character '%s' in CheckObject not found.", CharacterName);
  }
  if (manager.CurrentDialog) manager.ContinueAt(manager.CurrentDialog->FindActionByLabel(TargetLabel));
}
