// The "Game" section: display size and depth, the first scene, the start screens.
#pragma once

#include "properties/Feel.h"

class CGameFeel : public CFeel {
 public:
  CGameFeel() : CFeel("Game") {}

  float ScreenWidth = 640;
  float ScreenHeight = 480;
  bool Is16bitOr32bit = false;
  float Gamma_correction = 1;
  char First_level_scene[260] = "[First level scene]";
  bool Show_commercial_screens = true;
};

extern CGameFeel* gGameFeel;
