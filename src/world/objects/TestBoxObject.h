// The trigger box and sphere: invisible volumes that raise a script event on the receiver when an
// object steps into or out of them. The character movement check asks each box it may cross
// (TestMovement); static boxes are filed in the terrain's block slots by their extent so that only
// the boxes near a step are asked, moveable ones are on the MoveableTestBoxes list and asked
// always. A box marked Sector_box bounds a sector of the scene; boxes under a box with
// Integrate_with_parent widen it. The editor draws boxes with six face handles that resize them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "world/objects/BaseObject.h"

class CTestBoxObject : public CBaseObject {
 public:
  CTestBoxObject();
  ITEM_CLASS(CTestBoxObject)
  // Leaves both lists and every block slot it is filed in: the lists and slots are walked after
  // it is gone.
  ~CTestBoxObject() override;

  // The base's; then the object's own Scale is 1 again: a box is sized by Size alone.
  void UpdateProperties() override;
  void BindTemplate(CBaseTemplate* t) override;
  // Moves the box (refiling it in the blocks), or with a face handle active resizes it along
  // the handle's axis with the opposite face fixed. A sector box recompiles the sectors.
  void SetPosition(const Vector& point) override;
  // Ignored for a sector box.
  void SetRotation(const Vector& angles) override;
  // Sets Size (ignored for a sector box); the object's Scale stays 1.
  void SetScale(const Vector& scale) override;
  CVector3 CopyScale() const override { return CVector3(Size); }
  // The world position of the active face handle's face centre, else the position.
  CVector3 CopyPosition() const override;
  void Select(int mode) override;
  // Never in the game's pass.
  bool IsVisible(int pass, int options) override;
  bool IsCullable() const override { return false; }
  void Draw(int pass) override;
  void Render(int pass, int prepared) override;
  void GetMyBoundingBox(CBoundingBox& box) const override;
  bool NeedsUpdate() const override { return true; }
  void OnStatus(int64_t time, int status, int transferred) override;
  void RemoveFromScene() override;
  int GetStateSize() const override { return int(sizeof(CTestBoxObject)); }
  void Serialize(CChunkFile& file) override;
  void ResetForActivation() override;
  // The receiver follows a replacement of the object it names.
  void ReplaceReference(uint32_t oldID, uint32_t newID) override;

  // ---- Added operations, in slot order ----
  // Editor: the six face handles as picking points named base + handle code.
  virtual void DrawFaceHandles(uint32_t nameBase);
  // Handler names (none or empty: no handler), moveable flag, size and receiver at once.
  virtual void Setup(const char* enterHandler, const char* exitHandler, bool moveable,
                     const Vector& size, CBaseObject* receiver);
  // The step of the object from the old to the new world position: crossing the surface raises
  // the exit or enter handler on the receiver with the object as argument. False only when the
  // box listens to the player alone and the object is someone else.
  virtual bool TestMovement(CBaseObject* object, const Vector& oldPosition,
                            const Vector& newPosition);
  // Whether the object's world position lies inside the box or one of its integrated children.
  virtual bool IsInside(const CBaseObject* object) const;
  // The same for a world point: taken into the box's own space and asked with IsInsideLocal.
  virtual bool IsInsideV(const Vector& point) const;
  // The bare shape holds the local point, or a child box with Integrate_with_parent on holds the
  // world point.
  virtual bool IsInsideLocal(const Vector& local, const Vector& world) const;
  // A point in the box's own space strictly inside half the Size on every axis.
  virtual bool In(const CVector3& local) const;
  virtual bool Out(const CVector3& local) const { return !In(local); }
  // Files the box in the block slots of its world extent, clamped to the grid; an earlier filing
  // is taken back first.
  virtual void RegisterInBlocks();
  // The parent is a character and the box is its action sphere of the index (-1: either).
  virtual bool IsActionSphereOf(int index) const;
  // One of the six handle codes makes it active; anything else clears it.
  virtual void SetFaceHandle(uint32_t code);
  virtual void SetMoveable(bool moveable);
  // ---- end of added operations ----

  // Only for a sector box: its sector's enabled state, here and in the compiled sector.
  void EnableSector(bool enable);
  // The world extent in x and z of the box and its integrated children.
  float GetWorldMinX() const { return GetWorldExtent().minX; }
  float GetWorldMaxX() const { return GetWorldExtent().maxX; }
  float GetWorldMinZ() const { return GetWorldExtent().minZ; }
  float GetWorldMaxZ() const { return GetWorldExtent().maxZ; }
  struct sWorldExtent {
    float minX, maxX, minZ, maxZ;
  };
  sWorldExtent GetWorldExtent() const;
  // Keeps only the component along the active handle's axis.
  Vector ConstrainToFaceHandle(const Vector& v) const;
  // Takes the box out of every block slot it was filed in.
  void UnregisterFromBlocks();
  // The receiver while it lives; none once it died.
  CBaseObject* GetReceiver() const;
  void SetReceiver(CBaseObject* object);

  // The face handle codes: the face whose centre the handle sits on.
  enum : uint32_t {
    HANDLE_MINUS_X = 0x1000000,
    HANDLE_PLUS_Z = 0x2000000,
    HANDLE_PLUS_Y = 0x3000000,
    HANDLE_MINUS_Z = 0x4000000,
    HANDLE_MINUS_Y = 0x5000000,
    HANDLE_PLUS_X = 0x6000000,
  };
  static constexpr size_t kBlock1Size = 44;

  // "tb_1": the words from the begin marker up to the end marker, little-endian. Reading takes a
  // block of exactly that size and leaves the object alone otherwise.
  void WriteBlock1(uint8_t (&bytes)[kBlock1Size]) const;
  bool ReadBlock1(const uint8_t* bytes, size_t size);

  // The property block, in schema order.
  int32_t s_testboxobject_blk1_begin = 0;
  float Boundingbox_epsilon = 0.0f;
  int32_t Sector_box = 0;
  Vector Size{20, 10, 20, 1};
  int32_t Moveable = 0;
  int32_t Send_events_to_parent_object = 0;
  int32_t Check_for_player_only = 1;
  int32_t Integrate_with_parent = 1;
  int32_t s_testboxobject_blk1_end = 0;
  std::string Enter_event_handler = "OnEnter";
  std::string Exit_event_handler = "OnExit";

  // Run-time state. The receiver is held with its life stamp, so a receiver deleted on its own
  // is never called.
  CBaseObject* receiver = nullptr;
  uint64_t receiverStamp = 0;
  uint32_t faceHandle = 0;
  uint8_t overlapMark = 0;  // set by the sector compiler on both boxes of an overlapping pair
  uint8_t tested = 0;       // asked during the current movement check
  uint8_t sectorEnabled = 1;
  uint8_t sectorBox = 0;  // the box bounds a sector of the scene (from its template)
  sListNode<CTestBoxObject> TestBoxesNode;
  sListNode<CTestBoxObject> MoveableTestBoxesNode;

 protected:
  // Steps 4 to 7 of the event rule once was and now are known: the handler of the crossing, the
  // sphere's dialog start, the script call.
  bool RaiseCrossing(CBaseObject* object, bool was, bool now);
  // Whether the object is the player character.
  static bool IsPlayer(const CBaseObject* object);

 private:
  void ComputeReceiver();
  void FoldWorldExtent(float& minX, float& maxX, float& minZ, float& maxZ) const;
  // The sector box's move or resize recompiles the sectors.
  void RecompileSectors();
  void ResizeAlongFaceHandle(const Vector& displacement);
};

class CTestSphereObject : public CTestBoxObject {
 public:
  CTestSphereObject() { kind |= OBJ_SPHERE; }
  ITEM_CLASS(CTestSphereObject)
  void UpdateProperties() override;
  void SetScale(const Vector& scale) override;
  void Draw(int pass) override;
  int GetStateSize() const override { return int(sizeof(CTestSphereObject)); }
  void Serialize(CChunkFile& file) override;
  // Squared length below the squared radius (the first Size value squared).
  bool In(const CVector3& local) const override;
  // The owner-centred test of a character's action sphere: the other object's position against
  // the sphere around the owner's old and new position, untransformed.
  virtual bool TestMovementAround(CBaseObject* other, const Vector& oldPosition,
                                  const Vector& newPosition);

  uint8_t reserved[3] = {};  // saved with the radius; nothing reads them
  float squaredRadius = 400.0f;  // kept with Size for the saved record; the shape tests read Size
};

void DescribeTestBoxObject(CSchemaBuilder<CTestBoxObject>& fields);
