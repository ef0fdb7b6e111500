/*
 * Gives one embedded billboard system a place in the world and passes the object's events on to
 * it. Registration builds the quad and starts the animation, the animated list then calls for
 * updates of the colour and texture, and the game pass queues the finished quad with the object's
 * fade. The destructor and the removal from the scene both take the object off the animated list,
 * so that the manager keeps no pointer to an object that is gone.
 */
#include "visuals/BillboardObject.h"

#include "properties/DescribedClassRow.h"
#include "render/RenderPass.h"
#include "visuals/BillboardOwner.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/LightObject.h"

void DescribeBillboardObject(CSchemaBuilder<CBillboardObject>& fields) {
  fields.SubRecord<&CBillboardObject::billboardSystem>("billboardSystem");
}

CBillboardObject::CBillboardObject() {
  kind |= OBJ_BILLBOARD;
  displayColor.Set(0.1f, 0.1f, 1, 1);
}

CBillboardObject::~CBillboardObject() {
  if (gObjectManager) gObjectManager->RemoveObjectFromAnimatedList(this);
}

void CBillboardObject::UpdateProperties() {
  CBaseObject::UpdateProperties();
  billboardSystem.Refresh();
}

void CBillboardObject::BindTemplate(CBaseTemplate* t) {
  CBaseObject::BindTemplate(t);
  billboardSystem.Refresh();
}

void CBillboardObject::SetScale(const Vector& scale) {
  // A scale of (20, 10) gives Size 20 and Aspect 0.5, which reads back as 20 and 20 * 0.5 = 10. A
  // quad already built keeps its old corners, since BuildMesh reads both values only when it runs.
  billboardSystem.Size = scale.x;
  // Without a width the height cannot be told as a ratio of it: the aspect stays.
  if (scale.x != 0) billboardSystem.Aspect = scale.y / scale.x;
}

CVector3 CBillboardObject::CopyScale() const { return BillboardScale(billboardSystem); }

bool CBillboardObject::IsVisible(int pass, int options) {
  // A hidden object or another pass falls through to the base's own test.
  if (IsSeenAroundCamera(*this, billboardSystem, pass)) return true;
  return CBaseObject::IsVisible(pass, options);
}

void CBillboardObject::Draw(int pass) {
  if (pass == RENDER_PASS_GAME) return;
  DrawBillboardMarker(*this, billboardSystem, Vector(displayColor.x, displayColor.y, displayColor.z, 1));
}

void CBillboardObject::Render(int pass, int prepared) {
  if (pass != RENDER_PASS_GAME) {
    if (prepared == 1) DrawOutsideFog(*this, billboardSystem, pass);
    return;
  }
  const float fade = blend.TakeDrawingFactor(GetGameTicks());
  CBillboardSystem& s = billboardSystem;
  // Update leaves currentColor alone in this mode, so the light's colour is copied here, each time
  // before the quad is queued. Testing the kind bit first spares the cast for owners that are not
  // lights.
  if (s.Flare_animation_mode == CBillboardSystem::ANIMATION_PARENT && belongsTo &&
      (belongsTo->kind & OBJ_LIGHT)) {
    if (const auto* light = dynamic_cast<const CLightObject*>(belongsTo))
      s.currentColor = light->currentColor;
  }
  const float alpha = fade * displayColor.w;
  if (alpha > 0) s.DrawMesh(alpha);
}

void CBillboardObject::Animate(int64_t now, float step, int flags) { billboardSystem.Update(now); }

void CBillboardObject::GetMyBoundingBox(CBoundingBox& box) const { billboardSystem.GetBounds(box); }

bool CBillboardObject::TotalDisable(bool flag, bool subtree) {
  // The two answers are joined only at the end, so the base call runs whatever the list answered.
  const bool joined = FollowDisable(*this, billboardSystem, flag);
  const bool answer = CBaseObject::TotalDisable(flag, subtree);
  return answer || joined;
}

void CBillboardObject::OnStatus(int64_t time, int status, int transferred) {
  CBaseObject::OnStatus(time, status, transferred);
  if (status != -3) return;
  const bool around = billboardSystem.Rnd_pos_around_camera != 0;
  // Around the camera the system's own placement stands in for the object's world matrix, and
  // BuildMesh then leaves the fog off whatever the third argument says.
  billboardSystem.BuildMesh(around, around ? billboardSystem.placementMatrix : renderMatrix,
                            Fog_enabled != 0);
  StartBillboard(*this, billboardSystem, time);
}

void CBillboardObject::RemoveFromScene() {
  if (gObjectManager) gObjectManager->RemoveObjectFromAnimatedList(this);
  CBaseObject::RemoveFromScene();
}

void CBillboardObject::Serialize(CChunkFile& file) {
  CBaseObject::Serialize(file);
  billboardSystem.Save(file);
}

void CBillboardObject::ResetForActivation() {
  CBaseObject::ResetForActivation();
  billboardSystem.Refresh();
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CBillboardObject, CBaseObject, DescribeBillboardObject>
    kBillboardObjectRow("CBillboardObject", 53);

}  // namespace
