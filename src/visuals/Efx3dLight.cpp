/*
 * Drives a renderer light from keyframed parameters, as a point light or a spot light. Update
 * composes the world matrix, copies range, colour and the kind's own terms into the light, and
 * files it in the grid last, once place and range are current. Draw adds nothing but an optional
 * gizmo. The shared base holds the five common parameters, the file order and the grid rule, while
 * the two kinds supply their index mapping, their extra keys and their gizmo shape.
 */
#include "visuals/Efx3dLight.h"

#include <algorithm>

#include "render/GLProjection.h"
#include "render/Gizmos.h"

namespace {

const float kWhite[4] = {1, 1, 1, 1};
const float kGizmoColor[4] = {1.0f, 0.5f, 0.5f, 1.0f};

// Sets the current value together with the constant, so that the two agree from the start.
void SetDefault(CEfx3dFloatParameter& parameter, float value) {
  parameter.value = parameter.constant = value;
}

void SetDefault(CEfx3dFlagParameter& parameter, uint8_t value) {
  parameter.flag = parameter.constant = value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// What both kinds share

CEfx3dLightBase::CEfx3dLightBase(float startFalloff, float endFalloff) {
  SetDefault(TurnedOn, 1);
  SetDefault(StartFalloff, startFalloff);
  SetDefault(EndFalloff, endFalloff);
  SetDefault(DrawLight, 1);
}

// The order must match the first five entries of both name tables, which are looked up by the same
// index.
CEfx3dParameter* CEfx3dLightBase::GetLightParameter(int index) {
  switch (index) {
    case 0: return &Color;
    case 1: return &TurnedOn;
    case 2: return &StartFalloff;
    case 3: return &EndFalloff;
    case 4: return &DrawLight;
    default: return nullptr;
  }
}

// The keys are passed in file order, which differs from the parameter index order; the kind's own
// two come last.
void CEfx3dLightBase::TransferLight(CChunkFile& file, const sEfx3dKeyed& first,
                                    const sEfx3dKeyed& second) {
  TransferKeys(file, {{"effE", nullptr}, {"turO", &TurnedOn}, {"staF", &StartFalloff},
                      {"endF", &EndFalloff}, {"colr", &Color}, {"posi", &Position},
                      {"rota", &Rotation}, {"scal", &Scale}, {"drLi", &DrawLight}, first, second});
}

void CEfx3dLightBase::SetRangeAndColor(float alpha) {
  // The light orders the two falloffs itself.
  light.SetRange(StartFalloff.Get(), EndFalloff.Get());
  light.SetColorTerms(kWhite);
  const float color[4] = {Color.color[0], Color.color[1], Color.color[2], alpha};
  light.SetColor(color);
}

void CEfx3dLightBase::FileInGrid() {
  // A copy without an owner still has its light updated, but the light never enters the grid from
  // here.
  if (owner) light.UpdateBlocks();
}

void CEfx3dLightBase::Draw(const Matrix& parent, bool draw) {
  if (!draw || !TurnedOn.flag || !DrawLight.flag) return;
  // The falloffs may be keyed in either order, so the gizmo gets them sorted: 40 and 10 are drawn
  // as inner 10 and outer 40.
  const float a = StartFalloff.Get(), b = EndFalloff.Get();
  Matrix world;
  GetWorldMatrix(parent, world);
  // The push and pop confine the translation or matrix applied by DrawGizmo to the gizmo.
  GLPushMatrix();
  DrawGizmo(world, std::min(a, b), std::max(a, b));
  GLPopMatrix();
}

// ---------------------------------------------------------------------------------------------
// Light

namespace {
const char* const kLightNames[] = {"Color",        "Turned On",      "Start falloff",
                                   "End falloff",  "Draw light",     "Specular model",
                                   "Specular color", "Position",     "Rotation",
                                   "Scale"};
}  // namespace

CEfx3dLight::CEfx3dLight() : CEfx3dLightBase(0.01f, 30) {}

const char* CEfx3dLight::GetParameterName(int index) const {
  return index >= 0 && index < 10 ? kLightNames[index] : nullptr;
}

// Indices 5 and 6 are the point light's own, and from 7 on the common parameters follow: index 8
// asks for common parameter 1, listed as "Rotation". A negative index falls through to
// GetLightParameter and gives null.
CEfx3dParameter* CEfx3dLight::GetParameter(int index) {
  if (index == 5) return &SpecularModel;
  if (index == 6) return &SpecularColor;
  return index < 5 ? GetLightParameter(index) : GetCommonParameter(index - 7, false);
}

void CEfx3dLight::Transfer(CChunkFile& file) {
  TransferLight(file, {"spMo", &SpecularModel}, {"spCo", &SpecularColor});
}

void CEfx3dLight::Update(const Matrix& parent) {
  // Returning here also skips the grid, so a light that is switched off is not filed again.
  if (!TurnedOn.flag) return;
  Matrix world;
  GetWorldMatrix(parent, world);
  SetRangeAndColor(1.0f);
  light.SetSpecular(SpecularColor.color, SpecularModel.flag != 0);
  light.SetTransform(world);
  FileInGrid();
}

void CEfx3dLight::DrawGizmo(const Matrix&, float inner, float outer) const {
  // Only a translation is applied, so the primitive's rotation and scale do not affect this gizmo.
  // The place is read from the light itself, not from the matrix passed in.
  GLTranslate(light.position.x, light.position.y, light.position.z);
  DrawAxisGizmo(inner, outer, kGizmoColor);
}

// ---------------------------------------------------------------------------------------------
// SpotLight

namespace {
const char* const kSpotNames[] = {"Color",    "Turned On", "Start falloff", "End falloff",
                                  "Draw light", "Position", "Rotation",      "Scale",
                                  "Spread angle", "Spot exponent"};
}  // namespace

CEfx3dSpotLight::CEfx3dSpotLight() : CEfx3dLightBase(10, 40) {
  SetDefault(SpreadAngle, 20);
  SetDefault(SpotExponent, 10);
}

const char* CEfx3dSpotLight::GetParameterName(int index) const {
  return index >= 0 && index < 10 ? kSpotNames[index] : nullptr;
}

// The spot light's own parameters come after the common ones, unlike the point light's: 5 to 7 map
// to common parameters 0 to 2, and 8 and 9 are tested first so that they do not reach that
// mapping.
CEfx3dParameter* CEfx3dSpotLight::GetParameter(int index) {
  if (index == 8) return &SpreadAngle;
  if (index == 9) return &SpotExponent;
  return index < 5 ? GetLightParameter(index) : GetCommonParameter(index - 5, false);
}

void CEfx3dSpotLight::Transfer(CChunkFile& file) {
  TransferLight(file, {"spAn", &SpreadAngle}, {"spEx", &SpotExponent});
}

void CEfx3dSpotLight::Update(const Matrix& parent) {
  if (!TurnedOn.flag) return;
  Matrix world;
  GetWorldMatrix(parent, world);
  // The spot's alpha is used as it is.
  SetRangeAndColor(Color.color[3]);
  light.SetTransform(world);
  light.SetConeAngle(SpreadAngle.Get(), SpotExponent.Get());
  FileInGrid();
}

void CEfx3dSpotLight::DrawGizmo(const Matrix& world, float inner, float outer) const {
  // The whole world matrix is applied, because a cone, unlike the point light's axes, has to show
  // the direction.
  GLMultMatrix(world);
  DrawSpotGizmo(inner, outer, SpreadAngle.Get(), kGizmoColor);
}
