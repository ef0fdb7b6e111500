// The template base: what every object made from a template shares. So far the part that objects
// and the object manager use (kind, internal name, uniqueness, script class, slot and use count,
// the create operation); the template schema, the file format and the kinds come with the
// template code.
#pragma once

#include <cstdint>
#include <string>

#include "properties/Item.h"

class CBaseObject;

class CBaseTemplate : public CItem {
 public:
  const char* GetClassName() const override { return "CBaseTemplate"; }
  int GetItemType() const override { return ITEM_TEMPLATE; }
  // Makes an object of the template, bound to it; the base makes none.
  virtual CBaseObject* CreateObject() { return nullptr; }
  // The class of the objects the template makes.
  virtual const char* GetObjectClassName() const { return "CBaseObject"; }

  enum : int32_t { UNIQUE_NONE = 0, UNIQUE_ONE_INSTANCE = 1, UNIQUE_MORE_INSTANCES = 2 };

  uint32_t Type = 0;  // eObjectKind bits
  char Name[61] = "";  // internal name, a text field of 60
  std::string LUA_class;
  int32_t Unique = UNIQUE_NONE;
  int32_t SlotIndex = -1;  // position in the registry
  int32_t UseCount = 0;    // live objects made from the template
};
