/*
 * Turns window pixels into a stored rectangle, tests points against that rectangle and passes its
 * corners through a chunk file.
 */
#include "render/HotRect.h"

#include "core/ChunkFile.h"

void CHotRect::SetFromPixels(int x, int y, int width, int height) {
  // With ViewWidth at 640, an x of -10 gives a left edge of 630.
  Rect.Left = float(x < 0 ? x + ViewWidth : x);
  Rect.Right = Rect.Left + float(width);
  Rect.Top = float(y < 0 ? y + ViewHeight : y);
  Rect.Bottom = Rect.Top + float(height);
}

bool CHotRect::Contains(float x, float y) const {
  return Rect.Left <= x && x <= Rect.Right && Rect.Top <= y && y <= Rect.Bottom;
}

void CHotRect::Transfer(CChunkFile& file) {
  float corners[4] = {Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
  file.ItemFloats("hotR", corners, 4);
  Rect.Set(corners[0], corners[1], corners[2], corners[3]);
}
