// The cutscene dialog manager. So far the calls of the game's start and stop; dialogs come with
// the user-interface code. It answers what the world asks of the dialogs (world/manager/WorldDialogs.h).
#pragma once

#include <string>
#include <vector>

#include "core/GlobalTimer.h"
#include "mesh/animation/EventNames.h"
#include "world/manager/WorldDialogs.h"

class CBaseObject;
class CChunkFile;

class CDialogManager : public CWorldDialogs {
 public:
  void Reset();   // clears the running dialog state (game start)
  void Unload();  // game stop
  // Drops the running dialog without its end sequence (a scene change); dialogs come with the
  // user-interface code.
  void ClearRunningDialog() {}
  // The per-frame update of the running dialog, last in the world update.
  void Update(const CGameTime& time) override {}
  // Starts the first dialog of the owner whose trigger mask and conditions match; none when the
  // owner has no dialogs, as until the dialogs come.
  void StartDialog(const char* ownerName, CBaseObject* owner, int triggerMask,
                   const char* dialogName, const CGameTime& time) override {
    if (StartObserver) StartObserver(ownerName, owner, triggerMask);
  }
  // Sees every start request while the dialogs are not there to answer them.
  void (*StartObserver)(const char* ownerName, CBaseObject* owner, int triggerMask) = nullptr;

  // Drops every owner, dialog and flag, and the list of dialog files.
  void Clear();
  // Reads a dialog file (mode 1) into the manager. Dialog files come with the dialogs: until then
  // a file adds nothing, and a missing one is reported.
  void SerializeFile(int mode, const char* path);

  // The dialog files read, in order; a saved game stores the list while DialogFilesFlag is set.
  std::vector<std::string> DialogFiles;
  bool DialogFilesFlag = false;
  // The dialogs' flags: the first entry of a name (ignoring case) is the one set.
  struct sDialogFlag {
    bool Value;
    std::string Name;
  };
  std::vector<sDialogFlag> Flags;
  // A character changed into another object: the dialogs' participants follow it.
  void ReplaceParticipant(CBaseObject* old, CBaseObject* replacement) override {
    if (AwaitedObject == old) AwaitedObject = replacement;
    for (CBaseObject*& p : Participants)
      if (p == old) p = replacement;
  }
  // The characters taking part in the running dialog; the running dialogs fill it.
  std::vector<CBaseObject*> Participants;
  bool IsParticipant(const CBaseObject* object) const override {
    for (const CBaseObject* p : Participants)
      if (p == object) return true;
    return false;
  }
  void RemoveParticipant(const CBaseObject* object) override {
    for (size_t i = 0; i < Participants.size();) {
      if (Participants[i] == object) {
        Participants.erase(Participants.begin() + long(i));
      } else {
        ++i;
      }
    }
  }
  // The saved game's dialog chunks "Fils", "DSta" and "GlFl", directly inside "SAVE". The
  // dialogs' state comes with the dialogs; until then the chunks are written empty and a read
  // restores nothing.
  void SerializeState(CChunkFile& file);

  // Whether a dialog runs now (idle characters then take their dialog idle); set by the running
  // dialogs, which come with the user-interface code.
  bool DialogRunning = false;
  bool IsDialogRunning() const override { return DialogRunning; }
  // A dialog waiting for an object to receive an event: the object's notification of exactly
  // that event ends the wait.
  CBaseObject* AwaitedObject = nullptr;
  eventtype AwaitedEvent;
  void ObjectNotified(const CBaseObject* object, const eventtype& event) override {
    if (AwaitedObject == object && AwaitedEvent == event) {
      AwaitedObject = nullptr;
      AwaitedEvent = eventtype{gEventNames.GetCode(""), 0};
    }
  }
};

extern CDialogManager gDialogManager;
