// The cutscene dialog manager. So far the calls of the game's start and stop; dialogs come with
// the user-interface code.
#pragma once

class CDialogManager {
 public:
  void Reset();   // clears the running dialog state (game start)
  void Unload();  // game stop
};

extern CDialogManager gDialogManager;
