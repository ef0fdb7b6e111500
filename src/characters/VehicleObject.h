// The vehicle: a character whose placement carries a lift and a tilt. It adds four motion values
// (height, top speed, skew and yaw), resets them at the game start, keeps them in its saves and
// builds its placement matrices with the lift and tilt they describe. It draws its template's
// model as every character does.
#pragma once

#include "characters/BaseCharacterObject.h"

class CVehicleTemplate;

class CVehicleObject : public CBaseCharacterObject {
 public:
  CVehicleObject() { kind |= OBJ_VEHICLE; }
  ITEM_CLASS(CVehicleObject)

  // A point of the vehicle is tilted by the yaw (about its own x axis) and the skew (about its
  // own z axis) and lifted by the height before its placement; the vehicle is refiled in the
  // terrain's blocks with its tile form only.
  void UpdateLocation() override;
  // Status 0: level and at rest, the top speed from the template.
  void OnStatus(int64_t time, int status, int transferred) override;
  // Leaves the scene level.
  void RemoveFromScene() override;
  int GetStateSize() const override { return int(sizeof(CVehicleObject)); }
  // The character's items, then "curH", "maxV", "curS", "curY".
  void Serialize(CChunkFile& file) override;
  const CVehicleTemplate* GetVehicleTemplate() const;
  // The skew follows the roll as far as the template's Max_rotation_skew.
  void SetFlightRoll(float roll) override;

  float currentHeight = 0;
  float maximumVelocity = 0;
  // Set by a path flight when it turns the vehicle: the flight's roll times Max_rotation_skew.
  float currentSkew = 0;
  float currentYaw = 0;
};
