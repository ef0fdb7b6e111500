// The camera controller as the floors beneath it see it. The controller itself (CGameControl, in
// render/control) sits above the world: the world resets it to the player when a game begins and
// reads its copy of the targeting system, and the game cameras read the settings of the one made
// last.
#pragma once

#include "render/CameraSettings.h"

class CCameraController {
 public:
  // Gives up the settings the game cameras read when they are this controller's.
  virtual ~CCameraController();

  virtual void ResetCameraToPlayer() = 0;
  // Whether the player steers the camera freely (attacks then aim at the selected object).
  virtual bool IsFreeMode() const { return false; }

  CCameraSettings Settings{};

 protected:
  // From now on CurrentCameraSettings returns this controller's settings, until another one
  // takes them over or this one goes.
  void TakeOverCameraSettings();
};
