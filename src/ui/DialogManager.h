// The cutscene dialog manager. So far the calls of the game's start and stop; dialogs come with
// the user-interface code.
#pragma once

#include "core/GlobalTimer.h"
#include "mesh/EventNames.h"

class CBaseObject;

class CDialogManager {
 public:
  void Reset();   // clears the running dialog state (game start)
  void Unload();  // game stop
  // The per-frame update of the running dialog, last in the world update.
  void Update(const CGameTime& time) {}
  // Starts the first dialog of the owner whose trigger mask and conditions match; none when the
  // owner has no dialogs, as until the dialogs come.
  void StartDialog(const char* ownerName, CBaseObject* owner, int triggerMask,
                   const char* dialogName, const CGameTime& time) {}

  // A character changed into another object: the dialogs' participants follow it.
  void ReplaceParticipant(CBaseObject* old, CBaseObject* replacement) {
    if (AwaitedObject == old) AwaitedObject = replacement;
  }

  // A dialog waiting for an object to receive an event: the object's notification of exactly
  // that event ends the wait.
  CBaseObject* AwaitedObject = nullptr;
  eventtype AwaitedEvent;
};

extern CDialogManager gDialogManager;
