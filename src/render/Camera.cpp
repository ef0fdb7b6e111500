/*
 * Implements the editor and game cameras: their matrices, mouse handling, frame set-up, cloning
 * and text form. Input methods change camPosition, camRotation or camZoom and then call the
 * virtual ApplyView or ApplyProjection, which rebuild the OpenGL state for the kind of camera.
 * camZoom is half the visible extent at the target, and panning, dragging and the orbit distance
 * all build on it. BeginFrame and EndFrame enclose the drawing of a frame, and BeginFrame
 * publishes the view matrix through gCurrentViewMatrix.
 */
#include "render/Camera.h"

#include <cmath>

#include "core/TextReader.h"
#include "properties/DescribedClassRow.h"
#include "properties/EditFeel.h"
#include "properties/PropertySchema.h"
#include "properties/RenderingFeel.h"
#include "properties/SceneMainFeel.h"
#include "render/Frame.h"
#include "render/GLContext.h"
#include "render/GLProjection.h"
#include "render/Gizmos.h"
#include "render/RenderPass.h"
#include "render/RenderState.h"
#include "render/SchematicCamera.h"
#include "world/math/BoundingBox.h"

CCamera* gMainCamera = nullptr;
// Points into the camera that last ran CCamera::BeginFrame and owns nothing. That camera's
// destructor sets it back to null.
const Matrix* gCurrentViewMatrix = nullptr;

namespace {

// camRotation is kept in degrees but camFOV in radians, so this factor belongs to the first and to
// the default of the second.
const float kDegreesToRadians = 3.14159265358979f / 180.0f;

bool IsTexturedMode(int32_t renderMode) {
  return renderMode == 3 || renderMode == 4 || renderMode == 6 || renderMode == 7;
}

// Rx(-pitch) Ry(-yaw) T(-p): the view of a camera standing at its position.
Matrix StandingView(const CCamera& camera) {
  // Both angles and the position are negated because a view matrix undoes the camera's own
  // placement.
  const float* p = camera.camPosition;
  return RotationX(-camera.camRotation[0]) * RotationY(-camera.camRotation[1]) *
         Translation(-p[0], -p[1], -p[2]);
}

void LoadModelview(const Matrix& view) {
  GLMatrixMode(GL_MODELVIEW);
  GLLoadMatrix(view);
}

// Rounds to the nearest multiple, with halves going up: at step 5, 7.4 gives 5, 7.5 gives 10 and
// -7.5 gives -5.
float Snap(float value, float step) {
  // A zero step snaps nothing rather than dividing by it.
  return step != 0.0f ? std::floor(value / step + 0.5f) * step : value;
}

}  // namespace

// The sixteen numbers run column by column, as OpenGL lays them out. At 90 degrees the y axis
// turns onto z.
Matrix RotationX(float degrees) {
  const float c = std::cos(degrees * kDegreesToRadians), s = std::sin(degrees * kDegreesToRadians);
  return Matrix(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
}

// At 90 degrees the x axis turns onto -z, so the signs of s are the reverse of those in RotationX.
Matrix RotationY(float degrees) {
  const float c = std::cos(degrees * kDegreesToRadians), s = std::sin(degrees * kDegreesToRadians);
  return Matrix(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}

Matrix Translation(float x, float y, float z) {
  return Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

Matrix RotationZ(float degrees) {
  const float c = std::cos(degrees * kDegreesToRadians), s = std::sin(degrees * kDegreesToRadians);
  return Matrix(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}


// The numbers are the cameraType values. A new camera starts at size 0 by 0 with aspect 1 and
// needs SetViewportSize before it draws. An unknown type gives null, and the caller owns the
// result.
CCamera* CCamera::Create(int type) {
  switch (type) {
    case 1: return new OrthoCamera(0, 0);
    case 2: return new AlignedCamera(0, 0);
    case 3: return new SchematicCamera(0, 0);
    case 4: return new PerspectiveCamera(0, 0);
    case 5: return new GameCamera(0, 0);
    default: return nullptr;
  }
}

CCamera::CCamera(int width, int height)
    : width(width), height(height), aspect(height != 0 ? float(width) / float(height) : 1.0f) {}

// Without this, gCurrentViewMatrix would point into freed memory once the camera that last began a
// frame is gone.
CCamera::~CCamera() {
  if (gCurrentViewMatrix == &viewMatrix) gCurrentViewMatrix = nullptr;
}

// A zero side is remembered, but the old aspect stays and OpenGL is left alone, which avoids a
// division by zero. The aspect has to be updated before ApplyProjection, which reads it.
void CCamera::SetViewportSize(int newWidth, int newHeight) {
  width = newWidth;
  height = newHeight;
  if (width == 0 || height == 0) return;
  aspect = float(width) / float(height);
  GLViewport(0, 0, width, height);
  ApplyView();
  ApplyProjection();
}

void CCamera::ApplyViewport() const {
  if (width > 0 && height > 0) GLViewport(0, 0, width, height);
}

// Used as a divisor by the mouse methods, hence the 1 in place of 0.
float CCamera::SmallerSide() const {
  const int side = aspect < 1.0f ? width : height;
  return side != 0 ? float(side) : 1.0f;
}

// Takes view directions to world directions. It is the inverse of the rotation in StandingView, so
// the factors are reversed and the angles are not negated.
Matrix CCamera::ViewRotation() const {
  return RotationY(camRotation[1]) * RotationX(camRotation[0]);
}

// Screen y grows downwards and view y upwards, hence the minus. With a smaller side of 600, a move
// of 300 pixels gives 0.5. Overrides scale this by camZoom.
Vector CCamera::ScreenToViewVector(int dx, int dy) const {
  const float s = SmallerSide();
  return Vector(float(dx) / s, -float(dy) / s, 0.0f, 1.0f);
}

// The factor 2 is there because camZoom is half the visible extent: at zoom 10, a drag across a
// 600-pixel smaller side moves 20 units. Subtracting makes the scene follow the pointer.
void CCamera::PanView(int dx, int dy) {
  const Vector move = ViewRotation() * (ScreenToViewVector(dx, dy) * 2.0f);
  camPosition[0] -= move.x;
  camPosition[1] -= move.y;
  camPosition[2] -= move.z;
  ApplyView();
}

// Each unit changes the zoom by 5 percent, so 100 becomes 105 for an amount of 1. The floor keeps
// a large negative amount from making the zoom zero or negative.
void CCamera::ZoomView(float amount) {
  camZoom = std::fmax(camZoom * (1.0f + 0.05f * amount), 0.01f);
  ApplyProjection();
}

// dx changes the pitch in camRotation[0] and dy the yaw in camRotation[1]. A drag across the
// smaller side is 180 degrees. Pitch stops at straight up and straight down, except for cameraKind
// 9.
void CCamera::Rotate(int dx, int dy) {
  const float s = SmallerSide();
  camRotation[0] -= 180.0f * float(dx) / s;
  camRotation[1] -= 180.0f * float(dy) / s;
  if (cameraKind != 9) {
    if (camRotation[0] > 90.0f) camRotation[0] = 90.0f;
    if (camRotation[0] < -90.0f) camRotation[0] = -90.0f;
  }
  ApplyView();
}

// The zoom becomes half the box's diagonal, so a 6 by 8 by 0 box gives 5. It must be set before
// ApplyView, because the perspective view derives its distance from it.
void CCamera::FitToBox(const CBoundingBox& box) {
  camPosition[0] = (box.min.x + box.max.x) * 0.5f;
  camPosition[1] = (box.min.y + box.max.y) * 0.5f;
  camPosition[2] = (box.min.z + box.max.z) * 0.5f;
  camPosition[3] = 1.0f;
  const float x = box.max.x - box.min.x, y = box.max.y - box.min.y, z = box.max.z - box.min.z;
  camZoom = std::sqrt(x * x + y * y + z * z) * 0.5f;
  ApplyView();
  ApplyProjection();
}

// x and y are totals since the drag began, and the result is the change since the last call.
// Snapping the total lets small moves add up: on a grid of 5, totals of 2 and then 3 return 0 and
// then 5, where snapping the steps 2 and 1 separately would give nothing.
Vector CCamera::DragDeltaSnapped(int x, int y, Vector& remembered, const Vector* grid) {
  Vector c = ViewRotation() * (ScreenToViewVector(x, y) * 2.0f);
  if (grid) {
    c.x = Snap(c.x, grid->x);
    c.y = Snap(c.y, grid->y);
    c.z = Snap(c.z, grid->z);
  }
  // A call with 0, 0 starts a new drag and drops what the previous one left behind.
  if (x == 0 && y == 0) remembered = c;
  const Vector delta = c - remembered;
  remembered = c;
  return delta;
}

// The remembered total is static and so shared by all cameras, which is why a drag must open with
// a 0, 0 call. The other two drag methods each keep a total of their own.
Vector CCamera::DragDelta(int x, int y) {
  static Vector remembered{0, 0, 0, 0};
  const bool snap = gRenderingFeel && gRenderingFeel->Snap_to_grid;
  return DragDeltaSnapped(x, y, remembered, snap ? &gRenderingFeel->Grid_size : nullptr);
}

Vector CCamera::DragDeltaGrid(int x, int y) {
  static Vector remembered{0, 0, 0, 0};
  static const Vector kDefaultGrid{5, 5, 5, 1};
  return DragDeltaSnapped(x, y, remembered, gEditFeel ? &gEditFeel->Grid_size : &kDefaultGrid);
}

Vector CCamera::DragDeltaSectorGrid(int x, int y) {
  static Vector remembered{0, 0, 0, 0};
  static const Vector kDefaultGrid{0.5f, 0.5f, 0.5f, 1};
  return DragDeltaSnapped(x, y, remembered,
                          gEditFeel ? &gEditFeel->SectorBox_grid_size : &kDefaultGrid);
}

void CCamera::WriteVariables(std::string& text) const {
  GetSchema()->WriteFields(this, text);
  text += "end-variables\n";
}

void CCamera::ReadVariables(CTextReader& reader) {
  // Words are read bounded and a value is the rest of its line without exactly its "\n" or
  // "\r\n", so a long word or a last line without a line end reads whole and safely.
  CPropertySchema::ReadFields(this, reader);
  // Runs after the fields are read, so that it sees the new values together.
  UpdateProperties();
}

// Size and aspect come from the clone's constructor, and camFOV is added by
// PerspectiveCamera::Clone. Matrices are not copied, so the clone has to build its own through
// ApplyView and ApplyProjection.
void CCamera::CopyCloneState(CCamera& clone) const {
  for (int i = 0; i < 4; ++i) {
    clone.camPosition[i] = camPosition[i];
    clone.camRotation[i] = camRotation[i];
  }
  clone.cameraType = cameraType;
  clone.renderMode = renderMode;
  clone.cameraKind = cameraKind;
  clone.camZoom = camZoom;
}

// The order of the tests decides the background: the camera's own colour wins, then the
// textured-view setting, then the scene's background for the game pass. Colour and fog are set
// before GLBeginFrame.
void CCamera::BeginFrame() {
  ApplyViewport();
  if (useOwnClearColor) {
    GLClearColorV(clearColor);
  } else if (IsTexturedMode(renderMode) && gRenderingFeel) {
    GLClearColorV(&gRenderingFeel->Textured_view_background_color.x);
  } else if (renderMode == RENDER_PASS_GAME) {
    // Both the hook and its result may be null, and either case falls back to black.
    const float* background = SceneBackground ? SceneBackground() : nullptr;
    if (background) {
      GLClearColorV(background);
    } else {
      GLClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }
  } else if (IsTexturedMode(renderMode)) {
    // Reached only when gRenderingFeel is null, as the earlier branch takes textured modes
    // otherwise.
    GLClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  } else {
    GLClearColor(0.7f, 0.7f, 0.7f, 1.0f);
  }
  static const float kBlack[4] = {0, 0, 0, 1};
  if (renderMode == RENDER_PASS_GAME && gSceneMainFeel) {
    const CSceneMainFeel& scene = *gSceneMainFeel;
    GLSetFog(scene.Fog_mode, &scene.Fog_color.x, scene.Linear_fog_start, scene.Linear_fog_end,
             scene.Exponential_fog_density);
  } else {
    // Mode 0 turns off fog that an earlier game frame may have left set.
    GLSetFog(0, kBlack, 0.0f, 0.0f, 0.0f);
  }
  GLBeginFrame();
  // Publishes the address and not a copy, so a later ApplyView that rewrites viewMatrix is seen
  // through it.
  gCurrentViewMatrix = &viewMatrix;
}

// The axes are drawn before the swap so that they appear in this frame.
void CCamera::EndFrame() {
  DrawAxisIndicator(camRotation[0], camRotation[1]);
  GLSwapBuffers();
}

// ---------------------------------------------------------------------------------------------
// The orthographic kinds

CCamera* OrthoCamera::Clone() const {
  auto* clone = new OrthoCamera(width, height);
  CopyCloneState(*clone);
  return clone;
}

// The constructor sets the first rotation angle to 0, so the state is copied afterwards to bring
// back the source's rotation.
CCamera* AlignedCamera::Clone() const {
  auto* clone = new AlignedCamera(width, height);
  CopyCloneState(*clone);
  return clone;
}

CCamera* SchematicCamera::Clone() const {
  auto* clone = new SchematicCamera(width, height);
  CopyCloneState(*clone);
  return clone;
}

// camZoom is half the smaller extent. At zoom 30, an aspect of 4/3 shows 40 by 30 to each side of
// the centre, and an aspect of 0.5 shows 30 by 60. The negative near plane keeps geometry behind
// the camera position visible.
void OrthoCamera::ApplyProjection() {
  const float z = camZoom, a = aspect;
  if (a >= 1.0f) {
    GLSetOrthoProjection(-a * z, a * z, -z, z, -10000.0f, 10000.0f);
  } else {
    GLSetOrthoProjection(-z, z, -z / a, z / a, -10000.0f, 10000.0f);
  }
  GLGetProjection(projectionMatrix);
}

void OrthoCamera::ApplyView() {
  viewMatrix = StandingView(*this);
  LoadModelview(viewMatrix);
}

Vector OrthoCamera::ScreenToViewVector(int dx, int dy) const {
  return CCamera::ScreenToViewVector(dx, dy) * camZoom;
}

void OrthoCamera::Pan(int dx, int dy) { PanView(dx, dy); }

void OrthoCamera::Zoom(float amount) { ZoomView(amount); }

// Applies the position alone and ignores camRotation. It does not fill viewMatrix, and
// SchematicCamera::BeginFrame does not publish it.
void SchematicCamera::ApplyView() {
  GLMatrixMode(GL_MODELVIEW);
  GLLoadIdentity();
  GLTranslate(-camPosition[0], -camPosition[1], -camPosition[2]);
}

// Replaces the base version: the background is a fixed grey whatever the render mode, fog is off
// and depth testing is switched on.
void SchematicCamera::BeginFrame() {
  ApplyViewport();
  GLClearColor(0.7f, 0.7f, 0.7f, 1.0f);
  static const float kBlack[4] = {0, 0, 0, 1};
  GLSetFog(0, kBlack, 0.0f, 0.0f, 0.0f);
  GLBeginFrame();
  GLDepthTest(true);
}

void SchematicCamera::EndFrame() { GLSwapBuffers(); }

// ---------------------------------------------------------------------------------------------
// The perspective kind

PerspectiveCamera::PerspectiveCamera(int width, int height)
    : CCamera(width, height), camFOV(30.0f * kDegreesToRadians) {
  // The negative pitch makes a new camera look down on its target from 40 degrees above.
  cameraType = 4;
  camRotation[0] = -40.0f;
  camRotation[1] = 0.0f;
  camRotation[2] = 0.0f;
  camRotation[3] = 1.0f;
}

CCamera* PerspectiveCamera::Clone() const {
  auto* clone = new PerspectiveCamera(width, height);
  CopyCloneState(*clone);
  clone->camFOV = camFOV;
  return clone;
}

// The distance at which half the view's height equals camZoom: zoom 10 at a 30-degree field gives
// 10 / 0.268, about 37.3.
float PerspectiveCamera::OrbitDistance() const { return camZoom / std::tan(camFOV * 0.5f); }

// The far plane lies 1000 units beyond the target and the near plane at a thousandth of that. For
// zoom 10 at 30 degrees they are about 1037.3 and 1.04. Both move with camZoom, so a zoom change
// needs a new projection.
void PerspectiveCamera::ApplyProjection() {
  const float t = std::tan(camFOV * 0.5f);
  const float zFar = camZoom / t + 1000.0f;
  const float zNear = 0.001f * zFar;
  const float h = t * zNear;
  GLSetFrustumProjection(-aspect * h, aspect * h, -h, h, zNear, zFar);
  GLGetProjection(projectionMatrix);
}

// camPosition is the target and not the eye: the extra translation backs away from it by the orbit
// distance. The eye position is refreshed here so that it agrees with the matrix.
void PerspectiveCamera::ApplyView() {
  viewMatrix = Translation(0.0f, 0.0f, -OrbitDistance()) * StandingView(*this);
  UpdateEyePosition();
  LoadModelview(viewMatrix);
}

void PerspectiveCamera::UpdateEyePosition() {
  const Vector offset = ViewRotation() * Vector(0.0f, 0.0f, OrbitDistance(), 0.0f);
  eyePosition = Vector(camPosition[0] + offset.x, camPosition[1] + offset.y,
                       camPosition[2] + offset.z, 1.0f);
}

Vector PerspectiveCamera::ScreenToViewVector(int dx, int dy) const {
  return CCamera::ScreenToViewVector(dx, dy) * camZoom;
}

void PerspectiveCamera::Pan(int dx, int dy) { PanView(dx, dy); }

void PerspectiveCamera::Zoom(float amount) { ZoomView(amount); }

// Positive amounts move closer by 0.1 percent a unit: 120 takes a zoom of 100 to 88. Both the
// orbit distance and the clip planes depend on the zoom, so view and projection are both rebuilt.
void PerspectiveCamera::Dolly(float amount) {
  camZoom = std::fmax(camZoom * (1.0f - 0.001f * amount), 0.001f);
  ApplyView();
  ApplyProjection();
}

// These names are the fields that WriteVariables and ReadVariables handle for every camera kind,
// through the parent link of the schemas.
void DescribeCamera(CSchemaBuilder<CCamera>& fields) {
  using C = CCamera;
  fields.Int<&C::cameraType>("cameraType");
  fields.Int<&C::cameraKind>("cameraKind");
  fields.Vector4<&C::camPosition>("camPosition");
  fields.Vector4<&C::camRotation>("camRotation");
  fields.Float<&C::camZoom>("camZoom");
  fields.Int<&C::width>("width");
  fields.Int<&C::height>("height");
  fields.Float<&C::aspect>("aspect");
  fields.Int<&C::renderMode>("renderMode");
  fields.Int<&C::drawMode>("drawMode");
}

// Adds the one field the base lacks. Its value is in radians, unlike camRotation.
void DescribePerspectiveCamera(CSchemaBuilder<PerspectiveCamera>& fields) {
  fields.Float<&PerspectiveCamera::camFOV>("camFOV");
}

namespace {

// The rows of this file's classes in the table of described classes.
const CDescribedClassRow<CCamera, CItem, DescribeCamera> kCameraRow("CCamera", 1);
// Adds no fields, so the describing function is left out. The number is the class's position in
// the table.
const CDescribedClassRow<OrthoCamera, CCamera> kOrthoCameraRow("OrthoCamera", 18);
const CDescribedClassRow<AlignedCamera, OrthoCamera> kAlignedCameraRow("AlignedCamera", 19);
const CDescribedClassRow<PerspectiveCamera, CCamera, DescribePerspectiveCamera>
    kPerspectiveCameraRow("PerspectiveCamera", 20);
const CDescribedClassRow<SchematicCamera, AlignedCamera> kSchematicCameraRow("SchematicCamera", 21);

}  // namespace
