// A rectangle of the 2D overlay in window pixels (origin top left, y downward), with the three
// one-call drawings the overlay's panels, pictures and fonts are built from.
#pragma once

#include <cstdint>

class CScreenRect {
 public:
  // The quad with the bound texture, the full texture over it (v 1 at the top). Texture binding,
  // texturing state and blending are the caller's.
  void DrawTextured(float r, float g, float b, float a) const;
  void DrawTextured(const float* rgba) const { DrawTextured(rgba[0], rgba[1], rgba[2], rgba[3]); }
  void DrawFilled(float r, float g, float b, float a) const;
  void DrawFilled(const float* rgba) const { DrawFilled(rgba[0], rgba[1], rgba[2], rgba[3]); }
  // The border as one closed line strip.
  void DrawOutline(float r, float g, float b, float a) const;
  void DrawOutline(const float* rgba) const { DrawOutline(rgba[0], rgba[1], rgba[2], rgba[3]); }

  void Set(float left, float top, float right, float bottom) {
    Left = left;
    Top = top;
    Right = right;
    Bottom = bottom;
  }

  // The overlay's colour bytes: truncated, not rounded, so 0.5 is 127.
  static uint8_t ColorByte(float c);

  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
};
