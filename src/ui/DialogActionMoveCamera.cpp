/*
 * Points the game camera when the action begins, taking the view from one of three sources chosen
 * by CameraKind. Each source passes its view to a hook of gDialogHost, and ApplyCamera then gets
 * the action's timing. If an object, view, camera or hook that the source needs is missing, Begin
 * returns before ApplyCamera. Update can hold the dialog until the host reports that the
 * transition is over.
 */
#include "ui/DialogActionMoveCamera.h"

#include <cmath>
#include <cstring>

#include "characters/BaseCharacterObject.h"
#include "core/WideChunkFile.h"
#include "platform/Ascii.h"
#include "properties/GlobalFeel.h"
#include "render/Camera.h"
#include "ui/DialogManager.h"
#include "world/objects/MeshObject.h"
#include "world/templates/MeshTemplate.h"

void CDialogActionMoveCamera::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionMoveCamera*>(&other);
  if (!copy) return;
  std::memcpy(copy->ObjectName, ObjectName, sizeof ObjectName);
  std::memcpy(copy->ViewName, ViewName, sizeof ViewName);
  std::memcpy(copy->CameraObject, CameraObject, sizeof CameraObject);
  copy->CameraKind = CameraKind;
  copy->CameraTime = CameraTime;
  copy->TransitionTime = TransitionTime;
  copy->WaitForCamera = WaitForCamera;
  std::memcpy(copy->AssociatedObject, AssociatedObject, sizeof AssociatedObject);
  std::memcpy(copy->AssociatedCamera, AssociatedCamera, sizeof AssociatedCamera);
  copy->Distance = Distance;
}

void CDialogActionMoveCamera::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  file.ItemString("objN", ObjectName);
  file.ItemString("camN", ViewName);
  file.ItemString("caON", CameraObject);
  file.ItemI32("moCT", &CameraKind);
  file.ItemI32("camT", &CameraTime);
  file.ItemFloat("caST", &TransitionTime);
  file.Item("w4cT", &WaitForCamera, 1);
  file.ItemString("aobN", AssociatedObject);
  file.ItemString("acaN", AssociatedCamera);
  file.ItemFloat("malD", &Distance);
}

namespace {

// One named view, held as pointers to members of CGlobalFeel: the values are read when an action
// begins, not when the table is built.
struct sDialogView {
  const char* name;
  const Vector CGlobalFeel::*position;
  const Vector CGlobalFeel::*rotation;
  const float CGlobalFeel::*zoom;
};

// Dialog files refer to these names through ViewName, ignoring case, so renaming one leaves the
// files that use it without a view.
const sDialogView kViews[] = {
    {"Shoulders left", &CGlobalFeel::Shoulder_left_pos, &CGlobalFeel::Shoulder_left_rot,
     &CGlobalFeel::Shoulder_left_zoom},
    {"Shoulders right", &CGlobalFeel::Shoulder_right_pos, &CGlobalFeel::Shoulder_right_rot,
     &CGlobalFeel::Shoulder_right_zoom},
    {"Head left up", &CGlobalFeel::Head_left_up_pos, &CGlobalFeel::Head_left_up_rot,
     &CGlobalFeel::Head_left_up_zoom},
    {"Head left down", &CGlobalFeel::Head_left_down_pos, &CGlobalFeel::Head_left_down_rot,
     &CGlobalFeel::Head_left_down_zoom},
    {"Head right up", &CGlobalFeel::Head_right_up_pos, &CGlobalFeel::Head_right_up_rot,
     &CGlobalFeel::Head_right_up_zoom},
    {"Head right down", &CGlobalFeel::Head_right_down_pos, &CGlobalFeel::Head_right_down_rot,
     &CGlobalFeel::Head_right_down_zoom},
    {"Face direct hit!", &CGlobalFeel::Face_direct_hit_pos, &CGlobalFeel::Face_direct_hit_rot,
     &CGlobalFeel::Face_direct_hit_zoom},
};

// Null when no object is found or the one found is not a mesh.
CMeshObject* FindMesh(const char* name) {
  CBaseObject* object = gDialogManager.FindDialogObject(name);
  return object && (object->kind & OBJ_MESH) ? dynamic_cast<CMeshObject*>(object) : nullptr;
}

// Distances are zooms seen through the main camera's field of view.
float ZoomDistance(float zoom) {
  const auto* camera = dynamic_cast<const PerspectiveCamera*>(gMainCamera);
  const float fov = camera ? camera->camFOV : float(M_PI / 4);
  // At distance d, half the field of view spans d * tan(fov / 2), so this is the distance at which
  // it spans the zoom. With the fallback of 45 degrees, a zoom of 1 gives 1 / 0.414, about 2.41.
  return zoom / std::tan(fov / 2);
}

}  // namespace

void CDialogActionMoveCamera::Begin(const CGameTime& time) {
  CDialogAction::Begin(time);
  // Set before the checks below, so it is true even when no view is found.
  gDialogManager.cameraMoved = true;
  const sDialogHostHooks& host = gDialogHost;
  if (CameraKind == 0) {
    CMeshObject* mesh = FindMesh(ObjectName);
    const sDialogView* view = nullptr;
    for (const sDialogView& v : kViews)
      if (EqualsNoCase(v.name, ViewName)) view = &v;
    if (!mesh || !view || !gGlobalFeel || !host.UseLinkedCamera) return;
    const CGlobalFeel& feel = *gGlobalFeel;
    Vector offset = feel.*(view->position);
    // The view's height lies between the object's lower and upper view heights.
    CBoundingBox box;
    mesh->GetMyBoundingBox(box);
    float lower = box.min.y, upper = box.max.y;
    // For a character both heights move down by VerticalOffset + 1, and the range between them
    // keeps its length.
    if (mesh->kind & OBJ_CHARACTER) {
      const float drop = static_cast<const CBaseCharacterObject*>(mesh)->VerticalOffset + 1.0f;
      lower -= drop;
      upper -= drop;
    }
    // The view's y is a fraction of the height: in a box from 0 to 2, 0.75 gives 1.5. For a
    // character with a VerticalOffset of 0.5 the same box becomes -1.5 to 0.5, and 0.75 gives 0.
    offset.y = lower + (upper - lower) * offset.y;
    host.UseLinkedCamera(mesh, offset, feel.*(view->rotation),
                         Distance + ZoomDistance(feel.*(view->zoom)));
  } else if (CameraKind == 1) {
    CBaseObject* object = gDialogManager.FindDialogObject(CameraObject);
    auto* camera = object && (object->kind & OBJ_CAMERA) ? reinterpret_cast<CCameraObject*>(object)
                                                         : nullptr;
    if (!camera || !host.UseObjectCamera) return;
    // Distance is passed alone here; the other two kinds add a zoom distance to it.
    host.UseObjectCamera(camera, Distance);
  } else if (CameraKind == 2) {
    CMeshObject* mesh = FindMesh(AssociatedObject);
    const CMeshTemplate* meshTemplate = mesh ? mesh->GetMeshTemplate() : nullptr;
    const CMeshTemplate::sAssociatedCamera* camera =
        meshTemplate ? meshTemplate->FindAssociatedCamera(AssociatedCamera) : nullptr;
    if (!camera || !host.UseLinkedCamera) return;
    // The camera's size serves as the zoom, and its position is passed unscaled, unlike the height
    // of a named view.
    host.UseLinkedCamera(mesh, camera->position, camera->rotation,
                         Distance + ZoomDistance(camera->size));
  } else {
    return;
  }
  // A CameraTime of 0 forces a transition time of 0, whatever TransitionTime holds.
  if (host.ApplyCamera) host.ApplyCamera(CameraTime == 0 ? 0 : TransitionTime, CameraTime);
}

// Waits only if WaitForCamera is set, CameraTime is above 0 and the host supplies the hook;
// otherwise the action is done on its first Update.
int CDialogActionMoveCamera::Update(const CGameTime&) {
  const sDialogHostHooks& host = gDialogHost;
  return WaitForCamera && CameraTime > 0 && host.IsCameraInTransition &&
                 host.IsCameraInTransition()
             ? kKeepRunning
             : kDone;
}
