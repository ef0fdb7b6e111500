/*
 * Adds up the player's input over a frame and keeps the camera mode and a stored camera place.
 * Several calls in one frame accumulate until ClearDeltas empties the record.
 */
#include "render/GameControl.h"

void CGameControl::Reset() {
  Mode = 0;
  MouseLook = false;
  Input = sInput{};
}
void CGameControl::ClearDeltas() { Input = sInput{}; }
void CGameControl::UpdateCamera() { CameraUpdates++; }
void CGameControl::UseFreeCamera() { Mode = 0; }
void CGameControl::UseFreeCamera(const float* position, const float* rotation, float zoom) {
  Mode = 0;
  for (int i = 0; i < 3; i++) {
    StoredPosition[i] = position[i];
    StoredRotation[i] = rotation[i];
  }
  StoredZoom = zoom;
}
void CGameControl::ApplyCamera(int first, int second) {}
void CGameControl::ResetCameraToPlayer() {}

void CGameControl::AddLookDelta(float pitch, float yaw) {
  Input.LookPitch += pitch;
  Input.LookYaw += yaw;
}
void CGameControl::AddMouseDelta(float vertical, float horizontal) {
  Input.MouseVertical += vertical;
  Input.MouseHorizontal += horizontal;
}
void CGameControl::AddWalkDirection(float x, float z) {
  Input.WalkX += x;
  Input.WalkZ += z;
}
// Zoom lies outside the input record, so neither ClearDeltas nor Reset zeroes it.
void CGameControl::AddZoom(float amount) { Zoom += amount; }
void CGameControl::SetInputFlags(uint32_t bits) { Input.Flags |= bits; }
void CGameControl::SetInputValue(int32_t value) { Input.Value = value; }
void CGameControl::SetMouseLookMode(bool on) { MouseLook = Mode == 0 && on; }
// Locking the camera leaves the flag set but hides it here, so it shows again once mode 0 returns,
// unless SetMouseLookMode cleared it meanwhile.
bool CGameControl::GetMouseLookMode() const { return Mode == 0 && MouseLook; }
