#include "world/scene/SectorPortal.h"

#include "render/Camera.h"
#include "render/GLProjection.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"

namespace {

// The plane of the normal through the point; a degenerate normal faces along x rather than
// being zero, so a test against the plane still answers.
Vector PlaneThrough(CVector3 n, const CVector3& point) {
  const float length = n.length();
  n = length > 0 ? n / length : CVector3(1, 0, 0);
  return Vector(n.x, n.y, n.z, -n.dot(point));
}

// The plane through the eye and the edge P-Q.
Vector PlaneThroughEye(const CVector3& eye, const CVector3& p, const CVector3& q) {
  return PlaneThrough((p - eye).cross(p - q), eye);
}

bool InFront(const Vector& plane, const CVector3& point) {
  return plane.x * point.x + plane.y * point.y + plane.z * point.z + plane.w > 0;
}

}  // namespace

CSectorPortal::CSectorPortal(CSector* from, CSector* to, const CVector3& c0, const CVector3& c1,
                             const CVector3& c2, const CVector3& c3)
    : from(from), to(to), corners{c0, c1, c2, c3} {
  const auto same = [&](int axis) {
    return c0[axis] == c1[axis] && c0[axis] == c2[axis] && c0[axis] == c3[axis];
  };
  kind = same(0) ? KIND_X : same(1) ? KIND_Y : KIND_Z;
  plane = PlaneThrough((c0 - c1).cross(c2 - c1), c0);
  for (const CVector3& c : corners) box.Expand(c);
}

CSectorPortal::~CSectorPortal() { delete next; }

CSectorPortal* CSectorPortal::CreateReverse() const {
  return new CSectorPortal(to, from, corners[3], corners[2], corners[1], corners[0]);
}

void CSectorPortal::Draw() const {
  for (const CVector3& c : corners) GLVertex3(c.x, c.y, c.z);
  gRenderStatistics.AddTriangles(4);
}

CPortalClipVolume::CPortalClipVolume(const CBoundingBox& sectorBox) {
  for (int s = 0; s < 3; ++s) {
    Vector normal(0, 0, 0, 0);
    normal[s] = 1;
    slabs[s].a = normal;
    slabs[s].a.w = -sectorBox.min[s];
    slabs[s].b = normal;
    slabs[s].b.w = sectorBox.max[s];
  }
  const Vector camera = gMainCamera ? gMainCamera->GetPosition() : Vector(0, 0, 0, 1);
  eye = CVector3(camera);
}

void CPortalClipVolume::Apply() const {
  for (int s = 0; s < 3; ++s) {
    if (!slabs[s].active) continue;
    GLDefineClipPlane(2 * s, slabs[s].a);
    GLDefineClipPlane(2 * s + 1, slabs[s].b);
  }
}

void CPortalClipVolume::Remove() const {
  for (int s = 0; s < 3; ++s) {
    if (!slabs[s].active) continue;
    GLDisableClipPlane(2 * s);
    GLDisableClipPlane(2 * s + 1);
  }
}

void CPortalClipVolume::NarrowSlab(int s, const CVector3& a1, const CVector3& a2,
                                   const CVector3& b1, const CVector3& b2) {
  sSlab& slab = slabs[s];
  const bool wasActive = slab.active != 0;
  if (!wasActive || InFront(slab.a, a1)) {
    slab.active = 1;
    slab.a = PlaneThroughEye(eye, a1, a2);
  }
  if (wasActive && !InFront(slab.b, b1)) return;
  slab.active = 1;
  slab.b = PlaneThroughEye(eye, b1, b2);
}

void CPortalClipVolume::NarrowBy(const CSectorPortal& portal) {
  const CVector3* c = portal.corners;
  switch (portal.kind) {
    case CSectorPortal::KIND_X:
      NarrowSlab(1, c[1], c[2], c[3], c[0]);
      NarrowSlab(2, c[0], c[1], c[2], c[3]);
      break;
    case CSectorPortal::KIND_Y:
      NarrowSlab(0, c[0], c[1], c[2], c[3]);
      NarrowSlab(2, c[1], c[2], c[3], c[0]);
      break;
    default:
      NarrowSlab(0, c[0], c[1], c[2], c[3]);
      NarrowSlab(1, c[1], c[2], c[3], c[0]);
      break;
  }
}

void CPortalClipVolume::Transform(const Matrix& m) {
  for (sSlab& slab : slabs) {
    if (!slab.active) continue;
    // A reflection turns the volume inside out side for side: what bounded it on one side now
    // bounds it on the other, so the pair trades places to keep narrowing in step.
    const Vector a = slab.a * m;
    slab.a = slab.b * m;
    slab.b = a;
  }
  eye = CVector3(m * Vector(eye.x, eye.y, eye.z, 1.0f));
}

bool CPortalClipVolume::SeesPortal(const CSectorPortal& portal, const Matrix& view) const {
  // Only the back of a portal opens into the sector it leads to.
  const CVector3 normal(portal.plane);
  if ((portal.corners[1] - eye).dot(normal) <= 0) return false;
  // The near plane is left out: a portal the eye is about to pass stays open.
  const float(*frustum)[4] = GLGetFrustumPlanes();
  if (frustum) {
    Vector planes[5];
    for (int i = 0; i < 5; ++i)
      planes[i].Set(frustum[i + 1][0], frustum[i + 1][1], frustum[i + 1][2], frustum[i + 1][3]);
    if (!portal.box.IsInsidePlanes(5, planes, view)) return false;
  }
  static const Matrix kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  Vector clip;
  for (int i = 0; i < 6; ++i) {
    if (GLGetClipPlane(i, clip) && !portal.box.IsInsidePlanes(1, &clip, kIdentity)) return false;
  }
  return true;
}
