/*
 * Shows one mesh object through a camera of its template, using the same render globals as the
 * scene. SetCharacter has to come before SetAssociatedCamera, because the camera is looked up by
 * name in the current object's template. The setters just store values; Draw turns them into a
 * camera and a light, renders the object alone and flushes the render queue. Without a living
 * object, a screen and a found camera, Draw does nothing.
 */
#include "ui/LEUserInterfaceCharacterWindow.h"

#include "properties/GlobalFeel.h"
#include "render/Camera.h"
#include "render/CameraAngles.h"
#include "render/FrameArena.h"
#include "render/NRAEffects.h"
#include "render/RenderPass.h"
#include "render/RenderQueue.h"
#include "ui/LEUserInterfaceBioRadar.h"
#include "ui/LEUserInterfaceScreen.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/MeshObject.h"

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

}  // namespace

CLEUserInterfaceCharacterWindow::CLEUserInterfaceCharacterWindow() {
  SetTag("CLEUserInterfaceCharacterWindow");
  View3D = 1;
  const float white[4] = {1, 1, 1, 1};
  Light.SetColorTerms(white);
  Light.SetRange(1, 1);
}

// The cast holds because SetCharacter stores an object only when its OBJ_MESH bit is set. The
// result is null once the object is gone, so callers test it at each use.
CMeshObject* CLEUserInterfaceCharacterWindow::Object() const {
  return static_cast<CMeshObject*>(Character.Get());
}

void CLEUserInterfaceCharacterWindow::InvalidateObject(CBaseObject* object) {
  if (Character.Is(object)) Character.Clear();
}

void CLEUserInterfaceCharacterWindow::SetCharacter(CBaseObject* object) {
  if (object && (object->kind & OBJ_MESH)) {
    Character.Set(object);
  } else {
    Character.Clear();
  }
}

void CLEUserInterfaceCharacterWindow::SetAssociatedCamera(const char* name, float fieldOfView,
                                                          float distance) {
  if (!name) return;  // no camera named: the view stays as it is
  CMeshObject* object = Object();
  const CMeshTemplate* meshTemplate = object ? object->GetMeshTemplate() : nullptr;
  // An empty window or an unknown name leaves the camera null, which stops Draw. FieldOfView and
  // Distance then keep their earlier values.
  AssociatedCamera = meshTemplate && name ? meshTemplate->FindAssociatedCamera(name) : nullptr;
  if (!AssociatedCamera) return;
  // A nonzero argument wins, then TPP_FOV when the global feel is loaded, then 60 degrees.
  FieldOfView = fieldOfView != 0 ? fieldOfView : (gGlobalFeel ? gGlobalFeel->TPP_FOV : 60.0f);
  Distance = distance != 0 ? distance : AssociatedCamera->size;
}

void CLEUserInterfaceCharacterWindow::SetAmbient(float r, float g, float b) {
  Ambient[0] = r;
  Ambient[1] = g;
  Ambient[2] = b;
  Ambient[3] = 1;
}

void CLEUserInterfaceCharacterWindow::SetLightColor(float r, float g, float b) {
  const float color[4] = {r, g, b, 1};
  Light.SetColorTerms(color);
}

void CLEUserInterfaceCharacterWindow::SetLightDir(float x, float y, float z) {
  LightAngles[0] = x;
  LightAngles[1] = y;
  LightAngles[2] = z;
  LightAngles[3] = 1;
}

void CLEUserInterfaceCharacterWindow::PlaceCamera(PerspectiveCamera& camera) const {
  CMeshObject* object = Object();
  if (!object || !AssociatedCamera) return;
  const Vector& p = AssociatedCamera->position;
  const Vector& r = AssociatedCamera->rotation;
  const float offset[3] = {p.x, p.y, p.z};
  const float angles[3] = {r.x, r.y, r.z};
  // The entry's offset is local to the object, so multiplying by the render matrix makes the
  // camera follow the object's moves and turns. The product is then split back into the position
  // and angles that the camera takes.
  const Matrix world = object->GetRenderMatrix() * CameraOffsetMatrix(offset, angles);
  Vector position, rotation;
  MatrixToCameraAngles(world, position, rotation);
  camera.camPosition[0] = position.x;
  camera.camPosition[1] = position.y;
  camera.camPosition[2] = position.z;
  camera.camPosition[3] = 1;
  camera.camRotation[0] = rotation.x;
  camera.camRotation[1] = rotation.y;
  camera.camRotation[2] = rotation.z;
  camera.camRotation[3] = 1;
  camera.camZoom = Distance;
  // The window keeps degrees and the camera takes radians: 60 becomes about 1.047.
  camera.camFOV = FieldOfView * kDegToRad;
}

void CLEUserInterfaceCharacterWindow::Draw() {
  CMeshObject* object = Object();
  if (!object || !Screen || !AssociatedCamera) return;
  // The window draws after the frame's scene: what the scene took is free again.
  ResetFrameArena();
  gNRAEffects.ResetFrame();
  gNRAParticles.ResetFrame();
  const CGameTime now = CLEUserInterfaceBioRadar::FrameTime();
  // A full-screen screen leaves the scene, and its animation step, undrawn.
  if (Screen->IsFullScreen()) {
    const float step = CObjectManager::FrameElapsed ? *CObjectManager::FrameElapsed : 0.0f;
    object->Animate(now.Value, step, 1);
  }

  PerspectiveCamera camera(int(Size.x), int(Size.y));
  PlaceCamera(camera);
  camera.ApplyProjection();
  camera.ApplyView();

  object->windowDrawing = 1;
  // A directional light along the z axis of the light's turn.
  const float origin[3] = {0, 0, 0};
  const Matrix turn = CameraOffsetMatrix(origin, LightAngles);
  Light.SetTransform(turn);
  // The fourth component of 0 marks a direction rather than a place.
  Light.position = Vector(turn[2].x, turn[2].y, turn[2].z, 0);
  // The light list is shared, so it is emptied first; lights left in it would fall on the window's
  // object too.
  gCurrentDrawLights.Clear();
  gCurrentDrawLights.SetAmbient(Ambient);
  gCurrentDrawLights.Add(&Light);

  // The template's dynamic shadow belongs to the scene, not to the window.
  CMeshTemplate* meshTemplate = object->GetMeshTemplate();
  // The template is not the window's own, so its value is put back straight after Render.
  const int32_t castShadow = meshTemplate ? meshTemplate->Cast_dynamic_shadow : 0;
  if (meshTemplate) meshTemplate->Cast_dynamic_shadow = 0;
  object->Render(RENDER_PASS_GAME, 0);
  if (meshTemplate) meshTemplate->Cast_dynamic_shadow = castShadow;
  object->windowDrawing = 0;
  // Draws what is queued while the window's camera and viewport are still set; DrawOwn pops the
  // viewport once Draw returns.
  gRenderQueue.Flush(float(now.TimeDifference(CGameTime::ZERO)));
}
