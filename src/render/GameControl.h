// The in-game camera controller that the application object owns. So far the calls of the
// application object's set-up and frame step and the per-frame input record that the player
// controls fill; the camera modes and the camera's movement come with the camera code.
#pragma once

#include <cstdint>

class CGameControl {
 public:
  virtual ~CGameControl() = default;

  void Reset();
  void ClearDeltas();   // once per frame step: zeroes the input record
  void UpdateCamera();  // the per-frame camera update
  void UseFreeCamera();
  // Free camera from a stored place: position and rotation (three floats each) and zoom.
  void UseFreeCamera(const float* position, const float* rotation, float zoom);
  void UseLockedCamera() { Mode = 1; }
  void ApplyCamera(int first, int second);
  void ResetCameraToPlayer();

  // The player controls' input for this frame.
  virtual void AddLookDelta(float pitch, float yaw);
  virtual void AddMouseDelta(float vertical, float horizontal);
  virtual void AddWalkDirection(float x, float z);  // x sideways, z forward (-1) and back (+1)
  virtual void AddZoom(float amount);
  virtual void SetInputFlags(uint32_t bits);
  virtual void SetInputValue(int32_t value);  // 1 action, 2 pick up, 3 reload, 4 block
  virtual void SetMouseLookMode(bool on);     // only in mode 0; other modes clear it
  virtual bool GetMouseLookMode() const;
  virtual bool IsFreeMode() const { return Mode == 0; }

  // The input record, zeroed every frame.
  struct sInput {
    float LookPitch, LookYaw;
    float MouseVertical, MouseHorizontal;
    float WalkX, WalkY, WalkZ;
    uint32_t Flags;
    int32_t Value;
  };
  sInput Input = {};

  int Mode = 0;                 // 0 free, 1 locked
  bool MouseLook = false;
  float Zoom = 0;
  // From the current camera settings.
  float MouseWheelZoomSensitivity = 1;
  bool AllowXRotation = true;  // vertical mouse travel turns the camera
  bool AllowYRotation = true;  // horizontal mouse travel turns the camera
  // Where the camera stood when a cutscene dialog took it over.
  float StoredPosition[3] = {};
  float StoredRotation[3] = {};
  float StoredZoom = 0;
  unsigned CameraUpdates = 0;   // camera updates run since construction
};
