#include "render/GameControl.h"

void CGameControl::Reset() { Mode = 0; }
void CGameControl::ClearDeltas() {}
void CGameControl::UpdateCamera() { CameraUpdates++; }
void CGameControl::UseFreeCamera() { Mode = 0; }
void CGameControl::ApplyCamera(int first, int second) {}
void CGameControl::ResetCameraToPlayer() {}
