// The axis-aligned orthographic view of the editor: it keeps the rotation it was made with. So
// far its kind; the view comes with the editor cameras.
#pragma once

#include "render/OrthoCamera.h"

class AlignedCamera : public OrthoCamera {
  ITEM_CLASS(AlignedCamera)

  AlignedCamera(int width, int height) : OrthoCamera(width, height) {
    cameraType = 2;
    camRotation[0] = 0.0f;
  }
};
