/*
 * Starts a fade on the current screen when the action begins, and can hold the dialog until the
 * screen reports it complete.
 */
#include "ui/DialogActionScreenFade.h"

#include <cstring>

#include "core/WideChunkFile.h"
#include "ui/DialogManager.h"
#include "ui/LEUserInterfaceScreen.h"

void CDialogActionScreenFade::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionScreenFade*>(&other);
  if (!copy) return;
  copy->Seconds = Seconds;
  std::memcpy(copy->Color, Color, sizeof Color);
  copy->Wait = Wait;
}

void CDialogActionScreenFade::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  file.ItemFloat("time", &Seconds);
  file.Item("colr", Color, 4);
  file.Item("wait", &Wait, 1);
}

namespace {

CLEUserInterfaceScreen* CurrentScreen() {
  // Null when the host supplies no hook or the hook returns no screen.
  return gDialogHost.CurrentScreen ? gDialogHost.CurrentScreen() : nullptr;
}

}  // namespace

void CDialogActionScreenFade::Begin(const CGameTime& time) {
  CDialogAction::Begin(time);
  // Components are divided by 256: 128 gives 0.5 and 255 about 0.996. Without a screen no fade
  // starts.
  if (CLEUserInterfaceScreen* screen = CurrentScreen())
    screen->OnFade(Vector(Color[0] / 256.0f, Color[1] / 256.0f, Color[2] / 256.0f,
                          Color[3] / 256.0f),
                   Seconds);
}

int CDialogActionScreenFade::Update(const CGameTime&) {
  // The screen is asked for anew at each call, so the wait ends if there is no longer a screen.
  CLEUserInterfaceScreen* screen = CurrentScreen();
  return Wait && screen && !screen->IsFadingComplete() ? kKeepRunning : kDone;
}
