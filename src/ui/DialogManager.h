// The cutscene dialog manager. So far the calls of the game's start and stop; dialogs come with
// the user-interface code.
#pragma once

#include "core/GlobalTimer.h"

class CDialogManager {
 public:
  void Reset();   // clears the running dialog state (game start)
  void Unload();  // game stop
  // The per-frame update of the running dialog, last in the world update.
  void Update(const CGameTime& time) {}
};

extern CDialogManager gDialogManager;
