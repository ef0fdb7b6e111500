// The path flight of one object, owned by the flying object: it moves the object from flag to
// flag of a path at a constant speed, rounding the corners, and calls the flags' scripts and a
// script function at the end.
//
// Three segments are kept at once: the one flown (start to end), the one before it (for the
// rounding just after a corner) and the one after it (for the rounding just before the next).
// Times are game-clock counter ticks. A segment is absent when its radius is 0: a radius is half
// the segment's length at most, so only a segment of no length has none, and rounding towards a
// segment of no length has nothing to round.
#pragma once

#include <cstdint>
#include <string>

#include "core/GlobalTimer.h"
#include "world/math/MathTypes.h"

class CBaseObject;
class CChunkFile;
class CFlagObject;
class CPathObject;

class CFlightController {
 public:
  // The first segment: from the object's world position to the path's flag nearest to it.
  CFlightController(CBaseObject* object, CPathObject* path, CFlagObject* flag, float speed,
                    bool orient, const char* scriptFunction, int64_t now);
  // An empty flight of the object, its times zero, for a saved game to fill.
  explicit CFlightController(CBaseObject* object);
  virtual ~CFlightController() = default;
  CFlightController(const CFlightController&) = delete;
  CFlightController& operator=(const CFlightController&) = delete;

  // The flight step of the world update. A flight that ends takes the object off the Fliers and
  // Noticeable lists and deletes this controller before the end call runs. Scripts called from
  // here may delete the object, stop its flight or start another: the step then returns without
  // touching this controller again.
  virtual void Update(CBaseObject* object, const CGameTime& time);

  // The world position, the direction of travel (not normalised) and the roll of the flight at
  // tick t, which lies within the current segment.
  // Writes or reads "path", "flag", "obj ", "scri" and the 144-byte "fd_1".
  void Serialize(CChunkFile& file);
  // After a load: the links are pointers again, so the flag's life stamp is taken anew and the
  // flight steps from the next world update on.
  void ResumeAfterLoad(CBaseObject* flier);

  void GetPlacement(int64_t t, CVector3& position, CVector3& along, float& roll) const;

  CBaseObject* object = nullptr;
  CPathObject* path = nullptr;
  CFlagObject* flag = nullptr;  // the flag at the end of the current segment
  std::string scriptFunction;   // empty for none
  float speed = 0;              // units per second
  uint8_t active = 1;
  uint8_t orient = 0;
  CVector3 previousStart{0, 0, 0}, start{0, 0, 0}, end{0, 0, 0}, next{0, 0, 0};
  int64_t previousStartTime = 0, startTime = 0, endTime = 0, nextEndTime = 0;
  CVector3 previousDirection{0, 0, 0}, direction{0, 0, 0}, nextDirection{0, 0, 0};
  float previousRadius = 0, radius = 0, nextRadius = 0;
  // The world update the flight was started in (its count): a flight started during an update
  // takes its first step in the next one. Otherwise an end call that flies again over a path
  // ending where the object stands would end and restart the flight for ever within one walk of
  // the Fliers list, each new flight joining the list behind the walk.
  uint32_t startUpdate = 0;
  uint64_t flagStamp = 0;  // the flag's life stamp: the flag may be deleted during the flight
  // Tells this controller from a later one at the same address, for the step's checks after a
  // script call.
  const uint64_t serial;

 private:
  static uint64_t NextSerial();
  bool IsFlagAlive() const;
  // Calls the current flag's "Play_script"; false when the call took the flight away (the object
  // died, its flight stopped or another began), and then this controller may be gone.
  bool CallFlagScript(CBaseObject* object);
  // The end time, unit direction (zero for no length) and corner radius of a segment.
  void Measure(const CVector3& from, const CVector3& to, int64_t fromTime, int64_t& toTime,
               CVector3& way, float& curve) const;
  // Sets the current segment from the start to the current flag.
  void SetSegment();
  // Sets the next segment from the current end to the flag after the current one.
  void SetNextSegment();
  // Moves one segment on; false when there is no further flag (the flight ends).
  bool Shift();
  // Moves the object to the world position (a character by its own move), turned along the
  // direction when orient is set; a turned vehicle also tilts by the roll.
  void Place(CBaseObject* flier, const CVector3& position, const CVector3& along,
             float roll) const;
  // Ends the flight: off the lists, the controller deleted, then the end call.
  static void End(CBaseObject* object);
};
