// What the camera-control tests share: a main game camera in a GL window, a world with a player
// character that records its movement requests, a free-space map and a terrain whose answers the
// test scripts, and a frame clock the test advances.
#pragma once

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "characters/BaseCharacterObject.h"
#include "navigation/FreeSpaceMap.h"
#include "properties/GameDebugFeel.h"
#include "properties/GameFeel.h"
#include "properties/GlobalFeel.h"
#include "properties/PropertySchema.h"
#include "properties/SceneMainFeel.h"
#include "render/control/GameControl.h"
#include "render/GameCamera.h"
#include "support/GLWindowFixture.h"
#include "terrain/Terrain.h"
#include "world/math/BoundingBox.h"
#include "world/manager/ObjectManager.h"

namespace test_support {

class ScriptedPlayer : public CBaseCharacterObject {
 public:
  void Draw(int) override {}
  int ControlPlayerMovement(const Vector& wish, float turn, float reserved, int flags) override {
    Wishes.push_back(wish);
    Turns.push_back(turn);
    Flags.push_back(flags);
    return 0;
  }
  void ControlPlayerAction(int command) override { Actions.push_back(command); }
  // The box the character reports: a unit box around its position unless a test sets one.
  void GetTileForm(CBoundingBox& box) const override {
    if (HasBox) {
      box = Box;
      return;
    }
    box = CBoundingBox(CVector3(Position.x - 1, Position.y, Position.z - 1),
                       CVector3(Position.x + 1, Position.y + 2, Position.z + 1));
  }
  bool HasBox = false;
  CBoundingBox Box;
  std::vector<Vector> Wishes;
  std::vector<float> Turns;
  std::vector<int> Flags;
  std::vector<int> Actions;
};

// Answers each query with what the test put in, and records what was asked.
class ScriptedMap : public CFreeSpaceMap {
 public:
  int IntersectLine(const Vector& from, const Vector& to, float* t, Vector* plane, int flags,
                    const COctBox* box, const CBaseCharacterObject* character,
                    const CBaseObject* ignore1, const CBaseObject* ignore2) const override {
    LineFlags = flags;
    *t = LineHits.empty() ? 1.0f : LineHits.front().fraction;
    Hits.Clear();
    for (const sFsmHit& hit : LineHits) Hits.Add(hit);
    return LineHits.empty() ? 0 : 5;
  }
  int IntersectBox(const Vector& from, const CBoundingBox& boxFrom, const Vector& to,
                   const CBoundingBox& boxTo, float* t, Vector* plane, uint8_t* material,
                   int flags, const CBaseCharacterObject* character, const CBaseObject* ignore1,
                   const CBaseObject* ignore2) const override {
    BoxFlags = flags;
    BoxFrom = from;
    BoxIgnore1 = ignore1;
    BoxIgnore2 = ignore2;
    *t = BoxFraction;
    *material = 0;
    return BoxFraction < 1.0f ? 1 : 0;
  }
  std::vector<sFsmHit> LineHits;
  mutable int LineFlags = -1;
  float BoxFraction = 1.0f;
  mutable int BoxFlags = -1;
  mutable Vector BoxFrom{0, 0, 0, 0};
  mutable const CBaseObject* BoxIgnore1 = nullptr;
  mutable const CBaseObject* BoxIgnore2 = nullptr;
};

class ScriptedTerrain : public CTerrain {
 public:
  float GetWaterLevelUnder(const Vector& position) const override { return WaterLevel; }
  float WaterLevel = -FLT_MAX;
};

class CameraControlFixture : public GLWindowFixture {
 protected:
  void SetUp() override {
    BuildAllPropertySchemas();
    GLWindowFixture::SetUp();
    SavedGlobals = gGlobalFeel;
    SavedScene = gSceneMainFeel;
    SavedGame = gGameFeel;
    SavedDebug = gGameDebugFeel;
    SavedCamera = gMainCamera;
    SavedManager = gObjectManager;
    gGlobalFeel = &Globals;
    gSceneMainFeel = &Scene;
    gGameFeel = nullptr;
    gGameDebugFeel = nullptr;
    gObjectManager = &World;
    World.FreeSpaceMap = &Map;
    OwnTerrain = World.Terrain;
    World.Terrain = &Ground;
    Camera = new TPPGameCamera(kWidth, kHeight);
    gMainCamera = Camera;
    Control.FrameTime = &Time;
    Control.FrameElapsed = &Dt;
    Control.Reset();
    // The player stands at a round point, looking along -z.
    Player.Position = Vector(1000, 50, 1000, 1);
  }
  void TearDown() override {
    World.RemoveObjectFromPlayerCharactersList(&Player);
    World.RemoveObjectFromCharactersList(&Player);
    World.FreeSpaceMap = nullptr;
    World.Terrain = OwnTerrain;  // the manager deletes its own
    delete Camera;
    gMainCamera = SavedCamera;
    gObjectManager = SavedManager;
    gGlobalFeel = SavedGlobals;
    gSceneMainFeel = SavedScene;
    gGameFeel = SavedGame;
    gGameDebugFeel = SavedDebug;
    GLWindowFixture::TearDown();
  }
  void AddPlayer() {
    World.AddObjectToCharactersList(&Player);
    World.AddObjectToPlayerCharactersList(&Player);
  }
  // One frame of dt seconds: the clock advances, then the camera update runs.
  void Frame(float dt) {
    Dt = dt;
    Time.Value += int64_t(double(dt) * 1e9);
    Control.UpdateCamera();
    Control.ClearDeltas();
  }
  void Advance(double seconds) { Time.Value += int64_t(seconds * 1e9); }

  CGlobalFeel Globals;
  CSceneMainFeel Scene;
  CObjectManager World;
  ScriptedMap Map;
  ScriptedTerrain Ground;
  ScriptedPlayer Player;
  CGameControl Control;
  CGameTime Time{1000000000};
  float Dt = 0;
  TPPGameCamera* Camera = nullptr;
  CGlobalFeel* SavedGlobals = nullptr;
  CSceneMainFeel* SavedScene = nullptr;
  CGameFeel* SavedGame = nullptr;
  CGameDebugFeel* SavedDebug = nullptr;
  CCamera* SavedCamera = nullptr;
  CObjectManager* SavedManager = nullptr;
  CTerrain* OwnTerrain = nullptr;
};

}  // namespace test_support
