/*
 * Turns the template's eight numbered sets of texture, scale and distance into the element array
 * that the renderer's flare functions take, and passes changes on to flares already in the scene.
 * GetFlareList does the conversion for both LoadFlareTextures and DrawLensFlare, which then
 * forward to the renderer's versions. The elements borrow their names from the template, so they
 * are built afresh for each call and not kept.
 */
#include "world/templates/LensFlareTemplate.h"

#include "properties/DescribedClassRow.h"
#include "world/objects/BaseObject.h"
#include "world/objects/LensFlareObject.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/SceneIterator.h"
#include "world/templates/TemplateClassRow.h"

void CLensFlareTemplate::SetDefaults() {
  // The group defaults must run first, since they set a wireframe colour of their own that is
  // replaced here.
  CGroupTemplate::SetDefaults();
  Type |= OBJ_LENS_FLARE;
  Wireframe_color.Set(0.1f, 1, 1, 1);
  Rendered = 3;
}

CBaseObject* CLensFlareTemplate::CreateObject() { return Adopt(new CLensFlareObject); }

void CLensFlareTemplate::UpdateProperties() {
  CGroupTemplate::UpdateProperties();
  // Without an object manager there is no scene to walk; the base update has been done by then.
  if (!gObjectManager) return;
  CSceneIterator walk(gObjectManager, GS_ALLNODES);
  while (CBaseObject* o = walk.Next())
    if (o->GetTemplate() == this) o->UpdateProperties();
}

// Each element is a separate set of members, so adding one means changing this list, the header
// and the three arrays in GetFlareList together.
void DescribeLensFlareTemplate(CSchemaBuilder<CLensFlareTemplate>& fields) {
  using L = CLensFlareTemplate;
  fields.Section("Lens_flare_textures");
  fields.String<&L::Texture_0_file>("Texture_0_file");
  fields.Float<&L::Scale_0>("Scale_0");
  fields.Float<&L::Distance_0>("Distance_0");
  fields.String<&L::Texture_1_file>("Texture_1_file");
  fields.Float<&L::Scale_1>("Scale_1");
  fields.Float<&L::Distance_1>("Distance_1");
  fields.String<&L::Texture_2_file>("Texture_2_file");
  fields.Float<&L::Scale_2>("Scale_2");
  fields.Float<&L::Distance_2>("Distance_2");
  fields.String<&L::Texture_3_file>("Texture_3_file");
  fields.Float<&L::Scale_3>("Scale_3");
  fields.Float<&L::Distance_3>("Distance_3");
  fields.String<&L::Texture_4_file>("Texture_4_file");
  fields.Float<&L::Scale_4>("Scale_4");
  fields.Float<&L::Distance_4>("Distance_4");
  fields.String<&L::Texture_5_file>("Texture_5_file");
  fields.Float<&L::Scale_5>("Scale_5");
  fields.Float<&L::Distance_5>("Distance_5");
  fields.String<&L::Texture_6_file>("Texture_6_file");
  fields.Float<&L::Scale_6>("Scale_6");
  fields.Float<&L::Distance_6>("Distance_6");
  fields.String<&L::Texture_7_file>("Texture_7_file");
  fields.Float<&L::Scale_7>("Scale_7");
  fields.Float<&L::Distance_7>("Distance_7");
}

void GetFlareList(const CLensFlareTemplate& f, sFlareElement (&e)[kFlareElements]) {
  // The lists must name as many fields as kFlareElements. If that constant grew alone, the missing
  // name pointers would be null and the loop below would dereference them.
  const std::string* names[kFlareElements] = {&f.Texture_0_file, &f.Texture_1_file,
                                              &f.Texture_2_file, &f.Texture_3_file,
                                              &f.Texture_4_file, &f.Texture_5_file,
                                              &f.Texture_6_file, &f.Texture_7_file};
  const float scales[kFlareElements] = {f.Scale_0, f.Scale_1, f.Scale_2, f.Scale_3,
                                        f.Scale_4, f.Scale_5, f.Scale_6, f.Scale_7};
  const float distances[kFlareElements] = {f.Distance_0, f.Distance_1, f.Distance_2,
                                           f.Distance_3, f.Distance_4, f.Distance_5,
                                           f.Distance_6, f.Distance_7};
  // An empty name becomes a null pointer. With only Texture_2_file set and the rest at their
  // defaults, element 2 has a name, scale 1 and distance 0.25, while the other seven have null
  // names but keep their scales and distances.
  for (int i = 0; i < kFlareElements; i++)
    e[i] = {names[i]->empty() ? nullptr : names[i]->c_str(), scales[i], distances[i]};
}

void LoadFlareTextures(int32_t (&textures)[kFlareElements], const CLensFlareTemplate& flare) {
  sFlareElement elements[kFlareElements];
  GetFlareList(flare, elements);
  // Passing the element array selects the renderer's overload; passing the template would call
  // this function again.
  LoadFlareTextures(textures, elements);
}

void DrawLensFlare(const int32_t (&textures)[kFlareElements], const Vector& source,
                   const CLensFlareTemplate& flare) {
  sFlareElement elements[kFlareElements];
  GetFlareList(flare, elements);
  DrawLensFlare(textures, source, elements);
}

namespace {

// The rows of this file's classes in the table of described classes and in the template factory.
const CDescribedClassRow<CLensFlareTemplate, CGroupTemplate, DescribeLensFlareTemplate>
    kLensFlareTemplateRow("CLensFlareTemplate", 56);
const CTemplateClassRow<CLensFlareTemplate> kLensFlareTemplateKind(OBJ_GROUP | OBJ_LENS_FLARE);

}  // namespace
