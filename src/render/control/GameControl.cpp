/*
 * Drives the main GameCamera through a Mode number: on each UpdateCamera call it selects the
 * routine that writes the pose into the camera. A scripted move takes two calls: a Use operation
 * picks the resting mode and usually a target pose, then ApplyCamera either places the camera at
 * once or records the start pose and shifts the mode to a moving counterpart, which
 * UpdateTransition shifts back when the time is up. Changes of camera settings blend on a second,
 * independent clock that UpdateMode advances in mode 0. Input from the Add and Set methods gathers
 * in one record until ClearDeltas empties it.
 */
#include "render/control/GameControl.h"

#include <cfloat>
#include <cmath>

#include "characters/BaseCharacterObject.h"
#include "properties/GameDebugFeel.h"
#include "properties/GlobalFeel.h"
#include "render/GameCamera.h"
#include "world/objects/ObjectBlend.h"
#include "world/manager/ObjectManager.h"

namespace {

const float kPi = 3.14159265358979f;

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

void CopyPose(GameCamera& camera, Vector& position, Vector& rotation, float& zoom) {
  position = Vector(camera.camPosition[0], camera.camPosition[1], camera.camPosition[2],
                    camera.camPosition[3]);
  rotation = Vector(camera.camRotation[0], camera.camRotation[1], camera.camRotation[2],
                    camera.camRotation[3]);
  zoom = camera.camZoom;
}

// Writes the fields only; the view, the projection and the listener change when a caller applies
// them.
void PlacePose(GameCamera& camera, const Vector& position, const Vector& rotation, float zoom) {
  const float p[4] = {position.x, position.y, position.z, position.w};
  const float r[4] = {rotation.x, rotation.y, rotation.z, rotation.w};
  for (int i = 0; i < 4; ++i) {
    camera.camPosition[i] = p[i];
    camera.camRotation[i] = r[i];
  }
  camera.camZoom = zoom;
}

}  // namespace

float CameraInterpolation(int kind, float t) {
  switch (kind) {
    case CAMERA_INTERPOLATION_HALF_SINE: return std::sin(kPi * t / 2.0f);
    case CAMERA_INTERPOLATION_INV_HALF_SINE: return 1.0f - std::sin(kPi * (1.0f - t) / 2.0f);
    case CAMERA_INTERPOLATION_SINE: return (std::sin(kPi * (t - 0.5f)) + 1.0f) / 2.0f;
    default: return t;  // jump and linear alike
  }
}

CGameControl::CGameControl() {
  // Runs first because it loads Settings from the globals, and the target zoom below reads its
  // distance from them.
  Reset();
  // Until a Use operation sets it, the target is where a new game camera stands.
  TargetPosition = Vector(4000.0f, 18.0f, 4000.0f, 1.0f);
  TargetRotation = Vector(0.0f, 180.0f, 0.0f, 1.0f);
  TargetZoom = Settings.IsometricCameraDistance;
  TakeOverCameraSettings();
}

CGameControl::~CGameControl() = default;

CBaseCharacterObject* CGameControl::Player() {
  return gObjectManager ? AsCharacter(gObjectManager->PlayerCharacters.first) : nullptr;
}

// The cast yields null both for a missing main camera and for one of another type, so a single
// test in the callers covers both.
GameCamera* CGameControl::Camera() const { return dynamic_cast<GameCamera*>(gMainCamera); }

float CGameControl::Fraction(const CGameTime& start, float duration) const {
  // A transition always has a positive duration; anything else counts as over.
  if (!(duration > 0.0f)) return 2.0f;
  // The clock difference over the frequency is in seconds: 1.5 seconds into a 2 second transition
  // gives 0.75. The result runs on past 1, which is how the callers notice the end; the 2.0 above
  // takes the same route.
  return float((Now() - start).Value / CGlobalTimer::GetFrequency() / duration);
}

// Drops running settings blends, shock, leftover velocities and input, but leaves the camera
// itself, the target pose, the linked object and the path as they are.
void CGameControl::Reset() {
  Mode = 0;
  MouseLook = false;
  ShockActive = false;
  ShockStart = ShockEnd = CGameTime();
  ShockAmplitude = ShockPeak = 0;
  ForceObjectBlending = false;
  SettingsTransition = false;
  Snap = false;
  for (int i = 0; i < 3; ++i) PositionVelocity[i] = RotationVelocity[i] = 0;
  ZoomVelocity = 0;
  Settings.ResetFromGlobals();
  Input = sInput{};
}

// The Add methods sum into the record, so without this call between frames the walk input would
// keep growing.
void CGameControl::ClearDeltas() { Input = sInput{}; }

void CGameControl::UpdateCamera() {
  CameraUpdates++;
  GameCamera* camera = Camera();
  if (!camera) return;
  // Keeps the pose from before this update moves the camera.
  CopyPose(*camera, SnapshotPosition, SnapshotRotation, SnapshotZoom);
  // Comes before UpdateMode, so walk input is resolved against the camera yaw as it stood when the
  // keys were read, not the one computed below.
  ControlPlayer();
  UpdateMode();
  // Mode is read after UpdateMode because a transition that ends in there may just have returned
  // it to 0.
  if (Mode == 0) {
    if (CBaseCharacterObject* player = Player()) {
      // The player always faces away from the camera.
      const CVector3 own = player->CopyRotation();
      // A camera yaw of 270 gives the player yaw 90; his own pitch and roll are kept.
      // PlaceBehindPlayer applies the same half turn the other way round.
      player->SetRotation(Vector(own.x, camera->camRotation[1] - 180.0f, own.z, 1.0f));
    }
  }
}

// Needs a main camera, which it dereferences untested; UpdateCamera returns early without one.
void CGameControl::UpdateMode() {
  GameCamera& camera = *Camera();
  camera.SetUnderwater(false);
  const bool freeFly = (gGameDebugFeel && gGameDebugFeel->Force_freelook) || !Player();
  switch (Mode) {
    case 0:
      if (SettingsTransition) {
        // Advances the settings before the camera routine below, so that the pose is computed from
        // this frame's limits and distances. The velocities are zeroed on each blended frame,
        // including the last, so no speed built up under the old settings carries over.
        UpdateSettingsTransition();
        for (float& v : PositionVelocity) v = 0;
      }
      if (freeFly) {
        UpdateFreeFlyCamera();
      } else {
        UpdatePlayerCamera();
      }
      break;
    case 3: UpdateLinkedCamera(); break;
    case 4:
    case 5:
    case 6:
    case 7: UpdateTransition(); break;
    case 8: UpdatePathCamera(Fraction(TransitionStart, TransitionDuration)); break;
    case 10: UpdatePathByPlayer(); break;
    // The resting modes 1 and 2 end up here: the camera holds the pose ApplyCamera gave it while
    // the steps below still run.
    default: break;
  }
  // These steps depend on where the camera stands, so they follow the mode's routine, and the view
  // is applied after them.
  FadeOccluders();
  UpdateUnderwater();
  BlendCharactersNearCamera();
  camera.ApplyView();
  camera.UpdateListener();
}

void CGameControl::ApplyCamera(float time, int kind) {
  GameCamera* camera = Camera();
  if (!camera) return;
  // Read before the mode is shifted below: a move back to the free mode clears the flag from its
  // first frame, although Mode is 6 until it arrives.
  camera->useRoll = Mode != 0 ? 1 : 0;
  if (Mode != 0) UnfadeOccluders();
  // A time that is not positive (NaN too) places the camera at once: a transition must end.
  if (!(time > 0.0f)) {
    // The mode stays as the Use operation left it, since nothing is left to blend, and the camera
    // is applied here without waiting for the next UpdateCamera.
    PlacePose(*camera, TargetPosition, TargetRotation, TargetZoom);
    CanonicaliseCameraAngles(camera->camRotation);
    camera->UpdateListener();
    camera->ApplyView();
    camera->ApplyProjection();
    return;
  }
  // Each resting mode gets its moving counterpart, which UpdateTransition turns back through kEnd.
  // Mode 8 keeps its number and uses the start and duration stored below as the clock of its ride.
  // A mode already in 4 to 7 also stays, so a second call restarts the move from the current pose
  // towards the same end.
  switch (Mode) {
    case 3: Mode = 5; break;
    case 2: Mode = 4; break;
    case 0: Mode = 6; break;
    case 1: Mode = 7; break;
    default: break;
  }
  TransitionDuration = time;
  InterpolationKind = kind;
  TransitionStart = Now();
  CopyPose(*camera, StartPosition, StartRotation, StartZoom);
}

// Valid only in modes 4 to 7, because the mode indexes kEnd: mode 6 reads entry 2 and ends in mode
// 0.
void CGameControl::UpdateTransition() {
  GameCamera& camera = *Camera();
  const float t = Fraction(TransitionStart, TransitionDuration);
  if (t > 1.0f) {
    static const int kEnd[4] = {2, 3, 0, 1};  // modes 4 to 7 end in these
    Mode = kEnd[Mode - 4];
    // A frame rarely falls exactly on the end, so the pose is set to the target itself instead of
    // an interpolated one past it.
    PlacePose(camera, TargetPosition, TargetRotation, TargetZoom);
  } else {
    const float s = CameraInterpolation(InterpolationKind, t);
    const Vector position(Lerp(StartPosition.x, TargetPosition.x, s),
                          Lerp(StartPosition.y, TargetPosition.y, s),
                          Lerp(StartPosition.z, TargetPosition.z, s), 1.0f);
    // Angles go through AngleLerp, unlike position and zoom, because they wrap around.
    const Vector rotation(AngleLerp(StartRotation.x, TargetRotation.x, s),
                          AngleLerp(StartRotation.y, TargetRotation.y, s),
                          AngleLerp(StartRotation.z, TargetRotation.z, s), 1.0f);
    PlacePose(camera, position, rotation, Lerp(StartZoom, TargetZoom, s));
  }
  CanonicaliseCameraAngles(camera.camRotation);
  camera.UpdateListener();
}

void CGameControl::SetTarget(const CVector3& position, const CVector3& rotation, float zoom) {
  TargetPosition = Vector(position.x, position.y, position.z, 1.0f);
  TargetRotation = Vector(rotation.x, rotation.y, rotation.z, 1.0f);
  TargetZoom = zoom;
}

// Takes the current pose as the target, so a following ApplyCamera holds the camera where it is.
// Without a camera the previous target stays.
void CGameControl::UseLockedCamera() {
  Mode = 1;
  if (GameCamera* camera = Camera()) CopyPose(*camera, TargetPosition, TargetRotation, TargetZoom);
}

void CGameControl::UseLockedCamera(const CVector3& position, const CVector3& rotation,
                                   float zoom) {
  Mode = 1;
  SetTarget(position, rotation, zoom);
}

// Stores no target pose. The ride's start and length come from a following ApplyCamera with a
// positive time. The path is not owned and has to outlive the mode.
void CGameControl::UsePathCamera(CPathObject* path) {
  Mode = 8;
  Path = path;
}

void CGameControl::UseFreeCamera() {
  Mode = 0;
  if (gGlobalFeel && gGlobalFeel->Control_system != 0) {
    // Outside the third-person system the player camera keeps its own pitch and zoom.
    TargetRotation.x = Pitch;
    TargetZoom = Zoom;
  }
}

void CGameControl::UseFreeCamera(const CVector3& position, const CVector3& rotation, float zoom) {
  SetTarget(position, rotation, zoom);
  // Runs after SetTarget so that, outside the third-person system, the player camera's own pitch
  // and zoom replace those just stored.
  UseFreeCamera();
}

void CGameControl::UseFreeCamera(const float* position, const float* rotation, float zoom) {
  UseFreeCamera(CVector3(position[0], position[1], position[2]),
                CVector3(rotation[0], rotation[1], rotation[2]), zoom);
}

// Adds the offsets to the current pose component by component. Yaw 350 plus 20 is stored as 370;
// ApplyCamera or UpdateTransition canonicalises the angles when the camera is placed. Pitch and
// zoom offsets can still be replaced in UseFreeCamera.
void CGameControl::UseFreeCameraDelta(const CVector3& position, const CVector3& rotation,
                                      float zoom) {
  if (GameCamera* camera = Camera()) {
    const float* p = camera->camPosition;
    const float* r = camera->camRotation;
    SetTarget(CVector3(p[0] + position.x, p[1] + position.y, p[2] + position.z),
              CVector3(r[0] + rotation.x, r[1] + rotation.y, r[2] + rotation.z),
              camera->camZoom + zoom);
  }
  UseFreeCamera();
}

bool CGameControl::PlaceBehindPlayer() {
  CBaseCharacterObject* player = Player();
  GameCamera* camera = Camera();
  if (!player || !camera) return false;
  // Pending look input is dropped, so that it cannot turn the camera away from the yaw set next.
  Input.LookPitch = Input.LookYaw = Input.MouseVertical = Input.MouseHorizontal = 0;
  camera->camRotation[1] = player->CopyRotation().y + 180.0f;
  Snap = true;
  for (float& v : PositionVelocity) v = 0;
  UpdatePlayerCamera();
  return true;
}

void CGameControl::UseFreeCameraPlayer() {
  GameCamera* camera = Camera();
  if (!camera) {
    Mode = 0;
    return;
  }
  Vector position, rotation;
  float zoom;
  // PlaceBehindPlayer moves the real camera, so the pose is saved, the result is read off as the
  // target and the old pose is put back, leaving the actual move to ApplyCamera. Without a player
  // nothing moves and the target is simply the current pose.
  CopyPose(*camera, position, rotation, zoom);
  PlaceBehindPlayer();
  CopyPose(*camera, TargetPosition, TargetRotation, TargetZoom);
  position.w = rotation.w = 1.0f;
  PlacePose(*camera, position, rotation, zoom);
  Mode = 0;
}

void CGameControl::ResetCameraToPlayer() { PlaceBehindPlayer(); }

void CGameControl::UseNewSettings(const CCameraSettings& s, float time) {
  // The comparisons with the old Settings have to come before the code below overwrites them.
  if ((Settings.DisableCharactersCollidingWithCamera || Settings.BlendPC) &&
      !s.DisableCharactersCollidingWithCamera && gObjectManager) {
    for (CBaseCharacterObject* c = AsCharacter(gObjectManager->Characters.first); c;
         c = AsCharacter(c->CharactersNode.next)) {
      sObjectBlend::SetModeDowntree(c, 0);
      sObjectBlend::SetDistanceDowntree(c, FLT_MAX, s.MaxBlendDistance);
    }
  }
  if (Settings.BlendObjectsCollidingWithCamera && !s.BlendObjectsCollidingWithCamera)
    UnfadeOccluders();
  if (s.TargettingSystem != Settings.TargettingSystem && gObjectManager)
    gObjectManager->RestartAimClock();
  if (!(time > 0.0f)) {
    // Cancels a blend still running, which would otherwise overwrite the new settings on a later
    // free-mode frame.
    SettingsTransition = false;
    Snap = true;
    Settings = s;
    if (GameCamera* camera = Camera()) camera->ApplyProjection();
    return;
  }
  // If a blend is already running, its half-way values become the new starting point, so the
  // settings do not jump.
  OldSettings = Settings;
  SettingsTransition = true;
  NewSettings = s;
  SettingsStart = Now();
  SettingsDuration = time;
  // The switches take effect at once; a switch that turns something on waits for the end.
  Settings.AllowYRotation = s.AllowYRotation;
  Settings.AllowXRotation = s.AllowXRotation;
  Settings.DisableCharactersCollidingWithCamera = s.DisableCharactersCollidingWithCamera;
  Settings.ZoomControlsXRotation = s.ZoomControlsXRotation;
  Settings.XRotationControlsZoom = s.XRotationControlsZoom;
  Settings.BlendPC = s.BlendPC;
  Settings.BlendObjectsCollidingWithCamera = s.BlendObjectsCollidingWithCamera;
  if (!s.MouseControlsFOV) Settings.MouseControlsFOV = false;
  if (!s.EnableCameraCollisions) Settings.EnableCameraCollisions = false;
  if (s.TargettingSystem == TS_AUTOMATIC) Settings.TargettingSystem = TS_AUTOMATIC;
  // With old limits 0 to 360 and new limits 30 to 90, the blend then runs from 30 to 30 and from
  // 90 to 90, so the limits stay constant.
  if (OldSettings.IsometricCameraMinYRotation == 0.0f &&
      OldSettings.IsometricCameraYRotation == 360.0f) {
    // No old yaw limit to blend from: the new limits hold from the first step.
    OldSettings.IsometricCameraYRotation = s.IsometricCameraYRotation;
    OldSettings.IsometricCameraMinYRotation = s.IsometricCameraMinYRotation;
  }
}

void CGameControl::UpdateSettingsTransition() {
  const float t = Fraction(SettingsStart, SettingsDuration);
  GameCamera* camera = Camera();
  if (t > 1.0f) {
    SettingsTransition = false;
    Snap = true;
    // Copying the whole record also delivers what the blend held back, such as switches waiting to
    // turn on.
    Settings = NewSettings;
    if (camera) camera->ApplyProjection();
    return;
  }
  const CCameraSettings& o = OldSettings;
  const CCameraSettings& n = NewSettings;
  CCameraSettings& c = Settings;
  // Each step is computed from the two fixed ends, not from the previous step, so the frame rate
  // does not change the course.
  c.IsometricCameraXRotation = AngleLerp(o.IsometricCameraXRotation, n.IsometricCameraXRotation, t);
  c.IsometricCameraMinXRotation =
      AngleLerp(o.IsometricCameraMinXRotation, n.IsometricCameraMinXRotation, t);
  c.IsometricCameraYRotation = AngleLerp(o.IsometricCameraYRotation, n.IsometricCameraYRotation, t);
  c.IsometricCameraMinYRotation =
      AngleLerp(o.IsometricCameraMinYRotation, n.IsometricCameraMinYRotation, t);
  c.CameraZRotation = AngleLerp(o.CameraZRotation, n.CameraZRotation, t);
  // A float field that is not listed here or handled separately keeps its old value until the
  // final copy; a new setting that should blend has to be added.
  float CCameraSettings::*const kLinear[] = {
      &CCameraSettings::IsometricCameraDistance,  &CCameraSettings::IsometricCameraMinDistance,
      &CCameraSettings::MouseWheelZoomSensitivity, &CCameraSettings::CurrentFOV,
      &CCameraSettings::NearClipPlane,            &CCameraSettings::TPPHeight,
      &CCameraSettings::CameraCollisionsDistance, &CCameraSettings::MaxBlendDistance,
      &CCameraSettings::CameraFwTranslation,      &CCameraSettings::CameraLeftTranslation,
      &CCameraSettings::CameraCrouchYTranslation, &CCameraSettings::BlendingTime,
      &CCameraSettings::BlendingValue,            &CCameraSettings::MinFOV,
      &CCameraSettings::MaxFOV,                   &CCameraSettings::MinCollisionDistance};
  for (float CCameraSettings::*field : kLinear) c.*field = Lerp(o.*field, n.*field, t);
  c.XRotationTranslation.x = Lerp(o.XRotationTranslation.x, n.XRotationTranslation.x, t);
  c.XRotationTranslation.y = Lerp(o.XRotationTranslation.y, n.XRotationTranslation.y, t);
  c.XRotationTranslation.z = Lerp(o.XRotationTranslation.z, n.XRotationTranslation.z, t);
  if (camera) camera->ApplyProjection();
}

// Takes the camera's present zoom and pitch as the player camera's own and widens the limits to
// contain them. With a pitch of 50 and limits 10 to 40, the upper limit becomes 50.
void CGameControl::ApplyCurrentSettings() {
  GameCamera* camera = Camera();
  if (!camera) return;
  Zoom = camera->camZoom;
  Pitch = camera->camRotation[0];
  CCameraSettings& c = Settings;
  c.IsometricCameraMinXRotation = std::fmin(c.IsometricCameraMinXRotation, Pitch);
  c.IsometricCameraXRotation = std::fmax(c.IsometricCameraXRotation, Pitch);
  c.IsometricCameraMinDistance = std::fmin(c.IsometricCameraMinDistance, Zoom);
  c.IsometricCameraDistance = std::fmax(c.IsometricCameraDistance, Zoom);
  for (float& v : PositionVelocity) v = 0;
}

// Points into the live camera, so the values change as it moves and the pointer must not outlive
// it.
const float* CGameControl::GetCameraPosition() const {
  static const float kNone[4] = {0, 0, 0, 1};
  GameCamera* camera = Camera();
  return camera ? camera->camPosition : kNone;
}

const float* CGameControl::GetCameraRotation() const {
  static const float kNone[4] = {0, 0, 0, 1};
  GameCamera* camera = Camera();
  return camera ? camera->camRotation : kNone;
}

const Vector* CGameControl::GetRotatedCameraPosition() const {
  static const Vector kNone(0, 0, 0, 1);
  GameCamera* camera = Camera();
  return camera ? &camera->eyePosition : &kNone;
}

float CGameControl::GetCameraZoom() const {
  GameCamera* camera = Camera();
  return camera ? camera->camZoom : 0.0f;
}

void CGameControl::AddLookDelta(float pitch, float yaw) {
  Input.LookPitch += pitch;
  Input.LookYaw += yaw;
}
void CGameControl::AddMouseDelta(float vertical, float horizontal) {
  Input.MouseVertical += vertical;
  Input.MouseHorizontal += horizontal;
}
void CGameControl::AddWalkDirection(float x, float z) {
  Input.WalkX += x;
  Input.WalkZ += z;
}
// Flags from several calls combine, whereas for the value below the last call wins.
void CGameControl::SetInputFlags(uint32_t bits) { Input.Flags |= bits; }
void CGameControl::SetInputValue(int32_t value) { Input.Value = value; }
// A request outside mode 0 stores false, so it does not come into force later when the free mode
// returns.
void CGameControl::SetMouseLookMode(bool on) { MouseLook = Mode == 0 && on; }
// Mode is tested again because it can change after the flag was set.
bool CGameControl::GetMouseLookMode() const { return Mode == 0 && MouseLook; }


