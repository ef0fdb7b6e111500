// What the world and the characters ask of the cutscene dialogs, which the user interface runs:
// start an owner's dialog, update the running one, follow or drop a participant, and end a wait
// for an object's event. The dialog manager (ui/DialogManager.h) answers it and installs itself
// from a static object in its own file; without it there are no dialogs.
#pragma once

#include "core/GlobalTimer.h"
#include "mesh/animation/EventNames.h"

class CBaseObject;

class CWorldDialogs {
 public:
  virtual ~CWorldDialogs() = default;

  // Starts the first dialog of the owner whose trigger mask and conditions match; whether one
  // started.
  virtual bool StartDialog(const char* ownerName, CBaseObject* owner, int triggerMask,
                           const char* dialogName, const CGameTime& time) = 0;
  // The per-frame update of the running dialog, last in the world update.
  virtual void Update(const CGameTime& time) = 0;
  // The object received the event: a dialog waiting for exactly that stops waiting.
  virtual void ObjectNotified(const CBaseObject* object, const eventtype& event) = 0;
  // A character changed into another object: the dialogs' participants follow it.
  virtual void ReplaceParticipant(CBaseObject* old, CBaseObject* replacement) = 0;
  virtual bool IsParticipant(const CBaseObject* object) const = 0;
  virtual void RemoveParticipant(const CBaseObject* object) = 0;
  // Whether a dialog runs now (idle characters then take their dialog idle).
  virtual bool IsDialogRunning() const = 0;
};

// The dialogs installed; null when none.
extern CWorldDialogs* gWorldDialogs;
