// The in-game camera controller that the application object owns. So far the calls of the
// application object's set-up and frame step; the camera modes, settings and input deltas come
// with the camera code.
#pragma once

class CGameControl {
 public:
  void Reset();
  void ClearDeltas();   // once per frame step
  void UpdateCamera();  // the per-frame camera update
  void UseFreeCamera();
  void ApplyCamera(int first, int second);
  void ResetCameraToPlayer();

  int Mode = 0;                 // 0 free, 1 locked
  unsigned CameraUpdates = 0;   // camera updates run since construction
};
