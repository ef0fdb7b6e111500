#include "world/scene/Sector.h"

#include <algorithm>
#include <cmath>

#include "terrain/Terrain.h"
#include "world/objects/BaseObject.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/SceneIterator.h"
#include "world/scene/SectorPortal.h"
#include "world/objects/TestBoxObject.h"

namespace {

constexpr float kOuterMargin = 5.0f;
constexpr int kLastBlock = CTerrain::kGridSize - 1;

// The first block column a coordinate reaches. The quotient is clamped while it is still a
// float: a huge, infinite or NaN box must never become an index outside the grid.
int FirstBlock(float coordinate) {
  const float q = std::floor(coordinate / CSector::kBlockSize);
  if (!(q > 0.0f)) return 0;
  if (q > float(kLastBlock)) return kLastBlock + 1;
  return int(q);
}

// The last block column a coordinate reaches; -1 (no column) below the grid or for NaN.
int LastBlock(float coordinate) {
  const float q = coordinate / CSector::kBlockSize;
  if (q >= float(kLastBlock)) return kLastBlock;
  if (!(q > -1.0f)) return -1;
  return int(q);
}

// Takes out every occurrence of the object.
void RemoveAll(Dynarray<CBaseObject*>& objects, const CBaseObject* object) {
  objects.count = int(std::remove(objects.begin(), objects.end(), object) - objects.begin());
}

// Link runs while the boxes it compiles from are alive; a box that died since its sector was
// built is never written to.
void MarkOverlap(CTestBoxObject* box) {
  if (!box) return;
  if (gObjectManager && !gObjectManager->Registry.IsAlive(box)) return;
  box->overlapMark = 1;
}

bool HasZeroThickness(const CBoundingBox& box, int axis) { return box.min[axis] == box.max[axis]; }

// The portal where sector b (new) touches sector a (of the chain) on a face, or none. Its normal
// points from a into b; a zero-thickness box turns it into a mirror of the other sector (the
// caller files the portal with a and its reverse with b, so a mirror for b is built inside out).
CSectorPortal* PortalBetween(CSector* a, CSector* b) {
  const CBoundingBox& A = a->Box;
  const CBoundingBox& B = b->Box;
  for (int i = 0; i < 3; ++i) {
    float shared;
    bool towardsMax;
    if (B.min[i] == A.max[i]) {
      shared = A.max[i];
      towardsMax = true;
    } else if (B.max[i] == A.min[i]) {
      shared = A.min[i];
      towardsMax = false;
    } else {
      continue;
    }
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const float loJ = std::max(A.min[j], B.min[j]), hiJ = std::min(A.max[j], B.max[j]);
    const float loK = std::max(A.min[k], B.min[k]), hiK = std::min(A.max[k], B.max[k]);
    if (!(loJ < hiJ) || !(loK < hiK)) continue;

    const auto corner = [&](float u, float v) {
      CVector3 c;
      c[i] = shared;
      c[j] = u;
      c[k] = v;
      return c;
    };
    // Counter-clockwise seen from the side the normal (+i, as j x k = i) points to.
    CVector3 c[4] = {corner(hiJ, loK), corner(loJ, loK), corner(loJ, hiK), corner(hiJ, hiK)};
    if (!towardsMax) {
      std::swap(c[0], c[3]);
      std::swap(c[1], c[2]);
    }
    CSector* from = a;
    CSector* to = b;
    if (HasZeroThickness(B, i)) {
      to = a;
    } else if (HasZeroThickness(A, i)) {
      from = to = b;
    }
    return new CSectorPortal(from, to, c[0], c[1], c[2], c[3]);
  }
  return nullptr;
}

}  // namespace

CSector::CSector(CTestBoxObject* boxObject, bool fill) : BoxObject(boxObject) {
  if (!boxObject) return;
  CBoundingBox own;
  boxObject->GetMyBoundingBox(own);
  Box.Expand(own, boxObject->renderMatrix);
  OuterBox = Box;
  OuterBox.min = Vector(Box.min.x - kOuterMargin, Box.min.y - kOuterMargin,
                        Box.min.z - kOuterMargin, Box.min.w - 1);
  OuterBox.max = Vector(Box.max.x + kOuterMargin, Box.max.y + kOuterMargin,
                        Box.max.z + kOuterMargin, Box.max.w + 1);
  Enabled = boxObject->sectorEnabled;

  CObjectManager* manager = gObjectManager;
  if (!fill || !manager) return;
  CSceneIterator walk(manager, GS_ALLNODES);
  for (CBaseObject* o = walk.Next(); o; o = walk.Next()) {
    CBoundingBox global;
    o->GetGlobalBB(global);
    if (o->Always_visible || global.CollidesWithAABB(Box)) Objects.Add(o, true);
  }
  if (CTerrain* terrain = manager->Terrain) {
    const int x1 = LastBlock(Box.max.x), z1 = LastBlock(Box.max.z);
    for (int x = FirstBlock(Box.min.x); x <= x1; ++x) {
      for (int z = FirstBlock(Box.min.z); z <= z1; ++z) {
        CTerrainBlock* block = terrain->GetBlock(x, z);
        const sTerrainBlockSlot* slot = terrain->GetBlockSlot(x, z);
        if (block && slot && slot->HeightBox.CollidesWithAABB(OuterBox))
          TerrainBlocks.Add(block, true);
      }
    }
  }
}

CSector::~CSector() {
  delete Portals;
  // The rest of the chain one by one, so a long chain does not nest a destructor per sector.
  CSector* rest = Next;
  Next = nullptr;
  while (rest) {
    CSector* following = rest->Next;
    rest->Next = nullptr;
    delete rest;
    rest = following;
  }
}

void CSector::Refile(CBaseObject* object) {
  if (!object || !object->IsCullable() || object->Always_visible) return;
  CBoundingBox global;
  object->GetGlobalBB(global);
  for (CSector* s = this; s; s = s->Next) {
    const bool inside = global.CollidesWithAABB(s->OuterBox);
    const bool filed =
        std::find(s->Objects.begin(), s->Objects.end(), object) != s->Objects.end();
    if (inside && !filed) {
      s->Objects.Add(object, true);
    } else if (!inside && filed) {
      RemoveAll(s->Objects, object);
    }
  }
}

void CSector::RemoveObject(CBaseObject* object) {
  for (CSector* s = this; s; s = s->Next) RemoveAll(s->Objects, object);
}

CSector* CSector::FindContaining(const CVector3& point) {
  for (CSector* s = this; s; s = s->Next)
    if (s->Box.CollidesWithVector(point)) return s;
  return nullptr;
}

CSector* CSector::FindByBoxObject(CSector* chain, const CTestBoxObject* box) {
  for (CSector* s = chain; s; s = s->Next)
    if (s->BoxObject == box) return s;
  return nullptr;
}

void CSector::Link(CSector* sector) {
  if (!sector) return;
  // Every overlap is looked for before any portal is made, so a refused sector leaves the chain
  // and itself as they were (but for the two marks).
  for (CSector* s = this; s; s = s->Next) {
    if (s->Box.CollidesWithAABB(sector->Box)) {
      MarkOverlap(s->BoxObject);
      MarkOverlap(sector->BoxObject);
      throw CSectorException();
    }
  }
  CSector* last = this;
  for (CSector* s = this; s; s = s->Next) {
    last = s;
    CSectorPortal* portal = PortalBetween(s, sector);
    if (!portal) continue;
    CSectorPortal* reverse = portal->CreateReverse();
    portal->next = s->Portals;
    s->Portals = portal;
    reverse->next = sector->Portals;
    sector->Portals = reverse;
  }
  last->Next = sector;
}
