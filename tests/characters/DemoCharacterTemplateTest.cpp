// The ferryman's character template as it stands in the source tree, read over the models and
// animations the dotXSI generator writes: its property block is what the template writer prints
// for it, and reading it gives a character of the humanoid with its dialog head, the dialog
// bones' keys and its animation slots, a split-body one among them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/TextReader.h"
#include "mesh/animation/AnimationSet.h"
#include "properties/PropertySchema.h"
#include "sound/SoundKeyBlock.h"
#include "characters/BaseCharacterTemplate.h"
#include "world/objects/BaseObject.h"
#include "world/TemplateFilesFixture.h"

namespace {

class DemoCharacterTemplateTest : public test_support::TemplateFilesTest {
 protected:
  void SetUp() override {
    TemplateFilesTest::SetUp();
    const char* source = std::getenv("DUNVARROW_SOURCE");
    const char* generator = std::getenv("DUNVARROW_XSI");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(generator, nullptr) << "the tests' environment names the dotXSI generator";
    const std::string command =
        std::string(generator) + " '" + (Root / "data").string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Without the game's settings the animations folder has its built-in name, which the
    // game finds from its data folder.
    filetest::fs::rename(Root / "data" / "animations", Root / "data" / "Animations");
    SavedFolder = filetest::fs::current_path();
    filetest::fs::current_path(Root / "data");
    std::ifstream file(filetest::fs::path(source) / "data" / "templates" / "characters" /
                       "ferryman_character.tmpdata");
    ASSERT_TRUE(file.good());
    Text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    Write("templates\\characters\\ferryman_character.tmpdata", Text);
  }

  void TearDown() override {
    if (!SavedFolder.empty()) filetest::fs::current_path(SavedFolder);
    TemplateFilesTest::TearDown();
  }

  std::string Text;
  filetest::fs::path SavedFolder;
};

TEST_F(DemoCharacterTemplateTest, TheFerrymansCharacterReadsWithItsDialogHeadBonesAndSlots) {
  // The property block: every key a field of the character template, the lines the writer's.
  const size_t end = Text.find("  end-variables\n");
  ASSERT_NE(end, std::string::npos);
  {
    CBaseCharacterTemplate fields;
    // The game's category rows size the animation grid: 16 weapon types by 138 standard
    // animations, so that its cells read and write back.
    fields.AnimationTypes.Resize(16, 138);
    CTextReader block(Text);
    std::string printed = Printed([&] { CPropertySchema::ReadFields(&fields, block); });
    // The category rows are the game's; without them a quarter names nothing.
    const std::string rowless =
        "Field Visibility_quarters: 0 is past the 0 names of category row 7; it keeps 0\n";
    if (const size_t at = printed.find(rowless); at != std::string::npos)
      printed.erase(at, rowless.size());
    EXPECT_EQ(printed.find("Field "), std::string::npos) << printed;
    std::string written;
    fields.GetSchema()->WriteFields(&fields, written);
    EXPECT_EQ("template\n" + written, Text.substr(0, end));
  }

  const int slot = Registry.RegisterTemplateFile(
      DataPath("templates\\characters\\ferryman_character.tmpdata").c_str(), false);
  ASSERT_GE(slot, 0);
  CBaseTemplate* made = nullptr;
  const std::string printed = Printed([&] { made = Registry.GetTemplate(slot); });
  auto* t = dynamic_cast<CBaseCharacterTemplate*>(made);
  ASSERT_NE(t, nullptr) << printed;
  EXPECT_EQ(uint32_t(t->Type), uint32_t(OBJ_MESH | OBJ_CHARACTER));
  EXPECT_STREQ(t->Name, "FerrymanCharacter");
  ASSERT_TRUE(t->Loaded) << printed;
  EXPECT_EQ(t->mainModel.kind, uint32_t(MESH_XSI_MODEL));

  // The dialog head: the humanoid with its face added.
  EXPECT_EQ(t->Dialog_mesh_imported, 1);
  ASSERT_NE(t->dialogMesh, nullptr);
  EXPECT_EQ(t->dialogMesh->kind, uint32_t(MESH_XSI_MODEL)) << printed;
  EXPECT_GT(t->dialogMesh->VertexCount(), t->mainModel.VertexCount());

  // The dialog bones: the jaw drops between its two keys, the eyes turn.
  const int jawDown = 1, eyeLeft = 2;
  EXPECT_NEAR(t->dialogBoneKeys[2 * jawDown].translation[1], 0.03f, 1e-5f);
  EXPECT_NEAR(t->dialogBoneKeys[2 * jawDown + 1].translation[1], 0.005f, 1e-5f);
  float first[4], second[4];
  for (int i = 0; i < 4; ++i) {
    first[i] = t->dialogBoneKeys[2 * eyeLeft].rotation[i];
    second[i] = t->dialogBoneKeys[2 * eyeLeft + 1].rotation[i];
  }
  EXPECT_NE(std::vector<float>(first, first + 4), std::vector<float>(second, second + 4));

  // The slots: idle, walk with its steps, wave, the two combined, and the dialog bones.
  const char* names[] = {"idle", "walk", "wave", "walk_and_wave", "dialog-bones"};
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(t->animationSlots[i], nullptr) << names[i];
    EXPECT_EQ(t->animationSlots[i]->name, names[i]);
    if (i != 3) {
      EXPECT_NE(t->GetAnimationSet(i), nullptr) << names[i] << printed;
    }
  }
  auto* both = dynamic_cast<CLegsAnimationDefinition*>(t->animationSlots[3].get());
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->upperSlot, t->animationSlots[2].get());
  EXPECT_EQ(both->legsSlot, t->animationSlots[1].get());
  ASSERT_NE(t->soundBlocks[1], nullptr);
  ASSERT_EQ(t->soundBlocks[1]->BlockCount(), 1);
  EXPECT_EQ(t->soundBlocks[1]->blocks[0]->keys.size(), 2u);
  EXPECT_TRUE(!t->soundBlocks[0] || t->soundBlocks[0]->BlockCount() == 0)
      << "the idle has no sound keys";
}

// Every clip the demo's characters ask for, in every weapon row their grids fill (unarmed, the
// sword's and the crossbow's), is a slot of theirs with its animation read: the idle and the
// movements the movement modes play, and the weapon actions (draw, hide, block, attack, reload).
TEST_F(DemoCharacterTemplateTest, EveryAskedAnimationOfTheDemosCharactersIsTheirs) {
  const char* source = std::getenv("DUNVARROW_SOURCE");
  ASSERT_NE(source, nullptr);
  struct sAsked {
    int uniid;
    const char* clip;
  };
  const sAsked asked[] = {
      {0, "idle"},    {1, "walk"},    {10, "run"},     {41, "fall"},   {46, "jump"},
      {72, "draw"},   {73, "hide"},   {74, "block"},   {75, "attack"}, {79, "reload"},
      {80, "hit"},    {82, "death"},  {84, "pickup"},  {89, "press"},  {118, "idle"},
  };
  for (const char* file : {"player", "guard", "ferryman_character"}) {
    std::ifstream in(filetest::fs::path(source) / "data" / "templates" / "characters" /
                     (std::string(file) + ".tmpdata"));
    ASSERT_TRUE(in.good()) << file;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string name = std::string("templates\\characters\\") + file + ".tmpdata";
    Write(name, text);
    // The grid as the game's category rows size it (16 weapon types by 138 animations).
    CBaseCharacterTemplate grid;
    grid.AnimationTypes.Resize(16, 138);
    const std::string fields = text.substr(0, text.find("  end-variables\n"));
    CTextReader block(fields);
    const std::string gridRead = Printed([&] { CPropertySchema::ReadFields(&grid, block); });
    const int slot = Registry.RegisterTemplateFile(DataPath(name).c_str(), false);
    ASSERT_GE(slot, 0) << file;
    CBaseTemplate* made = nullptr;
    const std::string printed = Printed([&] { made = Registry.GetTemplate(slot); });
    auto* t = dynamic_cast<CBaseCharacterTemplate*>(made);
    ASSERT_NE(t, nullptr) << file << printed;
    for (uint32_t row = 0; row < 3; ++row) {
      for (const sAsked& a : asked) {
        const Dynarray<int>* clips = grid.GetAnimationTypes(row, uint32_t(a.uniid));
        ASSERT_NE(clips, nullptr) << file << " row " << row << " animation " << a.uniid << gridRead;
        ASSERT_EQ(clips->count, 1) << file << " row " << row << " animation " << a.uniid;
        const int clip = clips->data[0];
        ASSERT_TRUE(clip >= 0 && clip < CMeshTemplate::kAnimationSlots && t->animationSlots[clip])
            << file << " animation " << a.uniid;
        EXPECT_EQ(t->animationSlots[clip]->name, a.clip) << file << " animation " << a.uniid;
        EXPECT_NE(t->GetAnimationSet(clip), nullptr) << file << " " << a.clip << printed;
      }
    }
  }
}

}  // namespace
