// The flat schematic view of the editor. So far its kind and the place and mode it starts with;
// the view comes with the editor cameras.
#pragma once

#include "render/AlignedCamera.h"

class SchematicCamera : public AlignedCamera {
  ITEM_CLASS(SchematicCamera)

  SchematicCamera(int width, int height) : AlignedCamera(width, height) {
    cameraType = 3;
    camPosition[0] = camPosition[1] = camPosition[2] = 0.0f;
    camPosition[3] = 1.0f;
    renderMode = 9;
  }
};
