// The root of every class whose fields can be read, written and copied by name as text: world
// objects, template slots and templates, settings sections, cameras, billboard systems. An item
// knows its class name and its class's property schema, and has one hook that runs after its
// fields were set from text.
#pragma once

#include <string>
#include <string_view>

#include "properties/PropertySchema.h"

// What GetItemType answers.
enum : int {
  ITEM_PLAIN = 0,     // items, template slots, settings sections, cameras, billboard systems
  ITEM_TEMPLATE = 1,  // templates
  ITEM_OBJECT = 2,    // world objects
};

class CItem {
 public:
  CItem() = default;
  virtual ~CItem() = default;

  // The class name, also its name in the schema table ("CBaseObject", "OrthoCamera", ...).
  virtual const char* GetClassName() const { return "CItem"; }
  // The class's schema; a class that has none of its own answers its base's.
  virtual const CPropertySchema* GetSchema() const { return &Schema; }
  // Re-derives the item's working state from its fields: after a block of field lines was read,
  // after a copy, and when a script asks.
  virtual void UpdateProperties() {}
  virtual int GetItemType() const { return ITEM_PLAIN; }

  static inline CPropertySchema Schema;  // describes no field
};

// Gives a described class its name and its own schema; what follows it in the class is public.
#define ITEM_CLASS(Class)                                               \
 public:                                                                \
  static inline CPropertySchema Schema;                                 \
  const char* GetClassName() const override { return #Class; }          \
  const CPropertySchema* GetSchema() const override { return &Schema; }

// Copies the value of every described field of the source, its parents' and its sub-records'
// included, into the same-named field of the destination, through the fields' text form. The
// field "Name" is left as it was; a field the destination does not describe is skipped.
void CopyItemProperties(CItem* destination, const CItem* source);

// The next candidate of a unique-name search: the trailing decimal number of the name plus one
// ("Box12" gives "Box13", "Box007" gives "Box8", "Box99" gives "Box100"), or the name followed
// by "-0" when it ends in no digit ("Box" gives "Box-0"). Numbers of any length are counted on.
std::string IncrementNameNumber(std::string_view name);
