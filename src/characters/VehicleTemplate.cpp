/*
 * Makes vehicle objects from their template and describes the template's motion settings to the
 * property schema. The rows at the end register the class and its kind.
 */
#include "characters/VehicleTemplate.h"

#include "characters/VehicleObject.h"
#include "properties/DescribedClassRow.h"
#include "world/objects/BaseObject.h"
#include "world/templates/TemplateClassRow.h"

namespace {

CBaseObject* MakeVehicle() { return new CVehicleObject; }

}  // namespace

CBaseObject* CVehicleTemplate::CreateObject() {
  return CreateCharacter("Not initialised vehicle template used", MakeVehicle);
}

void CVehicleTemplate::SetDefaults() {
  CBaseCharacterTemplate::SetDefaults();
  // The bit is added after the base defaults, so the kind bits they set are kept.
  Type |= OBJ_VEHICLE;
}

void DescribeVehicleTemplate(CSchemaBuilder<CVehicleTemplate>& fields) {
  using V = CVehicleTemplate;
  fields.Section("Vehicle_template_properties");
  fields.Float<&V::Levitation_height>("Levitation_height");
  fields.Float<&V::Vertical_velocity>("Vertical_velocity");
  // CVehicleObject::OnStatus copies this at status 0, so a later change does not reach a vehicle
  // that is already running.
  fields.Float<&V::Max_horizontal_velocity>("Max_horizontal_velocity");
  // Read afresh at each CVehicleObject::SetFlightRoll call, unlike the top speed.
  fields.Float<&V::Max_rotation_skew>("Max_rotation_skew");
  fields.Float<&V::Max_rotation_speed>("Max_rotation_speed");
  fields.Float<&V::Max_yaw>("Max_yaw");
  fields.Float<&V::Yaw_exponent>("Yaw_exponent");
  fields.Float<&V::Acceleration_distance>("Acceleration_distance");
}

namespace {

// The rows of this file's classes in the table of described classes and in the template factory.
const CDescribedClassRow<CVehicleTemplate, CBaseCharacterTemplate, DescribeVehicleTemplate>
    kVehicleTemplateRow("CVehicleTemplate", 58);
const CTemplateClassRow<CVehicleTemplate> kVehicleTemplateKind(OBJ_MESH | OBJ_CHARACTER |
                                                               OBJ_VEHICLE);

}  // namespace
