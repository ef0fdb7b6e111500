// The game cameras: the perspective cameras through which a running game is seen.
#pragma once

#include "render/Camera.h"

class CChunkFile;

class GameCamera : public PerspectiveCamera {
  ITEM_CLASS(GameCamera)

  GameCamera(int width, int height);

  // A game frame clears to black until a scene supplies its background colour.
  void BeginFrame() override;
  void EndFrame() override;

  // Remembers the position, rotation and zoom; HasMoved compares with them. The world update
  // saves the state once a frame and puts off its script collection while the camera moves.
  void SaveState();
  bool HasMoved() const;

  // The camera's items of a saved game ("ADDS"), written or read as the file's mode is. The
  // game camera's state comes with its control; until then nothing is kept.
  virtual void Serialize(CChunkFile& file) {}
  // Hands the sound listener where the camera is; each drawn frame does. The plain game camera
  // hands nothing.
  virtual void UpdateListener() {}

  float savedState[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
};

// The third-person camera of the game; the main game camera is one of these.
class TPPGameCamera : public GameCamera {
  ITEM_CLASS(TPPGameCamera)

  TPPGameCamera(int width, int height);

  // The listener turned back by the camera's rotation, at the camera's position.
  void UpdateListener() override;
};
