// Characters placed on a free-space map of blocks over a terrain of their own: flat ground one
// cell thick under columns 780..840 (world x and z 3900 to 4205, its top at y 0), a clock the test
// sets and a frame step of a tenth of a second. The characters record the moves that reach them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/MovementModesFixture.h"
#include "navigation/FreeSpaceMap.h"
#include "support/FsmTestMaps.h"
#include "world/manager/ObjectManager.h"

namespace test_support {

class CPlacedCharacter : public CTestCharacter {
 public:
  void MoveToPosition(const Vector& p, int material, CBaseObject* platform,
                      int placementFlags) override {
    if (placementFlags == 3) gCharacterCalls.push_back(std::string(Name) + " placed");
    CTestCharacter::MoveToPosition(p, material, platform, placementFlags);
  }
};

class CPlacedCharacterTemplate : public CTestCharacterTemplate {
 public:
  explicit CPlacedCharacterTemplate(const char* name) : CTestCharacterTemplate(name) {}
  CBaseObject* CreateObject() override {
    auto* object = new CPlacedCharacter;
    object->BindTemplate(this);
    return object;
  }
};

// A placed character that takes the real speeds and movement step.
class CWalkingCharacter : public CPlacedCharacter {
 public:
  float GetMovementSpeed(int kind, int flags) const override {
    return CBaseCharacterObject::GetMovementSpeed(kind, flags);
  }
  int MoveAndRotateCharacter(const CVector3& wish, float speed, int flags, float turn,
                             float unused = 0) override {
    return CBaseCharacterObject::MoveAndRotateCharacter(wish, speed, flags, turn, unused);
  }
};

class CWalkingCharacterTemplate : public CTestCharacterTemplate {
 public:
  CWalkingCharacterTemplate() : CTestCharacterTemplate("Walker") {}
  CBaseObject* CreateObject() override {
    auto* object = new CWalkingCharacter;
    object->BindTemplate(this);
    return object;
  }
};

// The ground's blocks: columns 780..840, its one cell at y 1023 (world -5 to 0).
inline const sFsmTestBlock kFlatGround{780, 1023, 780, 840, 1023, 840};

class CharacterPlacementFixture : public MovementModesFixture {
 protected:
  void SetUp() override {
    MovementModesFixture::SetUp();
    SavedMap = Manager->FreeSpaceMap;
    Manager->FreeSpaceMap = &World.Map;
    SavedTerrain = Manager->Terrain;
    Manager->Terrain = World.TerrainHolder;
    SavedFrame = CObjectManager::FrameElapsed;
    CObjectManager::FrameElapsed = &FrameSeconds;
    BuildFsmTestMap(World.Map, {kFlatGround});
    gLua.DoString("function Guard:OnMoveStart() Record('starts') end");
  }
  void TearDown() override {
    CObjectManager::FrameElapsed = SavedFrame;
    Manager->Terrain = SavedTerrain;  // the test world owns its own
    Manager->FreeSpaceMap = SavedMap;
    MovementModesFixture::TearDown();
  }
  // A character standing (placed without the start tile) at x, y, z.
  CPlacedCharacter* Stand(const char* name, float x, float y, float z, bool player = false) {
    auto* c = static_cast<CPlacedCharacter*>(Spawn(Characters, name));
    Manager->AddObjectToCharactersList(c);
    if (player) c->SetPlayerCharacter(true);
    c->GroundSnap = true;  // as the start of the game leaves it
    c->MoveToPosition(Vector(x, y, z, 1), 0, nullptr, 1);
    return c;
  }
  void Build(const std::vector<sFsmTestBlock>& blocks) { BuildFsmTestMap(World.Map, blocks); }
  // A walking character (of Walkers) standing at x, y, z.
  CWalkingCharacter* Place(const char* name, float x, float y, float z, bool player = false) {
    auto* c = static_cast<CWalkingCharacter*>(Spawn(Walkers, name));
    Manager->AddObjectToCharactersList(c);
    if (player) c->SetPlayerCharacter(true);
    c->GroundSnap = true;
    c->MoveToPosition(Vector(x, y, z, 1), 0, nullptr, 1);
    return c;
  }

  CFsmTestWorld World;
  float FrameSeconds = 0.1f;
  const float* SavedFrame = nullptr;
  CFreeSpaceMap* SavedMap = nullptr;
  CTerrain* SavedTerrain = nullptr;
  CPlacedCharacterTemplate& Characters = Keep(new CPlacedCharacterTemplate("Walker"));
  CWalkingCharacterTemplate& Walkers = Keep(new CWalkingCharacterTemplate);
};

}  // namespace test_support
