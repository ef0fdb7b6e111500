#include "render/GameCamera.h"

#include <cmath>

#include "render/Frame.h"
#include "render/GLContext.h"
#include "render/RenderState.h"
#include "sound/SoundEngine.h"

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
  UpdateListener();
  ApplyViewport();
  // Without a scene there is no background colour: a full-screen interface and an empty world
  // both clear to transparent black.
  GLClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  GLBeginFrame();
}

void GameCamera::EndFrame() { GLSwapBuffers(); }

namespace {

// The nine values the moved test watches: position, rotation (four each) and zoom.
void CameraState(const CCamera& camera, float state[9]) {
  for (int i = 0; i < 4; ++i) {
    state[i] = camera.camPosition[i];
    state[4 + i] = camera.camRotation[i];
  }
  state[8] = camera.camZoom;
}

}  // namespace

void GameCamera::SaveState() { CameraState(*this, savedState); }

bool GameCamera::HasMoved() const {
  float now[9];
  CameraState(*this, now);
  for (int i = 0; i < 9; ++i)
    if (std::fabs(now[i] - savedState[i]) > 0.0001f) return true;
  return false;
}

TPPGameCamera::TPPGameCamera(int width, int height) : GameCamera(width, height) {
  cameraType = 6;
}

void TPPGameCamera::UpdateListener() {
  Matrix turn;
  turn.BuildLocationMatrix(Vector(0, 0, 0, 1),
                           Vector(-camRotation[0], -camRotation[1], -camRotation[2], 1),
                           Vector(1, 1, 1, 1));
  // Only the turn: the position goes beside it.
  turn.m[12] = turn.m[13] = turn.m[14] = 0.0f;
  turn.m[15] = 1.0f;
  gSoundEngine.SetListener(turn.m, camPosition);
}
