// The bio radar: a rectangle that stands for a region of the world (x and z) and shows every
// tracked object as a fading trail of small textured quads, drawn additively so that the newest
// point shines brightest. The tracked objects are kept through the live-object registry, so one
// deleted without InvalidateObject marks its tracker dead instead of being read after its end.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/GlobalTimer.h"
#include "ui/LEUserInterfaceElement.h"
#include "world/manager/LiveObjectRef.h"

class CLEUserInterfaceBioRadar;

// One tracked object's trail: a ring of tracker-length quads, written at the write position.
class CLEUserInterfaceBioRadarTracker {
 public:
  struct sQuad {
    float corners[4][2];
  };

  CLEUserInterfaceBioRadarTracker(CBaseObject* object, CLEUserInterfaceBioRadar* radar,
                                  float quadSide, const CGameTime& now);
  virtual ~CLEUserInterfaceBioRadarTracker() = default;

  // Adds the trail points due since the last call (at most the ring's length; one when the
  // radar's spawn time is not positive), then draws the ring.
  virtual void UpdateAndDraw(const CGameTime& now);
  // The tracked object while it lives; a deleted one marks the tracker dead.
  CBaseObject* Object();
  void Forget() {
    Tracked.Clear();
    Dead = 1;
  }
  bool Tracks(const CBaseObject* object) const { return Tracked.Is(object); }

  CLiveObjectRef Tracked;
  CLEUserInterfaceBioRadar* Radar;
  uint8_t Dead = 0;
  float QuadSide;
  CGameTime NextSpawnTime;
  CGameTime LastTime;
  float LastPosition[2] = {0, 0};
  int32_t WritePosition = 0;
  std::vector<sQuad> Quads;
  // The texture coordinates of every quad, the same for all.
  std::vector<float> TexCoords;

 private:
  void AddPoint(const float* point);
};

// The tracker of a character: behaves as the plain one.
class CLEUserInterfaceBioRadarCharacterTracker : public CLEUserInterfaceBioRadarTracker {
 public:
  using CLEUserInterfaceBioRadarTracker::CLEUserInterfaceBioRadarTracker;
};

class CLEUserInterfaceBioRadar : public CLEUserInterfaceElement {
 public:
  // Longer trails would ask for a colour ramp of gigabytes.
  static constexpr int32_t kMaxTrackerLength = 65536;

  CLEUserInterfaceBioRadar();
  // Deletes the trackers and releases the object texture.
  ~CLEUserInterfaceBioRadar() override;

  // A region of no width or height is refused with a line in the log.
  virtual void SetMapExtents(const CVector2& minimum, const CVector2& maximum);
  virtual void SetMapSize(const CVector2& size);
  virtual void SetScale(float scale);
  virtual float GetScale() const { return Scale; }
  // Ignored for n <= 0; refused above kMaxTrackerLength.
  virtual void SetTrackerLength(int n);
  virtual void SetObjectTexture(const char* name);
  virtual void AddObject(CBaseObject* object);
  virtual void InvalidateObject(CBaseObject* object);
  virtual void Clear();
  void Draw() override;

  // Where an object stands on the radar, in radar units.
  void RadarPosition(CBaseObject& object, float* out) const;
  // The ramp's colours of one point (four vertices of RGBA bytes) for entry i.
  const uint8_t* RampEntry(int i) const { return &ColorRamp[size_t(i) * 16]; }
  // The frame's game time the trails are written by.
  static CGameTime FrameTime();

  std::vector<std::unique_ptr<CLEUserInterfaceBioRadarTracker>> Trackers;
  float Scale = 1;
  int32_t ObjectTexture = -1;
  CVector2 MapExtents[2] = {CVector2{0, 0}, CVector2{1, 1}};
  CVector2 MapSize{64, 64};
  float pixelSize = 32;
  int32_t TrackerLength = 100;
  float spawnTime = 0.05f;
  std::vector<uint8_t> ColorRamp;

 private:
  void BuildRamp(int n);
  void UpdateSize() { SetSize(Scale * MapSize.x, Scale * MapSize.y); }
};
