// Textures whose pixels a visualisation computes on the processor: the dynamic texture owns the
// pixel buffer and a runtime slot of the texture manager that shows it, and the plasma pattern
// fills it from eight moving sine waves every frame.
#pragma once

#include <cstdint>
#include <vector>

#include "core/GlobalTimer.h"

class CEfx3dDynamicTexture {
 public:
  // A zeroed buffer of width x height pixels and, when there is a texture manager, a slot of its
  // own (no file, user-interface category) showing it, bound once.
  CEfx3dDynamicTexture(int width, int height);
  // Gives the slot's image and GL texture back.
  virtual ~CEfx3dDynamicTexture();
  CEfx3dDynamicTexture(const CEfx3dDynamicTexture&) = delete;
  CEfx3dDynamicTexture& operator=(const CEfx3dDynamicTexture&) = delete;

  // The pixels sent again to the slot's texture; nothing without a valid slot.
  void Upload();
  unsigned GetGLName() const;
  int GetSlot() const { return slot; }
  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  const std::vector<uint32_t>& GetPixels() const { return pixels; }

 protected:
  int width;
  int height;
  std::vector<uint32_t> pixels;  // row y at y x width; four equal bytes a pixel for the plasma
  int slot = -1;
};

// The 128 by 128 plasma: every pixel the sum of four products of a column and a row wave.
class CEfx3dPlasmaTexture : public CEfx3dDynamicTexture {
 public:
  static constexpr int kSize = 128;
  CEfx3dPlasmaTexture();
  // The pixels from the phases of the previous call, then the phases for the next from the time
  // and the speeds, then the upload.
  void Update(CGameTime time);

  // Columns' frequencies 1 to 4, then the rows'.
  float columnFrequency[4] = {1, 1, 1, 1};
  float rowFrequency[4] = {1, 1, 1, 1};
  // Speed and phase k (degrees) of the k-th term: odd k move a column wave, even k a row wave.
  float speed[8] = {};
  float phase[8] = {};
  float colorScale = 0.25f;
  float colorShift = 0;
};
