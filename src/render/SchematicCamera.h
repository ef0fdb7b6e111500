// The flat schematic view of the editor: no turn, its own frame without the view matrix.
#pragma once

#include "render/AlignedCamera.h"
#include "render/RenderPass.h"

class SchematicCamera : public AlignedCamera {
  ITEM_CLASS(SchematicCamera)

  SchematicCamera(int width, int height) : AlignedCamera(width, height) {
    cameraType = 3;
    camPosition[0] = camPosition[1] = camPosition[2] = 0.0f;
    camPosition[3] = 1.0f;
    renderMode = RENDER_PASS_SCHEMATIC;
  }

  CCamera* Clone() const override;
  // The modelview is a plain translation; viewMatrix is left alone.
  void ApplyView() override;
  void BeginFrame() override;
  void EndFrame() override;
};
