// The player's pointing: the aim ray and the accuracy it builds up, the automatic selection of the
// target and the object to use, and the cursor pick with its highlight.
//
// Objects held from one frame to the next (the selections, the hovered object) may have been
// deleted by a script meanwhile: they are asked of the registry before they are read.
#include <algorithm>
#include <cmath>

#include "core/Console.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/GlobalFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/Camera.h"
#include "render/CameraController.h"
#include "render/RenderPass.h"
#include "script/LuaSystem.h"
#include "world/templates/BaseTemplate.h"
#include "world/manager/CharacterHooks.h"
#include "world/manager/EffectHooks.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Scene.h"

namespace {

constexpr float kPickLength = 1000.0f;
constexpr float kPickSnapDistance = 5.0f;  // static geometry picks the nearest object this close
constexpr float kMarkerLift = 0.1f;        // the aim marker floats this far off the surface
constexpr double kEndlessSeconds = 2147483648.0;

}  // namespace

float CObjectManager::CellDistance(const CBaseObject* a, const CBaseObject* b) {
  return CBaseObject::combatDistance(a, b);
}

float CObjectManager::BoxDistance(const CBaseObject* a, const CBaseObject* b) {
  CBoundingBox boxA, boxB;
  a->GetGlobalBB(boxA);
  b->GetGlobalBB(boxB);
  return boxA.MaxDistance(boxB);
}

void CObjectManager::UpdateTarget() {
  if (Targetter.aimFrame == int32_t(FrameCounter)) return;
  Targetter.aimFrame = int32_t(FrameCounter);
  if (gCharacterHooks.updateTarget) {
    gCharacterHooks.updateTarget(*this);
    return;
  }
  // Without the characters there is no player: no aim, and nothing aimed at.
  const int system = GameControl ? GameControl->Settings.TargettingSystem
                                 : CurrentGlobalFeel().Targetting_system;
  Targetter.CurrentAccuracy = Targetter.MinAccuracy = Targetter.MaxAccuracy = 0;
  Targetter.IsVisible = false;
  if (system == TS_MANUAL) Targetter.validTarget = 0;
  RestartAim();
}

void CObjectManager::RestartAim() {
  AimObject = nullptr;
  AimProgress = 0;
  RestartAimClock();
}

void CObjectManager::RestartAimClock() {
  AimStart = gGlobalTimer.GetTime();
  LastAimUpdate = CGlobalTimer::GetFrequencyTicks();
}

void CObjectManager::UpdateAutoSelection(const CGameTime& time) {
  if (gCharacterHooks.updateAutoSelection) gCharacterHooks.updateAutoSelection(*this, time);
}

CBaseObject* CObjectManager::FindNearestObject(const CVector3& point, float maxDistance,
                                               bool skipItems) const {
  const CBaseObject* player = PlayerCharacters.first;
  CBaseObject* nearest = nullptr;
  float best = maxDistance;
  for (CBaseObject* o = Scene ? Scene->objfirst : nullptr; o; o = NextObjectDowntree(o, Scene)) {
    if (o == player || (skipItems && (o->kind & OBJ_ITEM))) continue;
    const float d = (CVector3(o->renderMatrix[3]) - point).length();
    if (d < best || (!nearest && d == best)) {
      best = d;
      nearest = o;
    }
  }
  return nearest;
}

void CObjectManager::PickUnderCursor(sPickResult& result) {
  result.object = nullptr;
  result.point = CVector3(0, 0, 0);
  auto* camera = dynamic_cast<GameCamera*>(gMainCamera);
  if (!camera || !FreeSpaceMap) return;

  // The cursor's point on the near plane, in world space.
  const float far = gSceneMainFeel ? gSceneMainFeel->Visibility_end : 500.0f;
  const float zNear = camera->NearPlane(far);
  const float width = float(std::max(camera->width, 1));
  const float height = float(std::max(camera->height, 1));
  const float cx = CursorX ? float(*CursorX) : width / 2;
  const float cy = CursorY ? float(*CursorY) : height / 2;
  const float h = std::tan(camera->camFOV * 0.5f) * zNear;
  const float vx = (2 * cx / width - 1) * camera->aspect * h;
  const float vy = (1 - 2 * cy / height) * h;
  const Matrix inverse = camera->viewMatrix.InverseMatrix();
  const CVector3 nearPoint(inverse * Vector(vx, vy, -zNear, 1));
  const CVector3 eye(inverse[3]);
  const CVector3 direction = (nearPoint - eye).normalized();
  const CVector3 end = eye + direction * kPickLength;

  float t = 1;
  Vector plane(0, 0, 0, 0);
  CListedCharacter* player = PlayerCharacters.first;
  const int code =
      FreeSpaceMap->IntersectLine(Vector(nearPoint), Vector(end), &t, &plane, 0, nullptr,
                                  player ? player->Character() : nullptr, player, nullptr);
  CBaseObject* object = nullptr;
  CVector3 point(0, 0, 0);
  if (code != CI_NONE) {
    point = nearPoint + (end - nearPoint) * t + CVector3(plane.x, plane.y, plane.z) * kMarkerLift;
    object = code == CI_WALL ? FindNearestObject(point, kPickSnapDistance, false)
                             : FreeSpaceMap->GetIntersectingObject();
  }
  // The debug lines tell of a change only: the pick runs every frame.
  if (code != LastPickCode || object != LastPickObject) {
    CConsole::print(2, "Myszka na %d CI_NONE==%d", code, CI_NONE);
    if (code != CI_NONE)
      CConsole::print(2, "Myszka: %d (%.2f, %.2f, %.2f)", code, point.x, point.y, point.z);
    LastPickCode = code;
    LastPickObject = object;
  }
  result.object = object;
  result.point = point;
}

void CObjectManager::UpdateHoverPick() {
  CBaseObject* previous = HoveredObject;
  if (previous && !Registry.IsAlive(previous, HoveredStamp)) previous = nullptr;
  sPickResult pick;
  PickUnderCursor(pick);
  HoveredObject = pick.object;
  HoveredStamp = pick.object ? Registry.GetStamp(pick.object) : 0;
  HoverPoint = pick.point;
  // A highlight left behind by a hovered object that died still goes when nothing is hovered.
  if (pick.object == previous && (previous || !HoverHighlight)) return;
  if (HoverHighlight) {
    HoverHighlight->StopAllElements();
    HoverHighlight = nullptr;
  }
  if (!pick.object) return;
  if (gEffectHooks.StartSpecialEffect)
    HoverHighlight = gEffectHooks.StartSpecialEffect(pick.object, "selection", kEndlessSeconds, 0,
                                                     nullptr);
}
