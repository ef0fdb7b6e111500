// The trigger box. So far its kind and its nodes of the TestBoxes and MoveableTestBoxes lists;
// the trigger volumes come with the test box objects.
#pragma once

#include "world/BaseObject.h"

class CTestBoxObject : public CBaseObject {
 public:
  CTestBoxObject() { kind |= OBJ_TEST_BOX; }
  const char* GetClassName() const override { return "CTestBoxObject"; }

  sListNode<CTestBoxObject> TestBoxesNode;
  sListNode<CTestBoxObject> MoveableTestBoxesNode;
};
