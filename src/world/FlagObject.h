// The flag (waypoint) object. So far its kind, its fields and its node of the Flags list; flags
// come with the flag objects.
#pragma once

#include <string>

#include "world/GroupObject.h"

class CPathObject;

class CFlagObject : public CGroupObject {
 public:
  CFlagObject() { kind |= OBJ_FLAG; }
  ITEM_CLASS(CFlagObject)
  // Leaves the manager's list of its kind: the lists are walked after it is gone.
  ~CFlagObject() override;

  // The next flag along the flag's path (the next flag child of the path; on a looped path the
  // first again after the last); none at the end of an open path or outside a path.
  CFlagObject* GetNextFlag() const;
  // The flag's parent when it is a path, else none.
  CPathObject* GetMyPath() const;

  std::string Play_script;  // the script method a path flight calls on reaching the flag
  int32_t Play_script_for_flag = 0;

  sListNode<CFlagObject> FlagsNode;
};

void DescribeFlagObject(CSchemaBuilder<CFlagObject>& fields);
