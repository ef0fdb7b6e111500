// The flag (waypoint) object: a point of a path, which path flights fly to and which may name a
// script method to call there; outside a path a plain marker.
#pragma once

#include <string>

#include "world/objects/GroupObject.h"

class CPathObject;

class CFlagObject : public CGroupObject {
 public:
  CFlagObject() { kind |= OBJ_FLAG; }
  ITEM_CLASS(CFlagObject)
  // Leaves the manager's list of its kind: the lists are walked after it is gone.
  ~CFlagObject() override;

  void BindTemplate(CBaseTemplate* t) override;
  void ResetForActivation() override;
  // A copy of a point of a path is placed behind it on the path.
  CBaseObject* Duplicate(CBaseObject* parent) override;
  // A flag keeps only its heading, and is never scaled.
  void SetRotation(const Vector& angles) override;
  void SetScale(const Vector& scale) override {}
  // Only in the editor's views that ask for flags (option 0x20).
  bool IsVisible(int pass, int options) override;
  bool IsCullable() const override { return false; }
  int GetStateSize() const override { return int(sizeof(CFlagObject)); }
  // The editor's pennant marker; nothing in the game's pass.
  void Draw(int pass) override;
  bool NeedsUpdate() const override { return true; }
  // The path's box follows a moving flag.
  void UpdateLocation() override;
  void Serialize(CChunkFile& file) override;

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
