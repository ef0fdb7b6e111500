/*
 * Turns an object's step into a script call when it crosses the surface of a trigger volume. The
 * old and new positions are tested against the shape, and a change between outside and inside goes
 * to RaiseCrossing, which calls the enter or exit handler on the receiver. A static box is filed
 * in the terrain slots of its world extent and remembers them in BlockRange, so the old filing
 * must be taken back before a new one replaces that range; a moveable box goes on a manager list
 * instead. The receiver is a pointer paired with a life stamp, so it is read through GetReceiver
 * and written through SetReceiver. The remaining code resizes a box by a dragged face, draws it
 * and transfers its property block.
 */
#include "world/objects/TestBoxObject.h"

#include <cmath>
#include <cstring>

#include "properties/DescribedClassRow.h"
#include "properties/RenderingFeel.h"
#include "render/Frame.h"
#include "render/GLProjection.h"
#include "render/Gizmos.h"
#include "render/RenderPass.h"
#include "render/RenderState.h"
#include "script/LuaSystem.h"
#include "terrain/Terrain.h"
#include "world/manager/ObjectBlock.h"
#include "world/manager/ObjectManager.h"
#include "world/scene/Sector.h"
#include "world/manager/WorldDialogs.h"

namespace {

// The block of a world coordinate, clamped to the grid while still a float: a far, infinite or
// NaN coordinate never reaches the integer conversion (NaN takes block 0).
int ClampedBlock(float coordinate) {
  const float q = std::floor(coordinate / CTerrain::kBlockSize);
  // Every comparison with NaN is false, so the negated form sends NaN to block 0; written as q <=
  // 0 it would let NaN through to the cast.
  if (!(q > 0.0f)) return 0;
  // Compared as a float, so that infinity and values too large for an int take the last block
  // before the conversion.
  if (q >= float(CTerrain::kGridSize - 1)) return CTerrain::kGridSize - 1;
  return int(q);
}

// Case counts and only the first three characters are compared: "SYS_1" matches, "sys_1" does not.
bool IsSystemBox(const CBaseObject* box) { return std::strncmp(box->Name, "SYS", 3) == 0; }

// The cast gives null for a null pointer and for objects of other classes, so a mixed child list
// can be walked with this one test.
const CTestBoxObject* AsIntegratedChild(const CBaseObject* o) {
  const auto* box = dynamic_cast<const CTestBoxObject*>(o);
  return box && box->Integrate_with_parent ? box : nullptr;
}

// The face handle's axis (0 x, 1 y, 2 z) and side (+1 the plus face, -1 the minus face); axis -1
// for a code that is none of the six.
struct sFaceHandle {
  int axis;
  float side;
};
// The side is a factor for half the Size, so that one formula serves both faces of an axis.
sFaceHandle FaceHandleOf(uint32_t code) {
  switch (code) {
    case CTestBoxObject::HANDLE_MINUS_X: return {0, -1};
    case CTestBoxObject::HANDLE_PLUS_Z: return {2, 1};
    case CTestBoxObject::HANDLE_PLUS_Y: return {1, 1};
    case CTestBoxObject::HANDLE_MINUS_Z: return {2, -1};
    case CTestBoxObject::HANDLE_MINUS_Y: return {1, -1};
    case CTestBoxObject::HANDLE_PLUS_X: return {0, 1};
    default: return {-1, 0};
  }
}
// These are the same six codes that FaceHandleOf accepts. The two must change together: a code
// missing there has no axis, so its handle would be drawn at the box's centre and SetFaceHandle
// would clear it.
constexpr uint32_t kFaceHandles[6] = {
    CTestBoxObject::HANDLE_MINUS_X, CTestBoxObject::HANDLE_PLUS_Z,
    CTestBoxObject::HANDLE_PLUS_Y,  CTestBoxObject::HANDLE_MINUS_Z,
    CTestBoxObject::HANDLE_MINUS_Y, CTestBoxObject::HANDLE_PLUS_X};

// Anything but 0 or 1 picks z, so a caller has to rule out the axis -1 of FaceHandleOf first.
float& Component(Vector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
float Component(const Vector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// The centre of the handle's face in the box's own space.
Vector FaceCentre(const Vector& size, uint32_t code) {
  Vector centre(0, 0, 0, 1);
  const sFaceHandle h = FaceHandleOf(code);
  // With Size.x 20, HANDLE_MINUS_X gives -1 * 20 * 0.5, the point (-10, 0, 0). A code without an
  // axis leaves the box's centre.
  if (h.axis >= 0) Component(centre, h.axis) = h.side * Component(size, h.axis) * 0.5f;
  return centre;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life and lists

CTestBoxObject::CTestBoxObject() {
  // ComputeReceiver and TestMovement recognise a parent box by this bit, without a cast.
  kind |= OBJ_TEST_BOX;
  displayColor = Vector(0, 0.5f, 0, 1);
  // The base's construction filed the object by its plain box before it was a trigger box; a
  // box is filed by its own rule, from its start on.
  UnregisterFromBlocks();
}

CTestBoxObject::~CTestBoxObject() {
  // Without a manager there are no lists to leave, and UnregisterFromBlocks then just clears the
  // remembered range.
  if (CObjectManager* manager = gObjectManager) {
    manager->RemoveObjectFromTestBoxesList(this);
    manager->RemoveObjectFromMoveableTestBoxesList(this);
  }
  UnregisterFromBlocks();
}

void CTestBoxObject::BindTemplate(CBaseTemplate* t) {
  CBaseObject::BindTemplate(t);
  // SetMoveable later takes membership of this list as the sign that the box is in play.
  if (gObjectManager) gObjectManager->AddObjectToTestBoxesList(this);
}

void CTestBoxObject::UpdateProperties() {
  CBaseObject::UpdateProperties();
  // An exact comparison is enough because the reset below writes exactly 1, so a second call
  // leaves here without another UpdateLocation.
  if (Scale.x == 1 && Scale.y == 1 && Scale.z == 1) return;
  Scale = Vector(1, 1, 1, 1);
  UpdateLocation();
}

void CTestSphereObject::UpdateProperties() {
  CTestBoxObject::UpdateProperties();
  // Runs after the base has read the properties, so the saved radius follows Size: a Size.x of 20
  // gives 400.
  squaredRadius = Size.x * Size.x;
}

// Acts on status 0 alone. A transferred box just rejoins the manager's lists; its receiver and its
// block filing stay as they are.
void CTestBoxObject::OnStatus(int64_t time, int status, int transferred) {
  CBaseObject::OnStatus(time, status, transferred);
  CObjectManager* manager = gObjectManager;
  if (status != 0 || !manager) return;
  if (transferred) {
    manager->AddObjectToTestBoxesList(this);
    if (Moveable) manager->AddObjectToMoveableTestBoxesList(this);
    return;
  }
  // Characters' action spheres register themselves.
  if (IsSystemBox(this)) return;
  // Only an integrated box derives its receiver from its parents here; without the flag the one
  // already set is kept.
  if (Integrate_with_parent) ComputeReceiver();
  // SetPosition refiles a box only while Moveable is off, so a moveable box filed here would leave
  // stale slots behind as it moves.
  if (Moveable) {
    manager->AddObjectToMoveableTestBoxesList(this);
  } else {
    RegisterInBlocks();
  }
}

void CTestBoxObject::ResetForActivation() {
  CBaseObject::ResetForActivation();
  // The receiver came back from the file as a pointer; its life stamp is today's.
  SetReceiver(receiver);
  CObjectManager* manager = gObjectManager;
  if (!manager) return;
  // System boxes join the lists here but are not filed in blocks, in line with OnStatus, which
  // files none of them either.
  if (IsSystemBox(this)) {
    manager->AddObjectToTestBoxesList(this);
    if (Moveable) manager->AddObjectToMoveableTestBoxesList(this);
  } else if (Moveable) {
    manager->AddObjectToMoveableTestBoxesList(this);
  } else {
    RegisterInBlocks();
  }
}

void CTestBoxObject::RemoveFromScene() {
  if (CObjectManager* manager = gObjectManager) {
    manager->RemoveObjectFromTestBoxesList(this);
    manager->RemoveObjectFromMoveableTestBoxesList(this);
  }
  CBaseObject::RemoveFromScene();
}

// ---------------------------------------------------------------------------------------------
// Receiver

CBaseObject* CTestBoxObject::GetReceiver() const {
  const CObjectManager* manager = gObjectManager;
  // Without a manager no registry can vouch for the pointer, so the answer is null. The stamp also
  // tells the receiver from a later object created at the same address.
  if (!receiver || !manager || !manager->Registry.IsAlive(receiver, receiverStamp)) return nullptr;
  return receiver;
}

// Pointer and stamp change together. Writing the pointer alone would leave the stamp of another
// life, and GetReceiver would then refuse the new object.
void CTestBoxObject::SetReceiver(CBaseObject* object) {
  receiver = object;
  receiverStamp = object && gObjectManager ? gObjectManager->Registry.GetStamp(object) : 0;
}

void CTestBoxObject::ComputeReceiver() {
  CBaseObject* current = this;
  CBaseObject* found = nullptr;
  // Climbs through an unbroken chain of boxes and keeps the outermost. For a box in a box in a
  // door, found ends as the outer box and current as the door.
  while (current && (current->kind & OBJ_TEST_BOX)) {
    found = current;
    current = current->belongsTo;
  }
  // The object above the chain takes over only when this box's own Send_events_to_parent_object is
  // on, and a scene never does. In the example the door receives the events with the flag on, the
  // outer box with it off.
  if (current && !(current->kind & OBJ_SCENE) && Send_events_to_parent_object) found = current;
  SetReceiver(found);
}

void CTestBoxObject::ReplaceReference(uint32_t oldID, uint32_t newID) {
  CBaseObject::ReplaceReference(oldID, newID);
  CBaseObject* current = GetReceiver();
  CBaseObject* replacement = ReplacedReference(current, oldID, newID);
  // An unchanged receiver is not set again, so it keeps the stamp taken when it was first set.
  if (replacement != current) SetReceiver(replacement);
}

// ---------------------------------------------------------------------------------------------
// Shapes

bool CTestBoxObject::In(const CVector3& p) const {
  // A point exactly on a face counts as outside: with Size.x 20, an x of 9.9 is in and 10 is out.
  // A NaN coordinate is outside too.
  return std::fabs(p.x) < Size.x * 0.5f && std::fabs(p.y) < Size.y * 0.5f &&
         std::fabs(p.z) < Size.z * 0.5f;
}

// The radius is Size's first value, read at the moment: a Size written directly (a script's
// field write) counts at once.
bool CTestSphereObject::In(const CVector3& p) const { return p.length2() < Size.x * Size.x; }

// The world point travels beside the local one because each child converts it with its own inverse
// matrix. IsInsideV leads back here, so a grandchild counts as long as each box on the way down to
// it is integrated.
bool CTestBoxObject::IsInsideLocal(const Vector& local, const Vector& world) const {
  if (In(CVector3(local))) return true;
  for (const CBaseObject* o = objfirst; o; o = o->next) {
    const CTestBoxObject* child = AsIntegratedChild(o);
    if (child && child->IsInsideV(world)) return true;
  }
  return false;
}

bool CTestBoxObject::IsInsideV(const Vector& point) const {
  // The w is forced to 1 so that the matrix's translation applies whatever w the caller passed.
  const Vector world(point.x, point.y, point.z, 1);
  return IsInsideLocal(inverseRenderMatrix * world, world);
}

bool CTestBoxObject::IsInside(const CBaseObject* object) const {
  // The translation of the render matrix is the world position; Position is relative to the parent
  // and would be wrong for an attached object.
  return object && IsInsideV(object->renderMatrix[3]);
}

// Covers this box's own Size in its own space. Integrated children are left out here, unlike in
// GetWorldExtent.
void CTestBoxObject::GetMyBoundingBox(CBoundingBox& box) const {
  box.min.Set(-Size.x * 0.5f, -Size.y * 0.5f, -Size.z * 0.5f, 1);
  box.max.Set(Size.x * 0.5f, Size.y * 0.5f, Size.z * 0.5f, 1);
}

// ---------------------------------------------------------------------------------------------
// Events

bool CTestBoxObject::IsPlayer(const CBaseObject* object) {
  return object && object->IsOnPlayerCharactersList();
}

bool CTestBoxObject::IsActionSphereOf(int index) const {
  return belongsTo && belongsTo->HasActionSphere(this, index);
}

bool CTestBoxObject::TestMovement(CBaseObject* object, const Vector& oldPosition,
                                  const Vector& newPosition) {
  // The parent box already includes this one through IsInsideLocal. Testing it again would raise a
  // second event for the same crossing.
  if (Integrate_with_parent && belongsTo && (belongsTo->kind & OBJ_TEST_BOX)) return true;
  if (Check_for_player_only && !IsPlayer(object)) return false;
  // Both positions are tested against the box where it stands now, so a movement of the box itself
  // is not taken into account.
  return RaiseCrossing(object, IsInsideV(oldPosition), IsInsideV(newPosition));
}

// The roles are turned round compared with TestMovement: the sphere's centre makes the step and
// the other object is taken as standing still.
bool CTestSphereObject::TestMovementAround(CBaseObject* other, const Vector& oldPosition,
                                           const Vector& newPosition) {
  if (Integrate_with_parent && belongsTo && (belongsTo->kind & OBJ_TEST_BOX)) return true;
  if (Check_for_player_only && !IsPlayer(other)) return false;
  // This comes after the player test, so a null object gives false when the sphere listens to the
  // player alone and true otherwise.
  if (!other) return true;
  const CVector3 at(other->Position);
  // With Size.x 20 the limit is 400. An owner who comes from 25 units away to 15 goes from 625 to
  // 225, so was is false, now is true and the enter handler is due.
  const float reach = Size.x * Size.x;
  const bool was = (at - CVector3(oldPosition)).length2() < reach;
  const bool now = (at - CVector3(newPosition)).length2() < reach;
  return RaiseCrossing(other, was, now);
}

bool CTestBoxObject::RaiseCrossing(CBaseObject* object, bool was, bool now) {
  // A step that begins and ends on the same side raises nothing, even if it passed right through
  // the volume in between.
  if (was == now) return true;
  const bool entering = now;
  const std::string& handler = entering ? Enter_event_handler : Exit_event_handler;
  CBaseObject* target = GetReceiver();
  // Leaving here skips the dialog below as well, so a sphere opens it only with an enter handler
  // named and a living receiver.
  if (handler.empty() || !target) return true;
  // A character's first action sphere opens its owner's dialogs to the arriving player before
  // the script hears of it.
  if ((kind & OBJ_SPHERE) && entering && IsActionSphereOf(0) && IsPlayer(object)) {
    if (gWorldDialogs)
      gWorldDialogs->StartDialog(target->Name, target, 1, nullptr,
                                 CGameTime(CBaseObject::GetGameTicks()));
    // The dialog's start may end the receiver's life.
    target = GetReceiver();
    if (!target) return true;
  }
  CObjectManager* manager = gObjectManager;
  // The handler is looked up by name on the receiver; without a script host the crossing passes
  // silently.
  if (manager && manager->ScriptHost)
    manager->ScriptHost->CallMethodObject(target, handler.c_str(), object);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Extent and blocks

void CTestBoxObject::FoldWorldExtent(float& minX, float& maxX, float& minZ, float& maxZ) const {
  // The bounds are only ever widened, so the caller has to seed them inside out first.
  const Vector half(Size.x * 0.5f, Size.y * 0.5f, Size.z * 0.5f, 0);
  for (int corner = 0; corner < 8; ++corner) {
    // The three bits of the number choose the sign on x, y and z: corner 5 is +x, -y, +z. A
    // rotated box can have its extreme at any of the eight, so two opposite corners would not do.
    const Vector local(corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y,
                       corner & 4 ? half.z : -half.z, 1);
    const Vector world = renderMatrix * local;
    if (world.x < minX) minX = world.x;
    if (world.x > maxX) maxX = world.x;
    if (world.z < minZ) minZ = world.z;
    if (world.z > maxZ) maxZ = world.z;
  }
  for (const CBaseObject* o = objfirst; o; o = o->next)
    if (const CTestBoxObject* child = AsIntegratedChild(o))
      child->FoldWorldExtent(minX, maxX, minZ, maxZ);
}

namespace {
// Seeds the minimum high and the maximum low, so that the first corner replaces both: a lone
// corner at x 5 gives 5 to 5. When no corner compares, as with NaN, the range stays inverted, and
// RegisterInBlocks recognises it by that.
constexpr float kExtentStart = 2147483648.0f;
}

CTestBoxObject::sWorldExtent CTestBoxObject::GetWorldExtent() const {
  sWorldExtent e{kExtentStart, -kExtentStart, kExtentStart, -kExtentStart};
  FoldWorldExtent(e.minX, e.maxX, e.minZ, e.maxZ);
  return e;
}

void CTestBoxObject::RegisterInBlocks() {
  CObjectManager* manager = gObjectManager;
  CTerrain* terrain = manager ? manager->Terrain : nullptr;
  // Returns before anything is taken back, so without a terrain the remembered range stays
  // untouched.
  if (!terrain) return;
  // Has to run while BlockRange still holds the old filing; once the range is overwritten, the old
  // slots could no longer be found.
  UnregisterFromBlocks();
  const sWorldExtent e = GetWorldExtent();
  // The order is first x, last x, first z, last z, both ends included. A range of {2, 3, 5, 5}
  // files the box in the slots (2, 5) and (3, 5).
  int32_t range[4] = {ClampedBlock(e.minX), ClampedBlock(e.maxX), ClampedBlock(e.minZ),
                      ClampedBlock(e.maxZ)};
  // An extent without a number (a NaN size) files the box where it stands.
  if (range[0] > range[1]) range[0] = range[1] = ClampedBlock(renderMatrix[3].x);
  if (range[2] > range[3]) range[2] = range[3] = ClampedBlock(renderMatrix[3].z);
  for (int x = range[0]; x <= range[1]; ++x)
    for (int z = range[2]; z <= range[3]; ++z) terrain->GetBlockSlot(x, z)->AddObject(this);
  // The filing is remembered, so that taking it back never depends on the extent of the moment.
  std::copy(range, range + 4, BlockRange);
}

void CTestBoxObject::UnregisterFromBlocks() {
  CObjectManager* manager = gObjectManager;
  CTerrain* terrain = manager ? manager->Terrain : nullptr;
  // A negative first value means not filed, so repeated calls do nothing.
  if (BlockRange[0] < 0) return;
  // Without a terrain the loop is skipped, but the range is still cleared below.
  for (int x = BlockRange[0]; terrain && x <= BlockRange[1]; ++x) {
    for (int z = BlockRange[2]; z <= BlockRange[3]; ++z) {
      sTerrainBlockSlot* slot = terrain->GetBlockSlot(x, z);
      while (slot && slot->HasObject(this)) slot->RemoveObject(this);
    }
  }
  std::fill(BlockRange, BlockRange + 4, -1);
}

void CTestBoxObject::SetMoveable(bool moveable) {
  // Moveable still holds the old value here. A box that was static gives up its slots whichever
  // way the flag goes, and is filed afresh below if it stays static.
  if (!Moveable) UnregisterFromBlocks();
  Moveable = moveable ? 1 : 0;
  CObjectManager* manager = gObjectManager;
  if (!Moveable) {
    RegisterInBlocks();
    if (manager) manager->RemoveObjectFromMoveableTestBoxesList(this);
  } else if (manager && manager->IsOnTestBoxesList(this) && !IsSystemBox(this)) {
    // A box already in play is asked from the moveable list from now on.
    manager->AddObjectToMoveableTestBoxesList(this);
  }
}

// ---------------------------------------------------------------------------------------------
// Placement

void CTestBoxObject::RecompileSectors() {
  if (Sector_box && gObjectManager) gObjectManager->CompileSectors();
}

void CTestBoxObject::SetPosition(const Vector& point) {
  // Noted beforehand because unregistering clears BlockRange. A box that was not filed stays
  // unfiled after the move.
  const bool filed = !Moveable && BlockRange[0] >= 0;
  if (filed) UnregisterFromBlocks();
  // With a face handle active the argument is a displacement in the box's own axes, not a
  // position.
  if (FaceHandleOf(faceHandle).axis < 0) {
    CBaseObject::SetPosition(point);
  } else {
    ResizeAlongFaceHandle(point);
  }
  // Filing follows the move because the extent is computed from the new matrix and Size.
  if (filed) RegisterInBlocks();
  RecompileSectors();
}

// Needs an active handle. Dragging HANDLE_PLUS_X by 4 on a Size.x of 20 gives half 10, d 14, size
// 24 and shift 2: the faces, once at -10 and 10, now lie at -10 and 14 from the old centre.
void CTestBoxObject::ResizeAlongFaceHandle(const Vector& displacement) {
  const sFaceHandle h = FaceHandleOf(faceHandle);
  const float half = Component(Size, h.axis) * 0.5f;
  // The distance of the dragged face from the fixed one.
  const float d = std::fabs(Component(displacement, h.axis) + h.side * half);
  // Since d is measured from the old centre, adding the other half gives the full distance between
  // the two faces.
  const float size = d + half;
  // Infinite and NaN sizes are refused before anything has been changed.
  if (!std::isfinite(size)) return;
  Vector axis = renderMatrix[h.axis];
  axis.w = 0;
  const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  // Only the direction is wanted, since shift carries the distance. An axis of zero length is left
  // alone, which avoids the division and keeps the centre in place.
  if (length > 0) axis = Vector(axis.x / length, axis.y / length, axis.z / length, 0);
  const float shift = h.side > 0 ? d - size * 0.5f : size * 0.5f - d;
  Component(Size, h.axis) = size;

  // The children keep their place in the world while the box's centre moves.
  Dynarray<Vector> childWorld;
  // The positions are copied before UpdateLocation runs, while the children's matrices still show
  // the old placement.
  for (const CBaseObject* o = objfirst; o; o = o->next) childWorld.Add(o->renderMatrix[3]);
  const Vector& centre = renderMatrix[3];
  Vector moved(centre.x + axis.x * shift, centre.y + axis.y * shift, centre.z + axis.z * shift, 1);
  // Position is relative to the parent, so the new world centre has to be converted before it is
  // stored.
  Position = WorldToParentSpace(moved);
  Position.w = 1;
  UpdateLocation();
  int i = 0;
  // Walks the children in the same order as the collecting loop, because i is the sole link
  // between a child and its saved position.
  for (CBaseObject* o = objfirst; o; o = o->next, ++i) {
    o->Position = o->WorldToParentSpace(childWorld.data[i]);
    o->Position.w = 1;
    o->UpdateLocation();
  }
  UpdateLocation();
}

void CTestBoxObject::SetRotation(const Vector& angles) {
  if (Sector_box) return;
  CBaseObject::SetRotation(angles);
}

void CTestBoxObject::SetScale(const Vector& scale) {
  // A sector box is resized through its face handles instead, where SetPosition recompiles the
  // sectors afterwards.
  if (Sector_box) return;
  Size = Vector(scale.x, scale.y, scale.z, 1);
  // Only a box that is already filed is filed again; RegisterInBlocks finds the old slots by the
  // remembered range, not by the new Size.
  if (BlockRange[0] >= 0) RegisterInBlocks();
}

void CTestSphereObject::SetScale(const Vector& scale) {
  if (Sector_box) return;
  // Only the first value counts: a scale of (5, 8, 9) gives radius 5 and a squared radius of 25.
  Size = Vector(scale.x, scale.x, scale.x, 1);
  squaredRadius = scale.x * scale.x;
  if (BlockRange[0] >= 0) RegisterInBlocks();
}

CVector3 CTestBoxObject::CopyPosition() const {
  // Without a handle the result is relative to the parent, as Position is; with one it is a point
  // in the world.
  if (FaceHandleOf(faceHandle).axis < 0) return CVector3(Position);
  return CVector3(renderMatrix * FaceCentre(Size, faceHandle));
}

void CTestBoxObject::Select(int mode) {
  CBaseObject::Select(mode);
  // Without this a handle left from the last selection would make the next SetPosition resize the
  // box instead of moving it.
  faceHandle = 0;
}

void CTestBoxObject::SetFaceHandle(uint32_t code) {
  // Zero is none of the six codes, so SetPosition then moves the whole box.
  faceHandle = FaceHandleOf(code).axis < 0 ? 0 : code;
}

// With HANDLE_PLUS_Y active, (3, 4, 5) becomes (0, 4, 0). With no handle the result is zero on all
// three axes; w is kept either way.
Vector CTestBoxObject::ConstrainToFaceHandle(const Vector& v) const {
  const sFaceHandle h = FaceHandleOf(faceHandle);
  Vector kept(0, 0, 0, v.w);
  if (h.axis >= 0) Component(kept, h.axis) = Component(v, h.axis);
  return kept;
}

void CTestBoxObject::Setup(const char* enterHandler, const char* exitHandler, bool moveable,
                           const Vector& size, CBaseObject* target) {
  // A std::string must not be built from a null pointer, so null becomes the empty name, which
  // RaiseCrossing takes as no handler.
  Enter_event_handler = enterHandler ? enterHandler : "";
  Exit_event_handler = exitHandler ? exitHandler : "";
  // A static box is filed here with its old size; SetScale then finds it filed and files it again
  // with the new one.
  SetMoveable(moveable);
  SetScale(size);
  SetReceiver(target);
}

void CTestBoxObject::EnableSector(bool enable) {
  if (!Sector_box) return;
  // The box keeps the state even when no compiled sector is found for it.
  sectorEnabled = enable;
  if (CObjectManager* manager = gObjectManager) {
    if (CSector* sector = CSector::FindByBoxObject(manager->Sectors, this))
      sector->Enabled = enable;
  }
}

// ---------------------------------------------------------------------------------------------
// Editor drawing

bool CTestBoxObject::IsVisible(int pass, int options) {
  return pass != RENDER_PASS_GAME && CBaseObject::IsVisible(pass, options);
}

void CTestBoxObject::Render(int pass, int prepared) {
  if (!prepared) DrawTransformed(pass);
}

void CTestBoxObject::Draw(int pass) {
  if (pass == RENDER_PASS_GAME) return;
  Vector colour = GetOutlineColor();
  // A selected sector box keeps the ordinary outline colour; otherwise the overlap red wins over
  // the configured colour.
  if (Sector_box && !isSelected) {
    colour = overlapMark ? Vector(1, 0, 0, 1)
             : gRenderingFeel ? gRenderingFeel->Sector_box_wireframe_color
                              : Vector(0.7f, 0.7f, 1, 1);
  }
  GLColor3(colour.x, colour.y, colour.z);
  GLLineWidth(2);
  CBoundingBox box;
  GetMyBoundingBox(box);
  DrawBoxGizmo(box.min, box.max);
  // Line width, point size and depth test are lasting GL state, so each is set back for whatever
  // is drawn next.
  GLLineWidth(1);
  if (!isSelected) return;
  // Without the depth test the handles stay visible through the geometry in front of them.
  GLDepthTest(false);
  GLPointSize(3);
  GLBegin(GL_POINTS);
  for (uint32_t code : kFaceHandles) {
    if (code == faceHandle) {
      GLColor3(1, 1, 0);
    } else {
      GLColor3(1, 0, 0);
    }
    const Vector at = FaceCentre(Size, code);
    GLVertex3(at.x, at.y, at.z);
  }
  GLEnd();
  GLPointSize(1);
  GLDepthTest(true);
}

void CTestSphereObject::Draw(int pass) {
  if (pass == RENDER_PASS_GAME) return;
  const Vector colour = GetOutlineColor();
  const float rgb[3] = {colour.x, colour.y, colour.z};
  // The radius is the whole of Size.x, as in the sphere's shape test, and no face handles are
  // drawn.
  DrawSphereGizmo(rgb, Size.x);
}

void CTestBoxObject::DrawFaceHandles(uint32_t nameBase) {
  GLPushMatrix();
  // FaceCentre gives points in the box's own space, so the box's matrix is applied here, between
  // the push and the pop.
  GLMultMatrix(renderMatrix);
  GLDepthTest(false);
  GLPointSize(8);
  // The codes leave the low 24 bits free, so a base below 0x1000000 can be read back from the
  // name: base 5 with HANDLE_PLUS_Z gives 0x2000005.
  for (uint32_t code : kFaceHandles) {
    // Names change only between primitives.
    GLLoadName(nameBase + code);
    const Vector at = FaceCentre(Size, code);
    GLBegin(GL_POINTS);
    GLVertex3(at.x, at.y, at.z);
    GLEnd();
  }
  GLPointSize(1);
  GLDepthTest(true);
  GLPopMatrix();
}

namespace {

// One list serves both writing and reading, so the two cannot drift apart. The order is the byte
// layout: seven 4-byte values and one 16-byte vector make the 44 bytes of kBlock1Size. A change
// here has to change that constant and breaks blocks already saved.
template <typename Object, typename Transfer>
void TransferTestBoxObjectBlock1(Object& o, Transfer& t) {
  t.Int(o.s_testboxobject_blk1_begin);
  t.Float(o.Boundingbox_epsilon);
  t.Int(o.Sector_box);
  t.Vector4(o.Size);
  t.Int(o.Moveable);
  t.Int(o.Send_events_to_parent_object);
  t.Int(o.Check_for_player_only);
  t.Int(o.Integrate_with_parent);
}

}  // namespace

void CTestBoxObject::WriteBlock1(uint8_t (&bytes)[kBlock1Size]) const {
  WriteObjectBlock(bytes, [this](auto& t) { TransferTestBoxObjectBlock1(*this, t); });
}

bool CTestBoxObject::ReadBlock1(const uint8_t* bytes, size_t size) {
  return ReadObjectBlock<kBlock1Size>(bytes, size, [this](auto& t) { TransferTestBoxObjectBlock1(*this, t); });
}

void DescribeTestBoxObject(CSchemaBuilder<CTestBoxObject>& fields) {
  using T = CTestBoxObject;
  fields.Int<&T::s_testboxobject_blk1_begin>("s_testboxobject_blk1_begin", FIELD_BLOCK_MARKER);
  fields.Section("Sector_properties");
  fields.Float<&T::Boundingbox_epsilon>("Boundingbox_epsilon");
  fields.Section("Testbox_properties");
  fields.Bool<&T::Sector_box>("Sector_box", FIELD_EDITOR);
  fields.Vector4<&T::Size>("Size");
  fields.Bool<&T::Moveable>("Moveable");
  fields.Bool<&T::Send_events_to_parent_object>("Send_events_to_parent_object");
  fields.Bool<&T::Check_for_player_only>("Check_for_player_only");
  fields.Bool<&T::Integrate_with_parent>("Integrate_with_parent");
  // The two handler names follow the end marker because strings have no fixed size; they are in
  // the schema but not in the 44-byte block.
  fields.Int<&T::s_testboxobject_blk1_end>("s_testboxobject_blk1_end", FIELD_BLOCK_MARKER);
  fields.String<&T::Enter_event_handler>("Enter_event_handler");
  fields.String<&T::Exit_event_handler>("Exit_event_handler");
}

namespace {

// The rows of this file's classes in the table of described classes.
const CDescribedClassRow<CTestBoxObject, CBaseObject, DescribeTestBoxObject> kTestBoxObjectRow(
    "CTestBoxObject", 35);
// The sphere names the box as its base and gives no describing function, since it adds no fields
// to the schema.
const CDescribedClassRow<CTestSphereObject, CTestBoxObject> kTestSphereObjectRow(
    "CTestSphereObject", 37);

}  // namespace
