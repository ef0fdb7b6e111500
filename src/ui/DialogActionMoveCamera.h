// Moves the game camera to a view of an object, a camera object or an associated camera.
#pragma once

#include <cstdint>

#include "ui/DialogAction.h"

class CDialogActionMoveCamera : public CDialogAction {
 public:
  CDialogActionMoveCamera() : CDialogAction(DAT_MOVECAMERA) {}
  void CopyTo(CDialogAction& other) const override;
  CDialogAction* Clone() const override { return CloneAs(*this); }
  void Serialize(CWideChunkFile& file) override;
  void Begin(const CGameTime& time) override;
  int Update(const CGameTime& time) override;

  char ObjectName[128] = "";  // "objN": kind 0: the object viewed
  char ViewName[128] = "";  // "camN": kind 0: the view's name
  char CameraObject[128] = "";  // "caON": kind 1: the camera object
  int32_t CameraKind = 0;  // "moCT": 0 an object's view, 1 a camera object, 2 an associated one
  int32_t CameraTime = 0;  // "camT": the camera control's time mode
  float TransitionTime = 0;  // "caST": seconds
  uint8_t WaitForCamera = 0;  // "w4cT": hold the dialog until the camera is there
  char AssociatedObject[128] = "";  // "aobN": kind 2: the mesh object
  char AssociatedCamera[128] = "";  // "acaN": kind 2: its associated camera
  float Distance = 0;  // "malD": added to the camera's distance
};
