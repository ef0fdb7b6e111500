// The grid of blocks the dynamic lights are filed in, as the lights see it. The terrain keeps the
// grid, above the renderer; the world installs the source of the current one when it starts.
#pragma once

#include "core/Dynarray.h"

class CDynamicLight;

class CLightBlocks {
 public:
  static constexpr int kGridSize = 64;

  virtual ~CLightBlocks() = default;

  // Files the light in the blocks its reach now covers, leaving those it left.
  virtual void UpdateLightBlocks(CDynamicLight* light) = 0;
  virtual void RemoveLightFromBlocks(CDynamicLight* light) = 0;
  virtual const Dynarray<CDynamicLight*>& GetBlockLights(int x, int z) const = 0;
};

// The current grid: null while there is none, and while no source is installed.
void SetLightBlocksSource(CLightBlocks* (*source)());
CLightBlocks* (*GetLightBlocksSource())();  // the one installed, to put back after a swap
