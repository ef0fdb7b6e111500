// The template of single billboards. It has no file contents of its own: registration reads the
// header, and the template is loaded from birth.
#pragma once

#include "world/templates/BaseTemplate.h"

class CBillboardTemplate : public CBaseTemplate {
  ITEM_CLASS(CBillboardTemplate)

  using CBaseTemplate::CBaseTemplate;

  void SetDefaults() override;
  CBaseObject* CreateObject() override;
};
