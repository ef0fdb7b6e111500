// The billboard-system template: a group template that embeds the billboard system its objects
// copy, whose fields its text carries as its own.
#pragma once

#include "visuals/BillboardSystem.h"
#include "world/templates/GroupTemplate.h"

class CBillboardSystemTemplate : public CGroupTemplate {
  ITEM_CLASS(CBillboardSystemTemplate)

  using CGroupTemplate::CGroupTemplate;

  // The group template's defaults, then the billboard-system kind bit.
  void SetDefaults() override;
  bool CanBeUnloaded() const override { return true; }
  CBaseObject* CreateObject() override;
  // Its own record rebuilt, then every object of the scene made from it takes the record anew.
  void UpdateProperties() override;

  CBillboardSystem billboardSystem;
};

void DescribeBillboardSystemTemplate(CSchemaBuilder<CBillboardSystemTemplate>& fields);
