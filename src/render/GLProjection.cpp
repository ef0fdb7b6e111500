/*
 * Sends projections, clip planes and matrix operations to the GL and keeps, in the current
 * context's slot, what culling needs to know about them. Setting a projection loads the matrix and
 * rewrites the six frustum planes in the same call, so the two stay in step. User clip planes have
 * two separate sides: a definition that can be read back and an equation switched on in the GL.
 * The read-back functions are handed to the bounding-box maths as its view volume, so a change to
 * the plane layout or signs here also changes visibility tests there.
 */
#include "render/GLProjection.h"

#include <cmath>
#include <cstring>

#include "core/Console.h"
#include "render/GLContext.h"
#include "render/GLTable.h"
#include "world/math/BoundingBox.h"

namespace {

void SetPlane(float* plane, float a, float b, float c, float d) {
  plane[0] = a;
  plane[1] = b;
  plane[2] = c;
  plane[3] = d;
}

bool Degenerate(float left, float right, float bottom, float top, float zNear, float zFar) {
  // Exact equality is enough to keep zero out of the divisors r - l and t - b. A caller that gets
  // true returns at once, leaving the earlier matrix and planes in force together.
  return left == right || bottom == top || zNear == zFar;
}

// The slot of a user clip plane, or null (with an error line for a bad index).
sGLClipPlane* ClipPlaneSlot(int index, const char* caller) {
  if (index < 0 || index >= USER_CLIP_PLANE_COUNT) {
    CConsole::print(1, "%s: clip plane %d does not exist (0 to %d)", caller, index,
                    USER_CLIP_PLANE_COUNT - 1);
    return nullptr;
  }
  // Having no current slot gives null without an error line, unlike a bad index.
  sGLContext* context = GLGetCurrentContext();
  return context ? &context->clipPlanes[index] : nullptr;
}

Matrix& ReadMatrix(GLenum which, Matrix& matrix) {
  // The identity goes in first, so a caller without a current context still gets a usable matrix.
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
  // The depth terms put the far plane at infinity: f shapes only the culling plane below. Depth
  // comes out as 1 + 2n/z, so with n = 1 it is -1 at z = -1, 0.98 at z = -100, and approaches 1
  // beyond that.
  m[10] = -1;
  m[11] = -1;
  m[14] = -2 * n;
  GLMatrixMode(GL_PROJECTION);
  gGL.LoadMatrixf(m);
  // Modelview is left selected, so the matrix wrappers below act on it and not on the projection.
  GLMatrixMode(GL_MODELVIEW);

  sGLContext* context = GLGetCurrentContext();
  if (!context) return;
  float(*planes)[4] = context->frustumPlanes;
  // A point is inside where ax + by + cz + d >= 0. With l = -1 and n = 1 the left plane is x - z
  // >= 0, which at z = -1 means x >= -1. The side normals are not unit length, so only the sign of
  // the result is meaningful, not its size as a distance.
  SetPlane(planes[0], 0, 0, -1, -n);
  SetPlane(planes[1], 0, 0, 1, f);
  SetPlane(planes[2], 1, 0, l / n, 0);
  SetPlane(planes[3], -1, 0, -r / n, 0);
  SetPlane(planes[4], 0, 1, b / n, 0);
  SetPlane(planes[5], 0, -1, -t / n, 0);
}

void GLSetOrthoProjection(float l, float r, float b, float t, float n, float f) {
  if (Degenerate(l, r, b, t, n, f)) return;
  GLMatrixMode(GL_PROJECTION);
  gGL.LoadIdentity();
  gGL.Ortho(l, r, b, t, n, f);
  GLMatrixMode(GL_MODELVIEW);

  sGLContext* context = GLGetCurrentContext();
  if (!context) return;
  float(*planes)[4] = context->frustumPlanes;
  // The eye looks down -z, as glOrtho has it: near and far bound -f <= z <= -n. (The orthographic
  // cameras pass -10000 and 10000, which bound the same slab either way round.)
  SetPlane(planes[0], 0, 0, -1, -n);
  SetPlane(planes[1], 0, 0, 1, f);
  // The sides do not depend on z here: x - l >= 0 and r - x >= 0, and likewise for y.
  SetPlane(planes[2], 1, 0, 0, -l);
  SetPlane(planes[3], -1, 0, 0, r);
  SetPlane(planes[4], 0, 1, 0, -b);
  SetPlane(planes[5], 0, -1, 0, t);
}

// The pointer leads into the context's slot, not to a copy, so the next projection set in that
// context changes the values behind it.
const float (*GLGetFrustumPlanes())[4] {
  sGLContext* context = GLGetCurrentContext();
  return context ? context->frustumPlanes : nullptr;
}

// ---------------------------------------------------------------------------------------------
// User clip planes

void GLDefineClipPlane(int index, const Vector& plane) {
  sGLClipPlane* slot = ClipPlaneSlot(index, "GLDefineClipPlane");
  if (!slot) return;
  // Only the record changes; the GL clips nothing until GLEnableClipPlane is called.
  SetPlane(slot->plane, plane.x, plane.y, plane.z, plane.w);
  slot->defined = 1;
}

bool GLGetClipPlane(int index, Vector& plane) {
  const sGLClipPlane* slot = ClipPlaneSlot(index, "GLGetClipPlane");
  // On false the caller's plane keeps its old value.
  if (!slot || !slot->defined) return false;
  plane.Set(slot->plane[0], slot->plane[1], slot->plane[2], slot->plane[3]);
  return true;
}

void GLEnableClipPlane(int index, const Vector& plane) {
  sGLClipPlane* slot = ClipPlaneSlot(index, "GLEnableClipPlane");
  if (!slot) return;
  slot->enabled = 1;
  const GLdouble equation[4] = {plane.x, plane.y, plane.z, plane.w};
  // The GL transforms the equation by the inverse of the modelview matrix current at this call, so
  // that matrix must be set first. The equation is not stored in the slot, so GLGetClipPlane does
  // not report it.
  gGL.ClipPlane(GL_CLIP_PLANE0 + GLenum(index), equation);
  gGL.Enable(GL_CLIP_PLANE0 + GLenum(index));
}

void GLDisableClipPlane(int index) {
  sGLClipPlane* slot = ClipPlaneSlot(index, "GLDisableClipPlane");
  if (!slot) return;
  // The GL is told only about a plane that was switched on, but the definition is dropped either
  // way.
  if (slot->enabled) {
    slot->enabled = 0;
    gGL.Disable(GL_CLIP_PLANE0 + GLenum(index));
  }
  slot->defined = 0;
}

// ---------------------------------------------------------------------------------------------
// Matrix wrappers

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
  // Angles are in degrees. Each call multiplies on the right, so a vertex is turned about z first,
  // then y, then x.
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
  const float width = viewport[2] > 0 ? float(viewport[2]) : 1.0f;
  const float height = viewport[3] > 0 ? float(viewport[3]) : 1.0f;
  // Window y runs downwards and device y upwards, hence the negation: in an 800 x 600 viewport,
  // (400, 0) becomes (0, 1), the middle of the top edge.
  const Vector device(2 * windowX / width - 1, -(2 * windowY / height - 1), 1, 1);
  Matrix projection, modelview;
  GLGetProjection(projection);
  GLGetModelview(modelview);
  // (P M)^-1 = M^-1 P^-1; a singular matrix gives its adjugate, as the inverse does.
  Vector point = (modelview.InverseMatrix() * projection.InverseMatrix()) * device;
  if (point.w != 0) point = Vector(point.x / point.w, point.y / point.w, point.z / point.w);
  const double dx = double(point.x) - camera.x;
  const double dy = double(point.y) - camera.y;
  const double dz = double(point.z) - camera.z;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Written as a negated test so that a NaN length also takes the fallback direction.
  if (!(length > 0)) return Vector(1, 0, 0);
  return Vector(float(dx / length), float(dy / length), float(dz / length));
}

// The maths' boxes test visibility against the current context's view volume; they sit below the
// renderer, so it hands them its queries from the start.
namespace {
const sViewVolumeSource kViewVolume = {GLGetFrustumPlanes, GLGetClipPlane, GLGetModelview};
// The constant exists so that its initialiser makes the call during static initialisation;
// kViewVolume has static storage, so its address stays valid.
const bool kViewVolumeInstalled = (SetViewVolumeSource(&kViewVolume), true);
}  // namespace
