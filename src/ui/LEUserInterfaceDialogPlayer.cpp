#include "ui/LEUserInterfaceDialogPlayer.h"

#include "core/Console.h"
#include "ui/Dialog.h"
#include "ui/DialogActionSpeech.h"
#include "ui/DialogManager.h"
#include "ui/DialogOwner.h"

CLEUserInterfaceDialogPlayer::CLEUserInterfaceDialogPlayer()
    : CLEUserInterfaceElement(0, 0, 0, 0) {
  SetTag("CLEUserInterfaceDialogPlayer");
}

CLEUserInterfaceDialogPlayer::~CLEUserInterfaceDialogPlayer() { Stop(); }

void CLEUserInterfaceDialogPlayer::LoadDialog(const char* ownerName, const char* dialogName,
                                              bool speechOnly) {
  // Without an owner name nothing is asked for: what plays keeps playing.
  if (!ownerName) return;
  Stop();
  Actions.clear();
  const CDialogManager& manager = gDialogManager;
  const int owner = manager.FindOwner(ownerName);
  if (owner < 0) return;
  const CDialogOwner* found = manager.Owners[size_t(owner)];
  const int dialog = dialogName ? found->FindDialog(dialogName) : -1;
  if (dialog < 0) return;
  for (CDialogAction* action : found->dialogs[size_t(dialog)]->actions)
    if (!speechOnly || action->GetType() == DAT_SPEECH) Actions.push_back(action);
}

void CLEUserInterfaceDialogPlayer::ClearData() {
  Stop();
  Actions.clear();
}

void CLEUserInterfaceDialogPlayer::Play() {
  Stop();
  CurrentIndex = 0;
  if (Actions.empty()) return;
  // The actions are the dialog's own: the manager running them too would share their state.
  const CDialog* running = gDialogManager.CurrentDialog;
  if (running) {
    for (const CDialogAction* action : running->actions) {
      if (action != Actions.front()) continue;
      CConsole::print(2, "The dialog player cannot play dialog '%s' while it runs.",
                      running->name);
      return;
    }
  }
  BeginCurrent();
}

void CLEUserInterfaceDialogPlayer::Stop() {
  if (Playing && size_t(CurrentIndex) < Actions.size())
    Actions[size_t(CurrentIndex)]->End(GetTimeSource());
  Playing = false;
}

void CLEUserInterfaceDialogPlayer::BeginCurrent() {
  CDialogAction* action = Actions[size_t(CurrentIndex)];
  action->Begin(GetTimeSource());
  // A line plays its speech and text without a character's face or a participant.
  if (action->GetType() == DAT_SPEECH) static_cast<CDialogActionSpeech*>(action)->ForgetCharacters();
  Playing = true;
}

void CLEUserInterfaceDialogPlayer::Draw() {
  if (!Playing || size_t(CurrentIndex) >= Actions.size()) return;
  // An end action's answer is taken as done: the player goes on.
  if (Actions[size_t(CurrentIndex)]->Update(GetTimeSource()) == CDialogAction::kKeepRunning) return;
  if (size_t(++CurrentIndex) >= Actions.size()) {
    Playing = false;
    return;
  }
  BeginCurrent();
}
