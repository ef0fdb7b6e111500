// The template of flag (waypoint) objects: a group template with the flag's bits and colour.
#pragma once

#include "world/templates/GroupTemplate.h"

class CFlagTemplate : public CGroupTemplate {
  ITEM_CLASS(CFlagTemplate)

  using CGroupTemplate::CGroupTemplate;

  void SetDefaults() override;
  CBaseObject* CreateObject() override;
  const char* GetObjectClassName() const override { return "CFlagObject"; }
};
