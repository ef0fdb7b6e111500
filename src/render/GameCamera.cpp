#include "render/GameCamera.h"

#include "render/Frame.h"
#include "render/GLContext.h"
#include "render/RenderState.h"

GameCamera::GameCamera(int width, int height) : PerspectiveCamera(width, height) {
  renderMode = 10;
  cameraType = 5;
  const float position[4] = {4000.0f, 18.0f, 4000.0f, 1.0f};
  const float rotation[4] = {0.0f, 180.0f, 0.0f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    camPosition[i] = position[i];
    camRotation[i] = rotation[i];
  }
}

void GameCamera::BeginFrame() {
  ApplyViewport();
  // Without a scene there is no background colour: a full-screen interface and an empty world
  // both clear to transparent black.
  GLClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  GLBeginFrame();
}

void GameCamera::EndFrame() { GLSwapBuffers(); }

TPPGameCamera::TPPGameCamera(int width, int height) : GameCamera(width, height) {
  cameraType = 6;
}
