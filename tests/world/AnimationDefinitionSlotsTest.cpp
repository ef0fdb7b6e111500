// Animation definitions read against their template: the split-body variant resolved by the
// template's slot names, and a "File" key that loads its animation through the template's name
// rule and the animation manager.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/FileTestSupport.h"
#include "core/TextReader.h"
#include "mesh/animation/AnimationDefinition.h"
#include "mesh/animation/AnimationManager.h"
#include "mesh/animation/AnimationSet.h"
#include "world/templates/MeshTemplate.h"

namespace {

// Hands every key of the text, with its value, to the definition.
void ReadKeys(CAnimationDefinition& d, const std::string& text, CMeshTemplate* owner = nullptr,
              int slot = 0) {
  CTextReader reader(text);
  char key[64];
  while (reader.ReadWord(key, sizeof key)) d.ReadKey(owner, slot, reader, key);
}

class SplitBodyTest : public testing::Test {
 protected:
  void SetUp() override {
    owner.SetDefaults();
    for (const char* n : {"Wave", "Run"}) {
      const int slot = n[0] == 'W' ? 1 : 2;
      owner.animationSlots[slot] = std::make_unique<CAnimationDefinition>(slot);
      owner.animationSlots[slot]->name = n;
    }
  }
  CMeshTemplate owner{-1, "Guard", ""};
};

TEST_F(SplitBodyTest, ResolvedSlotsAnswerForBothParts) {
  CLegsAnimationDefinition d(5);
  ReadKeys(d, "Name waverun Slot-name wave Slot-name-legs RUN Start-legs 10 End-legs 30 "
              "Interp-time-legs 0.5 Interp-time 0.25");
  d.ResolveSlots(owner);
  EXPECT_TRUE(d.upperSlotName.empty());
  EXPECT_EQ(d.GetSlotIndex(), 1);
  EXPECT_EQ(d.GetLegsSlotIndex(), 2);
  EXPECT_EQ(&d.GetLegsAnimationRef(), &owner.animationSlots[2]->set);
  float start = 0, end = 0;
  d.GetLegsRange(start, end);
  EXPECT_FLOAT_EQ(start, 0.1f);
  EXPECT_FLOAT_EQ(end, 0.3f);
  EXPECT_EQ(d.GetInterpTime(), 0.5f);
  std::string text;
  d.Write(text);
  EXPECT_NE(text.find("    Slot-name\tWave\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    Slot-name-legs\tRun\n    Interp-time-legs\t0.5\n    Start-legs\t10\n"
                      "    End-legs\t30\n"),
            std::string::npos)
      << text;
}

TEST_F(SplitBodyTest, UnresolvedLegsFallBackToTheDefinitionItself) {
  CLegsAnimationDefinition d(5);
  ReadKeys(d, "Slot-name wave Slot-name-legs swim Start 20 End 40 Interp-time 0.25 "
              "Start-legs 10 Interp-time-legs 0.5");
  d.ResolveSlots(owner);
  EXPECT_EQ(d.GetLegsSlotIndex(), -1);
  EXPECT_EQ(&d.GetLegsAnimationRef(), &d.set);
  EXPECT_TRUE(d.legsSlotName.empty());
  float start = 0, end = 0;
  d.GetLegsRange(start, end);
  EXPECT_FLOAT_EQ(start, 0.2f);
  EXPECT_FLOAT_EQ(end, 0.4f);
  EXPECT_EQ(d.GetInterpTime(), 0.25f);
  std::string text;
  d.Write(text);
  EXPECT_EQ(text.find("Slot-name-legs"), std::string::npos) << text;
  EXPECT_NE(text.find("Slot-name\tWave"), std::string::npos) << text;
}

class DefinitionFileTest : public filetest::ScratchTest {};

// "File" names an animation as the template text does: an ".xsi" name under the animations
// folder, any other beside the template as "<template>!<name>"; the name is written back.
TEST_F(DefinitionFileTest, FileKeyLoadsTheAnimationByTheTemplatesNameRule) {
  const bool gameMode = gFileSystem.IsGameMode();
  gFileSystem.SetGameMode(false);
  filetest::fs::create_directories(Root / "data" / "templates");
  const std::string arm = "HIER_NAME MDL-arm.1 3\nHIER_END\n";
  filetest::WriteText(Root / "data" / "templates" / "guard!wave.hrc", arm);
  filetest::WriteText(Root / "data" / "templates" / "wave.hrc", arm);  // beside, not the rule
  CMeshTemplate owner(-1, "Guard", (Data() + "\\templates\\guard.tmpdata").c_str());
  owner.SetDefaults();
  owner.animationSlots[7] = std::make_unique<CAnimationDefinition>(7);
  CAnimationDefinition& d = *owner.animationSlots[7];
  ReadKeys(d, "File wave.hrc Name wave", &owner, 7);
  ReadKeys(d, "File ..\\..\\outside.hrc", &owner, 7);  // refused: the slot keeps its set
  ASSERT_NE(d.set, nullptr);
  EXPECT_EQ(d.slot, 7);
  EXPECT_STREQ(d.set->file, "templates\\guard!wave.hrc");
  EXPECT_EQ(d.set->GetTrackCount(), 1);
  std::string text;
  d.Write(text);
  EXPECT_EQ(text.rfind("    File\twave.hrc\n    Name\twave\n", 0), 0u) << text;

  // A slot of -1 takes the first free slot, named after the file by the same rule.
  const int slot =
      owner.LoadAnimation((Data() + "\\templates\\guard!wave.hrc").c_str(), -1, false);
  EXPECT_EQ(slot, 0);
  ASSERT_NE(owner.animationSlots[0], nullptr);
  EXPECT_EQ(owner.animationSlots[0]->set, d.set);
  EXPECT_EQ(owner.animationSlots[0]->name, "wave.hrc");
  EXPECT_EQ(gAnimationManager.FindStubBySet(d.set)->references, 2);
  gAnimationManager.Release(owner.animationSlots[0]->set);
  gAnimationManager.Release(d.set);
  EXPECT_EQ(gAnimationManager.UsedStubCount(), 0);
  gFileSystem.SetGameMode(gameMode);
}

}  // namespace
