// The axis-aligned orthographic view of the editor: it keeps the rotation it was made with, so it
// always looks along one fixed direction.
#pragma once

#include "render/OrthoCamera.h"

class AlignedCamera : public OrthoCamera {
  ITEM_CLASS(AlignedCamera)

  AlignedCamera(int width, int height) : OrthoCamera(width, height) {
    cameraType = 2;
    camRotation[0] = 0.0f;
  }

  CCamera* Clone() const override;
  void Rotate(int dx, int dy) override {}
};
