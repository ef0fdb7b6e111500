// What keeps the view of the player clear around the camera: collision pulls the camera in,
// occluders between the player and the eye fade, characters at the eye blend, and the view goes
// under water below the water level.
#include <cfloat>
#include <cmath>

#include "characters/BaseCharacterObject.h"
#include "core/GlobalTimer.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/SceneMainFeel.h"
#include "render/control/GameControl.h"
#include "render/GameCamera.h"
#include "terrain/Terrain.h"
#include "world/math/BoundingBox.h"
#include "world/objects/ObjectBlend.h"
#include "world/manager/ObjectManager.h"

namespace {

// The camera's current eye position is measured against the world around it, and the camera or the
// objects near it are adjusted. A box swept from the player to the eye may shorten the zoom, which
// moves the eye, so collision has to come before the checks that should see the final view. A line
// to the eye finds occluders, whose fade state and membership of the manager's Faded list carry
// over between frames. A box around the eye decides which characters blend, and its height against
// the water level switches the underwater view. A method returns early when an object it needs is
// absent.
CFreeSpaceMap* Map() { return gObjectManager ? gObjectManager->FreeSpaceMap : nullptr; }

float SceneVisibilityEnd() { return gSceneMainFeel ? gSceneMainFeel->Visibility_end : 500.0f; }

// The box around the point, half-size h.
CBoundingBox BoxAround(const Vector& p, float h) {
  return CBoundingBox(CVector3(p.x - h, p.y - h, p.z - h), CVector3(p.x + h, p.y + h, p.z + h));
}

// Boxes that only touch do not overlap.
bool Overlaps(const CBoundingBox& a, const CBoundingBox& b) {
  return a.min.x < b.max.x && a.max.x > b.min.x && a.min.y < b.max.y && a.max.y > b.min.y &&
         a.min.z < b.max.z && a.max.z > b.min.z;
}

// The sum over the axes of the distance between the eye box and the character's box.
float Gap(const CBoundingBox& eye, const CBoundingBox& box) {
  // Touching or overlapping boxes give 0. Boxes 2 apart on x and 1 apart on y give 3, more than
  // the straight distance of 2.24.
  const float lo[3] = {box.min.x, box.min.y, box.min.z}, hi[3] = {box.max.x, box.max.y, box.max.z};
  const float elo[3] = {eye.min.x, eye.min.y, eye.min.z};
  const float ehi[3] = {eye.max.x, eye.max.y, eye.max.z};
  float gap = 0.0f;
  for (int i = 0; i < 3; ++i) {
    if (lo[i] > ehi[i]) {
      gap += lo[i] - ehi[i];
    } else if (elo[i] > hi[i]) {
      gap += elo[i] - hi[i];
    }
  }
  return gap;
}

void SetBlend(CBaseCharacterObject* c, uint8_t mode) { sObjectBlend::SetModeDowntree(c, mode); }

void SetBlendDistance(CBaseCharacterObject* c, float distance, float blendDistance) {
  sObjectBlend::SetDistanceDowntree(c, distance, blendDistance);
}

}  // namespace

// Sweeps a box one unit wide instead of a line, which leaves room between the eye and the surface
// it meets. The stored Zoom is not changed.
void CGameControl::ApplyCameraCollision() {
  CBaseCharacterObject* player = Player();
  GameCamera* camera = Camera();
  CFreeSpaceMap* map = Map();
  if (!Settings.EnableCameraCollisions || !player || !camera || !map) return;
  const Vector eye = camera->eyePosition;
  const Vector& p = player->GetPosition();
  const Vector pivot(p.x, p.y + player->DrawOffsetY + Settings.TPPHeight, p.z, 1.0f);
  float fraction = 1.0f;
  Vector plane(0, 0, 0, 0);
  uint8_t material = 0;
  const int hit = map->IntersectBox(pivot, BoxAround(pivot, 0.5f), eye, BoxAround(eye, 0.5f),
                                    &fraction, &plane, &material,
                                    INTERSECT_TURNOFF_CHARACTERS | INTERSECT_TURNOFF_TERRAIN_SNAP,
                                    nullptr, player, player);
  if (!hit) return;
  const float distance = Vector(pivot, eye).length();
  // With a distance of 8 and a hit at fraction 0.5 the zoom becomes 4. The minimum wins when the
  // obstacle is nearer than that.
  camera->camZoom = std::fmax(distance * fraction, Settings.MinCollisionDistance);
  camera->UpdateEyePosition();
}

// Fade state 1 is an object not faded, 2 one hit in this frame, 0 a faded one awaiting its next
// hit. A first hit goes from 1 to 2, starts the blend and lists the object; the end of the frame
// sets 2 to 0. In the next frame a hit restores 2, while an object still at 0 is blended back to 1
// and unlisted. The blend is thus started once, not every frame.
void CGameControl::FadeOccluders() {
  CBaseCharacterObject* player = Player();
  GameCamera* camera = Camera();
  CFreeSpaceMap* map = Map();
  if (!Settings.BlendObjectsCollidingWithCamera || (Mode != 0 && !ForceObjectBlending) ||
      !player || !camera || !map)
    return;
  CBoundingBox box;
  player->GetTileForm(box);
  const Vector centre((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                      (box.min.z + box.max.z) * 0.5f, 1.0f);
  const Vector eye = camera->eyePosition;
  float fraction = 1.0f;
  Vector plane(0, 0, 0, 0);
  const int flags = INTERSECT_TURNOFF_CHARACTERS | INTERSECT_TURNOFF_WALLS |
                    INTERSECT_TURNOFF_TERRAIN_SNAP | INTERSECT_RETURN_OBJECTS |
                    INTERSECT_BOOLEANTRIANGLE | INTERSECT_ALSO_TRANSPARENT |
                    INTERSECT_ONLYBLENDABLE;
  if (map->IntersectLine(centre, eye, &fraction, &plane, flags, nullptr, nullptr, player, player)) {
    for (const sFsmHit& hit : map->Hits) {
      if (!hit.object) continue;
      // The whole assembly fades together; further hits on its parts find state 2 and change
      // nothing.
      CBaseObject* o = hit.object->GetTopParent();
      const CVector3 point(centre.x + (eye.x - centre.x) * hit.fraction,
                           centre.y + (eye.y - centre.y) * hit.fraction,
                           centre.z + (eye.z - centre.z) * hit.fraction);
      if (o->fade.state == 0) {
        o->fade.state = 2;
        o->fade.point = point;
      } else if (o->fade.state == 1) {
        o->fade.state = 2;
        o->fade.point = point;
        o->BlendObject(Settings.BlendingTime, Settings.BlendingValue, 3);
        gObjectManager->AddObjectToFadedList(o);
      }
    }
  }
  // One not seen this frame fades back; one seen again waits for the next frame.
  UnfadeOccluders();
  // Must follow UnfadeOccluders: reset earlier, the objects hit in this frame would be faded back
  // at once.
  for (CBaseObject* o = gObjectManager->Faded.first; o; o = o->FadedNode.next)
    if (o->fade.state == 2) o->fade.state = 0;
}

// Between frames every listed object is at state 0, so a call outside FadeOccluders brings them
// all back.
void CGameControl::UnfadeOccluders() {
  if (!gObjectManager) return;
  for (CBaseObject* o = gObjectManager->Faded.first; o;) {
    // Read before the removal, which takes the object out of the list being walked.
    CBaseObject* next = o->FadedNode.next;
    if (o->fade.state == 0) {
      o->fade.state = 1;
      o->BlendObject(Settings.BlendingTime, 0.0f, 3);
      gObjectManager->RemoveObjectFromFadedList(o);
    }
    o = next;
  }
}

void CGameControl::UpdateUnderwater() {
  GameCamera* camera = Camera();
  CTerrain* terrain = gObjectManager ? gObjectManager->Terrain : nullptr;
  if (!camera || !terrain) return;
  const Vector& e = camera->eyePosition;
  const float level = terrain->GetWaterLevelUnder(Vector(e.x, e.y, e.z, 1.0f));
  // The margin counts the eye as under water slightly early, as the near plane can cut the surface
  // first: level 10 with a near distance of 0.1 switches at 10.2.
  camera->SetUnderwater(e.y <= level + 2.0f * Settings.NearClipPlane);
  if (!camera->underwater) return;
  // The view wobbles under water.
  const double seconds = double(Now().Value) / CGlobalTimer::GetFrequency();
  const float frequency = gSceneMainFeel ? gSceneMainFeel->Water_squeeze_freq : 5.0f;
  const float percent = gSceneMainFeel ? gSceneMainFeel->Water_squeeze_ampl_perc : 5.0f;
  // The factor is pi, not two pi, so a frequency of 5 makes 2.5 full waves per second.
  const float s = std::sin(float(seconds * frequency * 3.14159265358979));
  const float a = percent * 0.01f;
  // The axes move against each other: at 5 percent, s = 1 gives 1.05 and 1.0, s = -1 gives 0.95
  // and 1.10.
  camera->squeezeX = 1.0f + s * a;
  camera->squeezeY = 1.0f + (1.0f - s) * a;
}

// Blending is first reset and then set anew, so a character that moved away does not stay blended.
// DisableCharactersCollidingWithCamera covers every character and takes precedence over BlendPC,
// which handles the player alone.
void CGameControl::BlendCharactersNearCamera() {
  GameCamera* camera = Camera();
  if (!camera || !gObjectManager) return;
  const CCameraSettings& c = Settings;
  if (!c.DisableCharactersCollidingWithCamera && !c.BlendPC) return;
  const float r = camera->NearPlane(SceneVisibilityEnd()) * c.CameraCollisionsDistance;
  const Vector eye = camera->eyePosition;
  const CBoundingBox eyeBox = BoxAround(eye, r);

  if (c.DisableCharactersCollidingWithCamera) {
    CObjectManager& manager = *gObjectManager;
    for (CBaseCharacterObject* ch = AsCharacter(manager.Characters.first); ch;
         ch = AsCharacter(ch->CharactersNode.next)) {
      SetBlend(ch, 0);
      SetBlendDistance(ch, FLT_MAX, c.MaxBlendDistance);
    }
    // In a linked camera, characters on the far side of the linked object are blended: the
    // plane through it faces along the view on x and z.
    CBaseObject* linked = Mode == 3 ? LinkedObject : nullptr;
    const float nx = eye.x - camera->camPosition[0], nz = eye.z - camera->camPosition[2];
    // Makes the plane's value 0 at the linked object and positive on the eye's side. With
    // camPosition at z 0, the eye at z 10 and the object at z 2, k is -20: a character at z 5
    // gives 30 and is blended, one at z 1 gives -10 and is not.
    const float k = linked ? -(nx * linked->GetPosition().x + nz * linked->GetPosition().z) : 0.0f;
    for (CBaseCharacterObject* ch = AsCharacter(manager.Characters.first); ch;
         ch = AsCharacter(ch->CharactersNode.next)) {
      CBoundingBox box;
      ch->GetTileForm(box);
      const bool isPlayer = manager.IsOnPlayerCharactersList(ch);
      // Characters that are not players blend on overlap only in mode 3.
      if (Overlaps(eyeBox, box) && (isPlayer || Mode == 3)) SetBlend(ch, 1);
      if (Mode == 0 && isPlayer) SetBlendDistance(ch, Gap(eyeBox, box), c.MaxBlendDistance);
      if (linked && linked != ch) {
        const Vector& p = ch->GetPosition();
        if (nx * p.x + nz * p.z + k * p.w > 0.0f) SetBlend(ch, 1);
      }
    }
    return;
  }
  CBaseCharacterObject* player = Player();
  if (!player) return;
  SetBlend(player, 0);
  SetBlendDistance(player, FLT_MAX, c.MaxBlendDistance);
  CBoundingBox box;
  player->GetTileForm(box);
  if (Overlaps(eyeBox, box)) SetBlend(player, 1);
  if (Mode == 0) SetBlendDistance(player, Gap(eyeBox, box), c.MaxBlendDistance);
}
