// An element that plays one loaded dialog's actions inside the user interface while it is
// drawn, outside the dialog manager's running of dialogs: the spoken lines show through the
// current screen and play their speech, with no character speaking them. The actions stay the
// dialog's; the element keeps pointers only.
#pragma once

#include <vector>

#include "ui/LEUserInterfaceElement.h"

class CDialogAction;

class CLEUserInterfaceDialogPlayer : public CLEUserInterfaceElement {
 public:
  CLEUserInterfaceDialogPlayer();
  ~CLEUserInterfaceDialogPlayer() override;

  // Takes the actions of the owner's dialog (names in any letter case), only its spoken lines
  // with speechOnly; an unknown owner or dialog leaves none.
  void LoadDialog(const char* ownerName, const char* dialogName, bool speechOnly);
  void ClearData();
  // From the first action.
  void Play();
  // Ends the current action (a line's speech stops).
  void Stop();

  // Runs the current action and goes on with the next when it is done.
  void Draw() override;

  std::vector<CDialogAction*> Actions;
  bool Playing = false;
  int CurrentIndex = 0;

 private:
  void BeginCurrent();
};
