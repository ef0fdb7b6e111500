#include "render/RenderState.h"

#include "render/GLContext.h"

sRenderStats gRenderStats = {};
bool gInGameLighting = false;

namespace {
Vector Ambient(0, 0, 0, 1);
}  // namespace

void GLSetAmbient(const Vector& color) {
  Ambient = color;
  if (!GLGetCurrentContext()) return;
  const float rgba[4] = {color.x, color.y, color.z, color.w};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, rgba);
}

const Vector& GLGetAmbient() { return Ambient; }

void GLPolygonMode(GLenum mode) {
  if (GLGetCurrentContext()) glPolygonMode(GL_FRONT_AND_BACK, mode);
}

void GLColor3(float r, float g, float b) {
  if (GLGetCurrentContext()) glColor3f(r, g, b);
}
