// The template of path objects; "Camera_path" and "Wall_path" mark the paths that cameras fly
// along and the paths that stand for walls.
#pragma once

#include "world/templates/GroupTemplate.h"

class CPathTemplate : public CGroupTemplate {
  ITEM_CLASS(CPathTemplate)

  using CGroupTemplate::CGroupTemplate;

  void SetDefaults() override;
  CBaseObject* CreateObject() override;
  const char* GetObjectClassName() const override { return "CPathObject"; }

  int32_t Camera_path = 0;
  int32_t Wall_path = 0;
};

void DescribePathTemplate(CSchemaBuilder<CPathTemplate>& fields);
