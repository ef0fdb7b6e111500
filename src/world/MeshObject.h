// The mesh object. So far its kind and the nodes of the object manager's lists that mesh objects
// join; the mesh, its animation and drawing come with the mesh objects.
#pragma once

#include "world/BaseObject.h"

class CMeshObject : public CBaseObject {
 public:
  CMeshObject() { kind |= OBJ_MESH; }
  const char* GetClassName() const override { return "CMeshObject"; }
  // Whether the mesh collides statically; the test comes with the mesh collisions.
  virtual bool IsObstacle() const { return false; }

  sListNode<CMeshObject> DCMeshesNode;
  sListNode<CMeshObject> PlatformsNode;
};
