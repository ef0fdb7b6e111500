// The base of every world object: identity, the link to its template, its place in the object
// tree, its placement with the four cached matrices, its editor state, its nodes in the object
// manager's lists and its script class.
//
// Objects live on the heap and belong to the object tree: a parent owns its children, the object
// manager owns the scene root. Kinds override the virtual operations below; saving takes its
// place in this table when it comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Dynarray.h"
#include "mesh/animation/EventNames.h"
#include "properties/Item.h"
#include "world/math/BoundingBox.h"
#include "world/objects/EValue.h"
#include "world/math/MathTypes.h"
#include "world/objects/ObjectBlend.h"
#include "world/manager/ObjectList.h"
#include "world/math/OctBox.h"

class CBaseTemplate;
class CChunkFile;
class CFlightController;
class CObjectManager;
class CPathObject;
class CSoundStub;
class CItemObject;
struct sPreciseHitWrp;
struct sThreadMessage;

// The kind bits that templates and objects share; a class's kind combines its bits.
enum eObjectKind : uint32_t {
  OBJ_LIGHT = 0x1,
  OBJ_GROUP = 0x2,  // groups and every kind derived from them
  OBJ_SCENE = 0x4,  // the scene root: code tests this bit, not the class
  OBJ_MESH = 0x8,
  OBJ_CHARACTER = 0x40,
  OBJ_POINT_LIGHT = 0x80,
  OBJ_SPOT_LIGHT = 0x100,
  OBJ_TEST_BOX = 0x200,
  OBJ_SPHERE = 0x400,
  OBJ_FLAG = 0x800,
  OBJ_PARTICLE_SYSTEM = 0x1000,
  OBJ_ITEM = 0x2000,
  OBJ_PATH = 0x4000,
  OBJ_CAMERA = 0x8000,
  OBJ_CLOTH = 0x10000,
  OBJ_BILLBOARD = 0x20000,
  OBJ_VEHICLE = 0x40000,
  OBJ_WEAPON = 0x80000,
  OBJ_PATCH = 0x200000,
  OBJ_WEAPON_MODULE = 0x400000,
  OBJ_DIRECTIONAL_LIGHT = 0x1000000,
  OBJ_LENS_FLARE = 0x2000000,
  OBJ_BILLBOARD_SYSTEM = 0x4000000,
};

// "No object" in saved references, and never the id of a live object.
constexpr uint32_t kNoObjectID = 0xFFFFFFFFu;

// Bits of the drawing pass's options that the editor markers read in IsVisible.
constexpr int kHideCamerasOption = 0x10;
constexpr int kShowPathsOption = 0x20;

// The camera fade state that the camera logic writes.
// Completes a take of an item: called with the item the take produced and a message buffer (the
// split request's own, or an empty one).
typedef void (*ItemTakenCallback)(CBaseObject* item, sThreadMessage& message);

struct sObjectFade {
  int32_t state = 1;  // 1 idle, 2 faded and hiding the player this frame, 0 faded, not yet seen
  CVector3 point{0, 0, 0};  // where the line of sight met the object
  uint8_t mode = 0;
  float distance = 3.402823466e+38f;
  float ratio = 1.0f;
};

// A world point on the main camera's screen, x from 0 (left) to 1 and y from 0 (top) to 1;
// false without a camera or for a point in the camera's own plane (w 0), the screen point then
// left as it was.
bool ProjectToScreen(const Vector& world, CVector2& screen);

class CBaseObject : public CItem {
  ITEM_CLASS(CBaseObject)

  CBaseObject();
  ~CBaseObject() override;
  CBaseObject(const CBaseObject&) = delete;
  CBaseObject& operator=(const CBaseObject&) = delete;

  // Virtual operations, in slot order.
  // Brings the name into its allowed characters and the layer into the manager's range.
  void UpdateProperties() override;
  int GetItemType() const override { return ITEM_OBJECT; }
  virtual void BindTemplate(CBaseTemplate* t);
  // Makes the members that the template's grouping text describes, as children.
  virtual void CreateGroupMembers();
  virtual CBaseTemplate* GetTemplate() const { return Template; }
  virtual void OnChildAdded(CBaseObject* child) {}
  virtual void ArrangeChildren();
  virtual CBaseObject* Duplicate(CBaseObject* parent);
  virtual void ReplaceReference(uint32_t oldID, uint32_t newID);
  // What a kept reference names after ReplaceReference (old id, new id): references are pointers,
  // so a living object that still carries the old id has been replaced by the object that now
  // carries the new one; any other reference, or one whose replacement is not found, stays.
  static CBaseObject* ReplacedReference(CBaseObject* held, uint32_t oldID, uint32_t newID);
  template <class T>
  static void ReplaceHeld(T*& held, uint32_t oldID, uint32_t newID) {
    CBaseObject* replacement = ReplacedReference(held, oldID, newID);
    if (replacement == held) return;
    if (T* typed = dynamic_cast<T*>(replacement)) held = typed;
  }
  virtual const Matrix& GetRenderMatrix() const { return renderMatrix; }
  virtual CVector3 CopyScale() const { return CVector3(Scale); }
  virtual CVector3 CopyPosition() const { return CVector3(Position); }
  virtual CVector3 CopyRotation() const { return CVector3(Rotation); }
  virtual void GetGlobalBB(CBoundingBox& box) const;
  virtual void UpdateTileBox();
  // Files the object in the terrain's block slots and the sectors with its present world box.
  void RefileInWorld();
  virtual bool IsCullable() const { return true; }
  virtual bool IsInHiddenBranch() const;
  virtual void Draw(int pass) = 0;
  virtual void DrawShadow() {}
  virtual void SetFollowedObject(CBaseObject* object);
  virtual void ClearFollowedObject();
  virtual void Animate(int64_t now, float step, int flags) {}
  virtual void Start(int64_t time) {}
  virtual void Stop(int64_t time) {}
  virtual void GetMyBoundingBox(CBoundingBox& box) const;
  virtual const COctBox& GetTileBox() const { return tileBox; }
  // The straight-line distance between the two objects' world positions, and the distance of
  // their tile boxes: the most free tiles between them on one axis, 5 units each.
  static float distance(const CBaseObject* a, const CBaseObject* b);
  static float combatDistance(const CBaseObject* a, const CBaseObject* b);
  virtual void GetTileForm(CBoundingBox& box) const { GetGlobalBB(box); }
  virtual void UpdateLocation();
  virtual void PostInit(int64_t time) { PostInitHook(); }
  virtual void PostInitHook() {}
  // Rebuilds the object's vertex data after the video settings changed; kinds with geometry do.
  virtual void RebuildGeometry() {}
  virtual int GetStateSize() const { return int(sizeof(CBaseObject)); }
  // ---- Object states, visibility and drawing, script events and per-object services ----
  // Selection: the low three bits of the mode choose 1 select, 2 deselect, 4 toggle; bit 8 takes
  // the whole subtree along. Frozen objects, objects of frozen layers and group members never
  // become selected.
  virtual void Select(int mode);
  virtual void Freeze(bool flag);
  virtual void Hide(bool flag, bool subtree);
  virtual void Enable(bool flag, bool subtree);
  // Switches the object off (its sound stub goes, it leaves the Update list) or on (it joins the
  // Update list when it needs it), the subtree first when asked, then raises "OnTotalDisable" or
  // "OnTotalEnable". Answers whether the object was on the Update list, or true when enabling.
  virtual bool TotalDisable(bool flag, bool subtree);
  // Sets Object_usable (0 template default, 1 false, 2 true) and moves the object on or off the
  // Usable and Update lists as the answers of IsUsable and NeedsUpdate change.
  virtual void SetUsabilityFlag(int value);
  virtual bool IsUsable() const;
  // Items always; else by Object_movable or the template's; else what the parent answers below
  // the scene root.
  virtual bool IsMovable() const;
  virtual bool NeedsUpdate() const;
  // Game start calls it with -3 to 1 before the init script events and 2 after them; objects
  // made during a game get -3. Status 0 rebuilds the game state unless the object was carried
  // over from the previous level, and raises "GameStart".
  virtual void OnStatus(int64_t time, int status, int transferred);
  // Saved games: mode 0 (writing) or 1 (reading) by the file's mode. Kinds call the base first and
  // append their own items. References stay ids until the file's fix-ups are resolved.
  virtual void Serialize(CChunkFile& file);
  // After a saved game was loaded: the memberships that are not saved come back.
  virtual void ResetForActivation();
  virtual void RemoveFromScene();
  // Leaves the terrain's block slots (unless game start runs) and the Visible, Usable,
  // Targetable, Update, Animated and Temporary lists.
  void LeaveWorldLists(CObjectManager& manager);

  // Visibility by pass (10 the game's main view, 11 the tile view). Pass 10 stores the squared
  // camera distance. The options are the drawing pass's flags; editor markers read their bits
  // (0x10 hides cameras, 0x20 shows paths and flags).
  virtual bool IsVisible(int pass, int options);
  // Whether the game draws the object at all: editor markers (cameras, flags, test boxes and
  // spheres) are not.
  virtual bool IsDrawnInGame() const {
    return !(kind & (OBJ_CAMERA | OBJ_FLAG | OBJ_TEST_BOX | OBJ_SPHERE));
  }
  // The same against a given view matrix, for the sector walk.
  virtual bool IsVisibleIn(const Matrix& view);
  // prepared is the drawing stage the object manager hands on: 0 draws the object (and editor
  // passes follow with 2 and 1, which kinds with blended or additive parts draw in).
  virtual void Render(int pass, int prepared);
  // Draws the object under its world matrix with its id as the picking name.
  virtual void DrawTransformed(int pass);
  // The editor's schematic view: a labelled marker per object, joined to its parent.
  virtual void DrawSchematic();
  // The display colour, or the branch's hierarchy colour while the renderer shows hierarchies.
  Vector GetOutlineColor() const;

  // Script events. OnNotify traces by the Game debug setting, ends a dialog's wait for this
  // message and raises "OnNotify" with the message's name; it answers false.
  virtual bool OnNotify(const eventtype& event, const sEValue& source, const sEValue& object);
  void SendEvent(const char* name);
  // Raises "OnDelete", then every reference of the world to the object lets go of it.
  virtual void OnDelete();
  // A noise of the loudness at the point: "OnGenerateNoise", then every non-player character
  // within reach (loudness x the hearing factor) registers it.
  virtual void GenerateNoise(int kind, const CVector3& point, float loudness);

  // Class words: CurrentClass holds " word word ". A "#" word is single-valued.
  bool TestClass(const char* text) const;
  void ModifyClass(const char* text);
  void ResetClass();

  // Flag bit 1 takes the descendants along; bit 2 drives the second channel and skips objects
  // whose template never blends automatically.
  void BlendObject(float duration, float target, int flags);

  // Sounds through the object's stub; the play id is -1 when sound is off. Without a stub the
  // operations on play ids do nothing.
  CSoundStub* GetSoundStub();
  int PlayWave(const char* name, bool loop, float volume);
  int Play2D(const char* name, bool loop, float volume);
  void StopWaves(int playID);
  void FadeWaves(int playID, float volume, float time);
  void StoreWavesVolume(int playID);
  void RestoreWavesVolume(int playID, float time);
  void SetWaveLoopingMode(int playID, bool loop);
  void SetSoundRange(float range);

  // Object-bound combat effects whose source is this object.
  void StartSpecialEffect(const char* effect, int number, const sPreciseHitWrp* preciseHit);
  void StopSpecialEffects();
  void SendEventToSpecialEffects(const char* name);

  // A delayed script call on the object, `delay` seconds from now; `number` is its repeat flag.
  void AddTimerCall(const char* script, float delay, int number);
  void DeleteTimerCalls(const char* script);
  void PlayDialog(const char* dialogName, const char* ownerName);
  void SetDebugString(const char* text);
  const char* GetDebugString() const;
  // Whether a character stance (0 to 3) meets a requirement (0 to 7).
  bool IsPositionValid(int stance, int requirement) const;
  // The current frame's game time in counter ticks, as the timed events keep it.
  static int64_t GetGameTicks();

  sObjectBlend blend;
  // Per nesting level of the sector walk: busy counts, visit marks and marks only game start
  // clears.
  static constexpr int kNestingLevels = 8;
  int32_t nestingBusy[kNestingLevels] = {};
  int32_t nestingVisit[kNestingLevels] = {};
  int32_t nestingStart[kNestingLevels] = {};
  // ---- end of object states ----

  // The members of a grouping text: each "based-on-template" block makes an object of the named
  // template with the block's field lines, named "<this name>+<number>" from 0. An unknown
  // template ends the list; the members made so far stay.
  void CreateGroupMembersFrom(std::string_view text);
  static constexpr size_t kGroupWordSize = 256;

  // The child list.
  void AddChild(CBaseObject* child);
  void RemoveChild(CBaseObject* child);
  void DeleteChildrenAndDetach();
  int CountAllDowntree() const;
  void ListMeAndChildren(Dynarray<CBaseObject*>& list, bool unique);
  bool HasParent(const CBaseObject* object) const;
  CBaseObject* GetTopParent();

  // --- Tree moves, placement, matrices, projections, teleports and path flights ---
  // Moves the object under the new parent (the scene root when none), keeping its world
  // placement. Moving it under itself or under one of its descendants is refused.
  virtual void ChangeParent(CBaseObject* newParent);
  // Puts the child directly behind the other child, or first when there is none.
  virtual void SetChildAfter(CBaseObject* child, CBaseObject* other);
  // Rotates the child list so that the child ends it.
  virtual void SetLastChild(CBaseObject* child);
  // Every child moves to this object's parent; then this object leaves its parent's list.
  void GiveChildrenToParent();
  // Whether the object has been set going (a pulled lever, an opened door): a sight line to
  // such an object is not blocked by the map inside its own cells. Kinds that can be say so.
  // An activated object is one the player may press: the objects of the Usable list.
  virtual bool IsActivated() const { return IsUsable(); }
  // The world position of the centre of the object's own box.
  virtual void GetLOSStart(Vector& point) const;
  virtual void GetLOSEnd(Vector& point) const;
  // Sets the object onto the free-space map's ground, the player being no obstacle; false, and
  // nothing moves, where it does not fit or there is no ground.
  virtual bool PlaceItem();
  // The setters do nothing for a Fixed object or an unchanged value. A position (in the
  // parent's space) is kept inside the world square in world x and z; angles are wrapped into
  // [0, 360).
  virtual void SetPosition(const Vector& point);
  virtual void SetRotation(const Vector& angles);
  virtual void SetScale(const Vector& scale);
  // The placement decomposed from a local matrix, or from a world one.
  virtual void SetMatrix(const Matrix& local);
  virtual void SetGlobalMatrix(const Matrix& world);
  virtual void TeleportV(const Vector& position, const Vector& rotation, int flag);
  // When this is the player object, the game camera control turns the camera behind it.
  void TurnCameraIfPlayer() const;
  // To the destination's world placement; a half turn about z is given as its mirror image.
  virtual void Teleport(CBaseObject* destination, int flag);
  // The sum over the axes of the current camera's distance to the world box (0 inside).
  virtual float HalvorinDistanceFromCamera() const;
  // The screen rectangle of the object's box, and the screen point of its position, through the
  // current camera: x from 0 (left) to 1, y from 0 (top) to 1.
  virtual void Get2DRect(CVector2& minimum, CVector2& maximum) const;
  virtual void GetTargetPoint(CVector2& point) const;
  // The own box grown by the boxes of the children whose kind shares a bit with the include
  // mask (every child for 0) and none with the exclude mask, in the object's space.
  virtual void GetChildrenBox(CBoundingBox& box, uint32_t include, uint32_t exclude) const;
  // A world point in the space of the object's parent (as it is under the scene root).
  Vector WorldToParentSpace(const Vector& world) const;
  // The world z axis, normalised (zero stays zero), and the left direction beside it.
  Vector GetGlobalDirVector() const;
  Vector GetGlobalLeftVector() const;
  // Where a point (or another object) lies around this object, seen along its z axis: the angle
  // in (-180, 180] to *angle and the sector: 0 within the front angle, 2 and 3 the thirds of the
  // rest on the positive and negative side, 1 behind.
  int Get2ndObjectPositionV(const Vector& point, float frontAngle, float* angle) const;
  int Get2ndObjectPosition(const CBaseObject* other, float frontAngle, float* angle) const;
  // Flies the object over the path's flags from the one nearest to it at the speed (units a
  // second), turned along its way when orient is set; the script function (none when empty) is
  // called on the object at the end. A running flight stops first.
  void FlyOverPath(CPathObject* path, float speed, bool orient, const char* scriptFunction);
  void StopFlying();
  // Where a flight puts the object, a world point: the base places it there; a character moves
  // there as it would walk.
  virtual void PlaceInFlight(const Vector& point);
  // The roll of a flight that turns along its way; only a vehicle leans with it.
  virtual void SetFlightRoll(float roll) {}
  // Takes the item (count -1: all of it), merging it into a carried stack unless noMerge is set.
  // Only characters carry items: the base takes none.
  virtual bool TakeItem(CItemObject* item, bool noMerge, float count, ItemTakenCallback callback) {
    return false;
  }
  // Whether the object is on the manager's list of player characters; only characters can be.
  virtual bool IsOnPlayerCharactersList() const { return false; }
  // Whether the box is the object's action sphere of the index (-1: any of them); only
  // characters have such spheres.
  virtual bool HasActionSphere(const CBaseObject* box, int index) const { return false; }
  // --- end of tree moves, placement and flights ---

  const Vector& GetPosition() const { return Position; }
  const Vector& GetRotation() const { return Rotation; }
  uint32_t GetType() const { return kind; }
  bool IsUnique() const;
  // The object's LUA_class, else its template's, else the class its template makes. Text of the
  // object or its template: every script call reads it, so it is never copied.
  const char* GetScriptClassName() const;
  // Names the object "%s-%d" after the name; cut to the field rather than written past it.
  void SetNameFromNumbered(const char* base, long long number, char separator);
  // The next free name after this object's own, as a copy takes it.
  void SetNextFreeName(const char* from);
  // Changes the id and tells the manager's registry, so lookups by id follow.
  void SetID(uint32_t newID);

  // Fields by name, on the object or its template. Getters answer none, 0 or the zero vector for
  // a name no schema holds; setters do nothing then.
  const char* GetStringObjectAttribute(const char* name);
  float GetFloatObjectAttribute(const char* name);
  const Vector& GetVectorObjectAttribute(const char* name);
  void SetObjectAttribute(const char* name, const char* value);
  const char* GetStringTemplateAttribute(const char* name);
  float GetFloatTemplateAttribute(const char* name);
  void SetTemplateAttribute(const char* name, const char* value);

  static constexpr int kNameLength = 60;
  static constexpr float kWorldSize = 10240.0f;
  static constexpr size_t kBlock1Size = 152;

  // "blk1": the property words from the begin marker up to the end marker, little-endian, texts
  // zero-padded. Reading takes a block of exactly that size and leaves the object alone
  // otherwise.
  void WriteBlock1(uint8_t (&bytes)[kBlock1Size]) const;
  bool ReadBlock1(const uint8_t* bytes, size_t size);

  // The property block, in schema order.
  int32_t s_baseobject_blk1_begin = 0;
  int32_t Rendered = 0;
  char Name[kNameLength + 1] = "";
  Vector Position{4000, 0, 4000, 1};
  Vector Rotation{0, 0, 0, 1};
  Vector Scale{1, 1, 1, 1};
  int32_t Hidden = 0;
  int32_t Fog_enabled = 1;
  int32_t Object_movable = 0;
  int32_t Object_usable = 0;
  int32_t Always_visible = 0;
  char Difficulty_levels[17] = "0123456789";
  int32_t s_baseobject_blk1_end = 0;
  int32_t Frozen = 0;
  int32_t Optimized = 0;
  int32_t Optimized_source = 0;
  int32_t Layer = 0;
  int32_t Fixed = 0;
  int32_t Schematic_collapsed = 0;
  float Schematic_position_X = 0;
  float Schematic_position_Y = 0;
  std::string Object_class_modifier;
  std::string LUA_class;
  std::string LUA_initializer;

  // Run-time state.
  int32_t reserved = 0;
  uint32_t id = 0;
  int32_t objCount = 0;
  uint8_t mirrored = 0;
  uint8_t scaleOnlyDrawing = 0;
  uint8_t groupMember = 0;
  uint8_t groupMembersCreated = 0;
  uint8_t enabled = 1;
  float cameraDistance = 0;
  uint8_t isSelected = 0;
  sObjectFade fade;
  uint32_t kind = 0;
  std::string CurrentClass;
  std::string OriginalSceneName;
  CBaseObject* belongsTo = nullptr;
  CBaseObject* prev = nullptr;
  CBaseObject* next = nullptr;
  CBaseObject* objfirst = nullptr;
  CBaseObject* objlast = nullptr;
  CFlightController* flight = nullptr;
  CBaseTemplate* Template = nullptr;
  Matrix locationMatrix;
  Matrix inverseLocationMatrix;
  Matrix renderMatrix;
  Matrix inverseRenderMatrix;
  // First and last terrain block row and column the object covers, -1 while it covers none;
  // the light lists collect from these blocks.
  int32_t BlockRange[4] = {-1, -1, -1, -1};
  COctBox tileBox;
  CSoundStub* soundStub = nullptr;
  CBaseObject* followedObject = nullptr;
  CVector3 followedPosition{0, 0, 0};
  uint8_t following = 0;
  std::string debugText;
  Vector displayColor{0, 0, 0, 1};
  Vector hierarchyColor{0, 0, 0, 1};

  sListNode<CBaseObject> UsableNode;
  sListNode<CBaseObject> TargetableNode;
  sListNode<CBaseObject> UpdateNode;
  sListNode<CBaseObject> VisibleNode;
  sListNode<CBaseObject> AnimatedNode;
  sListNode<CBaseObject> TemporaryNode;
  sListNode<CBaseObject> FliersNode;
  sListNode<CBaseObject> NoticeableNode;
  sListNode<CBaseObject> FadedNode;

 protected:
  // The world placement from the local matrices and the parent's, for kinds that build their own
  // local matrices.
  void BuildRenderMatrices();

 private:
  void BuildMatrices();
};

void DescribeBaseObject(CSchemaBuilder<CBaseObject>& fields);

// The next object after `object` in a depth-first walk of the subtree of `top` (a parent before
// its children, children in their order); null past the end. It walks without recursion, so a
// deep tree cannot exhaust the stack.
CBaseObject* NextObjectDowntree(CBaseObject* object, const CBaseObject* top);
