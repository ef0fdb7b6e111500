#include "world/objects/PatchObject.h"

#include "properties/DescribedClassRow.h"

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CPatchObject, CBaseObject> kPatchObjectRow("CPatchObject", 63);

}  // namespace
