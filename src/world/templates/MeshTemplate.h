// The template of every object that shows a mesh, and the base of the item and character
// templates. It owns what all its objects share: the main model and up to four level-of-detail
// models, up to 600 animation slots with their sound keys and precomputed boxes, the associated
// cameras and the environment-map texture. It imports models, makes the objects, and carries its
// companion files (model, animations, dialog mesh) along when the template file moves or is
// copied.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "mesh/animation/AnimationDefinition.h"
#include "mesh/animation/AnimationSlotOwner.h"
#include "mesh/MeshModel.h"
#include "mesh/ModelOwner.h"
#include "world/templates/BaseTemplate.h"

class CAnimationSet;
class CXsFile;
class CXsMeshRecord;
class CXsiMesh;
class CXsiScene;

class CSoundKeyBlockList;

class CMeshTemplate : public CBaseTemplate, public CModelOwner, public CAnimationSlotOwner {
  ITEM_CLASS(CMeshTemplate)

  enum : int32_t { DC_STOPS = 0, DC_KILLS_CHARACTER = 1, DC_IGNORES = 2 };
  enum : int32_t { OPTIMIZE_DISABLE = 0, OPTIMIZE_ENABLE = 1, OPTIMIZE_FORCE = 2 };

  static constexpr int kAnimationSlots = 600;
  static constexpr int kLodLevels = 4;

  // The blank template is not initialised until something builds its model; the named one is.
  CMeshTemplate();
  CMeshTemplate(int slotIndex, const char* internalName, const char* filePath);
  ~CMeshTemplate() override;
  CMeshTemplate(const CMeshTemplate&) = delete;
  CMeshTemplate& operator=(const CMeshTemplate&) = delete;

  // ---- virtual operations, in the template table's order ----
  // A changed property file re-reads the environment map.
  void UpdateProperties() override { UpdateEnvironmentMap(); }
  // The base's defaults, then the mesh kind bit, "Above terrain" and the mesh defaults; slots,
  // levels of detail, cameras, the model file and the environment map emptied.
  void SetDefaults() override;
  bool CanBeUnloaded() const override { return true; }
  // The template file with its mesh sections (MeshTemplateFile.cpp).
  void LoadText() override;
  void SaveText() override;
  int ImportFromFile(const char* path, const char* folder);
  int ImportFromFile(const char* fileName, int option) override;
  const char* GetMeshName() const override;
  CBaseObject* CreateObject() override;
  bool RenameTemplateFile(const char* newPath) override;
  void CopyNeededFiles(const char* newPath) override;
  // The texture operations of the main model, then of each present level-of-detail model.
  virtual void LoadTextures();
  virtual void ReleaseTextures();
  virtual void UploadTextures();
  virtual void UnloadTextures();
  void UnmarkSounds() override;  // keeps the waves of every sound key loaded
  void UpdateTemplate() override;
  const char* GetObjectClassName() const override { return "CMeshObject"; }
  bool IsTemporary() const override;
  virtual bool HasAnimation(int slot) const;
  virtual bool HasLod(int level) const;
  virtual bool SetLodDistance(int level, float distance);
  virtual float GetLodDistance(int level) const;
  virtual int BuildFromObjectList(const std::vector<CBaseObject*>& list);
  virtual int LoadXsSubObject(const CXsMeshRecord& mesh, const CXsFile& scene, const char* drive,
                              const char* folder, const char* name, const char* suffix);
  virtual int LoadXsiSubObject(const CXsiMesh& mesh, const CXsiScene& scene, const char* drive,
                               const char* folder, const char* name, const char* suffix);
  virtual int AttachBuiltModel(const char* path, const char* folder);
  virtual int LoadLodMesh(int index, const char* path);
  virtual void DeleteLodMesh(int index);
  virtual void OptimizeMesh();
  // The animations block of the template file (MeshTemplateFile.cpp).
  virtual void ReadAnimations(CTextReader& file);
  virtual void WriteAnimations(std::string& file);
  virtual void UpdateEnvironmentMap();
  CMeshModel* GetMainModel() override { return &mainModel; }
  // ---- end of virtual operations ----
  // Whether the template has a model of its own for dialogs (a character's dialog mesh), and
  // that model; null while none is loaded.
  virtual bool HasImportedDialogMesh() const { return false; }
  virtual CMeshModel* GetDialogMesh() const { return nullptr; }

  // ---- what its models and animation definitions read of it ----
  std::string GetOwnerFileName() const override { return GetTemplateName(); }
  const char* GetOwnerInternalName() const override { return Name; }
  float GetModelScale() const override { return Scale; }
  Vector GetModelPivot() const override { return PivotPosition; }
  unsigned GetEnvironmentTexture() const override { return environmentTexture; }
  // Neither character templates nor templates with "Disable_lightmaps" lay them out.
  bool LaysOutLightmaps() const override;
  // The name by MakeAnimationPath's rule, loaded into the slot (MeshTemplateAnimations.cpp).
  void LoadNamedAnimation(const char* name, int slot) override;
  CAnimationDefinition* FindAnimationDefinition(const char* name) override;
  // ---- end of what its models and animation definitions read of it ----

  // ---- models and animations ----
  // The fatal data error of a template used before anything built its model: the "Exception"
  // box, then CriticalErrorException; the kind's own text, or the mesh template's.
  [[noreturn]] void FailUninitialised(const char* text = nullptr) const;
  // Owner, model matrix from Scale and PivotPosition, and a loaded main model re-posed.
  void ApplyModelTransform();
  void ComputeAnimationBounds(bool force);
  // The slot's animation set; null for an empty slot or one outside the table.
  CAnimationSet* GetAnimationSet(int slot) const;
  // Loads an animation set into a slot (-1: the first free one); the slot, or -1.
  int LoadAnimation(const char* path, int slot, int flags);
  bool DeleteAnimation(int slot);
  // The slot's animation name; null for an empty slot or one outside the table.
  const char* GetAnimationName(int slot) const;
  // The first slot whose animation has the name, ignoring case; -1 for none or no name.
  int FindAnimationSlot(const char* name) const;
  // The file of an animation the template text names: an ".xsi" name under the animations
  // folder, any other beside the template as "<template>!<name>"; false for no name or one that
  // would leave its folder. MakeAnimationName (mesh/animation/AnimationDefinition.h) turns such a path back
  // into the name.
  bool MakeAnimationPath(std::string& out, const char* name) const;
  float GetScale() const { return Scale; }
  void UpdateModelShaderMasks();
  void AdjustScaleAndPivot(float scaleDelta, const Vector& pivotDelta);
  // ---- end of models and animations ----

  // ---- associated cameras ----
  // A camera pose the template offers its objects: a local position and rotation (degrees) and
  // a view size (a game camera stands at size / tan(half the field of view) from the point).
  struct sAssociatedCamera {
    Vector position{0, 0, 0, 1};
    Vector rotation{0, 0, 0, 1};
    float size = 0;
    int32_t tag = -1;
    std::string name;  // at most 59 characters
  };
  // The first associated camera of the name (ignoring case) or of the tag; null for none.
  const sAssociatedCamera* FindAssociatedCamera(const char* name) const;
  const sAssociatedCamera* FindAssociatedCameraByTag(int32_t tag) const;
  std::list<sAssociatedCamera> associatedCameras;  // stable addresses for the game cameras
  sAssociatedCamera* AppendAssociatedCamera(const sAssociatedCamera& camera);
  sAssociatedCamera* InsertAssociatedCamera(const sAssociatedCamera& camera);  // at the head
  // False for a record that is not in the list.
  bool UnlinkAssociatedCamera(const sAssociatedCamera* camera);
  void DeleteAssociatedCameras() { associatedCameras.clear(); }
  // ---- end of associated cameras ----

  // ---- template file sections (MeshTemplateFile.cpp) ----
 private:
  // The model blocks from `word` on; false when the file has none of its version's form.
  bool ReadModelBlock(CTextReader& file, char* word, size_t size);
  bool ReadOldModelBlock(CTextReader& file, char* word, size_t size);
  // The data path of a model file the text names: a sub-object's below the data folder, any
  // other beside the template file, by its file name alone (a kind-2 line when the name had
  // folder parts). False, with a kind-1 line, for a sub-object name that would leave the data
  // folder or a name without a file name.
  bool MakeModelFilePath(std::string& out, const char* name) const;
  // Level 0 (the main model, kept as the model file) or level of detail 1..4 (a new model at
  // that distance) read from its file through the caches.
  void LoadModelFile(int level, const std::string& path, float distance);
  void ReadMaterialBlocks(CTextReader& file, char* word, size_t size);
  void ReadAssociatedCameras(CTextReader& file);
  // How the model block names the main model's file.
  std::string ModelFileText() const;
  void WriteModelBlock(std::string& file) const;
  void WriteMaterialBlocks(std::string& file) const;
  void WriteAssociatedCameras(std::string& file) const;

 public:
  // ---- end of template file sections ----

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
  // The GL name of that texture once bound (0 for none): what the environment-map pass of its
  // models reflects. environmentSlot is its texture slot, holding one load and one bind
  // reference (0 for none).
  unsigned environmentTexture = 0;
  int environmentSlot = 0;
  int32_t Use_Z_fill_for_blending = 1;
  float Push_strength = 300.0f;
  float Elasticity = 30.0f;
  float Dumping = 1.0f;

  bool initialised = false;
  Matrix modelMatrix;
  std::string meshFile;
  CMeshModel mainModel;
  std::unique_ptr<CMeshModel> lodModels[kLodLevels];
  float lodDistances[kLodLevels] = {50, 150, 250, 350};
  std::unique_ptr<CAnimationDefinition> animationSlots[kAnimationSlots];
  std::unique_ptr<CSoundKeyBlockList> soundBlocks[kAnimationSlots];

 private:
  // Reads a slot's sound keys from a plain file name beside the template.
  void ReadSoundKeysFile(const char* name, CSoundKeyBlockList& sounds);
  // The shared tail of every import: a unique name when the template has no file yet, the
  // ".xsi" source copied beside the template.
  void AdoptImportedFile(const char* path, const char* folder);
  // The slot's box over its animation, with the pose sized for the main model.
  void ComputeSlotBounds(CAnimationDefinition& definition);
  void DropEnvironmentTexture();
};

void DescribeMeshTemplate(CSchemaBuilder<CMeshTemplate>& fields);

// A model file read by the editor's importer (CMeshModel::Load): -1, with a kind-1 line, when it
// cannot be read.
int LoadImportedModel(CMeshModel& model, const char* path);
// The merged model (CMeshModel::BuildOptimized) of the objects' main models, each placed by its
// object's world matrix and named after the first object. Objects that are no mesh objects of a
// mesh template, and those whose template's model is the merged one, are left out; an object
// that is no obstacle gives its triangles no obstacle value, and the vertices of one whose
// template ignores its UV mapping are welded.
void BuildOptimized(CMeshModel& model, const std::vector<CBaseObject*>& objects, int skipDisabled);
// A slot's box line in a template file: the keyword, then the minimum and maximum x, y, z with
// eight decimals.
void AppendSlotBox(std::string& file, const char* keyword, const CBoundingBox& box);
