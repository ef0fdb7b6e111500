// The free-space map: a scene's collision and navigation geometry, world-space obstacle triangles
// indexed by cubic cells of 5 units, from which objects learn where they fit, how high the ground
// is and what a ray or a moving box meets. Each query leaves what it met in the map's last-hit
// outputs, which the accessors hand out.
//
// So far the map's arrays, its outputs, its copy and the queries' signatures; generation,
// loading, the sectors and the queries' own work come with the navigation code. Until then the
// base answers that everything fits, that there is no ground anywhere and that nothing is hit.
#pragma once

#include <cfloat>
#include <cstdint>

#include "core/Dynarray.h"
#include "navigation/RayShootTriangleInfo.h"
#include "world/MathTypes.h"

class CBaseCharacterObject;
class CBaseObject;
class CBoundingBox;
class CMeshObject;
class COctBox;
class COctElement;

// The query flags (script constants of the same names and values).
enum : int {
  INTERSECT_TURNOFF_CHARACTERS = 0x1,
  INTERSECT_TURNOFF_DCMESHES = 0x2,
  INTERSECT_TURNOFF_WALLS = 0x8,
  INTERSECT_TURNOFF_TERRAIN_SNAP = 0x10,
  INTERSECT_TARGETABLE = 0x20,
  INTERSECT_DEAD = 0x40,
  INTERSECT_USE_WATERLEVEL = 0x80,
  INTERSECT_PRECISE_CHARACTERS = 0x100,
  INTERSECT_DEBUG_CALL = 0x200,
  INTERSECT_AS_BULLET = 0x400,
  INTERSECT_TURNOFF_SLIDE = 0x800,
  INTERSECT_RETURN_OBJECTS = 0x1000,
  INTERSECT_BOOLEANTRIANGLE = 0x2000,
  INTERSECT_BOOLEANOBJECT = 0x4000,
  INTERSECT_ALSO_TRANSPARENT = 0x8000,
  INTERSECT_ONLYBLENDABLE = 0x10000,
  INTERSECT_USE_MARKS = 0x20000,
  INTERSECT_AS_SIGHT = 0x40000,
};

// What the last query hit (the script constants CI_NONE to CI_TARGETABLE, and 5 for the object
// list of an INTERSECT_RETURN_OBJECTS query).
enum : int32_t {
  CI_NONE = 0,
  CI_WALL = 1,
  CI_CHARACTER = 2,
  CI_DCMESH = 3,
  CI_TARGETABLE = 4,
  CI_OBJECT_LIST = 5,
};

// One column of a sector: its leaves are first .. first + count - 1 of the leaf array; a count of
// 0 or less is an empty column.
struct sFsmCell {
  int32_t first;
  int32_t count;
};

// The cells bottom..top (y biased by 1024, inclusive) of one column, touched by the triangles of
// the index run first .. first + count - 1.
struct sFsmLeaf {
  uint16_t bottom;
  uint16_t top;
  int32_t first;
  int32_t count;
};

// A triangle's corners in world space.
struct sFsmTriangle {
  float a[3];
  float b[3];
  float c[3];
};

// A triangle's obstacle kind (1 to 4), texture material and plane (unit normal and d = -(n . a)).
struct sFsmTriangleInfo {
  uint8_t kind;
  uint8_t material;
  uint8_t unused[2];
  float nx, ny, nz, d;
};

// One object an INTERSECT_RETURN_OBJECTS query met, with the fraction of the segment there.
struct sFsmHit {
  CBaseObject* object;
  float fraction;
};

// The triangle store: parallel arrays by triangle number, with the visit stamps that let a query
// test a triangle listed in many columns once.
class CFsmTriangleList {
 public:
  Dynarray<sFsmTriangle> Triangles;
  Dynarray<sFsmTriangleInfo> Infos;
  Dynarray<int32_t> Stamps;
  int32_t Stamp = 0;
};

class CFreeSpaceMap {
 public:
  CFreeSpaceMap() = default;
  CFreeSpaceMap(const CFreeSpaceMap& other) { *this = other; }
  // The script side forgets the map and its triangle record.
  virtual ~CFreeSpaceMap();

  // Copies the whole map: each array is emptied and refilled with the source's elements, the
  // outputs of the last query are taken as they are. Copying a map onto itself changes nothing.
  CFreeSpaceMap& operator=(const CFreeSpaceMap& other);

  // ---- Ray shooting and box queries ----
  // The first thing the segment meets: the result kind (CI_ value), *t the fraction along
  // from -> to at the hit (1 when nothing is hit), *plane the plane there. The exclusion box
  // hides the map's columns inside it; ignore1 and ignore2 are never hit.
  virtual int IntersectLine(const Vector& from, const Vector& to, float* t, Vector* plane,
                            int flags, const COctBox* exclusion,
                            const CBaseCharacterObject* character, const CBaseObject* ignore1,
                            const CBaseObject* ignore2) const;
  // Whether nothing lies between the viewer's eye and the point (none: the target's aim point).
  virtual bool IsLineOfSight(const CBaseCharacterObject* viewer, const CBaseObject* target,
                             int flags, const Vector* point) const;
  // The height of the highest surface at or below the point (its plane to *plane when given);
  // -FLT_MAX when there is none.
  virtual float GetHeightAt(const Vector& point, Vector* plane, int flags,
                            const CBaseCharacterObject* character) const;
  // Sweeps the box from `from` to `to`: the result kind (0 to 3), the fraction at the first
  // contact (1 when free), the contact plane and the material touched (0 when none).
  virtual int IntersectBox(const Vector& from, const CBoundingBox& box, const Vector& to,
                           const CBoundingBox& endBox, float* t, Vector* plane, uint8_t* material,
                           int flags, const CBaseCharacterObject* character,
                           const CBaseObject* ignore1, const CBaseObject* ignore2) const;
  // Whether the world box touches no character, no obstacle triangle of a mesh and no triangle
  // of the map.
  virtual bool Fits(const CBoundingBox& box, int flags, const CBaseCharacterObject* character,
                    const CBaseObject* ignore1, const CBaseObject* ignore2) const;

  // ---- Tile queries, tile-box movement and marks ----
  // Whether no character, mesh triangle or map leaf is inside the tile box.
  virtual bool Fits_TileOnly(const COctBox& box, int flags, const CBaseCharacterObject* character,
                             const CBaseObject* ignore1, const CBaseObject* ignore2) const;
  // Moves the character's tile box along the segment: the result kind (0 free), the place the
  // box can go to *position.
  virtual int IntersectCharacterTileBox(const CBaseCharacterObject* character, const Vector& from,
                                        const Vector& to, Vector* position, Vector* plane,
                                        int flags, const CBaseObject* ignore1,
                                        const CBaseObject* ignore2) const;
  virtual bool IsTileEmpty(const COctElement& cell) const;
  // A standing level for the tile box within the range; the cell's y moves to it.
  virtual bool GetValidTile(COctElement* cell, const COctBox& box, int range, int flags,
                            const CBaseCharacterObject* character, const CBaseObject* ignore1,
                            const CBaseObject* ignore2) const;
  virtual bool GetValidTile_Flying(const COctElement& cell, const COctBox& box, int flags,
                                   const CBaseCharacterObject* character,
                                   const CBaseObject* ignore1, const CBaseObject* ignore2) const;
  virtual bool IsFreeTileLine(const COctElement& a, const COctElement& b, bool skipEnds) const;
  // The centre of the nearest non-empty cell at the point's height to *wall.
  virtual bool FindNearestWall(const Vector& point, Vector* wall) const;
  // Adds (true) or removes (false) one reservation on the columns between the two points.
  virtual void SetMark(const Vector& a, const Vector& b, bool mark);

  // ---- The last hit ----
  CBaseCharacterObject* GetIntersectingCharacter() const { return LastCharacter; }
  CMeshObject* GetIntersectingDCMesh() const { return LastMesh; }
  CBaseObject* GetIntersectingTargetable() const { return LastTargetable; }
  uint8_t GetIntersectingMaterial() const { return Material; }
  // The character, mesh or targetable of the last hit, as its kind says; none for other kinds.
  CBaseObject* GetIntersectingObject() const;
  int32_t GetCollisionInfo() const { return ResultKind; }

  // The geometry: the triangle store, the columns' leaves and the leaves' triangle lists.
  CFsmTriangleList TriangleList;
  Dynarray<sFsmLeaf> Leaves;
  Dynarray<int32_t> Indices;

  // The last-hit outputs. The map does not own the objects: the pointers hold until the next
  // query or the objects' death. Queries of a const map write them.
  mutable CBaseCharacterObject* LastCharacter = nullptr;
  mutable CMeshObject* LastMesh = nullptr;
  mutable uint8_t Material = 0;
  mutable CBaseObject* LastTargetable = nullptr;
  mutable CVector3 HitPoint{0, 0, 0};
  mutable sRayShootTriangleInfo TriangleInfo;
  mutable Dynarray<sFsmHit> Hits;
  mutable int32_t ResultKind = CI_NONE;
};
