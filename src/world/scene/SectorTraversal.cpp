// The walks from the camera's sector through the portals it can see: the visibility walk that
// fills the Visible list, the drawing walk with its mirrors and terrain blocks, and the portals'
// debug drawing.
#include <GL/gl.h>

#include "render/GLProjection.h"
#include "render/RenderPass.h"
#include "render/RenderQueue.h"
#include "render/RenderShader.h"
#include "render/RenderState.h"
#include "render/RenderStatistics.h"
#include "terrain/Terrain.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Sector.h"
#include "world/scene/SectorPortal.h"
#include "world/objects/TestBoxObject.h"

int32_t CSector::TraversalStamp = 0;
int32_t CSector::VisitedCount = 0;
int32_t CSector::NestingLevel = 0;
Dynarray<CBaseObject*>* CSector::LabelArray = nullptr;

namespace {

// The draw filter's bit that hides every world object.
constexpr int32_t kDrawFilterObjects = 0x10;

bool ObjectsFiltered() { return (gRenderDrawFilter & kDrawFilterObjects) != 0; }

// Once per frame and mirror level: not while the sector holding the object is being walked at
// this level, and not again after it was drawn at this level in this frame.
bool NestingAllows(const CBaseObject& object) {
  const int level = CSector::NestingLevel;
  return object.nestingBusy[level] == 0 &&
         object.nestingVisit[level] < gRenderStatistics.FrameNumber;
}

bool RaiseNesting() {
  if (CSector::NestingLevel >= CBaseObject::kNestingLevels - 1) return false;
  ++CSector::NestingLevel;
  return true;
}

bool OnAnimatedList(const CObjectManager& manager, const CBaseObject* object) {
  return manager.IsOnAnimatedList(object) ||
         (object->belongsTo && manager.IsOnAnimatedList(object->belongsTo));
}

// The reflection in the plane (a, b, c, d) with a unit normal.
Matrix ReflectionIn(const Vector& p) {
  return Matrix(1 - 2 * p.x * p.x, -2 * p.x * p.y, -2 * p.x * p.z, 0,  //
                -2 * p.x * p.y, 1 - 2 * p.y * p.y, -2 * p.y * p.z, 0,  //
                -2 * p.x * p.z, -2 * p.y * p.z, 1 - 2 * p.z * p.z, 0,  //
                -2 * p.x * p.w, -2 * p.y * p.w, -2 * p.z * p.w, 1);
}

// The sector's share of a visit that both walks open and close alike.
class CSectorVisit {
 public:
  CSectorVisit(CSector& sector, const CPortalClipVolume& volume) : volume(volume) {
    sector.PassStamp = CSector::TraversalStamp;
    ++CSector::VisitedCount;
    volume.Apply();
  }
  ~CSectorVisit() { volume.Remove(); }
  CSectorVisit(const CSectorVisit&) = delete;
  CSectorVisit& operator=(const CSectorVisit&) = delete;

 private:
  const CPortalClipVolume& volume;
};

// The visit that starts a walk: a new stamp, the count of visits from zero, a volume of the
// current camera and the current view.
struct sWalkStart {
  explicit sWalkStart(const CSector& sector) : volume(sector.Box) {
    ++CSector::TraversalStamp;
    CSector::VisitedCount = 0;
    GLGetModelview(view);
  }
  CPortalClipVolume volume;
  Matrix view;
};

void CollectVisit(CSector& sector, const CPortalClipVolume& volume, const Matrix& view, bool follow,
                  int depth) {
  CSectorVisit visit(sector, volume);
  CObjectManager* manager = gObjectManager;
  if (manager && !ObjectsFiltered()) {
    for (CBaseObject* object : sector.Objects) {
      if (OnAnimatedList(*manager, object) && NestingAllows(*object) && object->IsCullable() &&
          object->IsVisibleIn(view))
        manager->AddObjectToVisibleList(object);
    }
  }
  if (!follow || depth >= CSector::kMaxWalkDepth) return;
  for (const CSectorPortal* portal = sector.Portals; portal; portal = portal->next) {
    if (portal->LeadsBack() || !portal->to || !volume.SeesPortal(*portal, view)) continue;
    CPortalClipVolume narrowed = volume;
    narrowed.NarrowBy(*portal);
    CollectVisit(*portal->to, narrowed, view, portal->to->Enabled != 0, depth + 1);
  }
}

void DrawTerrainBlocks(CSector& sector) {
  const int32_t frame = gRenderStatistics.FrameNumber;
  for (CTerrainBlock* block : sector.TerrainBlocks) {
    if (!block || block->SectorDrawnFrame >= frame) continue;
    if (!block->DrawPass(RENDER_PASS_GAME)) continue;
    block->DrawPassArrays(RENDER_PASS_GAME);
    block->SectorDrawnFrame = frame;
  }
}

void DrawObjects(CSector& sector, const Matrix& view) {
  const int level = CSector::NestingLevel;
  for (CBaseObject* object : sector.Objects) {
    if (!NestingAllows(*object) || !object->IsCullable() || !object->IsVisibleIn(view)) continue;
    object->Render(RENDER_PASS_GAME, false);
    if (CSector::LabelArray && CObjectManager::TakesLabel(*object))
      CSector::LabelArray->Add(object, true);
    object->nestingVisit[level] = gRenderStatistics.FrameNumber;
  }
}

void DrawVisit(CSector& sector, const CPortalClipVolume& volume, const Matrix& view, bool follow,
               int depth) {
  CSectorVisit visit(sector, volume);
  DrawTerrainBlocks(sector);
  // The level is read once: the busy counts raised here must fall at the same level, whatever
  // the mirrors below do with it meanwhile.
  const int level = CSector::NestingLevel;
  const bool objects = !ObjectsFiltered();
  if (objects) {
    DrawObjects(sector, view);
    for (CBaseObject* object : sector.Objects) ++object->nestingBusy[level];
  }
  if (follow && depth < CSector::kMaxWalkDepth) {
    for (const CSectorPortal* portal = sector.Portals; portal; portal = portal->next) {
      if (!portal->to || !volume.SeesPortal(*portal, view)) continue;
      CPortalClipVolume narrowed = volume;
      narrowed.NarrowBy(*portal);
      if (!portal->LeadsBack()) {
        DrawVisit(*portal->to, narrowed, view, portal->to->Enabled != 0, depth + 1);
        continue;
      }
      // A mirror: the same sector once more, seen in the portal's plane, as far as the render
      // queue has room for the reflection.
      const Matrix reflection = ReflectionIn(portal->plane);
      if (!gRenderQueue.PushMatrix(reflection)) continue;
      narrowed.Transform(reflection);
      const bool raised = RaiseNesting();
      DrawVisit(sector, narrowed, view * reflection, true, depth + 1);
      if (raised) --CSector::NestingLevel;
      gRenderQueue.PopMatrix();
    }
  }
  if (objects) {
    for (CBaseObject* object : sector.Objects) --object->nestingBusy[level];
  }
}

// The portals of the chain from the sector on as quads.
void DrawPortalQuads(CSector* sector, bool selectedOnly) {
  const CObjectManager* manager = gObjectManager;
  GLBegin(GL_QUADS);
  for (; sector; sector = sector->Next) {
    if (selectedOnly) {
      // The box may have died since the chain was compiled: its address is only looked up.
      const auto* box =
          reinterpret_cast<const CBaseObject*>(static_cast<const void*>(sector->BoxObject));
      if (!box || !manager || !manager->Registry.IsAlive(box) || !box->isSelected) continue;
    }
    for (const CSectorPortal* portal = sector->Portals; portal; portal = portal->next)
      portal->Draw();
  }
  GLEnd();
}

}  // namespace

void CSector::CollectThroughPortals(int pass, int flags) {
  sWalkStart start(*this);
  CollectVisit(*this, start.volume, start.view, true, 0);
}

void CSector::DrawThroughPortals() {
  sWalkStart start(*this);
  DrawVisit(*this, start.volume, start.view, true, 0);
}

void CSector::DrawPortals() {
  GLColor3(0, 1, 0);
  DrawPortalQuads(this, true);
  GLColor4(0, 1, 1, 0.1f);
  GLDepthMask(false);
  GLSetBlendMode(2);
  DrawPortalQuads(this, false);
  GLSetBlendMode(0);
  GLDepthMask(true);
}
