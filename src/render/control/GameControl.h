// The in-game camera controller that the application object owns. Every frame in which game time
// advances it moves the main game camera: behind the player, held at a scripted pose, riding a
// linked object, a camera object or a path, or blending between such poses with one of five
// timing curves. It also carries the per-frame input record that the player controls fill.
#pragma once

#include <cstdint>

#include "core/GlobalTimer.h"
#include "render/CameraAngles.h"
#include "render/CameraController.h"
#include "world/math/MathTypes.h"

class CBaseCharacterObject;
class CBaseObject;
class CCameraObject;
class CMeshObject;
class CPathObject;
class GameCamera;

enum {
  CAMERA_INTERPOLATION_JUMP = 0,
  CAMERA_INTERPOLATION_LINEAR = 1,
  CAMERA_INTERPOLATION_HALF_SINE = 2,
  CAMERA_INTERPOLATION_INV_HALF_SINE = 3,
  CAMERA_INTERPOLATION_SINE = 4,
};

// The progress of a transition of the kind at the fraction t.
float CameraInterpolation(int kind, float t);

class CGameControl : public CCameraController {
 public:
  CGameControl();
  ~CGameControl() override;

  void Reset();
  void ClearDeltas();   // once per frame step: zeroes the input record
  void UpdateCamera();  // the per-frame camera update
  bool IsInTransition() const { return Mode >= 4 && Mode <= 7; }

  // The player controls' input for this frame.
  virtual void AddLookDelta(float pitch, float yaw);
  virtual void AddMouseDelta(float vertical, float horizontal);
  virtual void AddWalkDirection(float x, float z);  // x sideways, z forward (-1) and back (+1)
  virtual void AddZoom(float amount);
  virtual void SetInputFlags(uint32_t bits);
  virtual void SetInputValue(int32_t value);  // 1 action, 2 pick up, 3 reload, 4 block
  virtual void SetMouseLookMode(bool on);     // only in mode 0; other modes clear it
  virtual bool GetMouseLookMode() const;
  bool IsFreeMode() const override { return Mode == 0; }

  // The script operations. A Use operation fills the target pose and the mode; ApplyCamera then
  // moves the camera there at once or over time.
  void UseLockedCamera();
  void UseLockedCamera(const CVector3& position, const CVector3& rotation, float zoom);
  void UsePathCamera(CPathObject* path);
  void UseFreeCamera();
  void UseFreeCamera(const CVector3& position, const CVector3& rotation, float zoom);
  // Free camera from a stored place: position and rotation (three floats each) and zoom.
  void UseFreeCamera(const float* position, const float* rotation, float zoom);
  void UseFreeCameraDelta(const CVector3& position, const CVector3& rotation, float zoom);
  void UseFreeCameraPlayer();
  void ApplyCamera(float time = 0, int kind = CAMERA_INTERPOLATION_LINEAR);
  void ResetCameraToPlayer() override;
  void UseNewSettings(const CCameraSettings& settings, float time = 0);
  void UpdateSettingsTransition();
  bool IsPropertyTransitionActive() const { return SettingsTransition; }
  void ApplyCurrentSettings();
  const float* GetCameraPosition() const;
  const float* GetCameraRotation() const;
  const Vector* GetRotatedCameraPosition() const;
  float GetCameraZoom() const;

  // The player camera of mode 0 (input to yaw, pitch and zoom within the settings, the pivot
  // above the player, speed zoom, the eased movement), the free-fly camera without a player,
  // and the back shock that kicks the camera out and back.
  void UpdatePlayerCamera();
  void UpdateFreeFlyCamera();
  void StartBackShockEffect(const CGameTime& start, float duration, float amplitude,
                            float peak = 0.5f);
  void UpdateShock();

  // Around the camera: collision pulls it in, occluders fade, characters at the eye blend, and
  // the view goes under water.
  void ApplyCameraCollision();
  void FadeOccluders();
  void UnfadeOccluders();
  void UpdateUnderwater();
  void BlendCharactersNearCamera();

  // The scripted cameras: linked to an object, at a template's associated camera, at a camera
  // object, along a path.
  void UseLinkedCamera(CMeshObject* object, const Vector& position, const Vector& rotation,
                       float zoom);
  void UseAssociatedCamera(CMeshObject* object, const char* name);
  void UseObjectCamera(CCameraObject* camera, float zoomOffset = 0);
  void UpdateLinkedCamera();
  void UpdatePathCamera(float t);
  void UpdatePathByPlayer();

  // The walk input handed to the player character by the control system.
  void ControlPlayer();

  // The input record, zeroed every frame.
  struct sInput {
    float LookPitch, LookYaw;
    float MouseVertical, MouseHorizontal;
    float WalkX, WalkY, WalkZ;
    uint32_t Flags;
    int32_t Value;
  };
  sInput Input = {};

  // The current frame's time: the application object hands down where it keeps it.
  const CGameTime* FrameTime = nullptr;
  // The current frame's length in seconds, handed down the same way.
  const float* FrameElapsed = nullptr;

  Vector SnapshotPosition{0, 0, 0, 1};
  Vector SnapshotRotation{0, 0, 0, 1};
  float SnapshotZoom = 0;
  int Mode = 0;  // 0 free, 1 locked, 2 object, 3 linked, 4-7 in transition, 8 path
  bool MouseLook = false;
  CBaseObject* LinkedObject = nullptr;
  float LinkPosition[3] = {};
  float LinkRotation[3] = {};
  float LinkZoom = 0;
  bool ShockActive = false;
  CGameTime ShockStart, ShockEnd;
  float ShockAmplitude = 0, ShockPeak = 0;
  // The player camera's own zoom, pitch and field of view.
  float Zoom = 0;
  float Pitch = 0;
  float FOV = 0;
  Vector TargetPosition{0, 0, 0, 1};
  Vector TargetRotation{0, 0, 0, 1};
  float TargetZoom = 0;
  Vector StartPosition{0, 0, 0, 1};
  Vector StartRotation{0, 0, 0, 1};
  float StartZoom = 0;
  CGameTime TransitionStart;
  float TransitionDuration = 0;
  int32_t InterpolationKind = 0;
  CPathObject* Path = nullptr;
  bool Snap = false;
  float PositionVelocity[3] = {};
  float RotationVelocity[3] = {};
  float ZoomVelocity = 0;
  bool SettingsTransition = false;
  CCameraSettings OldSettings{};
  CCameraSettings NewSettings{};
  CGameTime SettingsStart;
  float SettingsDuration = 0;
  bool ForceObjectBlending = false;
  // Where the camera stood when a cutscene dialog took it over.
  float StoredPosition[3] = {};
  float StoredRotation[3] = {};
  float StoredZoom = 0;
  unsigned CameraUpdates = 0;   // camera updates run since construction

 private:
  // The object manager's player character; null without one.
  static CBaseCharacterObject* Player();
  GameCamera* Camera() const;
  CGameTime Now() const { return FrameTime ? *FrameTime : CGameTime(); }
  float Elapsed() const { return FrameElapsed ? *FrameElapsed : 0.0f; }
  // The camera's pose set at once: position, (pitch, yaw, roll) and zoom.
  void PlacePivot(const Vector& pivot, float pitch, float yaw, float roll, float zoom);
  void MoveNonlinear(const Vector& pivot, float pitch, float yaw, float roll, float zoom,
                     float dt);
  void MoveNonlinearRotationAndZoom(const Vector& pivot, float pitch, float yaw, float roll,
                                    float zoom, float dt);
  // The linked object's pose with the link offsets.
  void LinkedPose(Vector& position, Vector& rotation) const;
  // Seconds since start over the duration.
  float Fraction(const CGameTime& start, float duration) const;
  void UpdateMode();
  void UpdateTransition();
  // The camera behind the player at its yaw, without touching the target pose.
  bool PlaceBehindPlayer();
  void SetTarget(const CVector3& position, const CVector3& rotation, float zoom);
};
