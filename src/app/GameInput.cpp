// Input: the devices and the window's input messages.
#include "app/Game.h"

#include <cstring>

#include "core/Console.h"

// The keyboard and controller devices come with the input code; the window's own messages are
// all the input there is so far, and they need no set-up.
bool CGame::InitDirectInput() {
  CConsole::print("Initializing Direct Input (start)...");
  CConsole::print("Initializing Direct Input (finish)...");
  return true;
}

void CGame::ReleaseDirectInput() {
  KeyboardDevice = ControllerDevice = MouseDevice = DirectInput = nullptr;
}

void CGame::PollInput() {
  std::memcpy(PrevKeys, Keys, sizeof Keys);
  std::memcpy(PrevControllerState, ControllerState, sizeof ControllerState);
  std::memcpy(PrevMouseState, MouseState, sizeof MouseState);
  std::memcpy(PrevMouseButtons, MouseButtons, sizeof MouseButtons);
}

void CGame::ApplyPlayerControls() {}

void CGame::OnKeyDown(int virtualKey) {}
void CGame::OnChar(int character) {}

void CGame::OnMouseMove(int flags, int x, int y) {
  MouseX = x;
  MouseY = y;
}

void CGame::OnLeftButtonDown(int flags, int x, int y) { MouseButtons[0] = 1; }
void CGame::OnLeftButtonUp(int flags, int x, int y) { MouseButtons[0] = 0; }
void CGame::OnLeftDoubleClick(int flags, int x, int y) { MouseButtons[0] = 1; }
void CGame::OnRightButtonDown(int flags, int x, int y) { MouseButtons[1] = 1; }
void CGame::OnRightButtonUp(int flags, int x, int y) { MouseButtons[1] = 0; }
void CGame::OnMiddleButtonDown(int flags, int x, int y) { MouseButtons[2] = 1; }
void CGame::OnMiddleButtonUp(int flags, int x, int y) { MouseButtons[2] = 0; }
void CGame::OnMouseWheel(int flags, float notches) { mouseWheelState = notches; }
