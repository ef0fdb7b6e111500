// Lens flares: up to eight additive glows along the line from a bright point on the screen
// through the screen centre. A flare is projected with the main camera's matrices of the frame,
// faded with depth and queued as screen rectangles, which the frame's 2D pass draws and empties.
#pragma once

#include <cstdint>

#include "world/math/MathTypes.h"

constexpr int kFlareElements = 8;

// One queued glow: a rectangle in fractions of the screen (0 the left or top edge, 1 the right
// or bottom edge), its fade (0 fully visible, 1 invisible) and its texture slot.
struct sFlareQuad {
  float left, top, right, bottom;
  float fade;
  int32_t texture;
};

// The glows of the current frame: 64 of them, eight full flares. Further glows in a frame are
// dropped.
struct sFlareQueue {
  static constexpr int kSize = 64;
  sFlareQuad quads[kSize];
  int count = 0;
  void Add(const sFlareQuad& quad) {
    if (count < kSize) quads[count++] = quad;
  }
};
extern sFlareQueue gFlareQuads;

// An element of a flare's look: its texture file (null for none), scale and distance along the
// line (0 the source, 0.5 the screen centre, 1 the source mirrored through the centre). The
// lens-flare template above the renderer lists its look as these (world/templates/LensFlareTemplate.h).
struct sFlareElement {
  const char* texture;
  float scale;
  float distance;
};

// The eight texture slots of a flare, 0 for none.
void ClearFlare(int32_t (&textures)[kFlareElements]);
void ReleaseFlareTextures(int32_t (&textures)[kFlareElements]);
// Each element's texture registered, loaded and uploaded at once; none for an element without.
void LoadFlareTextures(int32_t (&textures)[kFlareElements],
                       const sFlareElement (&elements)[kFlareElements]);
// Queues the flare of a world point: nothing behind the camera or off the screen.
void DrawLensFlare(const int32_t (&textures)[kFlareElements], const Vector& source,
                   const sFlareElement (&elements)[kFlareElements]);
// Draws the queued glows over the whole screen, each in white of alpha 1 - fade.
void DrawFlareQueue();
