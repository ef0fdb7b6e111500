// The screen-side state of a running game: the game-running flag, the layer's start, reload and
// release around a game, and its part of the frame's 2D pass. Items, graphs, cursors and the
// drawing itself come with the layer's code.
#pragma once

class CUserInterfaceLayer {
 public:
  void Start();
  void Release();
  void Reload();
  void RecaptureMouse();
  void DrawOverlay();        // the 2D pass: HUD, in-game console, statistics
  void DrawLoadingScreen();  // the loading screen when one is up
  void LayoutGraphs();       // places the graphs of the shown statistics rows

  bool Started = false;
  bool GameRunning = false;  // the frame step reads input and draws only while set
  // A start-menu request that the frame step serves once the music has faded; with
  // LoadRequest set it is a load, else a new game.
  bool NewGameRequested = false;
  bool LoadRequest = false;
  int LensFlareCount = 0;  // refilled by the lens flares during each world pass
  bool GraphShown[60] = {};  // the statistics graph of each row is on screen
};

extern CUserInterfaceLayer gUserInterfaceLayer;
