// The template of plain and group objects, and the base of the path, camera, flag, lens-flare and
// billboard-system templates. Its file is the general ".tmpdata" form.
#pragma once

#include "world/templates/BaseTemplate.h"

class CGroupTemplate : public CBaseTemplate {
  ITEM_CLASS(CGroupTemplate)

  using CBaseTemplate::CBaseTemplate;

  void SetDefaults() override;
  void LoadText() override { ReadTemplateFile(); }
  void SaveText() override { WriteTemplateFile(true); }
  CBaseObject* CreateObject() override;
};
