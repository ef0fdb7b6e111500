#include "render/GLProjection.h"

#include "render/GLContext.h"

const float (*GLGetFrustumPlanes())[4] {
  sGLContext* context = GLGetCurrentContext();
  return context ? context->frustumPlanes : nullptr;
}

bool GLGetClipPlane(int index, Vector& plane) {
  sGLContext* context = GLGetCurrentContext();
  if (!context || index < 0 || index >= USER_CLIP_PLANE_COUNT) return false;
  const sGLClipPlane& slot = context->clipPlanes[index];
  if (!slot.defined) return false;
  plane.Set(slot.plane[0], slot.plane[1], slot.plane[2], slot.plane[3]);
  return true;
}

Matrix& GLGetModelview(Matrix& matrix) {
  matrix = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  if (GLGetCurrentContext()) glGetFloatv(GL_MODELVIEW_MATRIX, matrix.m);
  return matrix;
}
