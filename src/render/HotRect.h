// A rectangle of the screen that takes mouse and key notices: the text panels, the in-game
// console, the statistics graphs. It is placed by pixels that may count from the right or bottom
// window edge, answers whether a point lies on it, and travels in saved games as the item "hotR".
#pragma once

#include "render/ScreenRect.h"

class CChunkFile;

class CHotRect {
 public:
  virtual ~CHotRect() = default;

  // Window pixels; a negative x or y counts from the right or bottom edge of the window as it is
  // now (ViewWidth, ViewHeight).
  void SetFromPixels(int x, int y, int width, int height);
  // Edges included.
  virtual bool Contains(float x, float y) const;
  // The item "hotR" of the chunk being read or written.
  virtual void Transfer(CChunkFile& file);
  virtual bool IsShown() const { return Shown; }

  virtual void OnMouseMove(int flags, int x, int y) {}  // every eligible item, topmost first
  virtual void OnHover(int flags, int x, int y) {}      // the item under the mouse
  virtual void OnStart() {}
  virtual void OnRelease() {}
  virtual void OnKeyDown(int key) {}
  virtual void OnChar(int character) {}

  CScreenRect Rect;
  bool Shown = false;
  bool NoBroadcast = false;    // left out of the mouse-move broadcast
  bool Locked = false;         // takes no notice
  bool AcceptsEscape = false;  // takes the Escape key when it has the focus

  // The window's client size, which edge-anchored rectangles count from; the application hands
  // it down.
  static inline int ViewWidth = 0;
  static inline int ViewHeight = 0;
};
