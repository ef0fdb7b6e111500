// The template of camera objects: a group template with the camera's bits and colour.
#pragma once

#include "world/templates/GroupTemplate.h"

class CCameraTemplate : public CGroupTemplate {
  ITEM_CLASS(CCameraTemplate)

  using CGroupTemplate::CGroupTemplate;

  void SetDefaults() override;
  CBaseObject* CreateObject() override;
  const char* GetObjectClassName() const override { return "CCameraObject"; }
};
