// A rectangle of the screen that takes mouse and key notices: the in-game console, the
// statistics graphs and, later, the other panels of the 2D pass. So far what the user-interface
// layer dispatches to its items; drawing comes with the 2D pass.
#pragma once

class CHotRect {
 public:
  virtual ~CHotRect() = default;

  // Pixels; a negative x or y counts from the right or bottom edge of the window.
  void SetFromPixels(int x, int y, int width, int height);
  virtual bool Contains(int x, int y) const;
  virtual bool IsShown() const { return Shown; }

  virtual void OnMouseMove(int flags, int x, int y) {}  // every eligible item, topmost first
  virtual void OnHover(int flags, int x, int y) {}      // the item under the mouse
  virtual void OnStart() {}
  virtual void OnRelease() {}
  virtual void OnKeyDown(int key) {}
  virtual void OnChar(int character) {}

  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  bool Shown = false;
  bool NoBroadcast = false;    // left out of the mouse-move broadcast
  bool Locked = false;         // takes no notice
  bool AcceptsEscape = false;  // takes the Escape key when it has the focus

  // The window's client size, which edge-anchored rectangles count from; the application hands
  // it down.
  static inline int ViewWidth = 0;
  static inline int ViewHeight = 0;
};
