#include "navigation/FreeSpaceMap.h"

#include "characters/BaseCharacterObject.h"
#include "script/LuaSystem.h"
#include "world/MeshObject.h"

namespace {

// The array's own add operation (neither zeroed nor with slack) and then the elements one by
// one, after the old content is gone.
template <class T>
void CopyArray(Dynarray<T>& to, const Dynarray<T>& from) {
  to.Clear();
  const int first = to.Grow(from.count);
  if (first < 0) return;
  for (int i = 0; i < from.count; ++i) to.data[first + i] = from.data[i];
}

}  // namespace

CFreeSpaceMap::~CFreeSpaceMap() {
  // Scripts may hold the map (a manager's fsmap) and its triangle record: they read as gone.
  gLua.RemoveMate(this, "CFreeSpaceMap");
  gLua.RemoveMate(&TriangleInfo, "sRayShootTriangleInfo");
}

CFreeSpaceMap& CFreeSpaceMap::operator=(const CFreeSpaceMap& other) {
  // Emptying an array before refilling it from itself would lose the map.
  if (this == &other) return *this;
  CopyArray(TriangleList.Triangles, other.TriangleList.Triangles);
  CopyArray(TriangleList.Infos, other.TriangleList.Infos);
  CopyArray(TriangleList.Stamps, other.TriangleList.Stamps);
  TriangleList.Stamp = other.TriangleList.Stamp;
  CopyArray(Leaves, other.Leaves);
  CopyArray(Indices, other.Indices);
  CopyArray(Hits, other.Hits);
  LastCharacter = other.LastCharacter;
  LastMesh = other.LastMesh;
  Material = other.Material;
  LastTargetable = other.LastTargetable;
  HitPoint = other.HitPoint;
  TriangleInfo = other.TriangleInfo;
  ResultKind = other.ResultKind;
  return *this;
}

int CFreeSpaceMap::IntersectLine(const Vector&, const Vector&, float* t, Vector*, int,
                                 const COctBox*, const CBaseCharacterObject*, const CBaseObject*,
                                 const CBaseObject*) const {
  if (t) *t = 1;
  TriangleInfo.triangle = -1;
  HitPoint = CVector3(0, 0, 0);
  ResultKind = CI_NONE;
  return CI_NONE;
}

bool CFreeSpaceMap::IsLineOfSight(const CBaseCharacterObject*, const CBaseObject*, int,
                                  const Vector*) const {
  ResultKind = CI_NONE;
  return true;
}

float CFreeSpaceMap::GetHeightAt(const Vector&, Vector* plane, int,
                                 const CBaseCharacterObject*) const {
  ResultKind = CI_NONE;
  if (plane) *plane = Vector(0, 1, 0, 0);
  return -FLT_MAX;
}

int CFreeSpaceMap::IntersectBox(const Vector&, const CBoundingBox&, const Vector&,
                                const CBoundingBox&, float* t, Vector*, uint8_t* material, int,
                                const CBaseCharacterObject*, const CBaseObject*,
                                const CBaseObject*) const {
  if (t) *t = 1;
  if (material) *material = 0;
  ResultKind = CI_NONE;
  return CI_NONE;
}

bool CFreeSpaceMap::Fits(const CBoundingBox&, int, const CBaseCharacterObject*,
                         const CBaseObject*, const CBaseObject*) const {
  return true;
}

bool CFreeSpaceMap::Fits_TileOnly(const COctBox&, int, const CBaseCharacterObject*,
                                  const CBaseObject*, const CBaseObject*) const {
  return true;
}

int CFreeSpaceMap::IntersectCharacterTileBox(const CBaseCharacterObject*, const Vector&,
                                             const Vector& to, Vector* position, Vector*, int,
                                             const CBaseObject*, const CBaseObject*) const {
  if (position) *position = to;
  ResultKind = CI_NONE;
  return CI_NONE;
}

bool CFreeSpaceMap::IsTileEmpty(const COctElement&) const { return true; }

bool CFreeSpaceMap::GetValidTile(COctElement*, const COctBox&, int, int,
                                 const CBaseCharacterObject*, const CBaseObject*,
                                 const CBaseObject*) const {
  return false;
}

bool CFreeSpaceMap::GetValidTile_Flying(const COctElement&, const COctBox&, int,
                                        const CBaseCharacterObject*, const CBaseObject*,
                                        const CBaseObject*) const {
  return true;
}

bool CFreeSpaceMap::IsFreeTileLine(const COctElement&, const COctElement&, bool) const {
  return true;
}

bool CFreeSpaceMap::FindNearestWall(const Vector&, Vector*) const { return false; }

void CFreeSpaceMap::SetMark(const Vector&, const Vector&, bool) {}

CBaseObject* CFreeSpaceMap::GetIntersectingObject() const {
  switch (ResultKind) {
    case CI_CHARACTER:
      return LastCharacter;
    case CI_DCMESH:
      return LastMesh;
    case CI_TARGETABLE:
      return LastTargetable;
    default:
      return nullptr;
  }
}
