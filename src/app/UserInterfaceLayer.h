// The screen-side state of a running game that is neither the scene nor a script screen: the
// on-screen items that take mouse movement (the in-game console and the sixty statistics graphs),
// the keyboard-focus item, the cursor and recorder pictures, the system font, the lens flares
// the renderer fills each frame, the game-running flag and the last mouse position; its start,
// reload and release around a game, and its part of the frame's 2D pass.
#pragma once

#include <cstdint>

#include "core/Dynarray.h"
#include "core/GlobalTimer.h"
#include "platform/Platform.h"
#include "render/InGameConsole.h"
#include "render/PerfGraph.h"
#include "ui/FontManager.h"

// A display size the options offer: "%dx%d", then the size.
struct sDisplayModeRecord {
  char Text[32];
  int32_t Width;
  int32_t Height;
};

// The sort order of the display-mode lists.
bool DisplayModeBefore(const sDisplayModeRecord& a, const sDisplayModeRecord& b);

// The display sizes of 16 and of 32 bits per pixel, rebuilt by every start of the layer.
extern Dynarray<sDisplayModeRecord> gDisplayModes16;
extern Dynarray<sDisplayModeRecord> gDisplayModes32;
// Where the layer reads the display's modes: the platform's, or a test's stand-in.
extern bool (*gEnumDisplayModes)(int modeNumber, DEVMODE* mode);

class CUserInterfaceLayer {
 public:
  enum : int { kMaxItems = 256 };

  CUserInterfaceLayer();
  virtual ~CUserInterfaceLayer();

  void Start();
  void Release();
  void Reload();
  // Places the shown statistics graphs, in columns from the window's right edge.
  void LayoutGraphs();
  void RecaptureMouse();
  // True when an item took the movement, or while the layer is not started.
  bool OnMouseMove(int flags, int x, int y);
  bool OnKeyDown(int key);       // true when the focus item took it
  bool OnChar(int character);    // true when the focus item took it
  void AddItem(CHotRect* item);  // ignored once 256 are listed
  bool IsGraphShown(int row) const { return row >= 0 && row < Graphs.count && Graphs[row].Shown; }
  // The 2D pass: the panels (the statistics graphs among them), the in-game console, the cursor
  // picture of the cursor-driven control systems, the statistics and the screen fade.
  void DrawOverlay();
  // Feeds the graphs and prints the debug lines the Game debug section asks for.
  void DrawStatistics();
  // The screen fade's black cover at the unscaled time now: 1 at the start, 0 at its end.
  float FadeAlpha(const CGameTime& now) const;
  bool IsFadeRunning(const CGameTime& now) const { return Fading && now < FadeEndTime; }
  // The recorder pictures while input is recorded or replayed.
  void DrawRecorderIndicator();
  // Binds the picture of a texture slot with texturing on; false without one.
  bool BindPicture(int slot);

  bool Started = false;
  Dynarray<CPerfGraph> Graphs;  // one per statistics row after Start
  int CurrentCursor = -1;
  int CursorPicture = -1;
  int ReplayPicture = -1;
  int Record1Picture = -1;
  int Record2Picture = -1;
  int ItemCount = 0;
  CHotRect* Items[kMaxItems] = {};
  CHotRect* CaptureItem = nullptr;  // takes mouse movement wherever the mouse is
  CHotRect* FocusItem = nullptr;    // takes keys and characters
  CInGameConsole InGameConsole;
  CFont* SystemFont = nullptr;
  bool GameRunning = false;  // the frame step reads input and draws only while set
  int PointerX = 0;
  int PointerY = 0;
  // The screen fade: while it runs, a black cover that clears as the end time (counter ticks of
  // the unscaled clock) comes near, over the duration in seconds.
  bool Fading = false;
  CGameTime FadeEndTime;
  float FadeDuration = 0;
  // How the statistics' debug lines are printed: from (x, y), moving x past the text and y one
  // line down; with draw false only measured. The system font's, or a test's recorder.
  void (*PrintText)(const char* text, float& x, float& y, bool draw, const float* colour) =
      PrintWithSystemFont;
  static void PrintWithSystemFont(const char* text, float& x, float& y, bool draw,
                                  const float* colour);

  // A start-menu request that the frame step serves once the music has faded; with
  // LoadRequest set it is a load, else a new game.
  bool NewGameRequest = false;
  bool LoadRequest = false;
  // The click that started input monitoring, which the monitoring must not take as its answer.
  bool ClickConsumed = false;
};

extern CUserInterfaceLayer gUserInterfaceLayer;
