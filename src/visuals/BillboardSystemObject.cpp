#include "visuals/BillboardSystemObject.h"

#include <GL/gl.h>

#include "properties/DescribedClassRow.h"
#include "render/Gizmos.h"
#include "render/RenderPass.h"
#include "render/RenderState.h"
#include "render/SpriteDrawing.h"
#include "visuals/BillboardSystemTemplate.h"
#include "world/manager/ObjectManager.h"

CBillboardSystemObject::CBillboardSystemObject() {
  kind |= OBJ_BILLBOARD;
  displayColor.Set(0.75f, 0.75f, 1, 1);
}

CBillboardSystemObject::~CBillboardSystemObject() {
  if (gObjectManager) gObjectManager->RemoveObjectFromAnimatedList(this);
}

void CBillboardSystemObject::BindTemplate(CBaseTemplate* t) {
  CBaseObject::BindTemplate(t);
  if (auto* systemTemplate = dynamic_cast<CBillboardSystemTemplate*>(t))
    CopyItemProperties(&billboardSystem, &systemTemplate->billboardSystem);
  billboardSystem.Refresh();
}

void CBillboardSystemObject::RefreshFromTemplate() {
  const bool built = billboardSystem.meshBuilt;
  billboardSystem.Clear();
  if (auto* systemTemplate = dynamic_cast<CBillboardSystemTemplate*>(Template))
    CopyItemProperties(&billboardSystem, &systemTemplate->billboardSystem);
  billboardSystem.Refresh();
  if (built) BuildMesh();
}

void CBillboardSystemObject::ResetForActivation() {
  CBaseObject::ResetForActivation();
  billboardSystem.Refresh();
}

CVector3 CBillboardSystemObject::CopyScale() const {
  const float size = billboardSystem.Size;
  return CVector3(size, size * billboardSystem.Aspect, size);
}

bool CBillboardSystemObject::IsVisible(int pass, int options) {
  if (pass == RENDER_PASS_GAME && billboardSystem.Rnd_pos_around_camera && !Hidden) return true;
  return CBaseObject::IsVisible(pass, options);
}

void CBillboardSystemObject::BuildMesh() {
  const bool around = billboardSystem.Rnd_pos_around_camera != 0;
  billboardSystem.BuildMesh(around, around ? billboardSystem.placementMatrix : renderMatrix, true);
}

void CBillboardSystemObject::OnStatus(int64_t time, int status, int transferred) {
  CBaseObject::OnStatus(time, status, transferred);
  if (status != -3) return;
  BuildMesh();
  if (gObjectManager && billboardSystem.Animates()) gObjectManager->AddObjectToAnimatedList(this);
  billboardSystem.Restart(time);
}

void CBillboardSystemObject::Animate(int64_t now, float step, int flags) {
  billboardSystem.Update(now);
}

void CBillboardSystemObject::Render(int pass, int prepared) {
  if (pass == RENDER_PASS_GAME) {
    billboardSystem.DrawMesh(1.0f);
    return;
  }
  if (prepared != 1) return;
  const bool fogOff = !billboardSystem.Fogged;
  if (fogOff) {
    GLPushAttrib(GL_FOG_BIT);
    GLDisable(GL_FOG);
  }
  CBaseObject::DrawTransformed(pass);
  if (fogOff) GLPopAttrib();
}

void CBillboardSystemObject::Draw(int pass) {
  if (pass == RENDER_PASS_GAME) return;
  if (isSelected) DrawCrossGizmo(&displayColor.x);
  const Vector colour = GetOutlineColor();
  GLColor4(colour.x, colour.y, colour.z, colour.w);
  const CBillboardSystem& s = billboardSystem;
  DrawSpriteOutline(s.Size, s.Size * s.Aspect, s.Face_camera, s.Texture_center_U,
                    s.Texture_center_V);
  billboardSystem.Draw();
}

void CBillboardSystemObject::GetMyBoundingBox(CBoundingBox& box) const {
  billboardSystem.GetBounds(box);
}

bool CBillboardSystemObject::TotalDisable(bool flag, bool subtree) {
  CObjectManager* manager = gObjectManager;
  bool joined = false;
  if (manager && flag) {
    manager->RemoveObjectFromAnimatedList(this);
  } else if (manager && billboardSystem.Animates()) {
    manager->AddObjectToAnimatedList(this);
    joined = true;
  }
  const bool answer = CBaseObject::TotalDisable(flag, subtree);
  return answer || joined;
}

void CBillboardSystemObject::RemoveFromScene() {
  if (gObjectManager) gObjectManager->RemoveObjectFromAnimatedList(this);
  CBaseObject::RemoveFromScene();
}

void CBillboardSystemObject::Serialize(CChunkFile& file) {
  CBaseObject::Serialize(file);
  billboardSystem.Save(file);
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CBillboardSystemObject, CBaseObject> kBillboardSystemObjectRow(
    "CBillboardSystemObject", 55);

}  // namespace
