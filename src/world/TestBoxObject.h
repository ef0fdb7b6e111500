// The trigger box and sphere. So far their kinds, the property block with the saved block
// "tb_1", the sector-box mark and the nodes of the TestBoxes and MoveableTestBoxes lists; the
// trigger volumes come with the test box objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "world/BaseObject.h"

class CTestBoxObject : public CBaseObject {
 public:
  CTestBoxObject() { kind |= OBJ_TEST_BOX; }
  ITEM_CLASS(CTestBoxObject)
  // Leaves the manager's list of its kind: the lists are walked after it is gone.
  ~CTestBoxObject() override;
  void Draw(int pass) override {}
  // Whether the object's world position lies inside the box or one of its integrated children.
  virtual bool IsInside(const CBaseObject* object) const;
  // The same for a world point: taken into the box's own space and asked with IsInsideLocal.
  virtual bool IsInsideV(const Vector& point) const;
  // The bare shape holds the local point, or a child box with Integrate_with_parent on holds the
  // world point.
  virtual bool IsInsideLocal(const Vector& local, const Vector& world) const;
  // A point in the box's own space strictly inside half the Size on every axis.
  virtual bool In(const CVector3& local) const;
  bool Out(const CVector3& local) const { return !In(local); }
  // Only for a sector box: its sector's enabled state, here and in the compiled sector.
  void EnableSector(bool enable);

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

  uint8_t sectorBox = 0;  // the box bounds a sector of the scene
  uint8_t sectorEnabled = 1;
  sListNode<CTestBoxObject> TestBoxesNode;
  sListNode<CTestBoxObject> MoveableTestBoxesNode;
};

class CTestSphereObject : public CTestBoxObject {
 public:
  CTestSphereObject() { kind |= OBJ_SPHERE; }
  ITEM_CLASS(CTestSphereObject)
  // Squared length below the squared radius (the first Size value squared).
  bool In(const CVector3& local) const override;
};

void DescribeTestBoxObject(CSchemaBuilder<CTestBoxObject>& fields);
