#include <gtest/gtest.h>

#include "render/TextureManager.h"
#include "visuals/ParticleSystemTemplate.h"

namespace {

TEST(ParticleSystemTemplateTextureTest, ATemplateNamingNoTextureGivesUpTheOldSlotAndHoldsNone) {
  CTextureManager manager;
  CTextureManager* saved = gTextureManager;
  gTextureManager = &manager;
  manager.Slots.resize(2);
  for (CTextureSlot& slot : manager.Slots) {
    slot.State = TEXTURE_UPLOADED;
    slot.LoadReferences = slot.BindReferences = 3;
  }
  int slot = 1;
  CParticleSystemTemplate particles(-1, "Sparks", nullptr);
  particles.Texture.clear();
  particles.AcquireTexture(slot);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(manager.Slots[1].BindReferences, 2);
  gTextureManager = saved;
}

}  // namespace
