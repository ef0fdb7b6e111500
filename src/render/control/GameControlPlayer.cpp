// The camera of mode 0: the player camera with its limits, pivot, speed zoom and eased movement,
// the free-fly camera without a player, the wheel zoom and the back shock.
#include <algorithm>
#include <cmath>
#include <limits>

#include "characters/BaseCharacterObject.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "render/control/GameControl.h"
#include "render/GameCamera.h"

namespace {

// Each frame UpdatePlayerCamera turns mouse and look input into a limited yaw, pitch and zoom,
// builds a pivot from the player's position and gives this target to one of three placers.
// PlacePivot writes it straight into the camera, while the two nonlinear ones approach it with
// velocities kept between frames. Afterwards the eye is recomputed, and the shock and then the
// collision may still change the camera's zoom. Pitch, Zoom and FOV persist in the controller;
// AddZoom changes only the last two, so a wheel step shows at the next update. The free-fly path
// needs no player and moves the camera directly.
const float kDegToRad = 3.14159265358979f / 180.0f;

const CGlobalFeel& Globals() { return CurrentGlobalFeel(); }

float MouseSensitivityPercent() { return gGameFeel ? gGameFeel->Mouse_sensitivity : 100.0f; }

// How far a channel moving at the speed needs to stop, at least 1. The decelerations default to
// 0: a channel that cannot slow down never counts as close enough while it moves, and one at rest
// counts as stopped, so no 0 / 0 can make the measure a NaN.
float StoppingMeasure(float speedSquared, float deceleration) {
  // Written as a negation so that a NaN deceleration takes this branch as well.
  if (!(deceleration > 0.0f))
    return speedSquared > 0.0f ? std::numeric_limits<float>::infinity() : 1.0f;
  // This is twice the distance v * v / (2 * a) that constant braking needs: speed 6 with
  // deceleration 4 gives 36 / 4 = 9 instead of 4.5. The floor of 1 acts as a dead zone, inside
  // which a channel does not accelerate.
  return std::max(1.0f, speedSquared / deceleration);
}

// fmod(limit + 360 - angle, 360), as a signed difference in (-180, 180].
float ArcTo(float limit, float angle) {
  // Positive means the limit lies ahead of the angle, negative that the angle has passed it: limit
  // 10 and angle 350 give 20, limit 350 and angle 10 give 340 and so -20. fmod keeps the sign of
  // its dividend, so the angle must not exceed limit + 360.
  float d = std::fmod(limit + 360.0f - angle, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

// Into (-180, 180] by whole turns.
float SignedDegrees(float d) {
  if (!std::isfinite(d)) return 0.0f;
  // The remainder is less than one turn from zero, so a single correction is enough: 710 gives 350
  // and then -10, and -180 becomes 180.
  d = std::fmod(d, 360.0f);
  if (d <= -180.0f) d += 360.0f;
  if (d > 180.0f) d -= 360.0f;
  return d;
}

// Once into -180..180.
float SignedDegreesOnce(float d) {
  // Enough for the difference of two angles within the same turn: 350 - 10 = 340 becomes -20. A
  // difference beyond 540 either way stays out of range.
  if (d < -180.0f) return d + 360.0f;
  if (d > 180.0f) return d - 360.0f;
  return d;
}

float Length3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void Scale3(float v[3], float s) {
  for (int i = 0; i < 3; ++i) v[i] *= s;
}

// The unit vector along d, (1, 0, 0) for a zero one.
void Direction3(const float d[3], float out[3]) {
  const float length = Length3(d);
  if (length > 0.0f) {
    for (int i = 0; i < 3; ++i) out[i] = d[i] / length;
  } else {
    out[0] = 1.0f;
    out[1] = out[2] = 0.0f;
  }
}

}  // namespace

// Input is limited first, then zoom and pitch are coupled, and only then are the temporary offsets
// added. Without a camera or player nothing runs, so a shock does not advance either.
void CGameControl::UpdatePlayerCamera() {
  GameCamera* camera = Camera();
  CBaseCharacterObject* player = Player();
  if (!camera || !player) return;
  const CGlobalFeel& g = Globals();
  const CCameraSettings& c = Settings;
  const float dt = Elapsed();

  const float sx = g.Mouse_sensitivity_X * MouseSensitivityPercent() * 0.01f;
  const float sy = g.Mouse_sensitivity_Y * MouseSensitivityPercent() * 0.01f;

  // The yaw lives in the camera: each frame starts from it.
  float yaw = WrapDegrees(camera->camRotation[1] + sy * Input.MouseHorizontal + Input.LookYaw);
  // The range 0 to 360 means no limit. Without this test both ends would reduce to 0 and every yaw
  // would be pulled to 0.
  if (c.IsometricCameraMinYRotation != 0.0f || c.IsometricCameraYRotation != 360.0f) {
    // Adding 360 first makes a negative limit usable: -45 becomes 315. With limits -45 and 45, a
    // yaw of 60 has an arc of -15 to the maximum and becomes 45; a yaw of 300 has an arc of 15 to
    // the minimum and becomes 315.
    const float a = std::fmod(c.IsometricCameraMinYRotation + 360.0f, 360.0f);
    const float b = std::fmod(c.IsometricCameraYRotation + 360.0f, 360.0f);
    // Past the maximum takes the maximum; only otherwise short of the minimum the minimum.
    if (ArcTo(b, yaw) < 0.0f) {
      yaw = b;
    } else if (ArcTo(a, yaw) > 0.0f) {
      yaw = a;
    }
  }

  const float pMin = std::fmod(c.IsometricCameraMinXRotation + 360.0f, 360.0f);
  const float pMax = std::fmod(c.IsometricCameraXRotation + 360.0f, 360.0f);
  // The two distances may be given in either order.
  const float zMin = std::min(c.IsometricCameraDistance, c.IsometricCameraMinDistance);
  const float zMax = std::max(c.IsometricCameraDistance, c.IsometricCameraMinDistance);
  // Limited again although AddZoom does so too, since the settings can have changed since the last
  // wheel step.
  Zoom = std::min(std::max(Zoom, zMin), zMax);

  if (c.ZoomControlsXRotation) {
    // The nearest zoom gives pMax and the farthest pMin. With zooms 2 to 10 and pitches 20 to 60,
    // zoom 4 gives 60 - 0.25 * 40 = 50. Equal distances would divide by zero and take pMax.
    Pitch = zMax == zMin ? pMax : pMax - (Zoom - zMin) / (zMax - zMin) * (pMax - pMin);
  } else {
    Pitch += sx * Input.MouseVertical + Input.LookPitch;
    if (ArcTo(pMax, Pitch) < 0.0f) {
      Pitch = pMax;
    } else if (ArcTo(pMin, Pitch) > 0.0f) {
      Pitch = pMin;
    }
  }
  // The inverse of the mapping above, so with both flags set and distinct limits the zoom comes
  // back unchanged: pitch 50 gives 10 - 0.75 * 8 = 4.
  if (c.XRotationControlsZoom)
    Zoom = pMax == pMin ? zMax : zMax - (Pitch - pMin) / (pMax - pMin) * (zMax - zMin);
  if (c.MouseControlsFOV) {
    FOV = std::min(std::max(FOV, std::min(c.MinFOV, c.MaxFOV)), std::max(c.MinFOV, c.MaxFOV));
    Settings.CurrentFOV = FOV;
  }

  // Work on copies from here on: the speed zoom's offsets would pile up frame after frame if they
  // went into the fields.
  float pitch = Pitch, zoom = Zoom, roll = 0.0f;

  // The pivot stands on the ground below the player, so it does not follow jumps.
  const Vector& p = player->GetPosition();
  const float crouch =
      (player->CurrentMovementMode == 3 || player->Crouching != 0) ? c.CameraCrouchYTranslation
                                                                   : 0.0f;
  Vector pivot(p.x, p.y + player->DrawOffsetY + c.TPPHeight + crouch, p.z, p.w);
  if (c.CameraFwTranslation != 0.0f) {
    // The half turn makes a positive translation point along -z at yaw 0, the way the camera
    // looks.
    const float a = (yaw + 180.0f) * kDegToRad;
    pivot.x += std::sin(a) * c.CameraFwTranslation;
    pivot.z += std::cos(a) * c.CameraFwTranslation;
  }
  if (c.CameraLeftTranslation != 0.0f) {
    const float a = (yaw + 90.0f) * kDegToRad;
    pivot.x += std::sin(a) * c.CameraLeftTranslation;
    pivot.z += std::cos(a) * c.CameraLeftTranslation;
  }
  if (c.CameraZRotation != 0.0f) roll = c.CameraZRotation;
  const CVector3& t = c.XRotationTranslation;
  if (t.x != 0.0f || t.y != 0.0f || t.z != 0.0f) {
    // Only a pitch looking up (0..180 after wrapping) shifts the pivot.
    const float wrapped = std::fmod(pitch + 360.0f, 360.0f);
    // The share grows with the pitch from 0 to one half: 90 degrees applies a quarter of the
    // translation.
    const float k = wrapped <= 180.0f ? wrapped / 360.0f : 0.0f;
    const float a = (yaw + 180.0f) * kDegToRad;
    pivot.x += k * (std::cos(a) * t.x + std::sin(a) * t.z);
    pivot.y += k * t.y;
    pivot.z += k * (std::cos(a) * t.z - std::sin(a) * t.x);
    pivot.w += k;
  }

  if (g.Use_NCMSZ) {
    // The speed-zoom progress shares the zoom velocity's field.
    float v = ZoomVelocity + dt * (player->MovedThisFrame ? g.NCMSZ_acceleration
                                                          : -g.NCMSZ_deceleration);
    v = std::min(std::max(v, 0.0f), 1.0f);
    ZoomVelocity = v;
    // A sine ease, slow at both ends and cut to thousandths. Progress 0.5 gives floor(0.5005 *
    // 999.99994) = 500 and so 0.5, progress 0.25 only 0.146; the ends give 0 and 1.
    const float e =
        std::floor(((std::sin(3.14159265358979f * (v - 0.5f)) + 1.0f) / 2.0f + 0.0005f) *
                   999.99994f) *
        0.001f;
    // Added after the limits, so the speed zoom may carry the view beyond them.
    zoom += e * g.NCMSZ_max_distance;
    pitch += e * g.NCMSZ_max_x_rotation;
  }

  if (!g.Use_nonlinear_camera_movement) {
    PlacePivot(pivot, pitch, yaw, roll, zoom);
  } else if (!g.NL_rotation_and_zoom) {
    MoveNonlinear(pivot, pitch, yaw, roll, zoom, dt);
  } else {
    MoveNonlinearRotationAndZoom(pivot, pitch, yaw, roll, zoom, dt);
  }

  // The collision traces to the eye, so the eye must reflect the new placement and the shock's
  // kick before it runs.
  camera->UpdateEyePosition();
  UpdateShock();
  ApplyCameraCollision();
}

// Places the camera without easing; the velocities and a pending Snap stay as they are.
void CGameControl::PlacePivot(const Vector& pivot, float pitch, float yaw, float roll,
                              float zoom) {
  GameCamera& camera = *Camera();
  camera.camPosition[0] = pivot.x;
  camera.camPosition[1] = pivot.y;
  camera.camPosition[2] = pivot.z;
  camera.camPosition[3] = pivot.w;
  camera.camRotation[0] = pitch;
  camera.camRotation[1] = yaw;
  camera.camRotation[2] = roll;
  camera.camZoom = zoom;
}

// Only the position is eased; angles and zoom take their targets at once. The caller has already
// checked that camera and player exist.
void CGameControl::MoveNonlinear(const Vector& pivot, float pitch, float yaw, float roll,
                                 float zoom, float dt) {
  GameCamera& camera = *Camera();
  CBaseCharacterObject* player = Player();
  const CGlobalFeel& g = Globals();
  float c[3] = {camera.camPosition[0], camera.camPosition[1], camera.camPosition[2]};
  // Compared before the new angles replace the camera's.
  bool follow = pitch == camera.camRotation[0] || player->MovedThisFrame;
  // Taken before the camera's yaw is overwritten, and as the short way round: from 350 to 10 it is
  // 20, not -340.
  const float dy = SignedDegrees(yaw - camera.camRotation[1]);
  camera.camRotation[0] = pitch;
  camera.camRotation[1] = yaw;
  camera.camRotation[2] = roll;
  camera.camZoom = zoom;
  // Clearing follow sends this frame into the jump below, which sets the pivot again after the yaw
  // swing and stops the velocity.
  if (Snap) {
    c[0] = pivot.x;
    c[1] = pivot.y;
    c[2] = pivot.z;
    Snap = false;
    follow = false;
  }
  if (dy != 0.0f) {
    // The trailing pivot swings about the player with the yaw instead of lagging.
    const Vector& p = player->GetPosition();
    // Rotates the offset on the ground plane: a turn of 90 degrees takes (0, 5) to (5, 0) in x and
    // z. Height is untouched.
    const float rx = c[0] - p.x, rz = c[2] - p.z;
    const float b = dy * kDegToRad;
    c[0] = p.x + std::cos(b) * rx + std::sin(b) * rz;
    c[2] = p.z + std::cos(b) * rz - std::sin(b) * rx;
  }
  float* v = PositionVelocity;
  const float d[3] = {pivot.x - c[0], pivot.y - c[1], pivot.z - c[2]};
  const float distance = Length3(d);
  // follow is false when the pitch changes while the player stands still, so looking up or down
  // never trails.
  if (!SettingsTransition && follow && distance < g.Distance_to_jump) {
    const float stop =
        StoppingMeasure(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], g.Camera_mov_deceleration);
    // Beyond the stopping measure the camera speeds up, within it the camera brakes.
    const bool accelerating = distance > stop;
    float acceleration[3] = {0, 0, 0};
    if (accelerating) {
      Direction3(d, acceleration);
      Scale3(acceleration, g.Camera_mov_acceleration);
    }
    const float speed0 = Length3(v);
    if (speed0 > 0.0f && distance > 0.0f) {
      // The velocity turns towards the pivot, keeping its speed.
      for (int i = 0; i < 3; ++i) v[i] = d[i] / distance * speed0;
    }
    for (int i = 0; i < 3; ++i) v[i] += acceleration[i] * dt;
    float speed = Length3(v);
    if (!accelerating) speed -= dt * g.Camera_mov_deceleration;
    if (speed < 0.000001f) speed = 0.0f;
    // Excess speed bleeds off instead of being cut: with a limit of 10, a deceleration of 20 and a
    // step of 0.05, speed 12 drops to 11. This can fall below zero, hence the test that follows.
    if (speed > g.Camera_mov_max_velocity) speed -= dt * g.Camera_vel_deceleration;
    if (speed <= 0.0f) {
      v[0] = v[1] = v[2] = 0.0f;
    } else {
      Scale3(v, speed / Length3(v));
      for (int i = 0; i < 3; ++i) c[i] += v[i] * dt;
    }
  } else {
    // A settings transition, a camera that does not follow or a pivot too far: a jump.
    v[0] = v[1] = v[2] = 0.0f;
    c[0] = pivot.x;
    c[1] = pivot.y;
    c[2] = pivot.z;
  }
  camera.camPosition[0] = c[0];
  camera.camPosition[1] = c[1];
  camera.camPosition[2] = c[2];
}

// Position, rotation and zoom each have their own velocity and stopping measure. Velocities are
// updated first and then applied, and acceleration is added to the old velocity without turning it
// towards the target. Neither Snap nor the jump distance is consulted here.
void CGameControl::MoveNonlinearRotationAndZoom(const Vector& pivot, float pitch, float yaw,
                                                float roll, float zoom, float dt) {
  GameCamera& camera = *Camera();
  const CGlobalFeel& g = Globals();
  float* position = camera.camPosition;
  float* rotation = camera.camRotation;
  const float posDiff[3] = {pivot.x - position[0], pivot.y - position[1], pivot.z - position[2]};
  const float distance = Length3(posDiff);
  // The start is the camera's actual zoom, including what a shock or collision left there last
  // frame.
  const float zoomDiff = zoom - camera.camZoom;
  float rotDiff[3] = {SignedDegreesOnce(pitch - rotation[0]), SignedDegreesOnce(yaw - rotation[1]),
                      SignedDegreesOnce(roll - rotation[2])};
  // Pitch is derived from the eased zoom at the end, so easing it here as well would be
  // overwritten. Roll is not approached in this case.
  if (Settings.ZoomControlsXRotation) rotDiff[0] = rotDiff[2] = 0.0f;

  float* v = PositionVelocity;
  float* w = RotationVelocity;
  float& z = ZoomVelocity;
  const float sp = StoppingMeasure(v[0] * v[0] + v[1] * v[1] + v[2] * v[2],
                                   g.Camera_mov_deceleration);
  const float sr = StoppingMeasure(w[0] * w[0] + w[1] * w[1] + w[2] * w[2],
                                   g.Camera_rot_deceleration);
  const float sz = StoppingMeasure(z * z, g.Camera_zoom_deceleration);

  const bool movePosition = distance > sp;
  const bool moveRotation = Length3(rotDiff) > sr;
  const bool moveZoom = std::fabs(zoomDiff) > sz;
  float positionAcceleration[3] = {0, 0, 0};
  float rotationAcceleration[3] = {0, 0, 0};
  if (movePosition) {
    Direction3(posDiff, positionAcceleration);
    Scale3(positionAcceleration, g.Camera_mov_acceleration);
  }
  if (moveRotation) {
    const float length = Length3(rotDiff);
    // The length is above a measure of at least 1, so the division cannot meet zero.
    for (int i = 0; i < 3; ++i)
      rotationAcceleration[i] = rotDiff[i] / length * g.Camera_rot_acceleration;
  }
  const float zoomAcceleration =
      moveZoom ? (zoomDiff < 0.0f ? -g.Camera_zoom_acceleration : g.Camera_zoom_acceleration)
               : 0.0f;
  for (int i = 0; i < 3; ++i) {
    v[i] += positionAcceleration[i] * dt;
    w[i] += rotationAcceleration[i] * dt;
  }
  z += zoomAcceleration * dt;

  // The position always slows and is held to its limit; rotation and zoom only while they coast.
  float speed = Length3(v);
  if (!movePosition) speed -= dt * g.Camera_mov_deceleration;
  if (speed < 0.000001f) speed = 0.0f;
  if (speed > g.Camera_mov_max_velocity) speed = g.Camera_mov_max_velocity;
  if (speed <= 0.0f) {
    v[0] = v[1] = v[2] = 0.0f;
  } else {
    Scale3(v, speed / Length3(v));
  }
  if (!moveRotation) {
    float turn = Length3(w) - dt * g.Camera_rot_deceleration;
    if (turn < 0.000001f) turn = 0.0f;
    if (turn > g.Camera_rot_max_velocity) turn = g.Camera_rot_max_velocity;
    if (turn <= 0.0f) {
      w[0] = w[1] = w[2] = 0.0f;
    } else {
      Scale3(w, turn / Length3(w));
    }
  }
  if (!moveZoom) {
    float rate = std::fabs(z) - dt * g.Camera_zoom_deceleration;
    if (rate < 0.000001f) rate = 0.0f;
    if (rate > g.Camera_zoom_max_velocity) rate = g.Camera_zoom_max_velocity;
    z = z < 0.0f ? -rate : rate;
  }

  for (int i = 0; i < 3; ++i) {
    position[i] += v[i] * dt;
    rotation[i] += w[i] * dt;
  }
  camera.camZoom += z * dt;
  if (Settings.ZoomControlsXRotation) {
    // The limits as they stand, not brought into 0..360.
    const CCameraSettings& c = Settings;
    const float pLow = std::min(c.IsometricCameraXRotation, c.IsometricCameraMinXRotation);
    const float pHigh = std::max(c.IsometricCameraXRotation, c.IsometricCameraMinXRotation);
    const float zMin = std::min(c.IsometricCameraDistance, c.IsometricCameraMinDistance);
    const float zMax = std::max(c.IsometricCameraDistance, c.IsometricCameraMinDistance);
    // Follows the eased zoom, not its target: pitches -10 to 50 at the middle zoom give 50 - 0.5 *
    // 60 = 20. A zoom outside the distances extends the line beyond the pitch limits.
    rotation[0] = zMax == zMin ? pHigh
                               : pHigh - (camera.camZoom - zMin) / (zMax - zMin) * (pHigh - pLow);
  }
}

void CGameControl::UpdateFreeFlyCamera() {
  GameCamera* camera = Camera();
  if (!camera) return;
  const CGlobalFeel& g = Globals();
  const float sx = g.Mouse_sensitivity_X * MouseSensitivityPercent() * 0.01f;
  const float sy = g.Mouse_sensitivity_Y * MouseSensitivityPercent() * 0.01f;
  camera->AddPitch(sx * Input.MouseVertical + Input.LookPitch);
  camera->AddYaw(sy * Input.MouseHorizontal + Input.LookYaw);
  // The walk keys move along the camera's own axes: x right, z backward.
  const float p = camera->camRotation[0] * kDegToRad;
  const float y = camera->camRotation[1] * kDegToRad;
  const float x0 = Input.WalkX, y0 = Input.WalkY, z0 = Input.WalkZ;
  const float x1 = x0;
  // Pitch is applied about x first, yaw about the vertical after it. Walking forward (WalkZ = -1)
  // at pitch 30 and yaw 0 rises by 0.5 and advances by 0.87 per unit of step.
  const float y1 = y0 * std::cos(p) - z0 * std::sin(p);
  const float z1 = y0 * std::sin(p) + z0 * std::cos(p);
  // The deflections are not normalised, so two keys at once move faster: 1 on x and -1 on z give
  // about 113 units per second.
  const float step = 80.0f * Elapsed();  // units per second at full key deflection
  camera->camPosition[0] += (x1 * std::cos(y) + z1 * std::sin(y)) * step;
  camera->camPosition[1] += y1 * step;
  camera->camPosition[2] += (-x1 * std::sin(y) + z1 * std::cos(y)) * step;
}

// Has no effect under control system 0. A zoom set here is replaced at the next update when
// XRotationControlsZoom derives it from the pitch.
void CGameControl::AddZoom(float delta) {
  if (Globals().Control_system == 0) return;
  const CCameraSettings& c = Settings;
  if (c.MouseControlsFOV) {
    FOV = std::min(std::max(FOV + delta, std::min(c.MinFOV, c.MaxFOV)),
                   std::max(c.MinFOV, c.MaxFOV));
  } else {
    Zoom = std::min(std::max(Zoom + delta, std::min(c.IsometricCameraDistance,
                                                    c.IsometricCameraMinDistance)),
                    std::max(c.IsometricCameraDistance, c.IsometricCameraMinDistance));
  }
}

// Replaces a shock still running. The peak is the fraction of the duration at which the kick is
// strongest, and a positive amplitude lengthens the zoom.
void CGameControl::StartBackShockEffect(const CGameTime& start, float duration, float amplitude,
                                        float peak) {
  ShockActive = true;
  ShockStart = start;
  // A script's duration is bounded so the end time stays a time: one that is not positive ends
  // the shock on its first frame.
  const double ticks =
      duration > 0.0f ? std::min(double(duration) * CGlobalTimer::GetFrequency(), 1e18) : 0.0;
  // The bound of 1e18 keeps the value inside int64_t, since converting a larger double is
  // undefined.
  const int64_t length = int64_t(ticks);
  // The test subtracts, because adding first could itself overflow.
  ShockEnd = CGameTime(start.Value > std::numeric_limits<int64_t>::max() - length
                           ? std::numeric_limits<int64_t>::max()
                           : start.Value + length);
  ShockAmplitude = amplitude;
  ShockPeak = std::min(std::max(peak, 0.0f), 1.0f);
}

// Adds the kick to the camera's zoom, not to the stored Zoom, so the player's chosen distance
// survives the shock.
void CGameControl::UpdateShock() {
  if (!ShockActive) return;
  const CGameTime now = Now();
  // A start time still ahead leaves the shock waiting.
  if (now.Value < ShockStart.Value) return;
  // A shock without a positive length ends on its first frame without a kick.
  if (ShockEnd.Value <= ShockStart.Value) {
    ShockActive = false;
    return;
  }
  const double t = double(now.Value - ShockStart.Value) / double(ShockEnd.Value - ShockStart.Value);
  if (t > 1.0) {
    ShockActive = false;
    return;
  }
  const float tf = float(t);
  // Rises in a straight line to the peak, then falls along a quarter sine. With the peak at 0.25,
  // time 0.125 gives 0.5, time 0.625 gives 1 - sin(45 degrees) = 0.29 and time 1 gives 0. A peak
  // of 0 skips the first division and a peak of 1 the second.
  const float s = tf < ShockPeak
                      ? tf / ShockPeak
                      : (ShockPeak >= 1.0f ? 1.0f
                                           : 1.0f - std::sin((tf - ShockPeak) / (1.0f - ShockPeak) *
                                                             3.14159265358979f / 2.0f));
  GameCamera* camera = Camera();
  if (!camera) return;
  camera->camZoom += s * ShockAmplitude;
  camera->UpdateEyePosition();
}
