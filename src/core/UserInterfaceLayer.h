// The screen-side state of a running game: the game-running flag and the layer's start, reload
// and release around a game. Items, graphs, cursors and the 2D pass come with the layer's code.
#pragma once

class CUserInterfaceLayer {
 public:
  void Start();
  void Release();
  void Reload();

  bool Started = false;
  bool GameRunning = false;  // the frame step reads input and draws only while set
};

extern CUserInterfaceLayer gUserInterfaceLayer;
