// The lens-flare template: eight flare elements, each a texture with its scale and its distance
// along the flare's line. Its objects are the renderer's lens-flare objects.
#pragma once

#include <string>

#include "render/LensFlare.h"
#include "world/templates/GroupTemplate.h"

class CLensFlareTemplate : public CGroupTemplate {
  ITEM_CLASS(CLensFlareTemplate)

  using CGroupTemplate::CGroupTemplate;

  // The group template's defaults, then the lens-flare kind bit and "Rendered" 3, a value past
  // the three named ones that the lens flare's drawing keeps for itself.
  void SetDefaults() override;
  bool CanBeUnloaded() const override { return true; }
  CBaseObject* CreateObject() override;  // a lens-flare object
  // Every flare of the scene made from the template takes the changed look.
  void UpdateProperties() override;

  // The property block, in schema order.
  std::string Texture_0_file;
  float Scale_0 = 1.0f;
  float Distance_0 = 0.0f;
  std::string Texture_1_file;
  float Scale_1 = 1.0f;
  float Distance_1 = 0.125f;
  std::string Texture_2_file;
  float Scale_2 = 1.0f;
  float Distance_2 = 0.25f;
  std::string Texture_3_file;
  float Scale_3 = 1.0f;
  float Distance_3 = 0.375f;
  std::string Texture_4_file;
  float Scale_4 = 1.0f;
  float Distance_4 = 0.5f;
  std::string Texture_5_file;
  float Scale_5 = 1.0f;
  float Distance_5 = 0.625f;
  std::string Texture_6_file;
  float Scale_6 = 1.0f;
  float Distance_6 = 0.75f;
  std::string Texture_7_file;
  float Scale_7 = 1.0f;
  float Distance_7 = 0.875f;
};

void DescribeLensFlareTemplate(CSchemaBuilder<CLensFlareTemplate>& fields);

// The template's look as the renderer's flare elements; the texture names point into the
// template.
void GetFlareList(const CLensFlareTemplate& flare, sFlareElement (&elements)[kFlareElements]);
// The renderer's flare operations (render/LensFlare.h) with the template's look.
void LoadFlareTextures(int32_t (&textures)[kFlareElements], const CLensFlareTemplate& flare);
void DrawLensFlare(const int32_t (&textures)[kFlareElements], const Vector& source,
                   const CLensFlareTemplate& flare);
