// The free orthographic view of the editor. So far its kind and the view it starts with; views,
// projections and the editor operations come with the editor cameras.
#pragma once

#include "render/Camera.h"

class OrthoCamera : public CCamera {
  ITEM_CLASS(OrthoCamera)

  OrthoCamera(int width, int height) : CCamera(width, height) {
    cameraType = 1;
    camRotation[0] = -17.19f;
  }
};
