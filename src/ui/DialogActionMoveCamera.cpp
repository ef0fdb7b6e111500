#include "ui/DialogActionMoveCamera.h"

#include <cstring>

#include "core/WideChunkFile.h"

void CDialogActionMoveCamera::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionMoveCamera*>(&other);
  if (!copy) return;
  std::memcpy(copy->ObjectName, ObjectName, sizeof ObjectName);
  std::memcpy(copy->ViewName, ViewName, sizeof ViewName);
  std::memcpy(copy->CameraObject, CameraObject, sizeof CameraObject);
  copy->CameraKind = CameraKind;
  copy->CameraTime = CameraTime;
  copy->TransitionTime = TransitionTime;
  copy->WaitForCamera = WaitForCamera;
  std::memcpy(copy->AssociatedObject, AssociatedObject, sizeof AssociatedObject);
  std::memcpy(copy->AssociatedCamera, AssociatedCamera, sizeof AssociatedCamera);
  copy->Distance = Distance;
}

void CDialogActionMoveCamera::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  file.ItemString("objN", ObjectName);
  file.ItemString("camN", ViewName);
  file.ItemString("caON", CameraObject);
  file.ItemI32("moCT", &CameraKind);
  file.ItemI32("camT", &CameraTime);
  file.ItemFloat("caST", &TransitionTime);
  file.Item("w4cT", &WaitForCamera, 1);
  file.ItemString("aobN", AssociatedObject);
  file.ItemString("acaN", AssociatedCamera);
  file.ItemFloat("malD", &Distance);
}
