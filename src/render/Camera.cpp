#include "render/Camera.h"

#include "render/Frame.h"
#include "render/SchematicCamera.h"
#include "render/GLContext.h"
#include "render/RenderState.h"

CCamera* gMainCamera = nullptr;

namespace {

const float kDegreesToRadians = 3.14159265358979f / 180.0f;

bool IsTexturedMode(int32_t renderMode) {
  return renderMode == 3 || renderMode == 4 || renderMode == 6 || renderMode == 7;
}

}  // namespace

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

CCamera::~CCamera() = default;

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

void CCamera::BeginFrame() {
  ApplyViewport();
  // The textured modes and the game mode take their colours from the rendering settings and the
  // scene, neither of which the renderer reads yet: black stands in for both.
  if (IsTexturedMode(renderMode) || renderMode == 10) {
    GLClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  } else {
    GLClearColor(0.7f, 0.7f, 0.7f, 1.0f);
  }
  GLDisable(GL_FOG);
  GLBeginFrame();
}

void CCamera::EndFrame() { GLSwapBuffers(); }

PerspectiveCamera::PerspectiveCamera(int width, int height)
    : CCamera(width, height), camFOV(30.0f * kDegreesToRadians) {
  cameraType = 4;
  camRotation[0] = -40.0f;
  camRotation[1] = 0.0f;
  camRotation[2] = 0.0f;
  camRotation[3] = 1.0f;
}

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

void DescribePerspectiveCamera(CSchemaBuilder<PerspectiveCamera>& fields) {
  fields.Float<&PerspectiveCamera::camFOV>("camFOV");
}
