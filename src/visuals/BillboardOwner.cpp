/*
 * Holds the behaviour that billboard objects have in common, as free functions over the owner and
 * its billboard system. FollowDisable and StartBillboard decide on joining the animated list by
 * the same test, Animates, and leave the list alone when there is no object manager.
 */
#include "visuals/BillboardOwner.h"

#include <GL/gl.h>

#include "render/Gizmos.h"
#include "render/RenderPass.h"
#include "render/RenderState.h"
#include "render/SpriteDrawing.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/BaseObject.h"

CVector3 BillboardScale(const CBillboardSystem& system) {
  return CVector3(system.Size, system.Size * system.Aspect, system.Size);
}

bool IsSeenAroundCamera(const CBaseObject& owner, const CBillboardSystem& system, int pass) {
  return pass == RENDER_PASS_GAME && system.Rnd_pos_around_camera && !owner.Hidden;
}

void DrawBillboardMarker(const CBaseObject& owner, CBillboardSystem& system, const Vector& colour) {
  if (owner.isSelected) DrawCrossGizmo(&owner.displayColor.x);
  GLColor4(colour.x, colour.y, colour.z, colour.w);
  DrawSpriteOutline(system.Size, system.Size * system.Aspect, system.Face_camera,
                    system.Texture_center_U, system.Texture_center_V);
  system.Draw();
}

void DrawOutsideFog(CBaseObject& owner, const CBillboardSystem& system, int pass) {
  const bool fogOff = !system.Fogged;
  // Kept in a local so that the pop matches the push, whatever the drawing does to the setting in
  // between.
  if (fogOff) {
    GLPushAttrib(GL_FOG_BIT);
    GLDisable(GL_FOG);
  }
  owner.DrawTransformed(pass);
  if (fogOff) GLPopAttrib();
}

bool FollowDisable(CBaseObject& owner, const CBillboardSystem& system, bool off) {
  CObjectManager* manager = gObjectManager;
  if (!manager) return false;
  if (off) {
    manager->RemoveObjectFromAnimatedList(&owner);
    return false;
  }
  if (!system.Animates()) return false;
  manager->AddObjectToAnimatedList(&owner);
  return true;
}

void StartBillboard(CBaseObject& owner, CBillboardSystem& system, int64_t now) {
  // Only the list depends on the test: a still system has its start times set too, ready for an
  // animation switched on later.
  if (gObjectManager && system.Animates()) gObjectManager->AddObjectToAnimatedList(&owner);
  system.Restart(now);
}
