/*
 * Runs a mesh object from binding to removal. Binding a template sizes the poses, bone scales and
 * marker copies that later calls rely on, and status changes, activation and disabling then move
 * the object between the manager's lists. Playing channels, the Animated list and the computed
 * pose have to agree, so the methods that stop or resume the object handle them together. Marker
 * queries bring the pose up to date first, and script calls report whether the object outlived
 * them.
 */
#include "world/objects/MeshObject.h"

#include <cmath>

#include "core/Console.h"
#include "core/Random.h"
#include "mesh/animation/AnimationDefinition.h"
#include "mesh/MeshModel.h"
#include "properties/DescribedClassRow.h"
#include "script/LuaSystem.h"
#include "world/templates/MeshTemplate.h"
#include "world/manager/ObjectManager.h"

namespace {

const Matrix kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

// A slot of 0 or more means that the channel holds an animation; -1 and below mean none.
bool HoldsSlot(const CMeshObject& o) {
  return o.channels[0].slot >= 0 || o.channels[1].slot >= 0;
}

uint8_t HasLodModel(const CMeshTemplate& mesh) {
  for (const auto& model : mesh.lodModels)
    if (model) return 1;
  return 0;
}

// The posed marker matrices of the model into the object's copies.
void CopyMarkers(CMeshObject& o, const CMeshModel& model) {
  // Both limits are needed, as the object's array and the model's may differ in length; a marker
  // missing on either side is skipped.
  for (int i = 0; i < CMeshObject::kMarkers && i < kMountCount; ++i)
    if (o.markerMatrices[i] && model.mountMatrices[i]) *o.markerMatrices[i] = *model.mountMatrices[i];
}

}  // namespace

// The clock is read once, so the channels start with identical times.
CMeshObject::CMeshObject() {
  kind |= OBJ_MESH;
  eventCode = gEventNone;
  const CGameTime now = gGlobalTimer.GetTime();
  for (sAnimChannel& c : channels) {
    c = sAnimChannel();
    c.start = c.lastUpdate = c.origin = now;
  }
}

// The lists refer to this object, so it has to leave them before its memory goes. The manager may
// already be gone, hence the test.
CMeshObject::~CMeshObject() {
  if (CObjectManager* manager = gObjectManager) {
    manager->RemoveObjectFromAnimatedList(this);
    manager->RemoveObjectFromDCMeshesList(this);
    manager->RemoveObjectFromPlatformsList(this);
  }
}

CMeshTemplate* CMeshObject::GetMeshTemplate() const {
  return dynamic_cast<CMeshTemplate*>(Template);
}

void CMeshObject::BindTemplate(CBaseTemplate* t) {
  CBaseObject::BindTemplate(t);
  CMeshTemplate* mesh = GetMeshTemplate();
  if (!mesh) return;
  DCBehaviour = mesh->DC_behaviour;
  CMeshModel* model = mesh->GetMainModel();
  const int32_t nodes = model ? model->NodeCount() : 0;
  // Without a model the poses get no nodes and -1 for both body nodes.
  const int32_t upper = model ? model->namedNodes[NODE_BODY_UP] : -1;
  const int32_t lower = model ? model->namedNodes[NODE_BODY_DOWN] : -1;
  blendPose.Init(nodes, upper, lower);
  currentPose.Init(nodes, upper, lower);
  // The same id always draws the same scales, so a saved and reloaded crowd looks the same.
  RandomSetSeed(RANDOM_MESH_ANIMATION, int(id));
  // Each scale is 1 plus a random share of the modifier: a draw of 0.75 with a modifier of 0.2
  // gives (1.5 - 1) * 0.2 + 1 = 1.1, and a modifier of 0 leaves 1. The draws go x, y, z bone by
  // bone, so another draw in between would change the look of existing ids.
  boneScales.assign(size_t(nodes), Vector(1, 1, 1, 1));
  const Vector& modifier = mesh->Bone_randomizer_modifier;
  for (Vector& scale : boneScales) {
    scale.x = (2 * RandomFloat(RANDOM_MESH_ANIMATION) - 1) * modifier.x + 1;
    scale.y = (2 * RandomFloat(RANDOM_MESH_ANIMATION) - 1) * modifier.y + 1;
    scale.z = (2 * RandomFloat(RANDOM_MESH_ANIMATION) - 1) * modifier.z + 1;
  }
  // The template's textures are loaded and bound as an object takes it up: the drawing binds
  // each material's GL texture and would draw the bare material colour without it.
  mesh->LoadTextures();
  mesh->UploadTextures();
  mesh->UpdateEnvironmentMap();
  lodAvailable = HasLodModel(*mesh);
  // A second binding keeps the light maps and the images a pak put into them.
  for (int level = 0; level < kLightmapLevels; ++level)
    if (!lightmaps[level]) lightmaps[level] = std::make_unique<CMeshLightmap>(this, level);
  // The old pointers lead into markerBlock, so they are cleared along with it and stay null if the
  // new template has no model.
  markerBlock.clear();
  for (Matrix*& m : markerMatrices) m = nullptr;
  if (model) {
    int present = 0;
    for (int i = 0; i < kMarkers && i < kMountCount; ++i) present += model->mountMatrices[i] ? 1 : 0;
    // The block gets its full size before addresses into it are taken, because growing it later
    // would leave them dangling. With mounts 0 and 3 present it holds two matrices, and
    // markerMatrices[3] points at the second.
    markerBlock.assign(size_t(present), kIdentity);
    int next = 0;
    for (int i = 0; i < kMarkers && i < kMountCount; ++i)
      if (model->mountMatrices[i]) markerMatrices[i] = &markerBlock[size_t(next++)];
  }
}

// Scaling is uniform and follows x alone: (-2, 5, 7) becomes (-2, 2, 2). The sign survives on x,
// so a mesh can be mirrored but not stretched.
void CMeshObject::SetScale(const Vector& scale) {
  CBaseObject::SetScale(Vector(scale.x, std::fabs(scale.x), std::fabs(scale.x), 1));
}

// A character supplies its world box itself; for other meshes the own box is carried through
// renderMatrix. Either way worldBox is set before the base's update runs.
void CMeshObject::UpdateTileBox() {
  if (kind & OBJ_CHARACTER) {
    GetTileForm(worldBox);
  } else {
    CBoundingBox own;
    GetMyBoundingBox(own);
    worldBox.Reset();
    worldBox.Expand(own, renderMatrix);
  }
  CBaseObject::UpdateTileBox();
}

// The box comes from the first source that has a valid one: the animated box, then the main
// model's bounds, then the base object.
void CMeshObject::GetMyBoundingBox(CBoundingBox& box) const {
  if (animatedBox.IsValid()) {
    box = animatedBox;
    return;
  }
  CMeshTemplate* mesh = GetMeshTemplate();
  CMeshModel* model = mesh ? mesh->GetMainModel() : nullptr;
  if (model && model->bounds.IsValid()) {
    model->GetBoundingBox(box);
    return;
  }
  CBaseObject::GetMyBoundingBox(box);
}

void CMeshObject::Start(int64_t time) {
  Hidden = 0;
  CMeshTemplate* mesh = GetMeshTemplate();
  if (mesh && mesh->GetAnimationSet(0))
    PlayAnimation(0, CGameTime(time), PLAY_LOOPED | 2, gEventNone, 3, nullptr);
}

// The first animation slot counts here, while IsMovable accepts an animation in whichever slot.
bool CMeshObject::NeedsUpdate() const {
  if (CBaseObject::NeedsUpdate()) return true;
  const CMeshTemplate* mesh = GetMeshTemplate();
  if (!mesh) return false;
  return mesh->Has_dynamic_collisions || !mesh->LUA_initializer.empty() || mesh->animationSlots[0];
}

bool CMeshObject::IsMovable() const {
  if (const CMeshTemplate* mesh = GetMeshTemplate()) {
    if (mesh->Has_dynamic_collisions) return true;
    for (const auto& slot : mesh->animationSlots)
      if (slot) return true;
  }
  return CBaseObject::IsMovable();
}

// Disabling freezes an animated mesh in its present pose and takes it off the manager's lists;
// enabling poses it again and rejoins the collision lists. The result is true when the base says
// so, or when a disabled mesh was on one of the three lists.
bool CMeshObject::TotalDisable(bool flag, bool subtree) {
  CObjectManager* manager = gObjectManager;
  bool wasListed = false;
  if (manager && HoldsSlot(*this)) {
    // Marking the pose invalid before the branches below makes them work from a fresh one and not
    // from a cached one.
    manager->AddObjectToAnimatedList(this);
    currentPose.valid = 0;
    poseFlags = 0;
  }
  if (flag) {
    if (HoldsSlot(*this)) {
      // A step of 0 without events brings the channels to the present time, and the pose computed
      // next is the one the mesh keeps while disabled.
      Animate(gGlobalTimer.GetTime().Value, 0, PLAY_NO_EVENTS);
      ComputePose(true);
    }
    if (manager) {
      // Membership has to be asked before the removals below, which would make the answer false.
      wasListed = manager->IsOnDCMeshesList(this) || manager->IsOnPlatformsList(this) ||
                  manager->IsOnAnimatedList(this);
      LeaveCollisionLists();
      manager->RemoveObjectFromAnimatedList(this);
    }
  } else {
    ComputePose(false);
    JoinCollisionLists();
  }
  const bool base = CBaseObject::TotalDisable(flag, subtree);
  return base || (flag && wasListed);
}

// Status 2 just relists a mesh that holds an animation slot; status 0 does the full start, and
// other statuses end after the base's part. A transferred object keeps its channels' paused state,
// while others start unpaused.
void CMeshObject::OnStatus(int64_t time, int status, int transferred) {
  CBaseObject::OnStatus(time, status, transferred);
  CObjectManager* manager = gObjectManager;
  if (status == 2) {
    if (manager && HoldsSlot(*this)) manager->AddObjectToAnimatedList(this);
    return;
  }
  if (status != 0) return;
  if (CMeshTemplate* mesh = GetMeshTemplate()) DCBehaviour = mesh->DC_behaviour;
  if (!transferred)
    for (sAnimChannel& c : channels) c.paused = 0;
  highlight = 0;
  flareActive = 0;
  flareTexture = 0;
  flareSize = 0;
  for (float& f : flareColor) f = 1;
  flareStart = flareEnd = CGameTime();
  drawMainGeometry = 1;
  if (transferred) {
    const CGameTime now = gGlobalTimer.GetTime();
    for (sAnimChannel& c : channels) {
      // A transferred channel can carry a time that lies ahead of the present clock. With a start
      // at 90 and a clock at 10 it is set to the given time; a start at 5 is kept.
      if (c.start > now) c.start = CGameTime(time);
      if (c.origin > now) c.origin = CGameTime(time);
    }
  }
  if (CMeshTemplate* mesh = GetMeshTemplate()) lodAvailable = HasLodModel(*mesh);
  JoinCollisionLists();
  if (CMeshModel* model = GetCurrentMesh()) CopyMarkers(*this, *model);
}

// A mesh with an animation is listed and posed at once, without events, so the markers copied and
// the collision lists joined below follow its current state.
void CMeshObject::ResetForActivation() {
  CBaseObject::ResetForActivation();
  if (HoldsSlot(*this)) {
    if (gObjectManager) gObjectManager->AddObjectToAnimatedList(this);
    Animate(gGlobalTimer.GetTime().Value, 0, PLAY_NO_EVENTS);
    ComputePose(true);
  }
  if (CMeshModel* model = GetCurrentMesh()) CopyMarkers(*this, *model);
  JoinCollisionLists();
}

// Index 0 is the main model and 1 to kLodLevels map to lodModels[index - 1], which is why an index
// equal to kLodLevels is still in range.
CMeshModel* CMeshObject::GetLodMesh(int index) const {
  CMeshTemplate* mesh = GetMeshTemplate();
  if (!mesh || index < 0 || index > CMeshTemplate::kLodLevels) return nullptr;
  if (index == 0) return mesh->GetMainModel();
  // A level the template lacks has no mesh: per-level lists (lightmaps, vertex colours) skip
  // it rather than taking the main mesh's vertices for its own.
  return mesh->lodModels[index - 1].get();
}

// An index whose model is missing falls back to 0, so lodIndex does not select an empty level.
void CMeshObject::SetLodIndex(int index) {
  CMeshTemplate* mesh = GetMeshTemplate();
  const bool present = mesh && index >= 1 && index <= CMeshTemplate::kLodLevels &&
                       mesh->lodModels[index - 1];
  lodIndex = present ? index : 0;
}

CLightmapImage* CMeshObject::GetLightmapImage(int level) {
  return level >= 0 && level < kLightmapLevels ? lightmaps[level].get() : nullptr;
}

// Drawing uses level 0, and not before its image is marked as uploaded.
CMeshLightmap* CMeshObject::GetDrawnLightmap() const {
  CMeshLightmap* lightmap = lightmaps[0].get();
  return lightmap && lightmap->Uploaded ? lightmap : nullptr;
}

// The template and the object must both agree: either one can turn the light map off.
bool CMeshObject::UsesLightmap() const {
  const CMeshTemplate* mesh = GetMeshTemplate();
  return mesh && !mesh->Disable_lightmaps && mesh->Cast_lightmap_shadow && Cast_shadow;
}

bool CMeshObject::ReceivesLightmapShadow() const {
  const CMeshTemplate* mesh = GetMeshTemplate();
  return mesh && mesh->Receive_lightmap_shadow && Receive_shadow;
}

// Returns the marker in the world, its posed matrix under renderMatrix, or renderMatrix itself
// when the marker is absent. The pose is computed first because the marker copies depend on it.
Matrix CMeshObject::GetMarkerMatrix(int marker) {
  ComputePose(false);
  // Scripts pass any number: only the markers the model has give a marker matrix.
  if (marker >= 0 && marker < kMarkers && markerMatrices[marker]) {
    Matrix out;
    out.Mult(renderMatrix, *markerMatrices[marker]);
    return out;
  }
  return renderMatrix;
}

// Unlike GetMarkerMatrix this leaves out renderMatrix, so the result is relative to the model. The
// reference leads into markerBlock and does not outlast the next BindTemplate; for an absent
// marker it is the shared identity.
const Matrix& CMeshObject::GetMarkerMatrixPointer(int marker) {
  ComputePose(false);
  if (marker >= 0 && marker < kMarkers && markerMatrices[marker]) return *markerMatrices[marker];
  return kIdentity;
}

CVector3 CMeshObject::GetCenterUsingMarkers() {
  const int used[] = {18, 17, 16, 15};
  const Matrix* m15 = markerMatrices[15];
  // A translation of exactly zero counts as marker 15 not being placed, and the line-of-sight end
  // point then stands in for the centre.
  if (m15 && (m15->m[12] != 0 || m15->m[13] != 0 || m15->m[14] != 0)) {
    CVector3 sum(0, 0, 0);
    for (int marker : used) {
      // If 16, 17 or 18 is absent, GetMarkerMatrix yields renderMatrix, so the object's own
      // position enters the mean with a quarter of the weight.
      const Matrix world = GetMarkerMatrix(marker);
      sum = sum + CVector3(world.m[12], world.m[13], world.m[14]);
    }
    return sum * 0.25f;
  }
  Vector end;
  GetLOSEnd(end);
  return CVector3(end);
}

// False means that the script removed this object, and the caller must then return without
// touching its members. With no manager or script host nothing runs and the answer is true.
bool CMeshObject::CallScript(const char* method) {
  CObjectManager* manager = gObjectManager;
  if (!manager || !manager->ScriptHost) return true;
  // The stamp is taken while the object surely exists. After the call this may dangle, so it
  // serves as a mere key for the registry and no member is read.
  const uint64_t stamp = manager->Registry.GetStamp(this);
  manager->ScriptHost->CallMethod(this, method);
  return manager->Registry.IsAlive(this, stamp);
}

// Same contract as CallScript, with one text argument passed on to the method.
bool CMeshObject::CallScriptString(const char* method, const char* text) {
  CObjectManager* manager = gObjectManager;
  if (!manager || !manager->ScriptHost) return true;
  const uint64_t stamp = manager->Registry.GetStamp(this);
  manager->ScriptHost->CallMethodString(this, method, text);
  return manager->Registry.IsAlive(this, stamp);
}

namespace {

// The null entry ends the list of choices.
const char* const kObstacleNames[] = {"false", "true", "Use template default", nullptr};

}  // namespace

void DescribeMeshObject(CSchemaBuilder<CMeshObject>& fields) {
  using M = CMeshObject;
  fields.CheckChoiceRanges();
  fields.Section("Mesh_properties");
  fields.Bool<&M::Cast_shadow>("Cast_shadow");
  fields.Bool<&M::Receive_shadow>("Receive_shadow");
  fields.Enum<&M::Obstacle>("Obstacle", kObstacleNames);
  fields.Bool<&M::collidesWithOtherObject>("collidesWithOtherObject", FIELD_EDITOR);
  fields.Int<&M::s_meshobject_blk1_begin>("s_meshobject_blk1_begin", FIELD_BLOCK_MARKER);
  fields.Int<&M::Pak_lightmap_offset>("Pak_lightmap_offset", FIELD_SYSTEM);
  fields.Int<&M::Pak_texture_offset>("Pak_texture_offset", FIELD_SYSTEM);
  fields.Int<&M::Pak_colors_offset>("Pak_colors_offset", FIELD_SYSTEM);
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CMeshObject, CBaseObject, DescribeMeshObject> kMeshObjectRow("CMeshObject",
                                                                                      11);

}  // namespace
