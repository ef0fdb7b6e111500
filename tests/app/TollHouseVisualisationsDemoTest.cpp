// The Toll House's visualisations in the running demo: the lift's plasma panel moves from frame
// to frame, and the veil across the front door tells the door each time the player passes
// through it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DemoGameFixture.h"
#include "characters/BaseCharacterObject.h"
#include "visuals/Efx3dQuadPrimitives.h"
#include "visuals/Efx3dVisElement.h"
#include "world/manager/CombatEffect.h"
#include "world/manager/ObjectManager.h"

namespace {

class TollHouseVisualisationsDemo : public test_support::DemoGameFixture {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-tollhouse-vis"; }
  // The plasma primitive an effect of the object plays; null when none.
  static CEfx3dPlasma* FindPlasma(const char* objectName) {
    for (CCombatEffect* effect = gObjectManager->Effects.first; effect;
         effect = effect->EffectsNode.next) {
      const CBaseObject* source = effect->GetSource();
      if (!source || std::string(source->Name) != objectName) continue;
      for (CEffectElement* element : effect->Elements)
        if (auto* vis = dynamic_cast<CEfx3dVisElement*>(element))
          for (CEfx3dPrimitive* primitive : vis->primitives)
            if (auto* plasma = dynamic_cast<CEfx3dPlasma*>(primitive)) return plasma;
    }
    return nullptr;
  }
};

TEST_F(TollHouseVisualisationsDemo, TheLiftsPlasmaMovesBetweenFrames) {
  ASSERT_NO_FATAL_FAILURE(GoToTheTollHouse());
  CEfx3dPlasma* plasma = FindPlasma("lift_platform");
  ASSERT_NE(plasma, nullptr);
  ASSERT_NE(plasma->texture->GetSlot(), -1);
  const std::vector<uint32_t> before = plasma->texture->GetPixels();
  ASSERT_TRUE(RunMainLoopPass(&exitCode));
  ASSERT_NO_FATAL_FAILURE(RunFor(0.1));
  EXPECT_NE(plasma->texture->GetPixels(), before);
  EXPECT_EQ(CountConsoleLines("Undefined efx3d visualization"), 0);
}

TEST_F(TollHouseVisualisationsDemo, TheDoorsVeilTellsTheDoorOfEachCrossing) {
  ASSERT_NO_FATAL_FAILURE(GoToTheTollHouse());
  CBaseObject* door = gObjectManager->FindObjectByName("front_door");
  auto* player = dynamic_cast<CBaseCharacterObject*>(gObjectManager->FindObjectByName("player"));
  ASSERT_NE(door, nullptr);
  ASSERT_NE(player, nullptr);
  // The gate back to Riverside lies in the doorway: it is moved away so that the crossings stay
  // in the Toll House.
  CBaseObject* gate = gObjectManager->FindObjectByName("riverside_door");
  ASSERT_NE(gate, nullptr);
  gate->TeleportV(Vector(4900, 0, 4900, 1), gate->Rotation, 0);
  const Vector inside(door->Position.x + 0.6f, 0, door->Position.z + 1.5f, 1);
  const Vector outside(door->Position.x + 0.6f, 0, door->Position.z - 1.5f, 1);
  const char* crossed = "tollhouse: someone passes through front_door";
  player->TeleportV(inside, player->Rotation, 0);
  ASSERT_NO_FATAL_FAILURE(RunFor(0.3));
  const int atStart = CountConsoleLines(crossed);
  // Standing still crosses nothing.
  ASSERT_NO_FATAL_FAILURE(RunFor(0.3));
  EXPECT_EQ(CountConsoleLines(crossed), atStart);
  player->TeleportV(outside, player->Rotation, 0);
  ASSERT_NO_FATAL_FAILURE(RunFor(0.3));
  EXPECT_EQ(CountConsoleLines(crossed), atStart + 1);
  player->TeleportV(inside, player->Rotation, 0);
  ASSERT_NO_FATAL_FAILURE(RunFor(0.3));
  EXPECT_EQ(CountConsoleLines(crossed), atStart + 2);
}

}  // namespace
