#include "render/CameraController.h"

namespace {

// The controller whose settings the game cameras read: the one made last and still alive.
CCameraController* gSettingsOwner = nullptr;

}  // namespace

CCameraController::~CCameraController() {
  if (gSettingsOwner == this) gSettingsOwner = nullptr;
}

void CCameraController::TakeOverCameraSettings() { gSettingsOwner = this; }

const CCameraSettings& CurrentCameraSettings() {
  if (gSettingsOwner) return gSettingsOwner->Settings;
  static CCameraSettings fallback;
  fallback.ResetFromGlobals();
  return fallback;
}
