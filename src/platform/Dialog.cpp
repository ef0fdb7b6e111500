// Dialogs: a real message box where someone can answer it (SDL's), and SDL's error texts.
#include <SDL.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/SdlPlatform.h"

namespace {

// A variable set to an empty string counts as unset.
bool HasValue(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

bool IsDisplayDriver(const char* driver) {
  return strcasecmp(driver, "x11") == 0 || strcasecmp(driver, "wayland") == 0;
}

// Whether the requested driver list (SDL_VIDEODRIVER may name several, comma-separated)
// includes a display driver whose display can be reached.
bool RequestedDriversReachDisplay(const char* drivers) {
  std::string list = drivers;
  size_t start = 0;
  // "offscreen,x11" is cut at 9, then read again from 10. The <= admits the empty piece after a
  // trailing comma, which matches no driver.
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    std::string name = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (strcasecmp(name.c_str(), "x11") == 0 && HasValue("DISPLAY")) return true;
    if (strcasecmp(name.c_str(), "wayland") == 0 && HasValue("WAYLAND_DISPLAY")) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool Sys_CanShowDialogs() {
  // Being set is enough here, even to an empty value.
  if (std::getenv("DUNVARROW_NO_DIALOGS")) return false;
  if (platform::IsVideoReady()) {
    // Once video runs, the driver actually in use decides, whatever the environment asks for.
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && IsDisplayDriver(driver);
  }
  // Decided without starting SDL: a message box may come before any window.
  if (HasValue("SDL_VIDEODRIVER")) return RequestedDriversReachDisplay(std::getenv("SDL_VIDEODRIVER"));
  return HasValue("DISPLAY") || HasValue("WAYLAND_DISPLAY");
}

int Sys_ShowDialog(HWND owner, const char* text, const char* caption, UINT flags) {
  // The icon sits in bits 4 to 7 of the flags and the button set in bits 0 to 3.
  UINT icon = flags & 0xF0;
  UINT buttons = flags & 0x0F;
  if (!Sys_CanShowDialogs()) return Sys_DefaultDialogAnswer(flags);
  uint32_t kind = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                  : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                           : SDL_MESSAGEBOX_INFORMATION;
  SDL_MessageBoxButtonData choices[2];
  int count = 0;
  if (buttons == MB_YESNO) {
    // Return picks the first choice and Escape the second. The Windows ids serve as SDL button
    // ids, so the answer can be returned without translation.
    choices[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
    choices[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
  } else if (buttons == MB_OKCANCEL) {
    choices[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"};
    choices[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"};
  } else {
    // With a single button both keys lead to it; any button set not handled above ends up here
    // too.
    choices[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                        IDOK, "OK"};
  }
  SysWindow* parent = platform::LiveWindow(owner);
  SDL_MessageBoxData box = {};
  box.flags = kind;
  // An owner that is no live window gives a box without a parent rather than an error.
  box.window = parent ? parent->sdl : nullptr;
  box.title = caption;
  box.message = text;
  box.numbuttons = count;
  box.buttons = choices;
  int answer = 0;
  // A box that cannot be shown gets the same default answer as a session without a display.
  if (SDL_ShowMessageBox(&box, &answer) != 0) {
    Sys_Log(2, "Cannot show the message box: %s", SDL_GetError());
    return Sys_DefaultDialogAnswer(flags);
  }
  // Closing the box without a button counts as its escape choice.
  if (answer < 0) return buttons == MB_YESNO ? IDNO : buttons == MB_OKCANCEL ? IDCANCEL : IDOK;
  return answer;
}

std::string Sys_GetLastErrorText() {
  // Copied before SDL is called, since a library call may change errno. It is used only when SDL
  // has no error text of its own.
  int savedErrno = errno;
  const char* sdlError = SDL_GetError();
  if (sdlError && *sdlError) return sdlError;
  return std::strerror(savedErrno);
}
