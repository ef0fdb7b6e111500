#include "visuals/BillboardObject.h"

#include "properties/DescribedClassRow.h"

void DescribeBillboardObject(CSchemaBuilder<CBillboardObject>& fields) {
  fields.SubRecord<&CBillboardObject::billboardSystem>("billboardSystem");
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CBillboardObject, CBaseObject, DescribeBillboardObject>
    kBillboardObjectRow("CBillboardObject", 53);

}  // namespace
