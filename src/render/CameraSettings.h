// The record that shapes the in-game camera: its pitch, yaw and zoom limits, the pivot above the
// player, the field of view and near plane, collision, blending and the targetting system. The
// camera controller holds the current one; the game cameras read their view from it.
#pragma once

#include <cstdint>

#include "world/math/MathTypes.h"

class CGlobalFeel;

struct CCameraSettings {
  bool AllowYRotation;
  bool AllowXRotation;
  float IsometricCameraXRotation;     // pitch maximum, degrees
  float IsometricCameraMinXRotation;  // pitch minimum, degrees
  float IsometricCameraYRotation;     // yaw upper limit; 360 over 0 is no limit
  float IsometricCameraMinYRotation;
  float IsometricCameraDistance;     // one end of the zoom range (the larger is the maximum)
  float IsometricCameraMinDistance;  // the other end
  float MouseWheelZoomSensitivity;
  bool ZoomControlsXRotation;
  bool XRotationControlsZoom;
  float CurrentFOV;  // degrees
  float NearClipPlane;
  float TPPHeight;
  bool DisableCharactersCollidingWithCamera;
  bool BlendPC;
  float CameraCollisionsDistance;
  float MaxBlendDistance;
  float CameraFwTranslation;
  float CameraLeftTranslation;
  float CameraZRotation;
  float CameraCrouchYTranslation;
  bool EnableCameraCollisions;
  float MinCollisionDistance;
  bool BlendObjectsCollidingWithCamera;
  float BlendingTime;
  float BlendingValue;
  int32_t TargettingSystem;  // TS_MANUAL 0, TS_AUTOMATIC 1
  bool MouseControlsFOV;
  float MinFOV;
  float MaxFOV;
  CVector3 XRotationTranslation;

  // Every field zero or false: what a script's new record starts as.
  static CCameraSettings instance();
  // The reset values: the camera keys of the Globals settings (their defaults without them).
  // MaxFOV is not among them and keeps its value.
  void ResetFromGlobals();
  void ResetFrom(const CGlobalFeel& globals);
};

enum { TS_MANUAL = 0, TS_AUTOMATIC = 1 };

// The current record of the camera controller; the reset values while no controller exists.
const CCameraSettings& CurrentCameraSettings();
