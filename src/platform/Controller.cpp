// The game controller: SDL's game-controller layer (a known pad with its buttons and sticks in
// the standard places), or, for a device SDL has no mapping for, the raw joystick. Either is read
// into the joystick state record the game keeps.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/SdlPlatform.h"

namespace {

// Set once SDL's controller subsystem has started. Sys_OpenController refuses without it, and
// Sys_StopInput quits the subsystem only when it is set, which keeps SDL's start and quit calls
// paired.
bool gControllerSupport = false;
// While a pad is open it owns the device, and gJoystick is only a handle borrowed from it.
SDL_GameController* gPad = nullptr;
SDL_Joystick* gJoystick = nullptr;  // the open device (the pad's own joystick for a pad)
// Both limits use the -10000..10000 scale that ScaleAxis produces. They outlive the device, so a
// newly opened one inherits them; the starting values leave an axis unchanged.
int gDeadZone = 0;
int gSaturation = 10000;

// SDL's -32768..32767 as -10000..10000.
int32_t ScaleAxis(int16_t value) {
  // Half deflection, 16384, becomes 5000. The division truncates, so -32768 gives -10000 as -32767
  // does.
  return std::clamp(int32_t(value) * 10000 / 32767, -10000, 10000);
}

// What the dead zone and the saturation make of an axis value: nothing inside the dead zone,
// full deflection from the saturation on, a straight line between.
int32_t RespondAxis(int32_t value) {
  const int32_t magnitude = value < 0 ? -value : value;
  int32_t result;
  // Tested first, so a saturation set below the dead zone still leaves the dead zone at rest.
  if (magnitude <= gDeadZone) {
    result = 0;
  } else if (magnitude >= gSaturation || gSaturation <= gDeadZone) {
    result = 10000;
  } else {
    // The divisor is positive here, since the magnitude lies strictly between the two limits. With
    // a dead zone of 2000 and a saturation of 8000, 3500 becomes 1500 * 10000 / 6000 = 2500.
    result = int32_t(int64_t(magnitude - gDeadZone) * 10000 / (gSaturation - gDeadZone));
  }
  return value < 0 ? -result : result;
}

// Angles are hundredths of a degree, clockwise from up, and all bits set means centred. Opposite
// directions cancel: up, down and right together fall through the first two tests and give 9000.
uint32_t PovFromDirections(bool up, bool right, bool down, bool left) {
  if (up && !down) return right && !left ? 4500 : left && !right ? 31500 : 0;
  if (down && !up) return right && !left ? 13500 : left && !right ? 22500 : 18000;
  if (right && !left) return 9000;
  if (left && !right) return 27000;
  return 0xFFFFFFFFu;
}

uint32_t PovFromHat(uint8_t hat) {
  return PovFromDirections(hat & SDL_HAT_UP, hat & SDL_HAT_RIGHT, hat & SDL_HAT_DOWN,
                           hat & SDL_HAT_LEFT);
}

void ReadPad(sControllerState* state) {
  static const SDL_GameControllerAxis kAxes[6] = {
      SDL_CONTROLLER_AXIS_LEFTX,       SDL_CONTROLLER_AXIS_LEFTY,  SDL_CONTROLLER_AXIS_TRIGGERLEFT,
      SDL_CONTROLLER_AXIS_RIGHTX,      SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
  int32_t* axes[6] = {&state->X, &state->Y, &state->Z, &state->Rx, &state->Ry, &state->Rz};
  for (int i = 0; i < 6; i++) *axes[i] = ScaleAxis(SDL_GameControllerGetAxis(gPad, kAxes[i]));
  // The directional pad is reported twice, as buttons in this loop and as the first POV below.
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX && b < 32; b++) {
    state->Buttons[b] = SDL_GameControllerGetButton(gPad, SDL_GameControllerButton(b)) ? 0x80 : 0;
  }
  state->POV[0] = PovFromDirections(
      SDL_GameControllerGetButton(gPad, SDL_CONTROLLER_BUTTON_DPAD_UP),
      SDL_GameControllerGetButton(gPad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
      SDL_GameControllerGetButton(gPad, SDL_CONTROLLER_BUTTON_DPAD_DOWN),
      SDL_GameControllerGetButton(gPad, SDL_CONTROLLER_BUTTON_DPAD_LEFT));
}

void ReadJoystick(sControllerState* state) {
  int32_t* axes[8] = {&state->X,  &state->Y,  &state->Z,          &state->Rx,
                      &state->Ry, &state->Rz, &state->Sliders[0], &state->Sliders[1]};
  // The caps match the room in the record. Whatever the device lacks keeps the resting values
  // Sys_ReadController has just written.
  const int axisCount = std::min(SDL_JoystickNumAxes(gJoystick), 8);
  for (int i = 0; i < axisCount; i++) *axes[i] = ScaleAxis(SDL_JoystickGetAxis(gJoystick, i));
  const int buttonCount = std::min(SDL_JoystickNumButtons(gJoystick), 32);
  for (int b = 0; b < buttonCount; b++) state->Buttons[b] = SDL_JoystickGetButton(gJoystick, b) ? 0x80 : 0;
  const int hatCount = std::min(SDL_JoystickNumHats(gJoystick), 4);
  for (int h = 0; h < hatCount; h++) state->POV[h] = PovFromHat(SDL_JoystickGetHat(gJoystick, h));
}

}  // namespace

bool Sys_StartInput() {
  if (!platform::EnsureVideo()) return false;
  if (!gControllerSupport) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
      gControllerSupport = true;
    } else {
      // Not a failure: input starts without a controller, and as the flag stays false a later call
      // tries again.
      Sys_Log(2, "No game controller support: %s", SDL_GetError());
    }
  }
  return true;
}

void Sys_StopInput() {
  // The device must be closed while its subsystem is still running.
  Sys_CloseController();
  if (gControllerSupport) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  gControllerSupport = false;
}

bool Sys_OpenController(SysControllerInfo* info) {
  // Whatever was open is closed first, so a failed call leaves no controller open.
  Sys_CloseController();
  if (!gControllerSupport) return false;
  const int count = SDL_NumJoysticks();
  // A device with a pad mapping is preferred; a bare joystick is read as it is.
  for (int pass = 0; pass < 2 && !gJoystick; pass++) {
    for (int i = 0; i < count && !gJoystick; i++) {
      if (pass == 0 && SDL_IsGameController(i)) {
        gPad = SDL_GameControllerOpen(i);
        if (gPad) gJoystick = SDL_GameControllerGetJoystick(gPad);
      } else if (pass == 1) {
        // This pass goes through all devices again, so a mapped pad that would not open as one may
        // still be read raw.
        gJoystick = SDL_JoystickOpen(i);
      }
    }
  }
  if (!gJoystick) return false;
  if (info) {
    if (gPad) {
      info->buttons = std::min(int(SDL_CONTROLLER_BUTTON_MAX), 32);
      info->axes = int(SDL_CONTROLLER_AXIS_MAX);
      info->povs = 1;
    } else {
      info->buttons = std::min(SDL_JoystickNumButtons(gJoystick), 32);
      info->axes = std::min(SDL_JoystickNumAxes(gJoystick), 8);
      info->povs = std::min(SDL_JoystickNumHats(gJoystick), 4);
    }
  }
  return true;
}

void Sys_CloseController() {
  if (gPad) {
    // This also releases the pad's joystick, so closing gJoystick as well would release it twice.
    SDL_GameControllerClose(gPad);
  } else if (gJoystick) {
    SDL_JoystickClose(gJoystick);
  }
  gPad = nullptr;
  gJoystick = nullptr;
}

bool Sys_SetControllerAxisResponse(int deadZone, int saturation) {
  if (!gJoystick) return false;
  gDeadZone = std::clamp(deadZone, 0, 10000);
  gSaturation = std::clamp(saturation, 0, 10000);
  return true;
}

bool Sys_ReadController(sControllerState* state) {
  if (!gJoystick || !state) return false;
  // Refreshes SDL's device state without the event loop; the attachment test and the reads below
  // depend on it.
  SDL_JoystickUpdate();
  if (!SDL_JoystickGetAttached(gJoystick)) return false;
  std::memset(state, 0, sizeof *state);
  // The zero left by memset would mean "up" for a POV, so each is set to centred before reading.
  for (uint32_t& pov : state->POV) pov = 0xFFFFFFFFu;
  if (gPad) {
    ReadPad(state);
  } else {
    ReadJoystick(state);
  }
  // Only X and Y get the dead zone and saturation; the other axes are passed on merely scaled.
  state->X = RespondAxis(state->X);
  state->Y = RespondAxis(state->Y);
  return true;
}
