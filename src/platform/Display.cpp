// Display modes and gamma. Many displays (offscreen, Xvfb, some Wayland compositors) cannot
// change either: the calls log that and report failure, and the game goes on as it is.
#include <SDL.h>

#include "platform/SdlPlatform.h"

namespace {

bool gHasGameMode = false;
DEVMODE gGameMode = {};

void FillDevMode(const SDL_DisplayMode& sdlMode, DEVMODE* mode) {
  *mode = DEVMODE{};
  mode->dmSize = 148;
  mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  // 24-bit formats padded to 4 bytes are what Windows calls 32-bit modes.
  uint32_t bits = SDL_BITSPERPIXEL(sdlMode.format);
  if (sdlMode.format == SDL_PIXELFORMAT_UNKNOWN || SDL_BYTESPERPIXEL(sdlMode.format) == 4) bits = 32;
  mode->dmBitsPerPel = bits;
  mode->dmPelsWidth = uint32_t(sdlMode.w);
  mode->dmPelsHeight = uint32_t(sdlMode.h);
  mode->dmDisplayFrequency = uint32_t(sdlMode.refresh_rate);
}

// The SDL mode closest to the game mode on the window's display; false when none fits.
bool ClosestMode(SDL_Window* window, const DEVMODE& wanted, SDL_DisplayMode* closest) {
  int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
  if (display < 0) display = 0;
  SDL_DisplayMode current;
  if (SDL_GetCurrentDisplayMode(display, &current) != 0) return false;
  SDL_DisplayMode request = {};
  request.w = (wanted.dmFields & DM_PELSWIDTH) ? int(wanted.dmPelsWidth) : current.w;
  request.h = (wanted.dmFields & DM_PELSHEIGHT) ? int(wanted.dmPelsHeight) : current.h;
  request.refresh_rate =
      (wanted.dmFields & DM_DISPLAYFREQUENCY) ? int(wanted.dmDisplayFrequency) : 0;
  return SDL_GetClosestDisplayMode(display, &request, closest) != nullptr;
}

bool PlausibleSize(uint32_t pixels) { return pixels > 0 && pixels <= 65535; }

void LogModeFailure(const DEVMODE& mode, const char* reason) {
  Sys_Log(2, "Display mode %ux%u is not supported here: %s", mode.dmPelsWidth, mode.dmPelsHeight,
          reason);
}

// Puts the window into the game mode (when one was asked for) and full screen.
bool ApplyGameMode(SysWindow* window) {
  if (gHasGameMode) {
    SDL_DisplayMode closest;
    if (!ClosestMode(window->sdl, gGameMode, &closest) ||
        SDL_SetWindowDisplayMode(window->sdl, &closest) != 0) {
      LogModeFailure(gGameMode, SDL_GetError());
      return false;
    }
  }
  if (SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN) != 0) {
    Sys_Log(2, "Full screen is not supported here: %s", SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace

void platform::EnterFullScreen(SysWindow* window) { ApplyGameMode(window); }

bool Sys_EnumDisplaySettings(int modeNumber, DEVMODE* mode) {
  if (!mode || !platform::EnsureVideo()) return false;
  SDL_DisplayMode sdlMode;
  int result = modeNumber == ENUM_CURRENT_SETTINGS ? SDL_GetCurrentDisplayMode(0, &sdlMode)
               : modeNumber >= 0                   ? SDL_GetDisplayMode(0, modeNumber, &sdlMode)
                                                   : -1;
  if (result != 0) return false;
  FillDevMode(sdlMode, mode);
  return true;
}

int Sys_ChangeDisplaySettings(const DEVMODE* mode, uint32_t flags) {
  SysWindow* main = platform::MainWindow();
  if (!mode) {
    // Back to the desktop: a full-screen window leaves full screen, which gives the desktop
    // its own mode again.
    if (main && main->fullScreen && SDL_SetWindowFullscreen(main->sdl, 0) != 0) {
      Sys_Log(2, "Cannot leave full screen: %s", SDL_GetError());
      return DISP_CHANGE_FAILED;
    }
    return DISP_CHANGE_SUCCESSFUL;
  }
  bool badSize = ((mode->dmFields & DM_PELSWIDTH) && !PlausibleSize(mode->dmPelsWidth)) ||
                 ((mode->dmFields & DM_PELSHEIGHT) && !PlausibleSize(mode->dmPelsHeight));
  if (badSize || !platform::EnsureVideo()) {
    LogModeFailure(*mode, badSize ? "no such size" : "no video");
    return DISP_CHANGE_FAILED;
  }
  SDL_DisplayMode closest;
  if (!ClosestMode(main ? main->sdl : nullptr, *mode, &closest)) {
    LogModeFailure(*mode, "the display has no mode that large");
    return DISP_CHANGE_FAILED;
  }
  gGameMode = *mode;
  gHasGameMode = true;
  // Without a full-screen window yet, the mode waits for its creation.
  if (main && main->fullScreen) {
    return ApplyGameMode(main) ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_FAILED;
  }
  return DISP_CHANGE_SUCCESSFUL;
}

namespace {

// Once per window, not once per process: a later window may sit on a display that has them.
void WarnGammaOnce(SysWindow* window) {
  if (window->gammaWarned) return;
  window->gammaWarned = true;
  Sys_Log(2, "Gamma ramps are not supported here: %s", SDL_GetError());
}

}  // namespace

bool Sys_GetDeviceGammaRamp(HDC dc, uint16_t ramp[3 * 256]) {
  SysWindow* window = platform::LiveWindow(dc);
  if (!window || !ramp) return false;
  if (SDL_GetWindowGammaRamp(window->sdl, ramp, ramp + 256, ramp + 512) != 0) {
    WarnGammaOnce(window);
    return false;
  }
  return true;
}

bool Sys_SetDeviceGammaRamp(HDC dc, const uint16_t ramp[3 * 256]) {
  SysWindow* window = platform::LiveWindow(dc);
  if (!window || !ramp) return false;
  if (SDL_SetWindowGammaRamp(window->sdl, ramp, ramp + 256, ramp + 512) != 0) {
    WarnGammaOnce(window);
    return false;
  }
  return true;
}
