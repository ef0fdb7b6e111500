#include "visuals/BillboardObject.h"

void DescribeBillboardObject(CSchemaBuilder<CBillboardObject>& fields) {
  fields.SubRecord<&CBillboardObject::billboardSystem>("billboardSystem");
}
