// The game cameras: the perspective cameras through which a running game is seen. Their field of
// view and near plane follow the current camera settings, their far plane the scene's visibility.
#pragma once

#include "render/Camera.h"

class CChunkFile;

class GameCamera : public PerspectiveCamera {
  ITEM_CLASS(GameCamera)

  GameCamera(int width, int height);

  CCamera* Clone() const override;
  void ApplyProjection() override;
  // Orbits the target at camZoom itself; under water the target sinks four near planes.
  void ApplyView() override;
  void FitToBox(const CBoundingBox& box) override {}
  // Captures the matrices the frame starts with, clears to the scene's background colour (black
  // under a full-screen interface screen) and sets the scene's fog, or the water fog.
  void BeginFrame() override;
  void EndFrame() override;
  void UpdateEyePosition() override;

  void SetZoom(float zoom);
  // Switches the water fog override of the render shaders with the state.
  void SetUnderwater(bool on);
  virtual void UpdateListener() {}
  Matrix GetYawMatrix() const;
  // Each adds to its angle, then all three angles come into [0, 360).
  void AddPitch(float degrees);
  void AddYaw(float degrees);
  void AddRoll(float degrees);

  // Remembers the position, rotation and zoom; HasMoved compares with them. The world update
  // saves the state once a frame and puts off its script collection while the camera moves.
  void SaveState();
  bool HasMoved() const;

  void SetFrustum(float zNear, float zFar);
  // The near plane of the projection: the settings' one, kept within the far plane's 0.0001
  // and 0.5.
  float NearPlane(float zFar) const;
  // The unit forward direction, w 1.
  Vector GetDirection() const;
  // From the eye through the manual targetter's point of the screen, w 0.
  Vector GetAimDirection() const;

  // The camera's items of a saved game ("ADDS"), written or read as the saved-game file's mode
  // is; the mode itself is not needed.
  virtual void Serialize(int mode);
  virtual void Transfer(CChunkFile& file);
  // The size of the whole camera record in bytes, each kind its own, as objects answer
  // GetStateSize.
  virtual int GetObjectSize() const { return int(sizeof(GameCamera)); }

  // Whether the active user-interface screen is set to full screen: the frame step hands it down
  // before the frame begins, and such a frame clears to transparent black.
  static inline bool FullScreenInterface = false;
  // Where the third-person camera puts the sound listener: its turn and its position. The sound
  // engine, above the renderer, installs it as it starts; none means no listener to move.
  static inline void (*MoveListener)(const float matrix[16], const float position[4]) = nullptr;

  float savedState[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  uint8_t underwater = 0;
  uint8_t useRoll = 0;
  uint8_t offCentre = 0;
  float offCentreX = 0;  // in half-widths of the frustum
  float offCentreY = 0;  // in half-heights
  float squeezeX = 1;    // the frustum's scale while under water
  float squeezeY = 1;
  Matrix lastModelview{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Matrix lastProjection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// The third-person camera of the game; the main game camera is one of these. It also moves the
// sound listener.
class TPPGameCamera : public GameCamera {
  ITEM_CLASS(TPPGameCamera)

  TPPGameCamera(int width, int height);

  CCamera* Clone() const override;
  void ApplyView() override;
  void Dolly(float amount) override;
  void UpdateListener() override;
  void Transfer(CChunkFile& file) override;
  int GetObjectSize() const override { return int(sizeof(TPPGameCamera)); }
  void ResetRelative();

  // Values of the third-person camera logic, kept and saved with the camera.
  uint8_t startZoom = 1;
  float zoomDelta = 0;
  Vector relativeOffset{0, 0, 0, 1};
  uint8_t gotoFlag = 0;
  uint8_t continueFlag = 0;
  uint8_t simpleFlag = 0;
  uint8_t followValue[4] = {0, 0, 0, 0};
};
