// The object's child list, its cached matrices and its boxes.
#include <cmath>

#include "core/Console.h"
#include "sound/SoundStub.h"
#include "terrain/Terrain.h"
#include "world/objects/BaseObject.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"
#include "world/scene/Sector.h"

namespace {

// A free-space-map cell of a world coordinate, kept inside the map (NaN counts as below it).
int16_t TileCell(float coordinate, int offset) {
  // A cell is 5 units wide: coordinate 12 with offset 1024 gives floor(2.4) + 1024 = 1026. The
  // clamp is done in double, before the narrowing, because a huge coordinate would not fit in an
  // int16_t.
  const double cell = std::floor(double(coordinate) * 0.2) + offset;
  if (!(cell > 0)) return 0;
  return int16_t(cell < 2048 ? cell : 2048);
}

}  // namespace

// Appends the child at the end of the list and leaves its local placement alone, so its world
// matrices still belong to the old parent until UpdateLocation runs. ChangeParent is the way to
// move an object that must stay where it is in the world.
void CBaseObject::AddChild(CBaseObject* child) {
  if (!child) return;
  if (child == this || HasParent(child)) {
    CConsole::print(1, "%s cannot take %s as a child: it would be its own ancestor", Name,
                    child->Name);
    return;
  }
  // Still in another parent's list, it would be linked into two lists at once.
  if (child->belongsTo) child->belongsTo->RemoveChild(child);
  child->prev = objlast;
  child->next = nullptr;
  if (objlast) {
    objlast->next = child;
  } else {
    objfirst = child;
  }
  objlast = child;
  child->belongsTo = this;
  objCount++;
  // The hook runs once links, parent and count are complete, so it may walk the list and find the
  // new child there.
  OnChildAdded(child);
  ArrangeChildren();
}

// The removed child keeps its own prev and next. A loop that removes children must therefore save
// the next one first, and relinking has to overwrite both pointers, as AddChild does.
void CBaseObject::RemoveChild(CBaseObject* child) {
  if (!child || child->belongsTo != this) return;
  child->belongsTo = nullptr;
  if (objfirst == child) {
    objfirst = child->next;
    if (objfirst) objfirst->prev = nullptr;
  }
  if (objlast == child) {
    objlast = child->prev;
    if (objlast) objlast->next = nullptr;
  }
  if (child->prev && child->prev->next == child) child->prev->next = child->next;
  if (child->next && child->next->prev == child) child->next->prev = child->prev;
  objCount--;
}

void CBaseObject::DeleteChildrenAndDetach() {
  for (CBaseObject* child = objfirst; child;) {
    // Read before the delete, as the child's memory is gone afterwards.
    CBaseObject* following = child->next;
    delete child;
    child = following;
  }
  objfirst = objlast = nullptr;
  objCount = 0;
  if (belongsTo) belongsTo->RemoveChild(this);
}

// Counts this object too, so one without children gives 1.
int CBaseObject::CountAllDowntree() const {
  int count = 0;
  auto* self = const_cast<CBaseObject*>(this);
  for (CBaseObject* o = self; o; o = NextObjectDowntree(o, self)) ++count;
  return count;
}

// With unique set, each object is compared with everything in the list, including entries from
// before the call, so the cost grows with the product of both sizes.
void CBaseObject::ListMeAndChildren(Dynarray<CBaseObject*>& list, bool unique) {
  for (CBaseObject* o = this; o; o = NextObjectDowntree(o, this)) {
    bool present = false;
    if (unique) {
      for (CBaseObject* listed : list) {
        if (listed == o) {
          present = true;
          break;
        }
      }
    }
    if (!present) list.Add(o, true);
  }
}

// A null parent means the scene. Nothing happens when no parent can be found or when the object
// already hangs there.
void CBaseObject::ChangeParent(CBaseObject* newParent) {
  CBaseObject* parent = newParent;
  if (!parent && gObjectManager) parent = gObjectManager->GetScene();
  if (!parent || parent == this || parent == belongsTo) return;
  // Under its own descendant the subtree would hang from itself, cut off from the tree.
  if (parent->HasParent(this)) {
    CConsole::print(1, "%s cannot move under %s: it would be its own ancestor", Name,
                    parent->Name);
    return;
  }
  // The world placement stays: the new local placement is the world one seen from the parent.
  Matrix local;
  // Must be computed while renderMatrix still holds the old world placement. With an unrotated,
  // unscaled parent at x = 100 and the object at world x = 130, the local x becomes 30.
  local.Mult(parent->inverseRenderMatrix, renderMatrix);
  if (belongsTo) belongsTo->RemoveChild(this);
  prev = next = nullptr;
  parent->AddChild(this);
  // UpdateLocation rebuilds the matrices from these three fields and the new parent, so both have
  // to be set before it is called.
  local.DecomposeLocationMatrix(Position, Rotation, Scale);
  UpdateLocation();
}

// A null other puts the child first. With A B C, moving A behind C unlinks A, leaving B C, then
// links it after C: B C A.
void CBaseObject::SetChildAfter(CBaseObject* child, CBaseObject* other) {
  if (!child || child->belongsTo != this || child == other) return;
  if (other && other->belongsTo != this) return;
  if (other ? other->next == child : objfirst == child) return;
  if (child->prev) {
    child->prev->next = child->next;
  } else {
    objfirst = child->next;
  }
  if (child->next) {
    child->next->prev = child->prev;
  } else {
    objlast = child->prev;
  }
  child->prev = other;
  // Read only after the unlinking above, which may have changed other->next or objfirst.
  child->next = other ? other->next : objfirst;
  if (child->next) child->next->prev = child;
  if (other) {
    other->next = child;
  } else {
    objfirst = child;
  }
  if (!child->next) objlast = child;
  ArrangeChildren();
}

void CBaseObject::SetLastChild(CBaseObject* child) {
  if (!child || child->belongsTo != this || objlast == child) return;
  // The children behind it move, in their order, in front of the first one.
  CBaseObject* successor = child->next;
  // Joining the ends makes a ring, which is then cut behind the child: A B C D with B as the child
  // becomes C D A B. The successor exists because the child is not the last one.
  objlast->next = objfirst;
  objfirst->prev = objlast;
  successor->prev = nullptr;
  objfirst = successor;
  child->next = nullptr;
  objlast = child;
  ArrangeChildren();
}

// The children keep their world placement and go to the end of the parent's list, or to the scene
// when there is no parent. The object itself is then detached but not deleted.
void CBaseObject::GiveChildrenToParent() {
  for (CBaseObject* child = objfirst; child;) {
    CBaseObject* following = child->next;
    child->ChangeParent(belongsTo);
    child = following;
  }
  if (belongsTo) belongsTo->RemoveChild(this);
}

// True for an ancestor at any height, but not for the object itself.
bool CBaseObject::HasParent(const CBaseObject* object) const {
  for (const CBaseObject* p = belongsTo; p; p = p->belongsTo)
    if (p == object) return true;
  return false;
}

// Returns the ancestor just below the scene, or the object itself when it has no parent or hangs
// directly in the scene.
CBaseObject* CBaseObject::GetTopParent() {
  CBaseObject* o = this;
  while (o->belongsTo && !(o->belongsTo->kind & OBJ_SCENE)) o = o->belongsTo;
  return o;
}

void CBaseObject::ArrangeChildren() {
  constexpr int kPerRow = 6;
  constexpr float kStepX = 60.0f, kStepY = 30.0f;
  // Three children span 120, so they stand at -60, 0 and 60 from the parent. From six on, a row
  // spans 300, and the seventh child starts a second row at -150.
  const float halfWidth = (objCount < kPerRow ? float(objCount - 1) * kStepX : 300.0f) / 2.0f;
  int i = 0;
  for (CBaseObject* child = objfirst; child; child = child->next, ++i) {
    child->Schematic_position_X = Schematic_position_X - halfWidth + float(i % kPerRow) * kStepX;
    child->Schematic_position_Y = Schematic_position_Y - kStepY * float(1 + i / kPerRow);
    child->ArrangeChildren();
  }
}

void CBaseObject::BuildMatrices() {
  locationMatrix.BuildLocationMatrix(Position, Rotation, Scale);
  inverseLocationMatrix.BuildInverseLocationMatrix(Position, Rotation, Scale);
  BuildRenderMatrices();
}

void CBaseObject::BuildRenderMatrices() {
  if (belongsTo) {
    // The local placement first, then the parent's world placement.
    renderMatrix.Mult(belongsTo->renderMatrix, locationMatrix);
    // The inverse of a product is the product of the inverses in reverse order, which saves a
    // general matrix inversion.
    inverseRenderMatrix.Mult(inverseLocationMatrix, belongsTo->inverseRenderMatrix);
  } else {
    renderMatrix = locationMatrix;
    inverseRenderMatrix = inverseLocationMatrix;
  }
  // A negative determinant means the handedness is flipped: a scale of -1 on one axis does so, on
  // two axes it cancels out.
  mirrored = renderMatrix.Det() < 0 ? 1 : 0;
}

// The own matrices come first, since the children multiply by them and the box and sound position
// are read from them.
void CBaseObject::UpdateLocation() {
  BuildMatrices();
  for (CBaseObject* child = objfirst; child; child = child->next) child->UpdateLocation();
  UpdateTileBox();
  RefileInWorld();
  if (soundStub) soundStub->SetPosition(renderMatrix[3]);
}

void CBaseObject::RefileInWorld() {
  CObjectManager* manager = gObjectManager;
  if (!manager) return;
  // The terrain blocks are refreshed only while the game is not running; the sectors are refiled
  // in both cases.
  if (!manager->BeginGameRunning && manager->Terrain) {
    CBoundingBox box;
    GetGlobalBB(box);
    manager->Terrain->UpdateObjectBlocks(this, box);
  }
  if (manager->Sectors) manager->Sectors->Refile(this);
}

void CBaseObject::UpdateTileBox() {
  CBoundingBox box;
  GetGlobalBB(box);
  // Only y has an offset, so y = -7 gives -2 + 1024 = 1022, while negative x and z end up in cell
  // 0.
  tileBox.min.Set(TileCell(box.min.x, 0), TileCell(box.min.y, 1024), TileCell(box.min.z, 0));
  tileBox.max.Set(TileCell(box.max.x, 0), TileCell(box.max.y, 1024), TileCell(box.max.z, 0));
}

void CBaseObject::GetMyBoundingBox(CBoundingBox& box) const {
  box.min.Set(-10, -10, -10, 1);
  box.max.Set(10, 10, 10, 1);
}

void CBaseObject::GetGlobalBB(CBoundingBox& box) const {
  CBoundingBox own;
  GetMyBoundingBox(own);
  box.Reset();
  box.Expand(own, renderMatrix);
}

bool CBaseObject::IsInHiddenBranch() const {
  return belongsTo ? belongsTo->IsInHiddenBranch() : false;
}

void CBaseObject::SetFollowedObject(CBaseObject* object) {
  if (!object) {
    ClearFollowedObject();
    return;
  }
  followedObject = object;
  following = 1;
  followedPosition = CVector3(object->renderMatrix[3]);
}

// followedPosition keeps its last value, so following has to be tested before it is used.
void CBaseObject::ClearFollowedObject() {
  followedObject = nullptr;
  following = 0;
}

// Walks depth first, parent before children: top T with children A and B, and A1 under A, gives T,
// A, A1, B, then null. Stopping at top keeps its siblings out. The object must not be null and
// must still be linked when its successor is asked for.
CBaseObject* NextObjectDowntree(CBaseObject* object, const CBaseObject* top) {
  if (object->objfirst) return object->objfirst;
  while (object && object != top) {
    if (object->next) return object->next;
    object = object->belongsTo;
  }
  return nullptr;
}
