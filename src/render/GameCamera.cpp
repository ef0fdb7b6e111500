/*
 * Turns a game camera's position, angles and zoom into a view matrix, and its field of view and
 * the scene's visibility into a projection. The camera orbits a target: camPosition is the point
 * looked at, and the eye stands camZoom behind it. Changing an angle or the underwater state
 * touches neither matrix until ApplyView or ApplyProjection runs, while SetZoom rebuilds the view
 * itself. BeginFrame settles clear colour and fog before the frame starts, and EndFrame swaps the
 * buffers. The third-person camera extends this with the eye position, the sound listener and its
 * own saved items.
 */
#include "render/GameCamera.h"

#include <cmath>

#include "core/ChunkFile.h"
#include "core/LittleEndian.h"
#include "properties/DescribedClassRow.h"
#include "properties/GlobalFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/CameraSettings.h"
#include "render/Frame.h"
#include "render/GLContext.h"
#include "render/GLProjection.h"
#include "render/RenderPass.h"
#include "render/RenderShader.h"
#include "render/RenderState.h"

namespace {

const float kDegreesToRadians = 3.14159265358979f / 180.0f;

// The nine values the moved test watches: position, rotation (four each) and zoom.
void CameraState(const CCamera& camera, float state[9]) {
  for (int i = 0; i < 4; ++i) {
    state[i] = camera.camPosition[i];
    state[4 + i] = camera.camRotation[i];
  }
  state[8] = camera.camZoom;
}

void SetSceneFog(bool water) {
  // Without a scene the fog keeps whatever was set last.
  if (!gSceneMainFeel) return;
  const CSceneMainFeel& s = *gSceneMainFeel;
  if (water) {
    GLSetFog(s.Water_fog_mode, &s.Water_fog_color.x, s.Linear_water_fog_start,
             s.Linear_water_fog_end, s.Exponential_water_fog_density);
  } else {
    GLSetFog(s.Fog_mode, &s.Fog_color.x, s.Linear_fog_start, s.Linear_fog_end,
             s.Exponential_fog_density);
  }
}

// Floats of a vector or matrix as one item, little-endian whatever the machine; a missing or
// refused item leaves them as they were.
void ItemFloats(CChunkFile& file, const char* tag, float* values, int count) {
  // Room for sixteen floats, a 4x4 matrix, so count must not exceed 16.
  uint8_t bytes[64];
  for (int i = 0; i < count; ++i) StoreF32(bytes + 4 * i, values[i]);
  file.Item(tag, bytes, 4 * count);
  if (file.GetMode() == CChunkFile::MODE_READ && file.ItemFound())
    for (int i = 0; i < count; ++i) values[i] = LoadF32(bytes + 4 * i);
}

}  // namespace

GameCamera::GameCamera(int width, int height) : PerspectiveCamera(width, height) {
  renderMode = RENDER_PASS_GAME;
  cameraType = 5;
  camZoom = CurrentCameraSettings().IsometricCameraDistance;
  const float position[4] = {4000.0f, 18.0f, 4000.0f, 1.0f};
  const float rotation[4] = {0.0f, 180.0f, 0.0f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    camPosition[i] = position[i];
    camRotation[i] = rotation[i];
  }
  // ApplyView reads the zoom, position and angles, so they are set first. A virtual call from a
  // constructor would stop at this class anyway: a third-person camera gets its view matrix here,
  // but not its eye position.
  GameCamera::ApplyView();
  ClearGlobalFogColor();
}

CCamera* GameCamera::Clone() const {
  auto* clone = new GameCamera(width, height);
  CopyCloneState(*clone);
  return clone;
}

// With a far plane of 500 the result lies between 0.05 and 250: a setting of 0.01 becomes 0.05,
// one of 300 becomes 250. The near plane thus stays in front of the far plane, and not so close to
// the eye that depth precision collapses.
float GameCamera::NearPlane(float zFar) const {
  const float zNear = CurrentCameraSettings().NearClipPlane;
  if (zNear > zFar * 0.5f) return zFar * 0.5f;
  if (zNear < zFar * 0.0001f) return zFar * 0.0001f;
  return zNear;
}

void GameCamera::ApplyProjection() {
  const float zFar = gSceneMainFeel ? gSceneMainFeel->Visibility_end : 500.0f;
  SetFrustum(NearPlane(zFar), zFar);
}

// The half-height comes from the tangent of half the field of view: at 90 degrees, near plane 1
// and aspect 1.5, the frustum spans -1.5 to 1.5 across and -1 to 1 up. An offCentreX of 1 then
// moves it sideways by one half-width, to 0 to 3.
void GameCamera::SetFrustum(float zNear, float zFar) {
  camFOV = CurrentCameraSettings().CurrentFOV * kDegreesToRadians;
  const float h = std::tan(camFOV * 0.5f) * zNear;
  float left = -aspect * h, right = aspect * h, bottom = -h, top = h;
  if (offCentre) {
    const float dx = (right - left) * 0.5f * offCentreX, dy = (top - bottom) * 0.5f * offCentreY;
    left += dx;
    right += dx;
    bottom += dy;
    top += dy;
  }
  // The off-centre shift leaves the width and height unchanged, so this rebuilds the frustum
  // around the axis and drops the shift. With a half-width of 1.5, a squeezeX of 0.9 gives -1.35
  // to 1.35.
  if (underwater) {
    const float x = (right - left) * 0.5f * squeezeX, y = (top - bottom) * 0.5f * squeezeY;
    left = -x;
    right = x;
    bottom = -y;
    top = y;
  }
  GLSetFrustumProjection(left, right, bottom, top, zNear, zFar);
  GLGetProjection(projectionMatrix);
}

void GameCamera::ApplyView() {
  const float* p = camPosition;
  const float targetY = underwater ? p[1] - 4.0f * CurrentCameraSettings().NearClipPlane : p[1];
  Matrix turn = RotationX(-camRotation[0]) * RotationY(-camRotation[1]);
  // Roll counts only while useRoll is set, which BeginFrame does; the constructor's own call runs
  // without it.
  if (useRoll) turn = RotationZ(-camRotation[2]) * turn;
  // Read from the right: the target moves to the origin, the world turns by yaw, pitch and roll,
  // and then everything is pushed camZoom down the negative z axis, where OpenGL looks. Another
  // order would no longer orbit the target.
  viewMatrix = Translation(0.0f, 0.0f, -camZoom) * turn * Translation(-p[0], -targetY, -p[2]);
  GLMatrixMode(GL_MODELVIEW);
  GLLoadMatrix(viewMatrix);
}

void GameCamera::UpdateEyePosition() {
  const Vector offset = ViewRotation() * Vector(0.0f, 0.0f, camZoom, 0.0f);
  eyePosition = Vector(camPosition[0] + offset.x, camPosition[1] + offset.y,
                       camPosition[2] + offset.z, 1.0f);
}

void GameCamera::BeginFrame() {
  UpdateListener();
  ApplyViewport();
  // Taken before this frame sets matrices of its own, so these are the ones left from earlier
  // drawing.
  GLGetModelview(lastModelview);
  GLGetProjection(lastProjection);
  useRoll = 1;
  gCurrentViewMatrix = &viewMatrix;
  const float* background = SceneBackground ? SceneBackground() : nullptr;
  if (FullScreenInterface || !background) {
    GLClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  } else {
    GLClearColorV(background);
  }
  if (renderMode == RENDER_PASS_GAME) {
    // This replaces the clear colour chosen above, so distant geometry fades into the same colour
    // as the empty background. Other render passes keep the first choice and leave the fog alone.
    if (underwater && gSceneMainFeel) GLClearColorV(&gSceneMainFeel->Water_fog_color.x);
    SetSceneFog(underwater != 0);
  }
  GLBeginFrame();
}

void GameCamera::EndFrame() { GLSwapBuffers(); }

void GameCamera::SetZoom(float zoom) {
  camZoom = zoom;
  ApplyView();
}

void GameCamera::SetUnderwater(bool on) {
  // An unchanged state returns early and leaves the fog override untouched; Transfer flips the
  // flag beforehand to get past this test.
  if ((underwater != 0) == on) return;
  underwater = on ? 1 : 0;
  if (on && gSceneMainFeel) {
    SetGlobalFogColor(&gSceneMainFeel->Water_fog_color.x);
  } else if (on) {
    static const float kBlack[4] = {0, 0, 0, 0};
    SetGlobalFogColor(kBlack);
  } else {
    ClearGlobalFogColor();
  }
}

Matrix GameCamera::GetYawMatrix() const { return RotationY(-camRotation[1]); }

// Adding 20 to a pitch of 350 gives 10. The view matrix is not rebuilt here, so the caller must
// run ApplyView for the turn to show.
void GameCamera::AddPitch(float degrees) {
  camRotation[0] += degrees;
  for (int i = 0; i < 3; ++i) camRotation[i] = WrapDegrees(camRotation[i]);
}

void GameCamera::AddYaw(float degrees) {
  camRotation[1] += degrees;
  for (int i = 0; i < 3; ++i) camRotation[i] = WrapDegrees(camRotation[i]);
}

void GameCamera::AddRoll(float degrees) {
  camRotation[2] += degrees;
  for (int i = 0; i < 3; ++i) camRotation[i] = WrapDegrees(camRotation[i]);
}

void GameCamera::SaveState() { CameraState(*this, savedState); }

// Each value is compared by itself. Before the first SaveState the saved values are zeros, so a
// newly built camera counts as moved.
bool GameCamera::HasMoved() const {
  float now[9];
  CameraState(*this, now);
  for (int i = 0; i < 9; ++i)
    if (std::fabs(now[i] - savedState[i]) > 0.0001f) return true;
  return false;
}

Vector GameCamera::GetDirection() const {
  const Vector d = ViewRotation() * Vector(0.0f, 0.0f, -1.0f, 0.0f);
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Written as a negation so that a NaN length also takes the fallback instead of reaching the
  // division.
  if (!(length > 0.0f)) return Vector(1.0f, 0.0f, 0.0f, 1.0f);
  return Vector(d.x / length, d.y / length, d.z / length, 1.0f);
}

Vector GameCamera::GetAimDirection() const {
  const float zFar = gSceneMainFeel ? gSceneMainFeel->Visibility_end : 500.0f;
  const float zNear = NearPlane(zFar);
  const float targetter = gGlobalFeel ? gGlobalFeel->Manual_targetter_Y : -0.4f;
  // At a 90 degree field of view and near plane 1, a targetter of -0.4 gives y 0.4, a point two
  // fifths of the way from the screen's centre to its top. camFOV is in radians.
  const float y = -std::tan(camFOV * 0.5f) * zNear * targetter;
  // A direction: the inverse view's translation does not enter.
  const Vector d = viewMatrix.InverseMatrix() * Vector(0.0f, y, -zNear, 0.0f);
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (!(length > 0.0f)) return Vector(1.0f, 0.0f, 0.0f, 0.0f);
  return Vector(d.x / length, d.y / length, d.z / length, 0.0f);
}

// Transfer is virtual, so a third-person camera's extra items go through this same call.
void GameCamera::Serialize(int) { Transfer(gSaveFile); }

void GameCamera::Transfer(CChunkFile& file) {
  file.ItemI32("cTyp", &cameraType).ItemI32("cKin", &cameraKind);
  ItemFloats(file, "cPos", camPosition, 4);
  ItemFloats(file, "cRot", camRotation, 4);
  file.ItemFloat("cZom", &camZoom).ItemI32("widt", &width).ItemI32("heig", &height);
  file.ItemFloat("aspe", &aspect).ItemI32("reMo", &renderMode).ItemI32("drMo", &drawMode);
  ItemFloats(file, "mode", viewMatrix.m, 16);
  file.Item("grid", &gridFlag, 1).ItemFloat("cFOV", &camFOV).Item("useZ", &useRoll, 1);
  ItemFloats(file, "lReM", lastModelview.m, 16);
  ItemFloats(file, "lReP", lastProjection.m, 16);
  uint8_t water = underwater ? 1 : 0;
  file.Item("uwtr", &water, 1);
  // The fog override follows the transferred state even when the camera already had it.
  underwater = water ? 0 : 1;
  // When writing, this puts the same state back and merely renews the override.
  SetUnderwater(water != 0);
}

TPPGameCamera::TPPGameCamera(int width, int height) : GameCamera(width, height) {
  cameraType = 6;
  // Gives the aim direction a field of view to work with before the first SetFrustum.
  camFOV = CurrentCameraSettings().CurrentFOV * kDegreesToRadians;
}

CCamera* TPPGameCamera::Clone() const {
  auto* clone = new TPPGameCamera(width, height);
  CopyCloneState(*clone);
  return clone;
}

// The eye position is refreshed with the view, so SetZoom and Dolly, which call this override,
// keep it current.
void TPPGameCamera::ApplyView() {
  GameCamera::ApplyView();
  UpdateEyePosition();
}

void TPPGameCamera::Dolly(float amount) {
  // The step is proportional to the distance: an amount of 100 takes a zoom of 200 to 180, and a
  // second one to 162. An amount of 1000 brings it to zero.
  camZoom *= 1.0f - 0.001f * amount;
  ApplyView();
  ApplyProjection();
}

void TPPGameCamera::UpdateListener() {
  // This turn is built apart from the view's: roll stands at the other end of the product and
  // useRoll is not consulted. The listener is placed at the target, not at the eye.
  const Matrix m = RotationX(-camRotation[0]) * RotationY(-camRotation[1]) *
                   RotationZ(-camRotation[2]);
  if (MoveListener) MoveListener(m.m, camPosition);
}

void TPPGameCamera::Transfer(CChunkFile& file) {
  GameCamera::Transfer(file);
  file.Item("stZo", &startZoom, 1).ItemFloat("zoDe", &zoomDelta);
  ItemFloats(file, "rela", &relativeOffset.x, 4);
  file.Item("goto", &gotoFlag, 1);
  file.Item("cont", &continueFlag, 1).Item("simp", &simpleFlag, 1);
  file.Item("foll", followValue, 4);
}

void TPPGameCamera::ResetRelative() {
  // The offset's w stays 1, as in its initial value; the zoom values and followValue are kept.
  relativeOffset = Vector(0, 0, 0, 1);
  gotoFlag = continueFlag = simpleFlag = 0;
}

namespace {

// The rows of this file's classes in the table of described classes.
const CDescribedClassRow<GameCamera, PerspectiveCamera> kGameCameraRow("GameCamera", 22);
const CDescribedClassRow<TPPGameCamera, GameCamera> kTPPGameCameraRow("TPPGameCamera", 23);

}  // namespace
