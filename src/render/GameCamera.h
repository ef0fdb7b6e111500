// The game cameras: the perspective cameras through which a running game is seen.
#pragma once

#include "render/Camera.h"

class GameCamera : public PerspectiveCamera {
  ITEM_CLASS(GameCamera)

  GameCamera(int width, int height);

  // A game frame clears to black until a scene supplies its background colour.
  void BeginFrame() override;
  void EndFrame() override;
};

// The third-person camera of the game; the main game camera is one of these.
class TPPGameCamera : public GameCamera {
  ITEM_CLASS(TPPGameCamera)

  TPPGameCamera(int width, int height);
};
