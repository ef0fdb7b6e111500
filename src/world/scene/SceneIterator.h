// The one way the system walks every object of some sort: the whole tree, the selection, the
// plain meshes, the static-collision meshes, the terrain blocks or the Update list, chosen by a
// mode. A walk keeps its place in two flags and the tree links and allocates nothing.
//
// The iterator holds no references: objects added during a walk are reached when they lie ahead.
// An iterator that scripts hold (instance) keeps the life stamp of its current object, so a walk
// whose current object a script deleted between two steps ends instead of reading freed memory.
// The engine's own walks run no script between steps and skip that check.
#pragma once

#include <cstdint>

class CBaseObject;
class CObjectManager;
class CTerrainBlock;

enum eSceneIteratorMode : int32_t {
  GS_TOPSELECTED = 0,  // selected objects, not descending into a selected object
  GS_ALLSELECTED = 1,  // every selected object (also any mode outside the list)
  GS_ALLNODES = 2,     // every object, the root first
  GS_BUILDINGS = 3,    // plain meshes that are no optimiser source
  GS_OBSTACLES = 4,    // meshes that collide statically and are no optimiser result
  GS_TERRAIN = 5,      // the non-empty terrain blocks, column fastest
  GS_UPDATE = 6,       // the Update list in order
};

class CSceneIterator {
 public:
  // A walk over the global object manager's world.
  explicit CSceneIterator(int mode = GS_ALLNODES);
  // A walk over the given manager's world (null: nothing to walk).
  CSceneIterator(CObjectManager* manager, int mode);

  // The scripts' iterator: as constructing it, with the life check of its current object.
  static CSceneIterator instance(int mode);
  void Restart(int mode);
  // The next object of the mode, or null at the end (and after it, until Restart). Terrain mode
  // yields no objects: its entries are blocks (NextBlock).
  CBaseObject* Next();
  // The next non-empty terrain block in terrain mode; null at the end and in the other modes.
  CTerrainBlock* NextBlock();

  CBaseObject* current = nullptr;
  int32_t mode = GS_ALLNODES;
  uint8_t visited = 0;
  uint8_t skipChildren = 0;
  int32_t column = 0;
  int32_t row = 0;

 private:
  bool Accepts(CBaseObject* object);
  // Moves to the next node of the depth-first walk; false at its end.
  bool Advance();
  void SetCurrent(CBaseObject* object);
  bool CurrentAlive() const;

  CObjectManager* Manager = nullptr;
  bool LifeChecked = false;
  uint64_t CurrentStamp = 0;
};
