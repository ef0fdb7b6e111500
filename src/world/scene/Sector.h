// The scene's sectors: boxes drawn by sector test boxes, compiled by the object manager into a
// chain whose first sector the manager owns. A sector knows the objects and terrain blocks inside
// it and the portals where it touches other sectors; with the camera inside one, the world is
// culled and drawn by walking from it through the portals that can be seen.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "core/Dynarray.h"
#include "world/math/BoundingBox.h"
#include "world/math/MathTypes.h"

class CBaseObject;
class CSectorPortal;
class CTerrainBlock;
class CTestBoxObject;

// Raised by Link when a new sector overlaps one of the chain with volume.
class CSectorException : public std::runtime_error {
 public:
  CSectorException() : std::runtime_error("overlapping sectors") {}
};

class CSector {
 public:
  // The terrain block size and a finer size beside it, with their reciprocals.
  static constexpr float kBlockSize = 160.0f;
  static constexpr float kInvBlockSize = 1.0f / 160.0f;
  static constexpr float kFineSize = 10.0f;
  static constexpr float kInvFineSize = 1.0f / 10.0f;

  // The box object's box in the world; with fill, the objects and terrain blocks inside it.
  CSector(CTestBoxObject* boxObject, bool fill);
  // Deletes its portals and the rest of the chain.
  virtual ~CSector();
  CSector(const CSector&) = delete;
  CSector& operator=(const CSector&) = delete;

  // Files the object in the object arrays of this and every later sector as its box demands.
  virtual void Refile(CBaseObject* object);
  // Takes the object out of the object arrays of this and every later sector.
  virtual void RemoveObject(CBaseObject* object);
  // The first sector of the chain whose box strictly contains the point.
  CSector* FindContaining(const CVector3& point);
  // The sector of the chain compiled from the box, or none. The box is only compared.
  static CSector* FindByBoxObject(CSector* chain, const CTestBoxObject* box);
  // Portals between the new sector and every sector of the chain, then the new one appended.
  // Throws CSectorException (both boxes marked) on an overlap with volume.
  void Link(CSector* sector);
  // The visibility and drawing traversals from the camera's sector, and the portals' debug
  // drawing (SectorTraversal.cpp).
  void CollectThroughPortals(int pass, int flags);
  void DrawThroughPortals();
  void DrawPortals();
  // The walks' shared state: the number of the last walk, the sector visits it made, the mirror
  // nesting level (0 to CBaseObject::kNestingLevels - 1), and the label array the drawing walk
  // fills (none: no labels).
  static int32_t TraversalStamp;
  static int32_t VisitedCount;
  static int32_t NestingLevel;
  static Dynarray<CBaseObject*>* LabelArray;
  // A chain of portals deeper than this is not followed further.
  static constexpr int kMaxWalkDepth = 64;

  CTestBoxObject* BoxObject = nullptr;  // compared and tested for life, never read once dead
  CBoundingBox Box;
  CBoundingBox OuterBox;  // the box grown by 5 on every side
  uint8_t Enabled = 1;    // the box's sector switch: when 0, no portal is followed through it
  int32_t PassStamp = 0;
  CSectorPortal* Portals = nullptr;  // owned list
  CSector* Next = nullptr;           // owned: the rest of the chain
  Dynarray<CBaseObject*> Objects;
  Dynarray<CTerrainBlock*> TerrainBlocks;
};
