// The "Rendering" section. Its keys come with the renderer; so far the one the main loop sets.
#pragma once

#include "properties/Feel.h"

class CRenderingFeel : public CFeel {
  ITEM_CLASS(CRenderingFeel)
  CRenderingFeel() : CFeel(FEEL_STANDARD_FILE, "Rendering") {}

  int32_t Max_lights_per_object = 0;
  int32_t Force_wireframe = 0;
  float AGP_param_read = 0;
  float AGP_param_write = 0.2f;
  float AGP_param_priority = 0.5f;
};

void DescribeRenderingFeel(CSchemaBuilder<CRenderingFeel>& fields);

extern CRenderingFeel* gRenderingFeel;
