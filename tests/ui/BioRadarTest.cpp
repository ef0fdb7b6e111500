// The bio radar's trails and the map window's enemy indicators, over a world of probe objects
// and characters: positions on the radar, the colour ramp and its guard, the trail's points over
// time and after long gaps, trackers of deleted objects, the missing multitexture, and the
// indicators' placement, pulse and exclusions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "render/GLContext.h"
#include "support/GLWindowFixture.h"
#include "support/WhiteTextureSlot.h"
#include "ui/LEUserInterfaceBioRadar.h"
#include "ui/ProbeMaker.h"
#include "ui/LEUserInterfaceHWMapWindow.h"
#include "ui/LEUserInterfacePicture.h"
#include "ui/LEUserInterfaceScreen.h"
#include "world/WorldScriptFixture.h"

namespace {

using test_support::CMaker;
using test_support::CProbeCharacter;
using test_support::CProbeObject;

// An indicator that notes every drawing instead of making it.
class CNotedIndicator : public CLEUserInterfacePicture {
 public:
  struct sNote {
    CVector2 position;
    float rotation, scale;
    Vector colour;
  };
  CNotedIndicator() : CLEUserInterfacePicture(nullptr, 0, 0, 8) {
    SetTag(nullptr);
    OverridePictureSize(20, 20);
  }
  void Render(float, float, float, float, float, float) override {
    notes.push_back({Position, RotationDegrees, GetScale(), GetColor()});
  }
  std::vector<sNote> notes;
};

class BioRadarTest : public test_support::GLWindowOn<test_support::WorldScriptFixture> {
 protected:
  void SetUp() override {
    GLWindowOn::SetUp();
    savedHost = CLEUserInterfaceScreen::Host;
    CLEUserInterfaceScreen::Host.GameTime = &now;
    savedMultitexture = gGLExtensions.multitexture;
    gGLExtensions.multitexture = true;
    radar.SetTag(nullptr);
    white = std::make_unique<test_support::CWhiteTextureSlot>();
    radar.ObjectTexture = test_support::CWhiteTextureSlot::kSlot;
  }
  void TearDown() override {
    radar.Clear();
    radar.ObjectTexture = -1;
    white.reset();
    gGLExtensions.multitexture = savedMultitexture;
    CLEUserInterfaceScreen::Host = savedHost;
    GLWindowOn::TearDown();
  }
  CBaseObject* Probe(const char* name, float x, float z) {
    CBaseObject* o = Spawn(ProbeTemplate, name);
    o->SetPosition(Vector(x, 0, z, 1));
    return o;
  }
  void At(double seconds) { now.Set(seconds); }
  // The centre of quad q of the tracker.
  static CVector2 Centre(const CLEUserInterfaceBioRadarTracker& t, int q) {
    const auto& c = t.Quads[size_t(q)].corners;
    return CVector2((c[0][0] + c[2][0]) / 2, (c[0][1] + c[2][1]) / 2);
  }

  CGameTime now;
  std::unique_ptr<test_support::CWhiteTextureSlot> white;
  sUIHostHooks savedHost;
  bool savedMultitexture = false;
  CLEUserInterfaceBioRadar radar;
  CMaker<CProbeObject>& ProbeTemplate = Keep(new CMaker<CProbeObject>("RadarProbe"));
  CMaker<CProbeCharacter>& WalkerTemplate = Keep(new CMaker<CProbeCharacter>("Walker"));
};

TEST_F(BioRadarTest, AWorldPointLandsOnTheRadarByTheExtentsAndTheSize) {
  radar.SetMapExtents(CVector2(0, 0), CVector2(100, 100));
  radar.SetMapSize(CVector2(64, 64));
  float at[2];
  radar.RadarPosition(*Probe("p", 50, 25), at);
  EXPECT_FLOAT_EQ(at[0], 32);
  EXPECT_FLOAT_EQ(at[1], 16);
  // The element is the scaled map size.
  radar.SetScale(2);
  EXPECT_EQ(radar.SizeX(), 128);
  EXPECT_EQ(radar.GetScale(), 2);
  // A region of no width or height is refused and the last one kept.
  radar.SetMapExtents(CVector2(10, 0), CVector2(10, 50));
  radar.SetMapExtents(CVector2(0, 5), CVector2(50, 5));
  EXPECT_EQ(radar.MapExtents[1].x, 100);
  EXPECT_EQ(radar.MapExtents[1].y, 100);
}

TEST_F(BioRadarTest, TheRampGivesPointIItsShareOfWhiteInBothHalves) {
  for (int n : {1, 3, 7, 100}) {
    radar.SetTrackerLength(n);
    ASSERT_EQ(radar.ColorRamp.size(), size_t(n) * 2 * 16);
    for (int i = 0; i < n; ++i) {
      for (int entry : {i, n + i}) {
        const uint8_t* c = radar.RampEntry(entry);
        for (int v = 0; v < 4; ++v) {
          EXPECT_EQ(c[v * 4], (255 * (i + 1)) / n) << n << " " << entry;
          EXPECT_EQ(c[v * 4 + 1], c[v * 4]);
          EXPECT_EQ(c[v * 4 + 2], c[v * 4]);
          EXPECT_EQ(c[v * 4 + 3], 255);
        }
      }
    }
  }
  // No length, and a length past the limit, leave the ramp alone.
  radar.SetTrackerLength(0);
  radar.SetTrackerLength(CLEUserInterfaceBioRadar::kMaxTrackerLength + 1);
  EXPECT_EQ(radar.TrackerLength, 100);
  radar.SetTrackerLength(CLEUserInterfaceBioRadar::kMaxTrackerLength);
  EXPECT_EQ(radar.TrackerLength, CLEUserInterfaceBioRadar::kMaxTrackerLength);
}

TEST_F(BioRadarTest, TheDefaultTrailCoversTheLastFiveSecondsWithTheNewestBrightest) {
  radar.SetMapExtents(CVector2(0, 0), CVector2(64, 64));
  At(0);
  CBaseObject* walker = Probe("w", 0, 0);
  radar.AddObject(walker);
  // Walking along x at 2 units a second for eight seconds, drawn every 50 ms.
  for (int frame = 1; frame <= 160; ++frame) {
    At(frame * 0.05);
    walker->SetPosition(Vector(float(frame) * 0.1f, 0, 10, 1));
    radar.Draw();
  }
  const CLEUserInterfaceBioRadarTracker& t = *radar.Trackers[0];
  float lowest = 1e9f, highest = -1e9f;
  for (int q = 0; q < 100; ++q) {
    lowest = std::fmin(lowest, Centre(t, q).x);
    highest = std::fmax(highest, Centre(t, q).x);
    EXPECT_FLOAT_EQ(Centre(t, q).y, 10);
  }
  // A hundred points 50 ms apart: 4.95 seconds of walking at 2 units a second.
  EXPECT_NEAR(highest - lowest, 9.9f, 0.2f);
  EXPECT_NEAR(highest, 16, 0.2f);
  // The quad written last is the farthest along and takes the ramp's brightest entry.
  const int newest = (t.WritePosition + 99) % 100;
  EXPECT_FLOAT_EQ(Centre(t, newest).x, highest);
  EXPECT_EQ(radar.RampEntry(100 - t.WritePosition + newest)[0], 255);
}

TEST_F(BioRadarTest, ANonPositiveSpawnTimeAndALongGapAddBoundedPoints) {
  radar.SetTrackerLength(10);
  radar.spawnTime = 0;
  At(0);
  radar.AddObject(Probe("w", 1, 1));
  CLEUserInterfaceBioRadarTracker& t = *radar.Trackers[0];
  for (int frame = 1; frame <= 3; ++frame) {
    At(frame * 0.01);
    radar.Draw();
    EXPECT_EQ(t.WritePosition, frame);
  }
  radar.spawnTime = -1;
  At(0.04);
  radar.Draw();
  EXPECT_EQ(t.WritePosition, 4);
  // An hour later with 50 ms points: one ring's worth, and the next point due after now.
  radar.spawnTime = 0.05f;
  At(3600);
  radar.Draw();
  EXPECT_EQ(t.WritePosition, 4);  // ten points round the ring of ten
  EXPECT_GT(t.NextSpawnTime, now);
}

TEST_F(BioRadarTest, TrackersOfInvalidatedAndDeletedObjectsLeaveAtTheNextDrawing) {
  At(0);
  CBaseObject* kept = Probe("kept", 0, 0);
  CBaseObject* invalidated = Probe("invalidated", 0, 0);
  CBaseObject* deleted = Probe("deleted", 0, 0);
  CBaseObject* walker = Spawn(WalkerTemplate, "walker");
  radar.AddObject(nullptr);
  for (CBaseObject* o : {kept, invalidated, deleted, walker}) radar.AddObject(o);
  ASSERT_EQ(radar.Trackers.size(), 4u);
  EXPECT_NE(dynamic_cast<CLEUserInterfaceBioRadarCharacterTracker*>(radar.Trackers[3].get()),
            nullptr);
  EXPECT_EQ(dynamic_cast<CLEUserInterfaceBioRadarCharacterTracker*>(radar.Trackers[0].get()),
            nullptr);
  radar.InvalidateObject(invalidated);
  Manager->DeleteObject(invalidated);
  // Deleted with no word to the radar: the registry tells.
  Manager->DeleteObject(deleted);
  At(0.1);
  radar.Draw();
  ASSERT_EQ(radar.Trackers.size(), 2u);
  EXPECT_TRUE(radar.Trackers[0]->Tracks(kept));
  EXPECT_TRUE(radar.Trackers[1]->Tracks(walker));
  radar.Clear();
  EXPECT_TRUE(radar.Trackers.empty());
}

TEST_F(BioRadarTest, WithoutMultitextureOrATextureNothingDraws) {
  At(0);
  radar.AddObject(Probe("w", 0, 0));
  radar.AddObject(Probe("gone", 0, 0));
  radar.InvalidateObject(nullptr);
  radar.Trackers[1]->Forget();
  gGLExtensions.multitexture = false;
  At(1);
  radar.Draw();
  EXPECT_EQ(radar.Trackers.size(), 2u);
  EXPECT_EQ(radar.Trackers[0]->WritePosition, 0);
  gGLExtensions.multitexture = true;
  radar.ObjectTexture = -1;
  radar.Draw();
  EXPECT_EQ(radar.Trackers.size(), 2u);
}

class MapIndicatorTest : public BioRadarTest {
 protected:
  CProbeCharacter* Character(const char* name, float x, float z, bool player = false) {
    auto* c = static_cast<CProbeCharacter*>(Spawn(WalkerTemplate, name));
    c->SetPosition(Vector(x, 0, z, 1));
    if (player) {
      Manager->AddObjectToPlayerCharactersList(c);
    } else {
      Manager->AddObjectToCharactersList(c);
    }
    Manager->AddObjectToUpdateList(c);
    return c;
  }
  CLEUserInterfaceHWMapWindow map;
  CNotedIndicator indicator;
};

TEST_F(MapIndicatorTest, IndicatorsFollowTheMapTurnAndPulseAfterANotification) {
  map.SetTag(nullptr);
  CProbeCharacter* player = Character("player", 10, 10, true);
  Manager->AddObjectToCharactersList(player);
  CProbeCharacter* ahead = Character("ahead", 10, 20);
  CProbeCharacter* aside = Character("aside", 13, 10);
  CProbeCharacter* resting = Character("resting", 11, 11);
  Character("far", 500, 10);
  Character("hidden", 12, 12)->Hidden = 1;
  Manager->RemoveObjectFromUpdateList(resting);
  ahead->SetRotation(Vector(0, 30, 0, 1));
  ahead->MapColor = Vector(1, 0, 0, 1);
  At(100);
  ahead->LastTimeNotificated.Set(100 - 0.18);
  aside->LastTimeNotificated.Set(100 - 0.36);
  indicator.SetScale(1.5f);
  // A quarter turn: cos 0, sin 1; two map units per world unit about (50, 50).
  map.RenderEnemyIndicators(CVector2(50, 50), 0, 1, 2, &indicator, CVector2(100, 100), 90);
  ASSERT_EQ(indicator.notes.size(), 2u) << "not the player, the resting, far or hidden one";
  const auto& a = indicator.notes[0];
  EXPECT_FLOAT_EQ(a.position.x, 50 + 2 * 10);  // dz sin a
  EXPECT_FLOAT_EQ(a.position.y, 50);
  EXPECT_FLOAT_EQ(a.rotation, 90 + 180 - 30);
  EXPECT_EQ(a.colour.x, 1);
  EXPECT_EQ(a.colour.y, 0);
  EXPECT_NEAR(a.scale, 3.0f, 1e-4f) << "0.18 s after: twice the scale";
  const auto& b = indicator.notes[1];
  EXPECT_FLOAT_EQ(b.position.x, 50);
  EXPECT_FLOAT_EQ(b.position.y, 50 - 2 * 3);  // -dx sin a
  EXPECT_NEAR(b.scale, 1.5f, 1e-4f) << "0.36 s after: its own scale";
  EXPECT_EQ(indicator.GetScale(), 1.5f);
  // Without a player nothing is drawn.
  Manager->RemoveObjectFromPlayerCharactersList(player);
  indicator.notes.clear();
  map.RenderEnemyIndicators(CVector2(50, 50), 1, 0, 1, &indicator, CVector2(100, 100), 0);
  EXPECT_TRUE(indicator.notes.empty());
}

}  // namespace
