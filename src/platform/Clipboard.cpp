// The clipboard, through SDL.
#include "platform/SdlPlatform.h"

bool Sys_SetClipboardText(const char* text) {
  if (!text || !platform::EnsureVideo()) return false;
  return SDL_SetClipboardText(text) == 0;
}

// Returns true only for non-empty text; a failure leaves the string empty, because it is cleared
// before the first check.
bool Sys_GetClipboardText(std::string* text) {
  text->clear();
  if (!platform::EnsureVideo() || !SDL_HasClipboardText()) return false;
  char* held = SDL_GetClipboardText();
  if (!held) return false;
  text->assign(held);
  SDL_free(held);
  return !text->empty();
}
