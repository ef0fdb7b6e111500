// Path flights: an object flown over the flags of a path, and the flight controller's step.
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Console.h"
#include "properties/GlobalFeel.h"
#include "script/LuaSystem.h"
#include "world/objects/BaseObject.h"
#include "world/objects/FlagObject.h"
#include "world/objects/FlightController.h"
#include "world/manager/ObjectManager.h"
#include "world/objects/PathObject.h"

namespace {

constexpr double kDegreesPerRadian = 57.29578;
// Segment times are kept far below the end of the clock, so the sums of a long flight cannot
// overflow.
constexpr double kLongestSegmentTicks = 4.0e18;

uint64_t NextFlightSerial = 1;  // the main thread's

CVector3 WorldPosition(const CBaseObject* object) { return CVector3(object->renderMatrix[3]); }

float CurveRadius(float length) {
  const float largest = gGlobalFeel ? gGlobalFeel->Flying_max_curve_radius : 30.0f;
  return std::min(largest, length / 2);
}

// The heading (degrees in [0, 360), 0 along z) of a direction.
float HeadingOf(const CVector3& along) {
  return WrapDegrees(float(std::atan2(along.x, along.z) * kDegreesPerRadian));
}

int64_t FlightTicks(float length, float speed) {
  const double ticks = double(length) / double(speed) * CGlobalTimer::GetFrequency();
  return int64_t(std::min(ticks, kLongestSegmentTicks));
}

}  // namespace

CFlightController::CFlightController(CBaseObject* object, CPathObject* path, CFlagObject* flag,
                                     float speed, bool orient, const char* scriptFunction,
                                     int64_t now)
    : object(object),
      path(path),
      flag(flag),
      scriptFunction(scriptFunction ? scriptFunction : ""),
      speed(speed),
      orient(orient ? 1 : 0),
      serial(NextSerial()) {
  if (gObjectManager) {
    flagStamp = gObjectManager->Registry.GetStamp(flag);
    startUpdate = gObjectManager->GameUpdateCount;
  }
  start = WorldPosition(object);
  startTime = now;
  SetSegment();
}

uint64_t CFlightController::NextSerial() { return NextFlightSerial++; }

void CFlightController::ResumeAfterLoad(CBaseObject* flier) {
  object = flier;
  if (!gObjectManager) return;
  flagStamp = gObjectManager->Registry.GetStamp(flag);
  startUpdate = gObjectManager->GameUpdateCount;
}

void CFlightController::SetSegment() {
  end = WorldPosition(flag);
  Measure(start, end, startTime, endTime, direction, radius);
  SetNextSegment();
}

void CFlightController::Measure(const CVector3& from, const CVector3& to, int64_t fromTime,
                                int64_t& toTime, CVector3& way, float& curve) const {
  const CVector3 span = to - from;
  const float length = span.length();
  toTime = fromTime + FlightTicks(length, speed);
  way = span.normalized();
  curve = CurveRadius(length);
}

void CFlightController::SetNextSegment() {
  const CFlagObject* following = flag->GetNextFlag();
  if (!following) {
    next.Set(0, 0, 0);
    nextEndTime = 0;
    nextDirection.Set(0, 0, 0);
    nextRadius = 0;
    return;
  }
  next = WorldPosition(following);
  Measure(end, next, endTime, nextEndTime, nextDirection, nextRadius);
}

bool CFlightController::IsFlagAlive() const {
  if (!flag) return false;
  return !gObjectManager || gObjectManager->Registry.IsAlive(flag, flagStamp);
}

bool CFlightController::Shift() {
  previousStart = start;
  previousStartTime = startTime;
  previousDirection = direction;
  previousRadius = radius;
  start = end;
  startTime = endTime;
  // A flag deleted meanwhile ends the flight as a missing flag does. The new end is the flag's
  // position now, which is the stored next point unless the flag moved.
  flag = IsFlagAlive() ? flag->GetNextFlag() : nullptr;
  if (!flag) return false;
  if (gObjectManager) flagStamp = gObjectManager->Registry.GetStamp(flag);
  SetSegment();
  return true;
}

bool CFlightController::CallFlagScript(CBaseObject* flier) {
  CObjectManager* manager = gObjectManager;
  if (!manager || !manager->ScriptHost || !IsFlagAlive() || flag->Play_script.empty())
    return true;
  const uint64_t flierStamp = manager->Registry.GetStamp(flier);
  const uint64_t mine = serial;
  CBaseObject* target = flag->Play_script_for_flag ? static_cast<CBaseObject*>(flag) : flier;
  manager->ScriptHost->CallMethodObject(target, flag->Play_script.c_str(), flier);
  // Nothing of this controller is read before these checks: the script may have deleted it.
  if (!manager->Registry.IsAlive(flier, flierStamp)) return false;
  return flier->flight && flier->flight->serial == mine;
}

void CFlightController::End(CBaseObject* flier) {
  CFlightController* flight = flier->flight;
  std::string function = std::move(flight->scriptFunction);
  // The end call comes last, on an object that no longer flies: a flight it starts is its own.
  flier->flight = nullptr;
  delete flight;
  CObjectManager* manager = gObjectManager;
  if (!manager) return;
  manager->RemoveObjectFromFliersList(flier);
  manager->RemoveObjectFromNoticeableList(flier);
  if (!function.empty() && manager->ScriptHost)
    manager->ScriptHost->CallMethod(flier, function.c_str());
}

void CFlightController::Update(CBaseObject* flier, const CGameTime& time) {
  if (gObjectManager && gObjectManager->GameUpdateCount == startUpdate) return;
  const int64_t t = std::max(time.Value, startTime);
  // On a looped path whose flags all stand at one point no segment takes any time: a lap that
  // brings the end time no further would be run for ever.
  const CFlagObject* lapFlag = flag;
  int64_t lapEndTime = endTime;
  while (t >= endTime) {
    if (!CallFlagScript(flier)) return;
    if (!Shift()) {
      // The last flag is reached: the object ends on it, turned along the last segment.
      Place(flier, start, previousDirection, 0);
      End(flier);
      return;
    }
    if (flag == lapFlag) {
      if (endTime == lapEndTime) {
        CConsole::print(1, "%s: the flight over the path %s makes no progress and ends",
                        flier->Name, IsFlagAlive() && flag->belongsTo ? flag->belongsTo->Name : "");
        Place(flier, start, previousDirection, 0);
        End(flier);
        return;
      }
      lapEndTime = endTime;
    }
  }
  CVector3 position, along;
  float roll;
  GetPlacement(t, position, along, roll);
  Place(flier, position, along, roll);
}

void CFlightController::Place(CBaseObject* flier, const CVector3& position, const CVector3& along,
                              float roll) const {
  flier->PlaceInFlight(Vector(position));
  if (!orient) return;
  flier->SetFlightRoll(roll);
  flier->SetRotation(Vector(0, HeadingOf(along), 0));
}

void CFlightController::GetPlacement(int64_t t, CVector3& position, CVector3& along,
                                     float& roll) const {
  const double u = endTime > startTime ? double(t - startTime) / double(endTime - startTime) : 1;
  position = start + (end - start) * float(u);
  along = direction;
  roll = 0;
  const float toEnd = (position - end).length2();
  const float fromStart = (position - start).length2();
  if (nextRadius > 0 && toEnd < radius * radius) {
    // Before the corner at the end: bend towards the next segment.
    const float e = (1 - std::sqrt(toEnd) / radius) / 2;
    const CVector3 in = end - direction * radius + direction * (radius * e);
    position = in + ((end + nextDirection * (e * nextRadius)) - in) * e;
    along = nextDirection * e + direction * (1 - e);
    const float side = direction.x * nextDirection.z - nextDirection.x * direction.z > 0 ? 1 : -1;
    roll = e * side * (1 - direction.dot(nextDirection)) * 2;
  } else if (previousRadius > 0 && fromStart < radius * radius) {
    // After the corner at the start: come out of the previous segment.
    const float e = (std::sqrt(fromStart) / radius + 1) / 2;
    const CVector3 out =
        start - previousDirection * previousRadius + previousDirection * (previousRadius * e);
    position = out + ((start + direction * (radius * e)) - out) * e;
    along = direction * e + previousDirection * (1 - e);
    const float side =
        previousDirection.x * direction.z - direction.x * previousDirection.z > 0 ? 1 : -1;
    roll = (1 - previousDirection.dot(direction)) * (1 - e) * side * 2;
  }
}

void CBaseObject::FlyOverPath(CPathObject* path, float speed, bool orient,
                              const char* scriptFunction) {
  if (!path) return;
  // Segment times are lengths divided by the speed.
  if (!(speed > 0)) {
    CConsole::print(1, "%s: a path flight needs a speed above 0, not %f", Name, speed);
    return;
  }
  StopFlying();
  CFlagObject* flag = path->GetClosestFlag(renderMatrix[3]);
  if (!flag) {
    CConsole::print(2, "%s: the path %s has no flag to fly over", Name, path->Name);
    return;
  }
  flight = new CFlightController(this, path, flag, speed, orient, scriptFunction,
                                 gGlobalTimer.GetTime().Value);
  if (gObjectManager) gObjectManager->AddObjectToFliersList(this);
}

void CBaseObject::StopFlying() {
  if (gObjectManager) gObjectManager->RemoveObjectFromFliersList(this);
  delete flight;
  flight = nullptr;
}

void CBaseObject::PlaceInFlight(const Vector& point) { SetPosition(WorldToParentSpace(point)); }
