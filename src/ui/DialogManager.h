// The cutscene dialog manager. So far the calls of the game's start and stop; dialogs come with
// the user-interface code.
#pragma once

#include "core/GlobalTimer.h"
#include "mesh/EventNames.h"

class CBaseObject;
class CChunkFile;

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

  // The saved game's dialog chunks "Fils", "DSta" and "GlFl", directly inside "SAVE". The
  // dialogs' state comes with the dialogs; until then the chunks are written empty and a read
  // restores nothing.
  void SerializeState(CChunkFile& file);
  // Set when the game names its dialog files, and by the saved-game driver before the transfer.
  bool DialogFilesFlag = false;

  // A dialog waiting for an object to receive an event: the object's notification of exactly
  // that event ends the wait.
  CBaseObject* AwaitedObject = nullptr;
  eventtype AwaitedEvent;
};

extern CDialogManager gDialogManager;
