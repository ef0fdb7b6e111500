/*
 * Fills a camera settings record from the global settings. Switches there become true for any
 * nonzero value, and a few fields take constants instead of a key.
 */
#include "render/CameraSettings.h"

#include "properties/GlobalFeel.h"

// Reads the global settings anew at each call; CurrentCameraSettings relies on that while no
// controller owns the settings, refilling its fallback record every time.
void CCameraSettings::ResetFromGlobals() { ResetFrom(CurrentGlobalFeel()); }

void CCameraSettings::ResetFrom(const CGlobalFeel& g) {
  AllowYRotation = g.Allow_y_rotation != 0;
  AllowXRotation = g.Allow_x_rotation != 0;
  IsometricCameraXRotation = g.Isometric_camera_x_rotation;
  IsometricCameraMinXRotation = g.Isometric_camera_min_x_rotation;
  // The yaw range has no key: 0 to 360 leaves the turn unlimited after a reset.
  IsometricCameraYRotation = 360;
  IsometricCameraMinYRotation = 0;
  IsometricCameraDistance = g.Isometric_camera_distance;
  IsometricCameraMinDistance = g.Isometric_camera_min_distance;
  MouseWheelZoomSensitivity = g.Mouse_wheel_zoom_sensitivity;
  ZoomControlsXRotation = g.Zoom_controls_x_rotation != 0;
  XRotationControlsZoom = g.X_rotation_controls_zoom != 0;
  CurrentFOV = g.TPP_FOV;
  NearClipPlane = g.TPP_near_clip_plane;
  TPPHeight = g.TPP_height;
  DisableCharactersCollidingWithCamera = g.Disable_characters_colliding_with_camera != 0;
  BlendPC = false;
  CameraCollisionsDistance = g.Camera_collisions_distance;
  MaxBlendDistance = g.Max_blend_distance;
  CameraFwTranslation = g.Camera_fw_translation;
  CameraLeftTranslation = 0;
  CameraZRotation = 0;
  CameraCrouchYTranslation = g.Camera_crouch_y_translation;
  EnableCameraCollisions = g.Enable_camera_collisions != 0;
  MinCollisionDistance = 0;
  BlendObjectsCollidingWithCamera = g.Blend_objects_colliding_with_camera != 0;
  BlendingTime = g.Blending_time;
  BlendingValue = g.Blending_value;
  TargettingSystem = g.Targetting_system;
  MouseControlsFOV = false;
  MinFOV = 0;
  XRotationTranslation = CVector3(0, 0, 0);
}

// The empty braces zero the fields, MaxFOV too, which a later ResetFrom then leaves at 0.
CCameraSettings CCameraSettings::instance() { return CCameraSettings{}; }
