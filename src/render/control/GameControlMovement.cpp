// The frame's walk input turned into the player character's movement request, by the control
// system of the Globals settings.
#include <cmath>

#include "characters/BaseCharacterObject.h"
#include "properties/GameDebugFeel.h"
#include "properties/GlobalFeel.h"
#include "render/control/GameControl.h"
#include "render/GameCamera.h"
#include "characters/BaseCharacterTemplate.h"
#include "world/manager/ObjectManager.h"

namespace {

const float kDegToRad = 3.14159265358979f / 180.0f;
const float kRadToDeg = 180.0f / 3.14159265358979f;

enum { CONTROL_TPP = 0, CONTROL_ISOMETRIC, CONTROL_ISOMETRIC_CURSOR, CONTROL_CONSOLE, CONTROL_DIABLO };
enum { MOVE_FORWARD = 1, MOVE_BACKWARD = 2, MOVE_LEFT = 4, MOVE_RIGHT = 8 };

// (x, y, z) turned about the vertical axis by a degrees.
Vector Rotated(float x, float y, float z, float degrees) {
  const float a = degrees * kDegToRad;
  return Vector(std::cos(a) * x + std::sin(a) * z, y, std::cos(a) * z - std::sin(a) * x, 0.0f);
}

}  // namespace

void CGameControl::ControlPlayer() {
  CBaseCharacterObject* player = Player();
  GameCamera* camera = Camera();
  if (Mode == 0 && player && gGameDebugFeel && gGameDebugFeel->Force_freelook) {
    // The keys fly the camera: he stands, and his legs leave the walk they were in.
    player->ControlPlayerMovement(Vector(0, 0, 0, 0), 0.0f, 0.0f, 0);
    return;
  }
  if (Mode != 0 || !player || !camera) return;
  const int system = gGlobalFeel ? gGlobalFeel->Control_system : CONTROL_TPP;
  const float x = Input.WalkX, y = Input.WalkY, z = Input.WalkZ;
  const float playerYaw = player->CopyRotation().y;
  const float cameraYaw = camera->camRotation[1];
  const bool walking = x != 0.0f || y != 0.0f || z != 0.0f;
  Vector direction(x, y, z, 0.0f);
  int flags = int(Input.Flags);
  float turn = 0.0f;
  bool steer = false;
  Vector w(0, 0, 0, 0);
  float heading = 0.0f;

  switch (system) {
    case CONTROL_TPP:
    case CONTROL_ISOMETRIC:
      // The player faces away from the camera and walks relative to the view.
      if (z < 0) flags |= MOVE_FORWARD;
      if (z > 0) flags |= MOVE_BACKWARD;
      if (x < 0) flags |= MOVE_LEFT;
      if (x > 0) flags |= MOVE_RIGHT;
      direction = Rotated(x, y, z, cameraYaw);
      turn = cameraYaw - (playerYaw + 180.0f);
      break;
    case CONTROL_ISOMETRIC_CURSOR:
      if (walking) {
        flags |= MOVE_FORWARD;
        direction = Rotated(x, y, z, playerYaw + 180.0f);
      }
      break;
    case CONTROL_CONSOLE:
      if (walking) {
        flags |= MOVE_FORWARD;
        w = Rotated(x, y, z, cameraYaw);
        heading = std::atan2(w.x, w.z) * kRadToDeg;
        steer = true;
      }
      break;
    case CONTROL_DIABLO: {
      const CVector3 target = gObjectManager->MovementTargetPoint;
      if (walking && (target.x != 0.0f || target.y != 0.0f || target.z != 0.0f)) {
        flags |= MOVE_FORWARD;
        const Vector& p = player->GetPosition();
        w = Vector(target.x - p.x, target.y - p.y, target.z - p.z, 0.0f);
        const float length = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
        if (length > 0.0f) w = Vector(w.x / length, w.y / length, w.z / length, 0.0f);
        heading = std::atan2(w.x, w.z) * kRadToDeg;
        steer = true;
      }
      break;
    }
    default: break;  // other systems pass the input through
  }

  if (steer) {
    float d = std::fmod(heading - playerYaw, 360.0f);
    if (d < 0.0f) d += 360.0f;
    if (d > 180.0f) d -= 360.0f;
    const auto* tmpl = dynamic_cast<const CBaseCharacterTemplate*>(player->GetTemplate());
    // Without a template the template's own default turning speed.
    const float speed = tmpl ? (player->Moving ? tmpl->Run_turn_speed : tmpl->Turn_speed) : 360.0f;
    const float rate = Elapsed() * speed;
    turn = std::fabs(d) <= rate ? d : (d < 0.0f ? -rate : rate);
    if (std::fabs(d) > 91.0f) {
      direction = Vector(0, 0, 0, 0);  // turn on the spot
    } else if (std::fabs(turn) <= 1.0f) {
      direction = w;
    } else if (!player->Moving) {
      direction = Vector(0, 0, 0, 0);
    } else {
      // Keep running while turning, along the new heading.
      const float b = (turn + playerYaw) * kDegToRad;
      const float length = std::sqrt(x * x + y * y + z * z);
      direction = Vector(std::sin(b) * length, 0.0f, std::cos(b) * length, 0.0f);
    }
  }

  player->ControlPlayerMovement(direction, turn, 0.0f, flags);
  if (Input.Value != 0) player->ControlPlayerAction(Input.Value);
}
