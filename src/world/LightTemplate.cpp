/*
 * The three light kinds share the base light's defaults and differ here in their kind bit and the
 * object they make. Bits are added with OR, so a spot light template carries both OBJ_LIGHT and
 * OBJ_SPOT_LIGHT and passes a test for either.
 */
#include "world/LightTemplate.h"

#include "world/LightObject.h"

void CLightTemplate::SetDefaults() {
  CBaseTemplate::SetDefaults();
  // A built-in light template has no file to read: it counts as loaded from the start.
  Loaded = IsNullTemplatePath(FilePath) ? 1 : 0;
  Type |= OBJ_LIGHT;
  Wireframe_color.Set(0.7f, 0, 0, 1);
}

void CPointLightTemplate::SetDefaults() {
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
