// The character template's file: its animations block (split-body entries, sound keys only where
// a slot has blocks, "bb" boxes, slot numbers outside the table) and what reading the template
// adds to the mesh template's file: the dialog mesh beside the model and the dialog bones' keys.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>

#include "core/TextReader.h"
#include "mesh/animation/AnimationSet.h"
#include "mesh/XsiTestScenes.h"
#include "sound/SoundKeyBlock.h"
#include "characters/BaseCharacterTemplate.h"
#include "world/TemplateFilesFixture.h"

namespace {

using test_support::TemplateFilesTest;

std::string Written(CBaseCharacterTemplate& t) {
  std::string text;
  t.WriteAnimations(text);
  return text;
}

// The block after its "animations" word, as the template file reader hands it on.
void ReadBlock(CBaseCharacterTemplate& t, const std::string& text) {
  // The reader gets the text after these 11 characters, so a block that does not open with the
  // word stops here. ASSERT_EQ returns only from this helper; the calling test goes on and fails
  // at its own checks.
  const std::string block = "animations\n";
  ASSERT_EQ(text.rfind(block, 0), 0u) << text;
  CTextReader reader(std::string_view(text).substr(block.size()));
  t.ReadAnimations(reader);
}

class CharacterAnimationsTest : public TemplateFilesTest {
 protected:
  CBaseCharacterTemplate Template{0, "guard", nullptr};
};

TEST_F(CharacterAnimationsTest, SplitBodyEntriesSoundsAndBoxesGoThroughTheFile) {
  Template.SetDefaults();
  // A reference to the slot's own pointer, so walk.get() below is the definition the table owns.
  auto& walk = Template.animationSlots[3];
  walk = std::make_unique<CAnimationDefinition>(3);
  walk->name = "walk";
  // The file's "bb" line carries only x, y and z of each corner; the fourth component is not
  // written.
  walk->bounds.min = Vector(-1, 0, -0.5f, 1);
  walk->bounds.max = Vector(1, 2, 0.5f, 1);
  Template.soundBlocks[3] = std::make_unique<CSoundKeyBlockList>();
  Template.soundBlocks[3]->AddBlock("grass")->AddKey("step", 0.25);
  auto& aim = Template.animationSlots[5];
  aim = std::make_unique<CAnimationDefinition>(5);
  aim->name = "aim";
  Template.soundBlocks[5] = std::make_unique<CSoundKeyBlockList>();  // a list without blocks
  auto split = std::make_unique<CLegsAnimationDefinition>(12);
  // The split-body entry points at the two plain definitions without owning them. In the file the
  // links are names, so both slots need distinct names to be found again.
  split->name = "walk_and_aim";
  split->upperSlot = aim.get();
  split->legsSlot = walk.get();
  Template.animationSlots[12] = std::move(split);

  const std::string text = Written(Template);
  EXPECT_NE(text.find("  slot\t3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  vslot\t12\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    bb -1.00000000 0.00000000 -0.50000000 1.00000000 2.00000000 "
                      "0.50000000\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("bbox02"), std::string::npos) << text;
  // Only the walk's slot has blocks: one "Sounds" line, before the walk's box.
  const size_t sounds = text.find("    Sounds\n");
  ASSERT_NE(sounds, std::string::npos) << text;
  // "Sounds" begins 4 characters into the match, so a search from sounds + 8 starts inside that
  // word and can only find a second one.
  EXPECT_EQ(text.find("Sounds", sounds + 8), std::string::npos) << text;
  EXPECT_LT(sounds, text.find("  slot\t5\n"));
  EXPECT_EQ(text.substr(text.size() - std::string("end-animations\n").size()),
            "end-animations\n");

  CBaseCharacterTemplate read(1, "guard", nullptr);
  read.SetDefaults();
  ReadBlock(read, text);
  // Both kinds of entry share one table of base pointers; the cast is what tells a "vslot" from a
  // plain "slot".
  auto* legs = dynamic_cast<CLegsAnimationDefinition*>(read.animationSlots[12].get());
  ASSERT_NE(legs, nullptr);
  EXPECT_EQ(legs->name, "walk_and_aim");
  EXPECT_EQ(legs->upperSlot, read.animationSlots[5].get()) << "the names resolved into slots";
  EXPECT_EQ(legs->legsSlot, read.animationSlots[3].get());
  EXPECT_EQ(dynamic_cast<CLegsAnimationDefinition*>(read.animationSlots[3].get()), nullptr);
  ASSERT_NE(read.soundBlocks[3], nullptr);
  ASSERT_NE(read.soundBlocks[3]->FindBlock("grass"), nullptr);
  EXPECT_NE(read.soundBlocks[3]->FindBlock("grass")->FindKey("step"), nullptr);
  EXPECT_EQ(read.soundBlocks[5], nullptr) << "no list where the file has no sound keys";
  // 2 and -0.5 have exact float values and survive eight decimals, so plain equality is enough
  // here.
  EXPECT_EQ(read.animationSlots[3]->bounds.max.y, 2.0f);
  EXPECT_EQ(read.animationSlots[3]->bounds.min.z, -0.5f);
  // Writing the copy again must give the same text, which also covers written fields that have no
  // check of their own above.
  EXPECT_EQ(Written(read), text);
}

// The slot numbers sit on the edges of the table: 600 is one past the end, -1 one before the start
// and 599 the last valid one. The good slot comes last, so it is only read if the lines of the
// skipped entries are passed over up to their "end-slot".
TEST_F(CharacterAnimationsTest, SlotsOutsideTheTableAreSkippedWithALine) {
  Template.SetDefaults();
  const std::string printed = Printed([&] {
    ReadBlock(Template,
              "animations\n"
              "  slot\t600\n    Name\tlost\n    bb 1 1 1 2 2 2\n  end-slot\n"
              "  vslot\t-1\n    Name\tlost\n  end-slot\n"
              "  slot\t599\n    Name\tlast\n    bb 1 2 3\n  end-slot\n"
              "end-animations\n");
  });
  EXPECT_NE(printed.find("animation slot 600 is not one of 0 to 599"), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("animation slot -1 is not one of 0 to 599"), std::string::npos)
      << printed;
  int used = 0;
  // Each filled slot adds 1, so a total of 1 shows that neither "lost" entry landed elsewhere in
  // the table.
  for (const auto& definition : Template.animationSlots) used += definition != nullptr;
  EXPECT_EQ(used, 1);
  ASSERT_NE(Template.animationSlots[599], nullptr);
  EXPECT_EQ(Template.animationSlots[599]->name, "last");
  // A short box keeps the starting values for the numbers it lacks.
  EXPECT_EQ(Template.animationSlots[599]->bounds.min.z, 3.0f);
  // The three numbers given fill min; max.x would be the fourth, so it still holds its starting
  // -FLT_MAX.
  EXPECT_EQ(Template.animationSlots[599]->bounds.max.x, -FLT_MAX);
}

TEST_F(CharacterAnimationsTest, ASlotReadAgainLeavesNoSplitBodyEntryPointingAtTheOldOne) {
  Template.SetDefaults();
  // Both halves of the split-body entry name the same slot, so replacing that one definition
  // affects both pointers.
  ReadBlock(Template,
            "animations\n"
            "  slot 0\n    Name\trun\n  end-slot\n"
            "  vslot 1\n    Name\tboth\n    Slot-name\trun\n    Slot-name-legs\trun\n  end-slot\n"
            "end-animations\n");
  auto* legs = dynamic_cast<CLegsAnimationDefinition*>(Template.animationSlots[1].get());
  ASSERT_NE(legs, nullptr);
  ASSERT_EQ(legs->upperSlot, Template.animationSlots[0].get());
  // This block mentions only slot 0, so the entry in slot 1 stays alive and legs may still be read
  // afterwards. Nothing is called "run" any more, and the pointers must become null instead of
  // keeping the address of the replaced definition.
  ReadBlock(Template, "animations\n  slot 0\n    Name\tsprint\n  end-slot\nend-animations\n");
  EXPECT_EQ(legs->upperSlot, nullptr);
  EXPECT_EQ(legs->legsSlot, nullptr);
}

// A humanoid's dialog bones as Softimage animation text: each bone moves 0.5 up between its
// two keys.
std::string DialogBonesText(bool withRightEye) {
  // One pass fills both strings because the whole hierarchy has to precede HIER_END and the
  // channels follow it. OWNER_ID ties a channel to its bone by number.
  std::string header, channels;
  for (int bone = 0; bone < CBaseCharacterTemplate::kDialogBones; ++bone) {
    const std::string name = CBaseCharacterTemplate::kDialogBoneNames[bone];
    // A skipped bone leaves a gap in the ids; the others keep theirs.
    if (name == "eye_r" && !withRightEye) continue;
    const std::string id = std::to_string(bone + 1);
    header += "HIER_NAME MDL-" + name + ".1 " + id + "\n";
    // The end value differs per bone, 0.5 for bone 0 and 2.5 for bone 2, so keys stored under the
    // wrong bone would show.
    channels += "OWNER_ID " + id +
                "\nFCURVE " + name + "-etrny 1\nPRE 0 POST 0\nDIM 1\nTYPE DISTANCE\nKEYS 2\n"
                "TIME 0 VALUE 0\nINTERPOLATION LINEAR 0 0\n"
                "TIME 1 VALUE " + std::to_string(0.5 + bone) +
                "\nINTERPOLATION LINEAR 0 0\n";
  }
  return header + "HIER_END\n" + channels;
}

class CharacterTemplateFileTest : public TemplateFilesTest {
 protected:
  std::unique_ptr<CBaseCharacterTemplate> Load(const std::string& variables,
                                               const std::string& sections) {
    // Loading happens within this call, so a test writes the model and bone files before it. The
    // caller's variables go ahead of "end-variables", its sections after.
    Write("templates\\guard.tmpdata", "template\n    Format_version 5\n" + variables +
                                          "  end-variables\n" + sections);
    auto t = std::make_unique<CBaseCharacterTemplate>(
        0, "guard", DataPath("templates\\guard.tmpdata").c_str());
    t->SetDefaults();
    // Kept in the fixture so that a failing check can show what loading printed.
    printed = Printed([&] { t->LoadText(); });
    return t;
  }
  static std::string Sections(const std::string& bonesFile) {
    return "animations\n  slot 4\n    File\t" + bonesFile +
           "\n    Name\tdialog-bones\n  end-slot\nend-animations\n"
           "meshes\n  slot 0\n    file guard.xsi\n    dist 0\n  end-slot\nmeshes-end\n";
  }
  std::string printed;
};

TEST_F(CharacterTemplateFileTest, DialogBonesWithoutTheRightEyeKeepItsKeysNeutral) {
  // The slot says "bones.hrc", while on disk the file name starts with the template's name and
  // "!".
  Write("templates\\guard!bones.hrc", DialogBonesText(false));
  Write("templates\\guard.xsi", "SI_Scene");
  const std::unique_ptr<CBaseCharacterTemplate> t = Load("", Sections("bones.hrc"));
  // Without a loaded set all keys would be neutral, and the right eye's result would prove
  // nothing.
  ASSERT_NE(t->GetAnimationSet(4), nullptr) << printed;
  const sAnimPoseEntry neutral;
  for (int bone = 0; bone < CBaseCharacterTemplate::kDialogBones; ++bone) {
    SCOPED_TRACE(CBaseCharacterTemplate::kDialogBoneNames[bone]);
    // Two keys per bone lie side by side: bone 3 has entries 6 and 7.
    const sAnimPoseEntry& first = t->dialogBoneKeys[2 * bone];
    const sAnimPoseEntry& second = t->dialogBoneKeys[2 * bone + 1];
    EXPECT_EQ(first.translation[1], 0.0f);
    const bool rightEye = std::string(CBaseCharacterTemplate::kDialogBoneNames[bone]) == "eye_r";
    EXPECT_FLOAT_EQ(second.translation[1], rightEye ? neutral.translation[1] : 0.5f + bone);
  }
  EXPECT_EQ(t->dialogMesh, nullptr) << "no dialog mesh unless the template says it has one";
}

TEST_F(CharacterTemplateFileTest, TheDialogMeshLiesBesideTheModelFile) {
  Write("templates\\guard.xsi", xsitest::OneTriangleScene());
  Write("templates\\guard.dlg.xsi", xsitest::OneTriangleScene());
  // No "none.hrc" is written, so slot 4 is named "dialog-bones" but gets no set.
  const std::unique_ptr<CBaseCharacterTemplate> t =
      Load("    Dialog_mesh_imported 1\n", Sections("none.hrc"));
  EXPECT_EQ(t->Dialog_mesh_imported, 1);
  ASSERT_NE(t->dialogMesh, nullptr) << printed;
  EXPECT_EQ(t->dialogMesh->kind, uint32_t(MESH_XSI_MODEL)) << printed;
  // No set in the "dialog-bones" slot: the keys stay neutral.
  const sAnimPoseEntry neutral;
  // Entry 3 is the second key of bone 1, which would be 1.5 with the bones from DialogBonesText.
  EXPECT_EQ(t->dialogBoneKeys[3].translation[1], neutral.translation[1]);
}

}  // namespace
