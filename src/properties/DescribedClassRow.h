// The rows of the table of described classes. Each class registers its row from a static object in
// its own .cpp, next to its describe function:
//
//   const CDescribedClassRow<CLightObject, CBaseObject, DescribeLightObject> kRow("CLightObject",
//                                                                                 6);
//
// The number is the row's place in the table: GetDescribedClasses lists the rows by it and
// BuildAllPropertySchemas builds them in that order, whatever order the static objects were
// constructed in, so a parent's number is lower than its children's. The rows live in static
// libraries whose objects nothing else may reference: the build links those libraries whole (see
// CMakeLists.txt), else a class's row would silently vanish from the table.
#pragma once

#include "properties/PropertySchema.h"

class CDescribedClassRegistration {
 public:
  CDescribedClassRegistration(const sDescribedClass& row, int order);
  CDescribedClassRegistration(const CDescribedClassRegistration&) = delete;
  CDescribedClassRegistration& operator=(const CDescribedClassRegistration&) = delete;

  // The registered rows, most recently constructed first.
  static const CDescribedClassRegistration* First();

  const sDescribedClass Row;
  const int Order;
  const CDescribedClassRegistration* const Next;
};

// The row of class C, whose schema links to Parent's and whose own fields `Describe` adds (none
// for a class that describes no field of its own).
template <typename C, typename Parent, void (*Describe)(CSchemaBuilder<C>&) = nullptr>
class CDescribedClassRow : public CDescribedClassRegistration {
 public:
  CDescribedClassRow(const char* name, int order)
      : CDescribedClassRegistration({name, &C::Schema, &Build}, order) {}

 private:
  static void Build() { BuildItemSchema<C, Parent>(Describe); }
};
