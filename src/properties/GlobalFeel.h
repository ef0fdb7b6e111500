// The "Globals" section of the project's settings file.
#pragma once

#include "properties/Feel.h"

class CGlobalFeel : public CFeel {
 public:
  CGlobalFeel() : CFeel("Globals") {}

  // The demo's caption until the project's settings file is read; the section's own default is
  // "<Halvorin Software>".
  char Game_name[255] = "The Ferryman's Toll";
};

extern CGlobalFeel* gGlobalFeel;
