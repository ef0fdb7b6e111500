// The mesh object. So far its kind, its property block and the nodes of the object manager's
// lists that mesh objects join; the mesh, its animation, drawing and saved state come with the
// mesh objects.
#pragma once

#include "world/BaseObject.h"

class CMeshObject : public CBaseObject {
 public:
  CMeshObject() { kind |= OBJ_MESH; }
  ITEM_CLASS(CMeshObject)

  enum : int32_t { OBSTACLE_FALSE = 0, OBSTACLE_TRUE = 1, OBSTACLE_TEMPLATE_DEFAULT = 2 };

  // The property block, in schema order; the saved block "mo_1" starts at its marker.
  int32_t Cast_shadow = 1;
  int32_t Receive_shadow = 1;
  int32_t Obstacle = OBSTACLE_TEMPLATE_DEFAULT;
  int32_t collidesWithOtherObject = 0;
  int32_t s_meshobject_blk1_begin = 0;
  int32_t Pak_lightmap_offset = -1;
  int32_t Pak_texture_offset = -1;
  int32_t Pak_colors_offset = -1;

  sListNode<CMeshObject> DCMeshesNode;
  sListNode<CMeshObject> PlatformsNode;
};

void DescribeMeshObject(CSchemaBuilder<CMeshObject>& fields);
