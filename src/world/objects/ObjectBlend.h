// An object's blending: two channels, each easing a factor from a start value to a target value
// over a duration of game time. Drawing code takes channel 2, the product of what the running
// channels leave, as the object's blend factor. The camera control fades whole branches through
// the two downtree operations, which write the objects' fade records.
#pragma once

#include <cstdint>

class CBaseObject;

struct sBlendChannel {
  uint8_t active = 0;
  int64_t startTime = 0;  // game-clock ticks
  float duration = 0;     // seconds
  float startValue = 0;
  float targetValue = 0;
};

struct sObjectBlend {
  int32_t reserved[2] = {0, 0};
  sBlendChannel channels[2];

  // Channel 0 or 1: its value at the time (the target once the duration has run, or at once for
  // a duration of at most 0.01 s). Channel 2: the product of (1 - value) over the active
  // channels, 1 when none runs. Any other channel answers 1.
  float GetFactor(int64_t time, int channel) const;
  // Whether a channel runs, so drawing takes channel 2 rather than 1.
  bool IsActive() const { return channels[0].active || channels[1].active; }
  // The factor a frame draws the object with: channel 2 while a channel runs, else 1. A channel
  // whose time has run out with a target of 0 is done with and switched off.
  float TakeDrawingFactor(int64_t now);

  // The camera-hide byte of the object and every descendant.
  static void SetModeDowntree(CBaseObject* object, uint8_t mode);
  // The fade distance of the object and every descendant, with the ratio to the blend distance
  // (at most 1; a blend distance of 0 or less gives 1).
  static void SetDistanceDowntree(CBaseObject* object, float distance, float blendDistance);
};
