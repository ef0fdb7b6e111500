// The "User interface" section of the project's settings file: the commercial screens shown at
// start.
#pragma once

#include <string>

#include "properties/Feel.h"

class CUserInterfaceFeel : public CFeel {
  ITEM_CLASS(CUserInterfaceFeel)
  CUserInterfaceFeel() : CFeel(FEEL_PROJECT_FILE, "User interface") {}

  // Per picture n: "P%dDelay = %f", "P%dIn = %f", "P%dStill = %f", "P%dOut = %f".
  std::string Commercial_screen_params;
  std::string Commercial_screen_music;
  std::string Commercial_screen_loop_music;
  float Min_display_time = 0;  // seconds the commercial screens stay at least
};

void DescribeUserInterfaceFeel(CSchemaBuilder<CUserInterfaceFeel>& fields);

extern CUserInterfaceFeel* gUserInterfaceFeel;
