/*
 * Places a vehicle with a lift and a tilt beneath its ordinary placement and keeps the motion
 * values they come from. The resets and SetFlightRoll only store values; the matrices take them up
 * at the next UpdateLocation. The motion limits come from the template, and where it is not a
 * vehicle template they count as 0.
 */
#include "characters/VehicleObject.h"

#include "core/ChunkFile.h"
#include "properties/DescribedClassRow.h"
#include "terrain/Terrain.h"
#include "world/manager/ObjectManager.h"
#include "characters/VehicleTemplate.h"

const CVehicleTemplate* CVehicleObject::GetVehicleTemplate() const {
  return dynamic_cast<const CVehicleTemplate*>(Template);
}

void CVehicleObject::UpdateLocation() {
  // The lift and tilt step has unit scale, so Scale enters once, through the placement.
  const Vector lift(0, currentHeight, 0, 1);
  const Vector tilt(currentYaw, 0, currentSkew, 1);
  const Vector unit(1, 1, 1, 1);
  Matrix tiltMatrix, placement, inverseTilt, inversePlacement;
  tiltMatrix.BuildLocationMatrix(lift, tilt, unit);
  placement.BuildLocationMatrix(Position, Rotation, Scale);
  inverseTilt.BuildInverseLocationMatrix(lift, tilt, unit);
  inversePlacement.BuildInverseLocationMatrix(Position, Rotation, Scale);
  // The tilt acts first, then the placement; the inverse undoes them in the reverse order.
  locationMatrix.Mult(placement, tiltMatrix);
  inverseLocationMatrix.Mult(inverseTilt, inversePlacement);
  BuildRenderMatrices();
  // The children follow once this vehicle's own matrices are complete.
  for (CBaseObject* child = objfirst; child; child = child->next) child->UpdateLocation();
  CObjectManager* manager = gObjectManager;
  if (manager && manager->Terrain) {
    CBoundingBox form;
    GetTileForm(form);
    manager->Terrain->UpdateObjectBlocks(this, form);
  }
}

void CVehicleObject::OnStatus(int64_t time, int status, int transferred) {
  CBaseCharacterObject::OnStatus(time, status, transferred);
  if (status != 0) return;
  // Only status 0 gets here, so at other statuses the values read by Serialize stay as they were.
  currentHeight = currentSkew = currentYaw = 0;
  const CVehicleTemplate* t = GetVehicleTemplate();
  maximumVelocity = t ? t->Max_horizontal_velocity : 0.0f;
}

void CVehicleObject::RemoveFromScene() {
  // Cleared before the base step, so whatever that step reads is already level.
  currentHeight = currentSkew = currentYaw = 0;
  CBaseCharacterObject::RemoveFromScene();
}

void CVehicleObject::Serialize(CChunkFile& file) {
  CBaseCharacterObject::Serialize(file);
  file.ItemFloat("curH", &currentHeight);
  file.ItemFloat("maxV", &maximumVelocity);
  file.ItemFloat("curS", &currentSkew);
  file.ItemFloat("curY", &currentYaw);
}

namespace {

// This class's row in the table of described classes.
const CDescribedClassRow<CVehicleObject, CBaseCharacterObject> kVehicleObjectRow("CVehicleObject",
                                                                                 59);

}  // namespace

void CVehicleObject::SetFlightRoll(float roll) {
  const auto* t = dynamic_cast<const CVehicleTemplate*>(GetTemplate());
  // With the default Max_rotation_skew of 10, a roll of 0.5 gives a skew of 5; without a vehicle
  // template the skew is 0.
  currentSkew = roll * (t ? t->Max_rotation_skew : 0.0f);
}
