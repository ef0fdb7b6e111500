// The character window: a live 3D view of one mesh object inside an element, seen through one of
// its template's associated cameras and lit by a light of the window's own. The element is a 3D
// view, so its drawing runs in a viewport of its own rectangle outside the 2D overlay mode. The
// shown object is kept through the live-object registry: one deleted without InvalidateObject
// empties the window. Main thread only.
#pragma once

#include "render/DynamicLight.h"
#include "ui/LEUserInterfaceElement.h"
#include "world/manager/LiveObjectRef.h"
#include "world/templates/MeshTemplate.h"

class CMeshObject;
class PerspectiveCamera;

class CLEUserInterfaceCharacterWindow : public CLEUserInterfaceElement {
 public:
  CLEUserInterfaceCharacterWindow();
  ~CLEUserInterfaceCharacterWindow() override = default;

  virtual void InvalidateObject(CBaseObject* object);
  // Mesh objects only; anything else empties the window.
  virtual void SetCharacter(CBaseObject* object);
  // The object's template's camera of that name; a field of view of 0 takes the game camera's
  // default, a distance of 0 the camera entry's own.
  virtual void SetAssociatedCamera(const char* name, float fieldOfView, float distance);
  virtual void SetAmbient(float r, float g, float b);
  virtual void SetLightColor(float r, float g, float b);
  virtual void SetLightDir(float x, float y, float z);
  void Draw() override;

  // The object while it lives.
  CMeshObject* Object() const;
  // Places the camera at the entry's offset from the object (the window's distance and field of
  // view), as the drawing does.
  void PlaceCamera(PerspectiveCamera& camera) const;

  CLiveObjectRef Character;
  const CMeshTemplate::sAssociatedCamera* AssociatedCamera = nullptr;
  CDynamicLight Light;
  float Ambient[4] = {0.3f, 0.3f, 0.3f, 1};
  float LightAngles[4] = {0, 0, 0, 1};
  float FieldOfView = 0;  // degrees
  float Distance = 0;
};
