// The mesh object: a mesh template's model placed in the world. It plays the template's
// animation slots on two channels (channel 0 on body part 1 or the whole model, channel 1 on
// body part 2), raises the end-of-animation event and script call, keeps its own pose and random
// bone scales, collides dynamically with characters, carries riders as a platform, saves its
// state with the game and draws its template's model through its geometry set.
//
// Split by concern: MeshObject.cpp (binding, lifecycle, markers), MeshObjectAnimation.cpp (the
// channels and posing), MeshObjectSerialize.cpp (saved state), MeshObjectCollisions.cpp
// (collisions and platforms), MeshObjectGeometry.cpp (geometry sets and their render shaders),
// MeshObjectDraw.cpp (level of detail, drawing, lights, shadows, the vertex flare and the
// drawing queries). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/GlobalTimer.h"
#include "core/RepeatedWarning.h"
#include "mesh/animation/AnimPose.h"
#include "world/objects/BaseObject.h"
#include "world/objects/MeshGeometry.h"
#include "world/lightmaps/MeshLightmap.h"
#include "world/objects/MeshShadow.h"

class CAnimationDefinition;
class CAnimationSet;
class CBaseCharacterObject;
class CListedCharacter;
class CLightmapImage;
class CMeshLightmap;
class CMeshModel;
class CMeshTemplate;
class CVertexData;
struct sRayShootTriangleInfo;

// One animation channel.
struct sAnimChannel {
  int32_t slot = -1;            // the template's animation slot; -1 none
  int32_t definitionSlot = -1;  // the slot the definition names for this channel; -1 none
  float playTime = 0;           // seconds for one play, randomised at the start
  int32_t previousSlot = -1;    // the looped slot played before; -1 none
  float previousOrigin = 0;     // seconds: where that slot's phase counted from
  uint8_t looped = 0;
  uint8_t blendIn = 1;
  uint8_t paused = 0;
  float startPosition = 0;  // animation seconds at activation
  float time = 0;           // animation seconds now
  CGameTime start;          // game time of activation
  CGameTime lastUpdate;
  CGameTime origin;  // the time the phase counts from
};

class CMeshObject : public CBaseObject {
 public:
  CMeshObject();
  // Leaves the Animated, DCMeshes and Platforms lists.
  ~CMeshObject() override;
  ITEM_CLASS(CMeshObject)

  enum : int32_t { OBSTACLE_FALSE = 0, OBSTACLE_TRUE = 1, OBSTACLE_TEMPLATE_DEFAULT = 2 };
  // PlayAnimation's flags.
  enum : int {
    PLAY_LOOPED = 1,
    PLAY_NO_EVENTS = 4,       // keep the phase of a new start; Animate raises nothing
    PLAY_NO_BLEND = 8,
    PLAY_ANIMATE_NOW = 0x20,
  };
  // The pose flags: what ComputePose did this frame.
  enum : uint8_t { POSE_UPDATE = 1, POSE_DRAWING = 2 };
  static constexpr int kChannels = 2;
  static constexpr int kMarkers = 20;

  // The property block, in schema order; the saved block "mo_1" starts at its marker.
  int32_t Cast_shadow = 1;
  int32_t Receive_shadow = 1;
  int32_t Obstacle = OBSTACLE_TEMPLATE_DEFAULT;
  int32_t collidesWithOtherObject = 0;
  int32_t s_meshobject_blk1_begin = 0;
  int32_t Pak_lightmap_offset = -1;
  int32_t Pak_texture_offset = -1;
  int32_t Pak_colors_offset = -1;

  // ---- overrides of the base object ----
  // Binds the template, sizes the poses, draws the bone scales (random stream 0 seeded with the
  // id) and makes the marker block.
  void BindTemplate(CBaseTemplate* t) override;
  // DrawGeometry with the front-face winding swapped around it for a mirrored object.
  void Draw(int kind) override;
  // Mesh objects scale uniformly; the sign of x mirrors.
  void SetScale(const Vector& scale) override;
  void GetGlobalBB(CBoundingBox& box) const override { box = worldBox; }
  void UpdateTileBox() override;
  void Animate(int64_t now, float step, int flags) override;
  void Start(int64_t time) override;
  void Stop(int64_t time) override { Hidden = 1; }
  void GetMyBoundingBox(CBoundingBox& box) const override;
  bool TotalDisable(bool flag, bool subtree) override;
  bool NeedsUpdate() const override;
  void OnStatus(int64_t time, int status, int transferred) override;
  int GetStateSize() const override { return int(sizeof(CMeshObject)); }
  // The base items, "mo_1", "eASc", the shadow model's, and for platforms the riders.
  void Serialize(CChunkFile& file) override;
  void ResetForActivation() override;
  bool IsMovable() const override;
  // Platforms carry their riders along (MeshObjectCollisions.cpp).
  void SetPosition(const Vector& point) override;
  void SetRotation(const Vector& angles) override;

  // ---- animation (MeshObjectAnimation.cpp) ----
  // Plays the named slot on both channels from the start time; the play time, or 0.
  virtual int ActivateAnimation(const char* name, int flags, const char* scriptCall,
                                const CGameTime& start);
  // Plays the slot on the channels of bodyParts (1 channel 0, 2 channel 1); the definition's
  // play time, or 0 when nothing started.
  virtual float PlayAnimation(int slot, const CGameTime& start, int flags, int32_t event,
                              int bodyParts, const char* scriptCall);
  virtual float CopyChannel(int from, int to, const CGameTime& start);
  virtual void ReverseAnimation(bool reverse) { reverseAnimation = reverse; }
  void PauseAnimation(bool pause);
  // The play time of the named slot's definition; 0 for none.
  virtual float GetAnimationTime(const char* name);
  // Poses the model once per frame for each purpose (true: drawing, with the vertices). False
  // for an object that is not animated.
  virtual bool ComputePose(bool withVertices);
  // The object's own vertex data that ComputePose(true) poses the model into and whose triangles
  // collide; null while the object has none (the model then poses its own vertices).
  virtual CVertexData* GetPoseVertexData() { return geometry.vertexData; }
  virtual void ResetAnimations();
  virtual void UpdatePlantSway(float step);
  CAnimationSet* GetCurrentAnimationSet() const;
  CAnimationDefinition* GetCurrentDefinition() const;
  // ---- end of animation ----

  // Binds the shadow model by template file name; a name that finds no mesh template leaves the
  // object without one.
  virtual void UseShadow(const char* templateFile) { shadowMesh.BindByName(templateFile, this); }
  int GetMeshTriangleMaterial(int triangle) const;
  // The environment material a collision with triangle t reports: the default 0 for a triangle in
  // no material, without the script query's console line (the map asks every frame).
  uint8_t GetTriangleGroundMaterial(int triangle) const;
  // The corners of triangle t of the current mesh as the last pose left them, in object space.
  bool GetPosedTriangle(int32_t triangle, float corners[9]);
  // Markers: below 20 and present in the model, the posed marker matrix times the world matrix;
  // any other number (negative ones included) the world matrix. Scripts reach these two as
  // GetMountPosition and GetPureMountPosition.
  virtual Matrix GetMarkerMatrix(int marker);
  // The object's own copy of the posed marker, or the shared identity for a marker the model
  // lacks; valid until the object's next pose.
  virtual const Matrix& GetMarkerMatrixPointer(int marker);
  // Marker 5 is a weapon model's barrel.
  Matrix GetMarker5Matrix() { return GetMarkerMatrix(5); }
  virtual CVector3 GetCenterUsingMarkers();
  int GetMeshTriangleCount() const;

  // Lightmaps. The model drawn now (see the drawing below); whether the object takes part in lightmapping (casts lightmap shadows: its template's switch
  // and its own); the lightmap of the main mesh (level 0) or a level-of-detail mesh (1 to 4),
  // null before the template is bound.
  static constexpr int kLightmapLevels = 5;
  std::unique_ptr<CMeshLightmap> lightmaps[kLightmapLevels];
  // 1 leaves the object out of the light-map computation.
  int32_t lightmapExcluded = 0;
  // Non-zero: the object is marked for a computation of the marked lightmaps only.
  int32_t lightmapMark = 0;
  // The level-0 light map when an image has been uploaded into it, else null: a plain mesh
  // without its light map yet is lit like the other kinds.
  CMeshLightmap* GetDrawnLightmap() const;
  virtual CMeshModel* GetCurrentMesh() const;
  // What the projected shadow and the vertex flare of a character read, which the character
  // code keeps: the object the shadow is cast for (a carried character's carrier), the ground
  // plane the shadow falls on (a, b, c, d of a x + b y + c z + d = 0; false leaves the plane as
  // given: only characters keep one) and the flare's height above the position.
  virtual CBaseObject* GetShadowOwner() { return this; }
  virtual bool GetShadowPlane(Vector& plane) const { return false; }
  virtual float GetFlareHeight() const { return 0.0f; }
  // The main mesh for 0, the template's level-of-detail mesh for 1 to 4; null for a level the
  // template lacks.
  CMeshModel* GetLodMesh(int index) const;
  void SetLodIndex(int index);
  virtual bool UsesLightmap() const;
  // Whether the baked light map shows the shadows other objects cast on it (template and object).
  bool ReceivesLightmapShadow() const;
  virtual CLightmapImage* GetLightmapImage(int level);
  CMeshTemplate* GetMeshTemplate() const;

  // ---- collisions and platforms (MeshObjectCollisions.cpp) ----
  // Whether the mesh collides statically: never with dynamic collisions or when destroyable;
  // else by Obstacle (2: the template's Has_static_collisions).
  virtual bool IsObstacle() const;
  // Whether dynamic collisions concern the character (player only, class words).
  bool PassesCollisionFilter(const CBaseCharacterObject* character) const;
  // The ray start + t (end - start), t > 0 (past end too); the flags choose the obstacle values
  // skipped (0x8000 keeps 0, 0x400 skips 2, 0x40000 skips 2 and 4) and 0x2000 takes the first
  // hit in triangle order instead of the nearest.
  bool IntersectRay(const Vector& start, const Vector& end, sRayShootTriangleInfo& hit,
                    int flags);
  bool IsAnyTriangleInTileBox(const COctBox& tileBox);
  // Whether a character stops the object this frame; kills and ignores by the DC behaviour.
  bool TestCharacterCollisions(float step);
  void PushCharacters(const Vector& newPosition);
  void FreeStuckCharacter(CListedCharacter* character, const Vector& position);
  // Joins the DCMeshes and Platforms lists as the template asks.
  void JoinCollisionLists();
  void LeaveCollisionLists();
  // An animated platform follows its geometry: placed again, and every rider steps once.
  void ReplacePlatform();
  bool IsPlatform() const;
  // The riders that are live characters.
  void AddRider(CListedCharacter* character);
  void RemoveRider(const CBaseObject* character);
  // ---- end of collisions and platforms ----

  // ---- geometry and drawing (MeshObjectGeometry.cpp, MeshObjectDraw.cpp) ----
  // The model drawing operations the object chooses among (a seam so that tests can record
  // which ones a view mode draws).
  enum eModelDraw : int {
    MODEL_DRAW_WIREFRAME = 0,  // edges only, in the current colour
    MODEL_DRAW_LIT,            // lit triangles
    MODEL_DRAW_LIT_PASSES,     // lit with the material passes
    MODEL_DRAW_COLORED,        // with the passes in one colour
    MODEL_DRAW_TEXTURED,       // the light map's texture over its coordinates
    MODEL_DRAW_LIGHTMAPPED,    // lit by the light map only
    MODEL_DRAW_LIT_OR_LIGHTMAPPED,
    MODEL_DRAW_TRIANGLES,      // the bare triangles
    MODEL_DRAW_BOX,            // the animated bounding box
    MODEL_DRAW_HIERARCHY,
    MODEL_DRAW_NORMALS,
    MODEL_DRAW_CENTER,
    MODEL_DRAW_SHADOW_VOLUME,  // from the light (object space) in `light`
  };
  struct sModelDrawArgs {
    const float* colour = nullptr;
    int blendMode = 0;
    const CMeshLightmap* lightmap = nullptr;
    const float* light = nullptr;
  };

  // Fills the main geometry set and builds it under the object's name.
  void PostInitHook() override;
  // The renderer's geometry refresh: the main set built again.
  void RebuildGeometry() override;
  // Drops the main set's chains and vertex data before leaving the scene.
  void RemoveFromScene() override;
  // Builds the vertex data and render shaders of a geometry set from its template's main model
  // under the name (the shadow mesh's sets are named "sh:<template>").
  virtual void SetupGeometry(sMeshGeometry& set, const char* name);
  // The same for a set that no object owns (an effect showing a template): it is drawn through
  // its own matrix. Its release gives the template's reference back.
  static void SetupDetachedGeometry(sMeshGeometry& set, const char* name);
  static void ReleaseDetachedGeometry(sMeshGeometry& set);
  // The render shader of one material of the set: a ".matsh" shader of that name, else the
  // default one for the material; it replaces the shader that drew the material before.
  // Nothing without vertex data or for an index outside the materials (negative ones too).
  static void SetMaterialShader(sMeshGeometry& set, const char* shaderName, int material, bool stamp);
  void SetShaderByMaterialName(sMeshGeometry& set, const char* shaderName,
                               const char* materialName, bool stamp);
  // Every material from first to last, both included, on the main set.
  virtual void SetShaderByRange(const char* shader, int first, int last, bool stamp);
  // Hides or shows the material's index group in the main set.
  virtual void DisableMaterial(int material, bool hidden);

  bool IsVisible(int kind, int options) override;
  void DrawTransformed(int kind) override;
  // Kind 10 queues the game view's chains, kind 11 the tile view; other kinds draw the
  // materials of the pass (the object manager's stage: 0 opaque and environment, 1 blended,
  // 2 additive) directly.
  void Render(int kind, int pass) override;
  // The direct drawing of one view mode.
  virtual void DrawGeometry(int kind);
  void DrawShadow() override;
  // The three lighting hooks the drawing calls, each a light list made for one draw: the scene
  // ambient around the object's box, black ambient around it, and the scene ambient with no
  // lights. With dynamicOnly the black-ambient list takes only the lights that no light map
  // holds (the queued light-mapped set adds them to its baked light). Kinds that light
  // themselves otherwise (characters) put their own in place.
  virtual void GatherCharacterLights();
  virtual void GatherObjectLights(bool dynamicOnly = false);
  virtual void ApplyLights();
  void BuildLightmaps();
  // The level of detail for the camera distance: the present level with the largest switch
  // distance not above it (the first of equal ones); levels at distance 0 or less never.
  int ChooseLod(float distance) const;
  void ChooseLod() { lodIndex = ChooseLod(HalvorinDistanceFromCamera()); }
  // The planar shadow matrix of the light onto the plane, in column-major order, raised by
  // raiseY; false (out untouched) when the light runs parallel to the plane or a value is not
  // finite.
  static bool BuildProjectedShadowMatrix(const Vector& plane, const Vector& light, float raiseY,
                                         Matrix& out);
  // The vertex flare's quads into the effects pool; false when the pool ran full.
  bool DrawVertexFlare(const CGameTime& now);
  // Drawing queries.
  int GetTriangleVertices(int index, float out[9]) const;
  virtual int GetMaterialCount() const;
  int GetTotalTextureSize() const;
  // The dispatch to the model's drawing.
  virtual void DrawModel(CMeshModel& model, eModelDraw operation, const sModelDrawArgs& args);

  // The game's dialog-camera flag: 1 while the game camera is in dialog mode (the application
  // sets it).
  static inline int32_t DialogCameraMode = 0;
  sMeshGeometry geometry;
  float opacity = 1;  // the fade's own factor, multiplied onto the blend records'
  // ---- end of geometry and drawing ----

  int32_t DCBehaviour = 0;  // 0 stops during collision, 1 kills a character, 2 ignores it
  uint8_t reverseAnimation = 0;
  int32_t lodIndex = 0;
  CBoundingBox animatedBox;
  CBoundingBox worldBox;
  sAnimChannel channels[kChannels];
  int32_t eventCode = 0;  // the event raised when the animation ends; NONE for none
  sAnimPose blendPose;
  sAnimPose currentPose;
  std::vector<Vector> boneScales;  // per model node; x, y, z used
  uint8_t poseFlags = 0;
  // Set each time the drawing pose wrote fresh vertices into GetPoseVertexData; whoever copies
  // them (an effect's ghost copy) clears it.
  uint8_t poseVerticesUpdated = 0;
  float frameStep = 0;  // the last Animate's step, for the plant bone's swing
  uint8_t highlight = 0;
  float highlightAlpha = 0;
  uint8_t flareActive = 0;
  int32_t flareTexture = 0;
  float flareSize = 0;
  float flareColor[4] = {1, 1, 1, 1};
  CGameTime flareStart, flareEnd;
  uint8_t drawMainGeometry = 1;
  // 1 while a user-interface window draws the object under its own camera and light: the
  // drawing then keeps the lights the window set instead of gathering the scene's.
  uint8_t windowDrawing = 0;
  uint8_t lodAvailable = 0;
  std::string pendingScriptCall;  // empty for none
  // The warnings the frame step would repeat every frame; the causes are the channels played
  // with no animation in them (cause = channel).
  CRepeatedWarning repeatedWarnings;
  // The posed marker matrices of the markers the model has; null for absent ones.
  Matrix* markerMatrices[kMarkers] = {};
  std::vector<Matrix> markerBlock;
  // The plant bone's swing (x and z), and where the followed object stood last frame.
  float plantBend[2] = {0, 0};
  float plantVelocity[2] = {0, 0};
  uint8_t plantSwinging = 0;
  CVector3 plantLastFollowed{0, 0, 0};
  uint8_t plantHasLast = 0;
  // The characters standing on the platform (object references; not owned).
  std::vector<CBaseObject*> riders;

  CMeshShadow shadowMesh;

  sListNode<CMeshObject> DCMeshesNode;
  sListNode<CMeshObject> PlatformsNode;

 protected:
  // The script method on the object; false when the call deleted the object.
  bool CallScript(const char* method);
  bool CallScriptString(const char* method, const char* text);
  // Raises the recorded event (if any) and makes the pending script call (if any); false when
  // the object died in them.
  bool RaiseEndOfAnimation(const sEValue& source, const sEValue& object);

 private:
  // The game view's steps (MeshObjectDraw.cpp).
  void RenderGameView();
  void QueueProjectedShadow(float fade);
  // The stencil shadow volume from the light, in the space of the vertices it is built from and
  // drawn with their placement.
  void QueueShadowVolume();
  void DrawTileBox();
  void ApplyChannel(int c, int mask, bool withVertices, CMeshModel& model, bool& applied);
  // Hands the channels to the sound thread, which plays their sound keys where the object stands.
  void TellSoundStubChannels();
  // The object's own set stays where it was built when static; any other set follows its matrix.
  static void BuildGeometrySet(sMeshGeometry& set, const char* name, bool objectsOwnSet);
};

void DescribeMeshObject(CSchemaBuilder<CMeshObject>& fields);

// The definition in the slot of the object's mesh template; null for none or a slot outside.
CAnimationDefinition* MeshDefinition(const CMeshObject& o, int slot);
