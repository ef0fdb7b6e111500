// Stand-ins for the player's targeting: a free-space map whose ray answers what the test sets, a
// character with a weapon mode of its choice that records what it takes, and plain meshes and
// items with a box of their own.
#pragma once

#include <set>
#include <vector>

#include "characters/BaseCharacterObject.h"
#include "characters/WeaponObject.h"
#include "navigation/FreeSpaceMap.h"
#include "world/objects/ItemObject.h"
#include "world/objects/MeshObject.h"

namespace test_support {

// The ray hits what Code, Fraction, Plane and Hit say; the line of sight is blocked towards the
// objects in Blocked. Every query is recorded.
class CScriptedMap : public CFreeSpaceMap {
 public:
  int IntersectLine(const Vector& from, const Vector& to, float* t, Vector* plane, int flags,
                    const COctBox*, const CBaseCharacterObject*, const CBaseObject* ignore1,
                    const CBaseObject*) const override {
    ++RayCalls;
    RayFlags = flags;
    RayFrom = from;
    RayTo = to;
    RayIgnored = ignore1;
    sFsmQueryContext& c = Context();
    c.ResultKind = Code;
    c.TriangleInfo.triangle = Code == CI_NONE ? -1 : 7;
    if (Code == CI_CHARACTER) c.LastCharacter = static_cast<CBaseCharacterObject*>(Hit);
    if (Code == CI_DCMESH) c.LastMesh = static_cast<CMeshObject*>(Hit);
    if (Code == CI_TARGETABLE) c.LastTargetable = Hit;
    if (t) *t = Code == CI_NONE ? 1 : Fraction;
    if (plane) *plane = Plane;
    return Code;
  }
  bool IsLineOfSight(const CBaseCharacterObject*, const CBaseObject* target, int flags,
                     const Vector*) const override {
    SightFlags.insert(flags);
    return Blocked.count(target) == 0;
  }

  int Code = CI_NONE;
  float Fraction = 1;
  Vector Plane{0, 1, 0, 0};
  CBaseObject* Hit = nullptr;
  std::set<const CBaseObject*> Blocked;
  mutable int RayCalls = 0;
  mutable int RayFlags = -1;
  mutable Vector RayFrom{0, 0, 0, 1};
  mutable Vector RayTo{0, 0, 0, 1};
  mutable const CBaseObject* RayIgnored = nullptr;
  mutable std::set<int> SightFlags;
};

// A box of half-size Half around the origin, for every kind below.
template <class Base>
class CBoxed : public Base {
 public:
  void Draw(int) override {}
  void GetMyBoundingBox(CBoundingBox& box) const override {
    box = CBoundingBox(CVector3(-Half, -Half, -Half), CVector3(Half, Half, Half));
  }
  float Half = 2;
};

class CStandInCharacter : public CBoxed<CBaseCharacterObject> {
 public:
  int GetCurrentWeaponMode() const override { return Mode; }
  // The tile form and tile box follow the placement, as the character code will keep them.
  void GetTileForm(CBoundingBox& box) const override {
    CBoundingBox own;
    GetMyBoundingBox(own);
    box.Reset();
    box.Expand(own, renderMatrix);
  }
  const COctBox& GetTileBox() const override { return tileBox; }
  bool TakeItem(CItemObject* item, bool, float seconds, ItemTakenCallback) override {
    Taken.push_back(item);
    TakenAt.push_back(seconds);
    item->flags |= 2;
    return true;
  }
  int Mode = 0;
  std::vector<CItemObject*> Taken;
  std::vector<float> TakenAt;
};

using CStandInMesh = CBoxed<CMeshObject>;
using CStandInItem = CBoxed<CItemObject>;

}  // namespace test_support
