// The free-space map: a scene's walkable ground in cells of 5 units, from which objects learn
// where they fit and how high the ground is. So far the two queries that placing an object asks;
// the map's data, its generation, loading and ray queries come with the navigation code. Until
// then the base answers that everything fits and that there is no ground anywhere.
#pragma once

#include <cfloat>

#include "world/MathTypes.h"

class CBaseObject;
class COctBox;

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
};
