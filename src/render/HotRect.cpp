#include "render/HotRect.h"

void CHotRect::SetFromPixels(int x, int y, int width, int height) {
  X = x;
  Y = y;
  Width = width;
  Height = height;
}

bool CHotRect::Contains(int x, int y) const {
  const int left = X < 0 ? ViewWidth + X : X;
  const int top = Y < 0 ? ViewHeight + Y : Y;
  return x >= left && x < left + Width && y >= top && y < top + Height;
}
