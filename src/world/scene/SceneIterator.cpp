/*
 * Walks the object tree, the Update list or the terrain grid one step per call, from the start
 * that Restart picks. In the tree modes Next tests the current object once, then lets Advance move
 * on, so current stays on the returned object until the next call. In update mode current is
 * already one member ahead.
 */
#include "world/scene/SceneIterator.h"

#include "terrain/Terrain.h"
#include "world/objects/BaseObject.h"
#include "world/objects/MeshObject.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"

namespace {

constexpr int kGridSize = 64;
constexpr int32_t kOptimizedSource = 1;
constexpr int32_t kOptimizedResult = 2;

}  // namespace

CSceneIterator::CSceneIterator(int mode) : CSceneIterator(gObjectManager, mode) {}

CSceneIterator::CSceneIterator(CObjectManager* manager, int mode) : Manager(manager) {
  Restart(mode);
}

CSceneIterator CSceneIterator::instance(int mode) {
  CSceneIterator iterator(gObjectManager, mode);
  // The constructor has already restarted, but with the check off and so without a stamp; the
  // second Restart records the stamp of the first object.
  iterator.LifeChecked = true;
  iterator.Restart(mode);
  return iterator;
}

// Moves go through here so that object and stamp stay a pair.
void CSceneIterator::SetCurrent(CBaseObject* object) {
  current = object;
  if (LifeChecked && Manager) CurrentStamp = object ? Manager->Registry.GetStamp(object) : 0;
}

bool CSceneIterator::CurrentAlive() const {
  return !LifeChecked || !current || (Manager && Manager->Registry.IsAlive(current, CurrentStamp));
}

void CSceneIterator::Restart(int newMode) {
  mode = newMode;
  visited = 0;
  skipChildren = 0;
  column = 0;
  row = 0;
  if (!Manager) {
    SetCurrent(nullptr);
  } else if (mode == GS_UPDATE) {
    SetCurrent(Manager->Update.first);
  } else {
    SetCurrent(Manager->GetScene());
  }
}

bool CSceneIterator::Accepts(CBaseObject* object) {
  switch (mode) {
    case GS_ALLNODES: return true;
    // Here the kind must equal OBJ_MESH exactly, while obstacles need only the bit, which is
    // tested before the cast relies on it.
    case GS_BUILDINGS: return object->kind == OBJ_MESH && object->Optimized != kOptimizedSource;
    case GS_OBSTACLES:
      return (object->kind & OBJ_MESH) && object->Optimized != kOptimizedResult &&
             static_cast<CMeshObject*>(object)->IsObstacle();
    case GS_TOPSELECTED:
      if (!object->isSelected) return false;
      // Makes Advance pass over this object's subtree.
      skipChildren = 1;
      return true;
    default: return object->isSelected != 0;
  }
}

// Needs a non-null current. If root R has children A and B, and A has child C, the order is R, A,
// C, B: from C the climb reaches A and takes its sibling B.
bool CSceneIterator::Advance() {
  for (;;) {
    if (!skipChildren) {
      if (current->objfirst) {
        SetCurrent(current->objfirst);
        visited = skipChildren = 0;
        return true;
      }
      skipChildren = 1;
      continue;
    }
    for (CBaseObject* o = current; o; o = o->belongsTo) {
      if (!o->belongsTo) break;  // the walk's top has no siblings to go on with
      if (o->next) {
        SetCurrent(o->next);
        visited = skipChildren = 0;
        return true;
      }
    }
    SetCurrent(nullptr);
    return false;
  }
}

CBaseObject* CSceneIterator::Next() {
  if (!CurrentAlive()) SetCurrent(nullptr);
  if (mode == GS_TERRAIN) return nullptr;
  if (mode == GS_UPDATE) {
    CBaseObject* member = current;
    // Steps ahead before returning, so the caller may unlink the returned member without breaking
    // the walk.
    if (member) SetCurrent(member->UpdateNode.member ? member->UpdateNode.next : nullptr);
    return member;
  }
  while (current) {
    if (!visited) {
      visited = 1;
      if (Accepts(current)) return current;
    }
    if (!Advance()) return nullptr;
  }
  return nullptr;
}

CTerrainBlock* CSceneIterator::NextBlock() {
  if (mode != GS_TERRAIN || !Manager || !Manager->Terrain) return nullptr;
  while (row < kGridSize) {
    CTerrainBlock* block = Manager->Terrain->GetBlock(column, row);
    // The position advances before the block is returned, so the next call resumes after it:
    // column 63 of row 0 leads to column 0 of row 1.
    if (++column == kGridSize) {
      column = 0;
      ++row;
    }
    if (block) return block;
  }
  return nullptr;
}
