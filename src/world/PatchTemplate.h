// The patch template. It has no settings of its own and is loaded from birth; patches come with
// the patch objects.
#pragma once

#include "world/BaseTemplate.h"

class CPatchTemplate : public CBaseTemplate {
  ITEM_CLASS(CPatchTemplate)

  using CBaseTemplate::CBaseTemplate;

  // The base's defaults, then the patch kind bit.
  void SetDefaults() override;
};
