/*
 * Places a cloth sheet in the world as an object. Binding a template puts the object on the
 * animated list and fetches the texture; after that Animate steps the grid and Draw shows its
 * current shape. The grid owns the nodes and the texture slot, while the settings are looked up in
 * the template at each step.
 */
#include "world/objects/ClothObject.h"

#include "core/ChunkFile.h"
#include "core/GlobalTimer.h"
#include "properties/DescribedClassRow.h"
#include "render/DynamicLight.h"
#include "render/Gizmos.h"
#include "render/RenderPass.h"
#include "render/RenderState.h"
#include "render/SpriteDrawing.h"
#include "world/templates/ClothTemplate.h"
#include "world/objects/LitObject.h"
#include "world/manager/ObjectManager.h"

CClothObject::CClothObject() : lastUpdateTime(CGlobalTimer::GetFrequencyTicks()) {
  kind |= OBJ_CLOTH;
  displayColor.Set(0.3f, 1, 0.7f, 1);
}

// Leaves the animated list first, so that the manager does not keep a pointer to a destroyed
// object, then gives back the texture held by the slot.
CClothObject::~CClothObject() {
  if (gObjectManager) gObjectManager->RemoveObjectFromAnimatedList(this);
  ReleaseTextureId(grid.textureSlot);
  grid.textureSlot = 0;
}

// Null when there is no template or it is of another class, so callers have to check.
const CClothTemplate* CClothObject::GetClothTemplate() const {
  return dynamic_cast<const CClothTemplate*>(Template);
}

void CClothObject::BindTemplate(CBaseTemplate* t) {
  CBaseObject::BindTemplate(t);
  if (gObjectManager) gObjectManager->AddObjectToAnimatedList(this);
  RefreshTexture();
}

void CClothObject::RefreshTexture() {
  const CClothTemplate* t = GetClothTemplate();
  AcquireTextureId(t ? t->Texture.c_str() : nullptr, grid.textureSlot);
}

void CClothObject::Draw(int pass) {
  GLLoadName(id);
  if (pass == RENDER_PASS_GAME) {
    CLightList lights;
    lights.CollectForTemplate(LitObject(this));
    // In play the lights go to the queued shaders, not to the GL: only a queued sheet is lit.
    if (!grid.Queue(renderMatrix)) grid.Draw();
    return;
  }
  CBoundingBox box;
  GetMyBoundingBox(box);
  DrawBoxGizmo(box.min, box.max);
}

// Draws only when prepared is 0; otherwise the call does nothing.
void CClothObject::Render(int pass, int prepared) {
  if (!prepared) DrawTransformed(pass);
}

// Without a cloth template the sheet stays still, but the update time moves on.
void CClothObject::Animate(int64_t now, float step, int flags) {
  if (const CClothTemplate* t = GetClothTemplate())
    grid.Step(*t, float(double(now) / CGlobalTimer::GetFrequency()));
  lastUpdateTime = now;
}

void CClothObject::OnStatusSeconds(double seconds, int status, int loaded) {
  const int64_t ticks = int64_t(seconds * CGlobalTimer::GetFrequency());
  CBaseObject::OnStatus(ticks, status, loaded);
  if (status != 0) return;
  lastUpdateTime = ticks;
  grid.Reset();
}

void CClothObject::Serialize(CChunkFile& file) {
  CBaseObject::Serialize(file);
  file.ItemI64("lUpT", &lastUpdateTime);
  file.BeginChunk("CLTH");
  // When a file being read has no such chunk, the sheet is left untouched; the chunk is still
  // ended to match its begin.
  if (file.GetMode() != CChunkFile::MODE_READ || !file.IsMissing()) grid.Serialize(file);
  file.EndChunk("CLTH");
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CClothObject, CBaseObject> kClothObjectRow("CClothObject", 50);

}  // namespace
