// The cloth template: the texture and the physics of a cloth. A cloth object is made only from a
// template whose file has been read.
#pragma once

#include <string>

#include "world/templates/BaseTemplate.h"

class CClothTemplate : public CBaseTemplate {
  ITEM_CLASS(CClothTemplate)

  using CBaseTemplate::CBaseTemplate;

  // The base's defaults, then the cloth kind bit; a cloth template is loaded only by its file.
  void SetDefaults() override;
  bool CanBeUnloaded() const override { return true; }
  void LoadText() override { ReadTemplateFile(); }
  // Cloth templates keep no backup of the file they replace.
  void SaveText() override { WriteTemplateFile(false); }
  // Reads the file first when it has not been read; none when it cannot be.
  CBaseObject* CreateObject() override;
  // Every cloth of the scene takes its texture anew, whatever template it was made from.
  void UpdateProperties() override;

  // The property block, in schema order.
  std::string Texture;
  Vector Gravity{0, -0.98f, 0, 1};
  float Rand_gravity = 0.1f;
  float Dumping = 0.001f;
  float Stiffness = 0.001f;
};

void DescribeClothTemplate(CSchemaBuilder<CClothTemplate>& fields);
