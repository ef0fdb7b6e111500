#include "world/LightTemplate.h"

#include "world/LightObject.h"

void CLightTemplate::SetDefaults() {
  CBaseTemplate::SetDefaults();
  Type |= OBJ_LIGHT;
  Loaded = IsNullTemplatePath(FilePath) ? 1 : 0;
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
