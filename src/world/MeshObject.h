// The mesh object. So far its kind, its property block and the nodes of the object manager's
// lists that mesh objects join; the mesh, its animation, drawing and saved state come with the
// mesh objects.
#pragma once

#include "core/GlobalTimer.h"
#include "render/MeshShadow.h"
#include "world/BaseObject.h"
#include "world/MeshGeometry.h"

class CLightmapImage;
class CMeshModel;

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

  // Whether the mesh collides statically. So far by its own setting; the template's collision
  // settings, which decide the template default, come with the mesh collisions.
  virtual bool IsObstacle() const { return Obstacle == OBSTACLE_TRUE; }

  // The object takes its dynamic-collision behaviour from its template.
  void BindTemplate(CBaseTemplate* t) override;
  // Nothing is drawn until the mesh objects draw their template's model.
  void Draw(int pass) override {}

  // What the mesh objects will answer; so far an object without a mesh: no animations, no
  // materials, no triangles and no mount markers.
  virtual int ActivateAnimation(const char* name, int flags, const char* secondName,
                                const CGameTime& start) {
    return 0;
  }
  virtual void ReverseAnimation(bool reverse) { reverseAnimation = reverse; }
  virtual float GetAnimationTime(const char* name) { return 0; }
  // Binds the shadow model by template file name; a name that finds no mesh template leaves the
  // object without one.
  virtual void UseShadow(const char* templateFile) { shadowMesh.BindByName(templateFile, this); }
  // Builds the buffers and render shaders of a geometry set from its template's model under the
  // name; nothing until the mesh objects draw (virtual, so that tests can record it).
  virtual void SetupGeometryShader(sMeshGeometry& set, const char* name) {}
  // The base items, then the shadow model's.
  void Serialize(CChunkFile& file) override;
  void PauseAnimation(bool pause) { animationPaused = pause; }
  virtual void SetShaderByRange(const char* shader, int first, int last, bool flag) {}
  virtual void DisableMaterial(int material, bool disable) {}
  int GetMeshTriangleMaterial(int triangle) const;
  // A missing marker gives the location matrix (the identity for the marker's own matrix).
  virtual Matrix GetMountPosition(int marker) { return locationMatrix; }
  virtual Matrix GetPureMountPosition(int marker);
  virtual CVector3 GetCenterUsingMarkers();
  int GetMeshTriangleCount() const { return 0; }
  int GetTotalTextureSize() const { return 0; }
  virtual int GetMaterialCount() const { return 0; }

  // Lightmaps. The model drawn now (the template's main model until levels of detail exist);
  // whether the object takes part in lightmapping (casts lightmap shadows: its template's switch
  // and its own); the lightmap of the main mesh (level 0) or a level-of-detail mesh (1 to 4),
  // null until the mesh light maps exist.
  static constexpr int kLightmapLevels = 5;
  virtual CMeshModel* GetCurrentMesh() const;
  virtual bool UsesLightmap() const;
  virtual CLightmapImage* GetLightmapImage(int level) { return nullptr; }

  int32_t DCBehaviour = 0;  // 0 stops during collision, 1 kills a character, 2 ignores it
  uint8_t reverseAnimation = 0;
  uint8_t animationPaused = 0;

  CMeshShadow shadowMesh;

  sListNode<CMeshObject> DCMeshesNode;
  sListNode<CMeshObject> PlatformsNode;
};

void DescribeMeshObject(CSchemaBuilder<CMeshObject>& fields);
