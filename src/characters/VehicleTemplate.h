// The vehicle template: a character template with the vehicle's motion settings.
#pragma once

#include "characters/BaseCharacterTemplate.h"

class CVehicleTemplate : public CBaseCharacterTemplate {
  ITEM_CLASS(CVehicleTemplate)

  using CBaseCharacterTemplate::CBaseCharacterTemplate;

  void SetDefaults() override;
  // A vehicle; a template nothing built stops the program.
  CBaseObject* CreateObject() override;

  // The property block, in schema order.
  float Levitation_height = 0.0f;
  float Vertical_velocity = 1.0f;
  float Max_horizontal_velocity = 30.0f;
  float Max_rotation_skew = 10.0f;
  float Max_rotation_speed = 30.0f;
  float Max_yaw = 5.0f;
  float Yaw_exponent = 0.6f;
  float Acceleration_distance = 20.0f;
};

void DescribeVehicleTemplate(CSchemaBuilder<CVehicleTemplate>& fields);
