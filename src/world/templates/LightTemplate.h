// The light templates: the light base and its point, spot and directional kinds. A light
// template has no fields of its own and reads and writes the general ".tmpdata" form; the base
// makes no objects, its kinds make theirs.
#pragma once

#include "world/templates/BaseTemplate.h"

class CLightTemplate : public CBaseTemplate {
  ITEM_CLASS(CLightTemplate)

  using CBaseTemplate::CBaseTemplate;

  void SetDefaults() override;
  void LoadText() override { ReadTemplateFile(); }
  void SaveText() override { WriteTemplateFile(true); }
  const char* GetObjectClassName() const override { return "CLightObject"; }
};

class CPointLightTemplate : public CLightTemplate {
  ITEM_CLASS(CPointLightTemplate)

  using CLightTemplate::CLightTemplate;

  void SetDefaults() override;
  CBaseObject* CreateObject() override;
};

class CSpotLightTemplate : public CLightTemplate {
  ITEM_CLASS(CSpotLightTemplate)

  using CLightTemplate::CLightTemplate;

  void SetDefaults() override;
  CBaseObject* CreateObject() override;
};

class CDirectionalLightTemplate : public CLightTemplate {
  ITEM_CLASS(CDirectionalLightTemplate)

  using CLightTemplate::CLightTemplate;

  void SetDefaults() override;
  CBaseObject* CreateObject() override;
};
