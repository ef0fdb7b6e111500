// The map window: a plain element that, while the map is drawn, places an indicator picture over
// every other active character, relative to the player and turned with the map. Main thread only.
#pragma once

#include "ui/LEUserInterfaceElement.h"

class CLEUserInterfacePicture;

class CLEUserInterfaceHWMapWindow : public CLEUserInterfaceElement {
 public:
  CLEUserInterfaceHWMapWindow();

  // Map coordinates of a character: its offset from the player (x and z), turned by the angle
  // whose cosine and sine are given, scaled by scale and moved to the centre. Each one inside
  // the map (with half the indicator's width of margin) gets the indicator drawn as a free child
  // in its map colour, turned by rotationOffset + 180 - its yaw, pulsing after a notification.
  virtual void RenderEnemyIndicators(const CVector2& centre, float cosA, float sinA, float scale,
                                     CLEUserInterfacePicture* indicator, const CVector2& mapSize,
                                     float rotationOffset);
};
