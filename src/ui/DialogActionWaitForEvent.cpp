/*
 * Holds a dialog until a named character is notified of a named event. The wait is kept in the
 * dialog manager: Begin registers the object and the event there, ObjectNotified ends the wait,
 * and Update only asks whether it is still on.
 */
#include "ui/DialogActionWaitForEvent.h"

#include <cstring>

#include "core/WideChunkFile.h"
#include "mesh/animation/EventNames.h"
#include "ui/DialogManager.h"

void CDialogActionWaitForEvent::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionWaitForEvent*>(&other);
  if (!copy) return;
  std::memcpy(copy->EventName, EventName, sizeof EventName);
  std::memcpy(copy->CharacterName, CharacterName, sizeof CharacterName);
}

void CDialogActionWaitForEvent::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  file.BeginChunk("aWfe");
  file.ItemString("evnt", EventName);
  file.ItemString("chrN", CharacterName);
  file.EndChunk("aWfe");
}

void CDialogActionWaitForEvent::Begin(const CGameTime& time) {
  CDialogAction::Begin(time);
  // When no object has the name, nothing is registered, so this action adds no wait that could
  // hold the dialog.
  if (CBaseObject* object = gDialogManager.FindDialogObject(CharacterName))
    gDialogManager.AwaitEvent(object, eventtype{gEventNames.GetCode(EventName), 0});
}

int CDialogActionWaitForEvent::Update(const CGameTime&) {
  return gDialogManager.IsEventAwaited() ? kKeepRunning : kDone;
}
