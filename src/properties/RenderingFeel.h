// The "Rendering" section.
#pragma once

#include "properties/Feel.h"

class CRenderingFeel : public CFeel {
 public:
  CRenderingFeel() : CFeel("Rendering") {}

  int Max_lights_per_object = 0;
};

extern CRenderingFeel* gRenderingFeel;
