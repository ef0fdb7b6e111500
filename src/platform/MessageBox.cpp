// Message boxes: always a log line; a dialog only through the handler that the video part of
// the platform installs, so programs without a display (the data tools) need no video library.
#include <atomic>

#include "platform/Platform.h"

namespace {

std::atomic<SysDialogHandler> gDialogHandler{nullptr};

}  // namespace

void Sys_SetDialogHandler(SysDialogHandler handler) { gDialogHandler.store(handler); }

int Sys_DefaultDialogAnswer(UINT flags) { return (flags & 0x0F) == MB_YESNO ? IDYES : IDOK; }

int Sys_MessageBox(HWND owner, const char* text, const char* caption, UINT flags) {
  if (!text) text = "";
  if (!caption) caption = "";
  Sys_Log((flags & 0xF0) == MB_ICONWARNING ? 2 : 1, "%s: %s", caption, text);
  const SysDialogHandler show = gDialogHandler.load();
  return show ? show(owner, text, caption, flags) : Sys_DefaultDialogAnswer(flags);
}
