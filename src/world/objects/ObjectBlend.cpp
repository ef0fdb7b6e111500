/*
 * Eases blend channels over game time, multiplies what they leave into a draw factor, and writes
 * fade settings over an object's whole branch.
 */
#include "world/objects/ObjectBlend.h"

#include "core/GlobalTimer.h"
#include "world/objects/BaseObject.h"

float sObjectBlend::GetFactor(int64_t time, int channel) const {
  if (channel == 0 || channel == 1) {
    const sBlendChannel& c = channels[channel];
    if (!(c.duration > 0.01f)) return c.targetValue;
    // Starting at 1 with target 0 over 2 s, 0.5 s in gives g = 0.25 and a value of 0.75.
    double g = double(time - c.startTime) / CGlobalTimer::GetFrequency() / c.duration;
    if (g < 0) g = 0;
    if (g > 1) g = 1;
    return c.startValue + float(g) * (c.targetValue - c.startValue);
  }
  if (channel == 2) {
    float product = 1.0f;
    for (int i = 0; i < 2; ++i)
      if (channels[i].active) product *= 1.0f - GetFactor(time, i);
    return product;
  }
  return 1.0f;
}

float sObjectBlend::TakeDrawingFactor(int64_t now) {
  if (!IsActive()) return 1.0f;
  const float factor = GetFactor(now, 2);
  for (sBlendChannel& channel : channels) {
    if (!channel.active || channel.targetValue != 0) continue;
    const double elapsed = double(now - channel.startTime) / CGlobalTimer::GetFrequency();
    // The factor was taken above, and a finished channel with target 0 contributes 1 - 0 = 1, so
    // switching it off causes no jump; other targets stay active to keep their effect.
    if (elapsed >= channel.duration) channel.active = 0;
  }
  return factor;
}

void sObjectBlend::SetModeDowntree(CBaseObject* object, uint8_t mode) {
  for (CBaseObject* o = object; o; o = NextObjectDowntree(o, object)) o->fade.mode = mode;
}

void sObjectBlend::SetDistanceDowntree(CBaseObject* object, float distance, float blendDistance) {
  float ratio = blendDistance > 0 ? distance / blendDistance : 1.0f;
  if (!(ratio < 1.0f)) ratio = 1.0f;
  for (CBaseObject* o = object; o; o = NextObjectDowntree(o, object)) {
    o->fade.distance = distance;
    o->fade.ratio = ratio;
  }
}
