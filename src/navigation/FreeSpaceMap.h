// The free-space map: a scene's walkable ground in cells of 5 units, from which objects learn
// where they fit and how high the ground is. So far the two queries that placing an object asks;
// the map's data, its generation, loading and ray queries come with the navigation code. Until
// then the base answers that everything fits and that there is no ground anywhere.
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include "world/MathTypes.h"

class CBaseObject;
class CBoundingBox;
class COctBox;

// ---- ray and box queries: flags, the object-list entry ----
// Query flags of the ray and box queries (scripts see the same values).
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

// An object an object-list query met, with the fraction along the segment where it did.
struct sFsmHit {
  CBaseObject* object;
  float fraction;
};
// ---- end of ray and box queries ----

class CFreeSpaceMap {
 public:
  virtual ~CFreeSpaceMap() = default;

  // Whether the cells of the tile box are free for the object, ignoring one other object.
  virtual bool Fits_TileOnly(const COctBox& tiles, int flag, const CBaseObject* ignore,
                             const CBaseObject* object) const {
    return true;
  }
  // The ground height under the point (its ground point to *hit when given), ignoring one
  // object; -FLT_MAX when there is no ground below.
  virtual float GetHeightAt(const Vector& point, Vector* hit, int flag,
                            const CBaseObject* ignore) const {
    return -FLT_MAX;
  }

  // ---- ray and box queries ----
  // The first thing the segment from -> to hits: the result kind (0 nothing, 1 map, 2 character,
  // 3 mesh, 4 targetable, 5 object list), its fraction along the segment in t (1 first) and the
  // plane hit. With INTERSECT_RETURN_OBJECTS every object met goes into HitList. The queries
  // come with the navigation code; until then nothing is hit.
  virtual int IntersectLine(const Vector& from, const Vector& to, float& t, Vector& plane,
                            int flags, const COctBox* box, CBaseObject* character,
                            CBaseObject* ignore1, CBaseObject* ignore2) {
    t = 1.0f;
    HitList.clear();
    return 0;
  }
  // The box swept from boxFrom at from to boxTo at to: the result kind (0 to 3), the free part of
  // the sweep in t (1 first), the contact plane and the material (0 first).
  virtual int IntersectBox(const Vector& from, const CBoundingBox& boxFrom, const Vector& to,
                           const CBoundingBox& boxTo, float& t, Vector& plane, uint8_t& material,
                           int flags, CBaseObject* character, CBaseObject* ignore1,
                           CBaseObject* ignore2) {
    t = 1.0f;
    material = 0;
    return 0;
  }
  // Every object the last object-list query met, in the order met.
  std::vector<sFsmHit> HitList;
  // ---- end of ray and box queries ----
};
