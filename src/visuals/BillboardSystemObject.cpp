/*
 * Places a billboard system in the world with settings copied from a template. Binding copies them
 * and loads the texture, registration builds the quad and starts the animation, and the game pass
 * queues that quad. When the template changes, RefreshFromTemplate repeats the copy and renews a
 * quad that was already built.
 */
#include "visuals/BillboardSystemObject.h"

#include "properties/DescribedClassRow.h"
#include "render/RenderPass.h"
#include "visuals/BillboardOwner.h"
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
  // A template of another class fails the cast, and the system keeps the settings it has.
  if (auto* systemTemplate = dynamic_cast<CBillboardSystemTemplate*>(t))
    CopyItemProperties(&billboardSystem, &systemTemplate->billboardSystem);
  // Refresh comes after the copy because it reads the colour, texture name and clamp flag just
  // copied.
  billboardSystem.Refresh();
}

void CBillboardSystemObject::RefreshFromTemplate() {
  // Noted before Clear drops the quad, so that an object without one does not get it here ahead of
  // its registration. A new quad is needed because its shape, blending and texture transforms are
  // fixed when it is built.
  const bool built = billboardSystem.HasMesh();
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

CVector3 CBillboardSystemObject::CopyScale() const { return BillboardScale(billboardSystem); }

bool CBillboardSystemObject::IsVisible(int pass, int options) {
  if (IsSeenAroundCamera(*this, billboardSystem, pass)) return true;
  return CBaseObject::IsVisible(pass, options);
}

void CBillboardSystemObject::BuildMesh() {
  const bool around = billboardSystem.Rnd_pos_around_camera != 0;
  // Fog is always asked for here, but BuildMesh still leaves it off around the camera or in a
  // scene without a fog mode.
  billboardSystem.BuildMesh(around, around ? billboardSystem.placementMatrix : renderMatrix, true);
}

void CBillboardSystemObject::OnStatus(int64_t time, int status, int transferred) {
  CBaseObject::OnStatus(time, status, transferred);
  if (status != -3) return;
  BuildMesh();
  StartBillboard(*this, billboardSystem, time);
}

void CBillboardSystemObject::Animate(int64_t now, float step, int flags) {
  billboardSystem.Update(now);
}

void CBillboardSystemObject::Render(int pass, int prepared) {
  if (pass == RENDER_PASS_GAME) {
    // A factor of 1 leaves the current colour's own alpha as it is; this object applies no fade.
    billboardSystem.DrawMesh(1.0f);
    return;
  }
  if (prepared == 1) DrawOutsideFog(*this, billboardSystem, pass);
}

void CBillboardSystemObject::Draw(int pass) {
  if (pass == RENDER_PASS_GAME) return;
  DrawBillboardMarker(*this, billboardSystem, GetOutlineColor());
}

void CBillboardSystemObject::GetMyBoundingBox(CBoundingBox& box) const {
  billboardSystem.GetBounds(box);
}

bool CBillboardSystemObject::TotalDisable(bool flag, bool subtree) {
  // The list is dealt with before the base, and a true from either one makes the answer true.
  const bool joined = FollowDisable(*this, billboardSystem, flag);
  const bool answer = CBaseObject::TotalDisable(flag, subtree);
  return answer || joined;
}

void CBillboardSystemObject::RemoveFromScene() {
  // Off the animated list first, so that the manager does not go on animating an object that has
  // left the scene.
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
