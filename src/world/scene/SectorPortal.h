// Where two sector boxes touch, the touching rectangle is a portal: a quad leading out of one
// sector into the other (or back into its own, as a mirror). Drawing from the camera's sector
// walks the portals it can see, narrowing a clip volume of planes through the eye at each one;
// the volume reaches the renderer as user clip planes 0 to 5, two per axis.
#pragma once

#include <cstdint>

#include "world/math/BoundingBox.h"
#include "world/math/MathTypes.h"

class CSector;

class CSectorPortal {
 public:
  enum : int32_t { KIND_Z = 0, KIND_Y = 1, KIND_X = 2 };  // the axis all four corners share

  CSectorPortal(CSector* from, CSector* to, const CVector3& c0, const CVector3& c1,
                const CVector3& c2, const CVector3& c3);
  // Deletes the rest of its sector's portal list.
  virtual ~CSectorPortal();
  CSectorPortal(const CSectorPortal&) = delete;
  CSectorPortal& operator=(const CSectorPortal&) = delete;

  // The portal back from `to` into `from`: corners reversed, so the normal is too.
  CSectorPortal* CreateReverse() const;
  // The four corners as vertices of the quad primitive the caller has opened.
  void Draw() const;
  bool LeadsBack() const { return from == to; }

  int32_t kind = KIND_Z;
  CSector* from = nullptr;  // the owner
  CSector* to = nullptr;
  CVector3 corners[4];
  Vector plane;  // (n, d): n from the corners, d = -n . c0
  CBoundingBox box;
  CSectorPortal* next = nullptr;  // owned: the rest of the owner's list
};

class CPortalClipVolume {
 public:
  // Every slab inactive; the eye at the current camera.
  explicit CPortalClipVolume(const CBoundingBox& sectorBox);
  virtual ~CPortalClipVolume() = default;

  // User clip planes 2s and 2s + 1 for each active slab s.
  void Apply() const;
  void Remove() const;
  void NarrowBy(const CSectorPortal& portal);
  // Through a mirror's reflection: planes and eye transformed, each slab's planes swapped.
  void Transform(const Matrix& m);
  bool SeesPortal(const CSectorPortal& portal, const Matrix& view) const;

  struct sSlab {
    uint8_t active = 0;
    Vector a;  // in front = inside
    Vector b;
  };
  sSlab slabs[3];
  CVector3 eye;

 private:
  // Plane A of slab s takes the edge A1-A2 where it is the tighter bound, plane B the edge B1-B2.
  void NarrowSlab(int s, const CVector3& a1, const CVector3& a2, const CVector3& b1,
                  const CVector3& b2);
};
