#include "render/GLProjection.h"

#include <cmath>
#include <cstring>

#include "core/Console.h"
#include "render/GLContext.h"
#include "render/GLTable.h"

namespace {

// The inverse of a GL matrix (column order) by cofactor expansion, in double precision; a
// determinant too small to divide by counts as 1, so a singular matrix gives its adjugate.
void InvertByCofactors(const double* m, double* inverse) {
  double a[16];
  a[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
         m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  a[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
         m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  a[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
         m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  a[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
          m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  a[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
         m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  a[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
         m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  a[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
         m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  a[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
          m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  a[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] +
         m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  a[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
         m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  a[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
          m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  a[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
          m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  a[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
         m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  a[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] +
         m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  a[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] -
          m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  a[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] +
          m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  double det = m[0] * a[0] + m[1] * a[4] + m[2] * a[8] + m[3] * a[12];
  if (std::fabs(det) < 1e-12) det = 1;
  for (int i = 0; i < 16; i++) inverse[i] = a[i] / det;
}

// a × b of two GL matrices (column order).
void MultiplyColumnOrder(const double* a, const double* b, double* product) {
  for (int column = 0; column < 4; column++) {
    for (int row = 0; row < 4; row++) {
      double sum = 0;
      for (int k = 0; k < 4; k++) sum += a[k * 4 + row] * b[column * 4 + k];
      product[column * 4 + row] = sum;
    }
  }
}

void SetPlane(float* plane, float a, float b, float c, float d) {
  plane[0] = a;
  plane[1] = b;
  plane[2] = c;
  plane[3] = d;
}

bool Degenerate(float left, float right, float bottom, float top, float zNear, float zFar) {
  return left == right || bottom == top || zNear == zFar;
}

// The slot of a user clip plane, or null (with an error line for a bad index).
sGLClipPlane* ClipPlaneSlot(int index, const char* caller) {
  if (index < 0 || index >= USER_CLIP_PLANE_COUNT) {
    CConsole::print(1, "%s: clip plane %d does not exist (0 to %d)", caller, index,
                    USER_CLIP_PLANE_COUNT - 1);
    return nullptr;
  }
  sGLContext* context = GLGetCurrentContext();
  return context ? &context->clipPlanes[index] : nullptr;
}

Matrix& ReadMatrix(GLenum which, Matrix& matrix) {
  matrix = Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  if (GLGetCurrentContext()) gGL.GetFloatv(which, matrix.m);
  return matrix;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Projections

void GLSetFrustumProjection(float l, float r, float b, float t, float n, float f) {
  if (Degenerate(l, r, b, t, n, f)) return;
  float m[16] = {};
  m[0] = 2 * n / (r - l);
  m[5] = 2 * n / (t - b);
  m[8] = (r + l) / (r - l);
  m[9] = (t + b) / (t - b);
  m[10] = -1;
  m[11] = -1;
  m[14] = -2 * n;
  gGL.MatrixMode(GL_PROJECTION);
  gGL.LoadMatrixf(m);
  gGL.MatrixMode(GL_MODELVIEW);

  sGLContext* context = GLGetCurrentContext();
  if (!context) return;
  float(*planes)[4] = context->frustumPlanes;
  SetPlane(planes[0], 0, 0, -1, -n);
  SetPlane(planes[1], 0, 0, 1, f);
  SetPlane(planes[2], 1, 0, l / n, 0);
  SetPlane(planes[3], -1, 0, -r / n, 0);
  SetPlane(planes[4], 0, 1, b / n, 0);
  SetPlane(planes[5], 0, -1, -t / n, 0);
}

void GLSetOrthoProjection(float l, float r, float b, float t, float n, float f) {
  if (Degenerate(l, r, b, t, n, f)) return;
  gGL.MatrixMode(GL_PROJECTION);
  gGL.LoadIdentity();
  gGL.Ortho(l, r, b, t, n, f);
  gGL.MatrixMode(GL_MODELVIEW);

  sGLContext* context = GLGetCurrentContext();
  if (!context) return;
  float(*planes)[4] = context->frustumPlanes;
  SetPlane(planes[0], 0, 0, 1, -n);
  SetPlane(planes[1], 0, 0, -1, f);
  SetPlane(planes[2], 1, 0, 0, -l);
  SetPlane(planes[3], -1, 0, 0, r);
  SetPlane(planes[4], 0, 1, 0, -b);
  SetPlane(planes[5], 0, -1, 0, t);
}

const float (*GLGetFrustumPlanes())[4] {
  sGLContext* context = GLGetCurrentContext();
  return context ? context->frustumPlanes : nullptr;
}

// ---------------------------------------------------------------------------------------------
// User clip planes

void GLDefineClipPlane(int index, const Vector& plane) {
  sGLClipPlane* slot = ClipPlaneSlot(index, "GLDefineClipPlane");
  if (!slot) return;
  SetPlane(slot->plane, plane.x, plane.y, plane.z, plane.w);
  slot->defined = 1;
}

bool GLGetClipPlane(int index, Vector& plane) {
  const sGLClipPlane* slot = ClipPlaneSlot(index, "GLGetClipPlane");
  if (!slot || !slot->defined) return false;
  plane.Set(slot->plane[0], slot->plane[1], slot->plane[2], slot->plane[3]);
  return true;
}

void GLEnableClipPlane(int index, const Vector& plane) {
  sGLClipPlane* slot = ClipPlaneSlot(index, "GLEnableClipPlane");
  if (!slot) return;
  slot->enabled = 1;
  const GLdouble equation[4] = {plane.x, plane.y, plane.z, plane.w};
  gGL.ClipPlane(GL_CLIP_PLANE0 + GLenum(index), equation);
  gGL.Enable(GL_CLIP_PLANE0 + GLenum(index));
}

void GLDisableClipPlane(int index) {
  sGLClipPlane* slot = ClipPlaneSlot(index, "GLDisableClipPlane");
  if (!slot) return;
  if (slot->enabled) {
    slot->enabled = 0;
    gGL.Disable(GL_CLIP_PLANE0 + GLenum(index));
  }
  slot->defined = 0;
}

// ---------------------------------------------------------------------------------------------
// Matrix wrappers

void GLMatrixMode(unsigned mode) { gGL.MatrixMode(mode); }
void GLLoadIdentity() { gGL.LoadIdentity(); }
void GLPushMatrix() { gGL.PushMatrix(); }
void GLPopMatrix() { gGL.PopMatrix(); }
void GLMultMatrix(const Matrix& matrix) { gGL.MultMatrixf(matrix.m); }
void GLLoadMatrix(const Matrix& matrix) { gGL.LoadMatrixf(matrix.m); }

// The skips compare with == so that a NaN, equal to nothing, is always sent.
void GLTranslate(float x, float y, float z) {
  if (x == 0.0f && y == 0.0f && z == 0.0f) return;
  gGL.Translatef(x, y, z);
}

void GLRotateXYZ(float x, float y, float z) {
  if (x == 0.0f && y == 0.0f && z == 0.0f) return;
  gGL.Rotatef(x, 1.0f, 0.0f, 0.0f);
  gGL.Rotatef(y, 0.0f, 1.0f, 0.0f);
  gGL.Rotatef(z, 0.0f, 0.0f, 1.0f);
}

void GLScaleUniform(float s) {
  if (s == 1.0f) return;
  gGL.Scalef(s, s, s);
}

void GLScale(float x, float y, float z) {
  if (x == 1.0f && y == 1.0f && z == 1.0f) return;
  gGL.Scalef(x, y, z);
}

void GLScaleV(const float* v) { GLScale(v[0], v[1], v[2]); }

Matrix& GLGetModelview(Matrix& matrix) { return ReadMatrix(GL_MODELVIEW_MATRIX, matrix); }
Matrix& GLGetProjection(Matrix& matrix) { return ReadMatrix(GL_PROJECTION_MATRIX, matrix); }

Vector GLScreenToWorldDirection(float windowX, float windowY, const Vector& camera) {
  GLint viewport[4] = {0, 0, 0, 0};
  gGL.GetIntegerv(GL_VIEWPORT, viewport);
  const double width = viewport[2] > 0 ? viewport[2] : 1;
  const double height = viewport[3] > 0 ? viewport[3] : 1;
  const double x = 2.0 * windowX / width - 1.0;
  const double y = -(2.0 * windowY / height - 1.0);
  double projection[16], modelview[16];
  double inverseProjection[16], inverseModelview[16], unproject[16];
  gGL.GetDoublev(GL_PROJECTION_MATRIX, projection);
  gGL.GetDoublev(GL_MODELVIEW_MATRIX, modelview);
  InvertByCofactors(projection, inverseProjection);
  InvertByCofactors(modelview, inverseModelview);
  // (P M)^-1 = M^-1 P^-1
  MultiplyColumnOrder(inverseModelview, inverseProjection, unproject);
  double point[4];
  for (int row = 0; row < 4; row++)
    point[row] =
        unproject[row] * x + unproject[4 + row] * y + unproject[8 + row] + unproject[12 + row];
  if (point[3] != 0) {
    for (int i = 0; i < 3; i++) point[i] /= point[3];
  }
  const double dx = point[0] - camera.x, dy = point[1] - camera.y, dz = point[2] - camera.z;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!(length > 0)) return Vector(1, 0, 0);
  return Vector(float(dx / length), float(dy / length), float(dz / length));
}
