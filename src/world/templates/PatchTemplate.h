// The patch template. It has no settings of its own and is loaded from birth: reading its file
// only marks it loaded, and nothing is written.
#pragma once

#include "world/templates/BaseTemplate.h"

class CPatchTemplate : public CBaseTemplate {
  ITEM_CLASS(CPatchTemplate)

  using CBaseTemplate::CBaseTemplate;

  // The base's defaults, then the patch kind bit.
  void SetDefaults() override;
  void LoadText() override { Loaded = 1; }
  CBaseObject* CreateObject() override;
};
