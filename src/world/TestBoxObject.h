// The trigger box and sphere. So far their kinds, the sector-box mark and the nodes of the
// TestBoxes and MoveableTestBoxes lists; the trigger volumes come with the test box objects.
#pragma once

#include "world/BaseObject.h"

class CTestBoxObject : public CBaseObject {
 public:
  CTestBoxObject() { kind |= OBJ_TEST_BOX; }
  const char* GetClassName() const override { return "CTestBoxObject"; }
  void Draw(int pass) override {}

  uint8_t sectorBox = 0;  // the box bounds a sector of the scene
  sListNode<CTestBoxObject> TestBoxesNode;
  sListNode<CTestBoxObject> MoveableTestBoxesNode;
};

class CTestSphereObject : public CTestBoxObject {
 public:
  CTestSphereObject() { kind |= OBJ_SPHERE; }
  const char* GetClassName() const override { return "CTestSphereObject"; }
};
