/*
 * Builds the geometry of a four-cornered portal between two sectors: its axis kind, plane and
 * bounding box, all worked out once from the corners. Portals form an owned list through next.
 */
#include "world/SectorPortal.h"

CSectorPortal::CSectorPortal(CSector* from, CSector* to, const CVector3& c0, const CVector3& c1,
                             const CVector3& c2, const CVector3& c3)
    : from(from), to(to), corners{c0, c1, c2, c3} {
  const auto same = [&](int axis) {
    return c0[axis] == c1[axis] && c0[axis] == c2[axis] && c0[axis] == c3[axis];
  };
  kind = same(0) ? KIND_X : same(1) ? KIND_Y : KIND_Z;
  // With c0 (0,0,0), c1 (0,1,0) and c2 (0,1,1) the normal is (-1,0,0). Corners on one line give no
  // length and fall back to the x axis.
  CVector3 n = (c0 - c1).cross(c2 - c1);
  const float length = n.length();
  n = length > 0 ? n / length : CVector3(1, 0, 0);
  plane = Vector(n.x, n.y, n.z, -n.dot(c0));
  for (const CVector3& c : corners) box.Expand(c);
}

CSectorPortal::~CSectorPortal() { delete next; }

// Reversed corner order turns the normal round, so the plane faces the other way.
CSectorPortal* CSectorPortal::CreateReverse() const {
  return new CSectorPortal(to, from, corners[3], corners[2], corners[1], corners[0]);
}

// Filled in with the sector traversal.
void CSectorPortal::Draw() const {}

CPortalClipVolume::CPortalClipVolume(const CBoundingBox& sectorBox) {}
void CPortalClipVolume::Apply() const {}
void CPortalClipVolume::Remove() const {}
void CPortalClipVolume::NarrowBy(const CSectorPortal&) {}
void CPortalClipVolume::Transform(const Matrix&) {}
bool CPortalClipVolume::SeesPortal(const CSectorPortal&, const Matrix&) const { return false; }
