// The "User interface" section of the project's settings file.
#pragma once

#include <string>

#include "properties/Feel.h"

class CUserInterfaceFeel : public CFeel {
 public:
  CUserInterfaceFeel() : CFeel("User interface") {}

  std::string Commercial_screen_music;
  std::string Commercial_screen_loop_music;
  float Min_display_time = 0;
};

extern CUserInterfaceFeel* gUserInterfaceFeel;
