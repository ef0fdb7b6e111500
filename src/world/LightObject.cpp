#include "world/LightObject.h"

#include <cmath>

#include "world/ObjectManager.h"

namespace {

bool IsOpaqueBlack(const Vector& c) {
  const float e = Vector::Epsilon;
  return std::fabs(c.x) < e && std::fabs(c.y) < e && std::fabs(c.z) < e &&
         std::fabs(c.w - 1.0f) < e;
}

}  // namespace

void CLightObject::Enable(bool on) { DynamicLight.isEnabled = on; }

void CLightObject::SetCurrentColor(const Vector& color) {
  currentColor = color;
  DynamicLight.SetColor(&currentColor.x);
}

void CLightObject::StartFade(const CGameTime& start, float duration, const Vector& target) {
  CObjectManager* manager = gObjectManager;
  // Whatever keeps the light animating ends first, at the stored target.
  if (manager && manager->IsOnAnimatedList(this)) {
    SetCurrentColor(fadeTargetColor);
    manager->RemoveObjectFromAnimatedList(this);
    fadeDuration = 0;
    if (IsOpaqueBlack(currentColor)) Enable(false);
  }
  if (duration != 0) {
    fadeStartColor = currentColor;
    fadeTargetColor = target;
    fadeStartTime = start.Value;
    fadeDuration = duration;
    if (manager) manager->AddObjectToAnimatedList(this);
    Enable(true);
    return;
  }
  SetCurrentColor(target);
  if (IsOpaqueBlack(target)) Enable(false);
}

void CLightObject::Fade(const CGameTime& start, float duration, const Vector& color256) {
  StartFade(start, duration,
            Vector(color256.x / 256, color256.y / 256, color256.z / 256, color256.w / 256));
}

void CLightObject::Fade(const CGameTime& start, float duration, float factor) {
  // The factor scales the colour, not its alpha: a factor of 0 is opaque black, which ends
  // with the light switched off.
  StartFade(start, duration, Vector(Color.x * factor, Color.y * factor, Color.z * factor, Color.w));
}
