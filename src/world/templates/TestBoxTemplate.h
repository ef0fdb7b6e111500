// The templates of trigger boxes and spheres. "Sector_box" makes the boxes that bound the
// scene's sectors.
#pragma once

#include "world/templates/BaseTemplate.h"

class CTestBoxTemplate : public CBaseTemplate {
  ITEM_CLASS(CTestBoxTemplate)

  using CBaseTemplate::CBaseTemplate;

  void SetDefaults() override;
  void LoadText() override { ReadTemplateFile(); }
  void SaveText() override { WriteTemplateFile(true); }
  CBaseObject* CreateObject() override;
  const char* GetObjectClassName() const override { return "CTestBoxObject"; }

  int32_t Sector_box = 0;
};

class CTestSphereTemplate : public CTestBoxTemplate {
  ITEM_CLASS(CTestSphereTemplate)

  using CTestBoxTemplate::CTestBoxTemplate;

  void SetDefaults() override;
  CBaseObject* CreateObject() override;
};

void DescribeTestBoxTemplate(CSchemaBuilder<CTestBoxTemplate>& fields);
