// The free orthographic view of the editor; the aligned and schematic views build on it.
#pragma once

#include "render/Camera.h"

class OrthoCamera : public CCamera {
  ITEM_CLASS(OrthoCamera)

  OrthoCamera(int width, int height) : CCamera(width, height) {
    cameraType = 1;
    camRotation[0] = -17.19f;
  }

  CCamera* Clone() const override;
  // camZoom is half the visible extent of the viewport's smaller side.
  void ApplyProjection() override;
  void ApplyView() override;
  void Pan(int dx, int dy) override;
  void Zoom(float amount) override;
  Vector ScreenToViewVector(int dx, int dy) const override;
};
