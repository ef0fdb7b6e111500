// Puts chosen capabilities in place of what the GL reported, for one scope: the texture-unit
// count, the combiner bits and multitexture, so that the one-unit, two-unit, ATIX and NV paths
// of the drawing code all run on the one driver the tests have.
#pragma once

#include "render/GLContext.h"

namespace test_support {

class RendererCapsOverride {
 public:
  RendererCapsOverride(int textureUnits, int combinerBits, bool multitexture = true)
      : caps(gRendererCaps), extensions(gGLExtensions), entries(gGLEntryPoints) {
    gRendererCaps.textureUnits = textureUnits;
    gRendererCaps.combinerBits = combinerBits;
    gGLExtensions.multitexture = multitexture;
    if (!multitexture) {
      gGLEntryPoints.activeTextureARB = nullptr;
      gGLEntryPoints.clientActiveTextureARB = nullptr;
      gGLEntryPoints.multiTexCoord2fARB = nullptr;
      gGLEntryPoints.multiTexCoord2fvARB = nullptr;
    }
  }
  ~RendererCapsOverride() {
    gRendererCaps = caps;
    gGLExtensions = extensions;
    gGLEntryPoints = entries;
  }
  RendererCapsOverride(const RendererCapsOverride&) = delete;
  RendererCapsOverride& operator=(const RendererCapsOverride&) = delete;

 private:
  sRendererCaps caps;
  sGLExtensions extensions;
  sGLEntryPoints entries;
};

}  // namespace test_support
