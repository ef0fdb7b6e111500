/*
 * Gives each light template its kind bits and wireframe colour, and makes the matching light
 * object. SetDefaults runs as a chain from the base template through the light base to the point,
 * spot or directional kind, each adding its bit to Type. The light base is a described class but
 * has no factory row, since it makes no objects.
 */
#include "world/templates/LightTemplate.h"

#include "properties/DescribedClassRow.h"
#include "world/objects/LightObject.h"
#include "world/templates/TemplateClassRow.h"

void CLightTemplate::SetDefaults() {
  CBaseTemplate::SetDefaults();
  // A built-in light template has no file to read: it counts as loaded from the start.
  Loaded = IsNullTemplatePath(FilePath) ? 1 : 0;
  Type |= OBJ_LIGHT;
  Wireframe_color.Set(0.7f, 0, 0, 1);
}

void CPointLightTemplate::SetDefaults() {
  // The light base sets the loaded flag, the light bit and the colour, so a kind adds just its own
  // bit.
  CLightTemplate::SetDefaults();
  Type |= OBJ_POINT_LIGHT;
}
CBaseObject* CPointLightTemplate::CreateObject() { return Adopt(new CPointLightObject); }

void CSpotLightTemplate::SetDefaults() {
  CLightTemplate::SetDefaults();
  Type |= OBJ_SPOT_LIGHT;
}
CBaseObject* CSpotLightTemplate::CreateObject() { return Adopt(new CSpotLightObject); }

void CDirectionalLightTemplate::SetDefaults() {
  CLightTemplate::SetDefaults();
  Type |= OBJ_DIRECTIONAL_LIGHT;
}
CBaseObject* CDirectionalLightTemplate::CreateObject() {
  return Adopt(new CDirectionalLightObject);
}

namespace {

// The rows of this file's classes in the table of described classes and in the template factory.
const CDescribedClassRow<CLightTemplate, CBaseTemplate> kLightTemplateRow("CLightTemplate", 5);
const CDescribedClassRow<CPointLightTemplate, CLightTemplate> kPointLightTemplateRow(
    "CPointLightTemplate", 31);
const CDescribedClassRow<CSpotLightTemplate, CLightTemplate> kSpotLightTemplateRow(
    "CSpotLightTemplate", 32);
const CDescribedClassRow<CDirectionalLightTemplate, CLightTemplate> kDirectionalLightTemplateRow(
    "CDirectionalLightTemplate", 33);
// Each key repeats the two bits that the kind's SetDefaults chain adds to Type, so a change to one
// must be made in both.
const CTemplateClassRow<CPointLightTemplate> kPointLightTemplateKind(OBJ_LIGHT | OBJ_POINT_LIGHT);
const CTemplateClassRow<CSpotLightTemplate> kSpotLightTemplateKind(OBJ_LIGHT | OBJ_SPOT_LIGHT);
const CTemplateClassRow<CDirectionalLightTemplate> kDirectionalLightTemplateKind(
    OBJ_LIGHT | OBJ_DIRECTIONAL_LIGHT);

}  // namespace
