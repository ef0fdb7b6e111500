// The template of every object that shows a mesh, and the base of the item and character
// templates. So far its kind, its defaults and its settings; the models, animation slots, level
// of detail, associated cameras and the template file's mesh sections come with the meshes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mesh/AnimationDefinition.h"
#include "mesh/MeshModel.h"
#include "world/BaseTemplate.h"

class CAnimationSet;

class CMeshTemplate : public CBaseTemplate {
  ITEM_CLASS(CMeshTemplate)

  enum : int32_t { DC_STOPS = 0, DC_KILLS_CHARACTER = 1, DC_IGNORES = 2 };
  enum : int32_t { OPTIMIZE_DISABLE = 0, OPTIMIZE_ENABLE = 1, OPTIMIZE_FORCE = 2 };

  using CBaseTemplate::CBaseTemplate;

  // The base's defaults, then the mesh kind bit and "Above terrain"; the members start at their
  // own defaults.
  void SetDefaults() override;
  const char* GetObjectClassName() const override { return "CMeshObject"; }

  static constexpr int kAnimationSlots = 600;

  // The texture operations of the main model and the level-of-detail models, in table order;
  // empty until the models load their materials.
  virtual void LoadTextures() {}
  virtual void ReleaseTextures() {}
  virtual void UploadTextures() {}
  virtual void UnloadTextures() {}
  virtual CMeshModel* GetMainModel() { return &mainModel; }

  // The first slot whose animation has the name, ignoring case; -1 for none or no name.
  int FindAnimationSlot(const char* name) const;
  // The slot's animation name; null for an empty slot or one outside the table.
  const char* GetAnimationName(int slot) const;
  // The slot's animation set; null for an empty slot or one outside the table.
  CAnimationSet* GetAnimationSet(int slot) const;

  // ---- animation files ----
  // The data path of a file the template text names, beside the template's own file; false for
  // a name that would leave that folder.
  bool MakeCompanionFilePath(std::string& out, const char* name) const;
  // Loads an animation into a slot (-1: the first free one) through the animation manager, with
  // the animation-only flag set around the request. A slot without a definition gets one named
  // after the set, timed by its length and bounded by the main model over it; the set it held
  // is released. The slot, or -1.
  int LoadMeshFile(const char* path, int slot, bool reload);
  // ---- end of animation files ----

  // ---- associated cameras ----
  // A camera pose the template offers its objects: a local position and rotation (degrees) and
  // a view size (a game camera stands at size / tan(half the field of view) from the point).
  struct sAssociatedCamera {
    Vector position{0, 0, 0, 1};
    Vector rotation{0, 0, 0, 1};
    float size = 0;
    int32_t tag = -1;
    std::string name;
  };
  // The first associated camera of the name, ignoring case; null for none. The list is filled
  // with the template file's mesh sections.
  const sAssociatedCamera* FindAssociatedCamera(const char* name) const;
  std::vector<sAssociatedCamera> associatedCameras;
  // ---- end of associated cameras ----

  // The property block, in schema order.
  int32_t Is_tile = 1;
  int32_t Has_dynamic_collisions = 0;
  int32_t Has_static_collisions = 1;
  int32_t FSM_uses_BB = 0;
  float Surface_friction = 1.0f;
  float Dynamic_object_mass = 5.0f;
  int32_t Is_platform = 0;
  int32_t DC_behaviour = DC_STOPS;
  int32_t DC_affects_player_only = 0;
  std::string DC_affects_characters_of_class;
  int32_t In_Havok_destroyable = 0;
  int32_t Has_geometry = 1;
  int32_t Cast_dynamic_shadow = 1;
  int32_t Cast_lightmap_shadow = 1;
  int32_t Receive_lightmap_shadow = 1;
  int32_t Ignore_uv_mapping = 0;
  int32_t Optimizable_hierarchy = OPTIMIZE_ENABLE;
  std::string ImportedFromFile;
  float Scale = 1.0f;
  Vector PivotPosition{0, 0, 0, 1};
  Vector Bone_randomizer_modifier{0, 0, 0, 1};
  int32_t Has_shape_animation = 0;
  int32_t Disable_lightmaps = 0;
  int32_t Lightmap_aligned_to_texture = 1;
  std::string Environment_map_texture_file;
  // The GL name of that texture once the template's textures are uploaded (0 before): what the
  // environment-map pass of its models reflects.
  unsigned environmentTexture = 0;
  int32_t Use_Z_fill_for_blending = 1;
  float Push_strength = 300.0f;
  float Elasticity = 30.0f;
  float Dumping = 1.0f;

  CMeshModel mainModel;
  std::unique_ptr<CAnimationDefinition> animationSlots[kAnimationSlots];
};

void DescribeMeshTemplate(CSchemaBuilder<CMeshTemplate>& fields);
