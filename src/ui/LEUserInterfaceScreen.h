// A user-interface screen. So far what the application object, the user-interface layer and the
// loading bar ask of the current screen; elements and drawing come with the user-interface code.
// Scripts see a screen under its tag, and its events go to that script class.
#pragma once

#include "script/LuaElement.h"

class CLEUserInterfaceScreen : public CLuaElement {
 public:
  ~CLEUserInterfaceScreen() override = default;

  // Window input in client pixels; true when the screen took a mouse movement.
  virtual bool OnMouseMove(int flags, int x, int y) { return false; }
  virtual bool OnLButtonDown(int flags, int x, int y) { return false; }
  virtual bool OnLButtonUp(int flags, int x, int y) { return false; }
  virtual bool OnLButtonDblClk(int flags, int x, int y) { return false; }
  virtual bool OnRButtonDown(int flags, int x, int y) { return false; }
  virtual bool OnRButtonUp(int flags, int x, int y) { return false; }
  // Whether the screen takes the frame's input itself (the player controls then stop).
  virtual bool ProcessInput() { return false; }
  // Whether the standard keys and the mouse look are switched off.
  virtual bool IsStandardInputDisabled() { return false; }
  // The screen switch: the screen left is told of the one shown, and that one of the one left.
  virtual void OnBecomeActive(CLEUserInterfaceScreen* previous) {}
  virtual void OnBecomeInactive(CLEUserInterfaceScreen* next) {}
  // The display size changed.
  virtual void BroadcastResolutionChanged() {}

  // While set the frame does not draw the world: the screen covers the view.
  void SetFullScreen(bool on) { FullScreen = on; }
  bool IsFullScreen() const { return FullScreen; }
  // The screen's pass over the frame, after the world.
  virtual void Render() {}

  bool FullScreen = false;
  // Drawn alone into a fresh frame while a load holds up the frame step: the loading screen.
  bool DrawAlone = false;
};
