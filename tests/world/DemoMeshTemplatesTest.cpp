// The demo's mesh templates as they stand in the source tree, read without the game: each
// property block goes through the mesh template's fields without a refused value and is exactly
// what the template writer prints for it; the sections after it hold the animation slots, models,
// levels of detail and cameras that the levels count on; and every file they name is one the
// dotXSI generator writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/TextReader.h"
#include "properties/PropertySchema.h"
#include "support/TestFolder.h"
#include "world/objects/BaseObject.h"
#include "world/templates/MeshTemplate.h"

namespace {

namespace fs = std::filesystem;

// What a template file holds after its property block.
struct sSections {
  struct sSlot {
    // ReadSections overwrites this for every slot it meets, so -1 is seen only on a slot that was
    // never filled in.
    int index = -1;
    std::string file, name;
  };
  struct sModel {
    int slot = -1;
    std::string file;
    // Stays -1 when a section has no "dist" word. A model without one then fails the comparison
    // even where the expected distance is 0.
    int distance = -1;
  };
  std::vector<sSlot> animations;
  std::vector<sModel> models;
  std::vector<std::vector<std::string>> cameras;  // the words after "associated_camera"
  int materials = 0;                              // "material" sections of "material-params"
  std::vector<std::string> unexpected;            // words outside any known block
};

// A failed read comes back as an empty string. The loops in ReadSections test for it beside their
// closing word, so a block that lacks its end word stops at the end of the text instead of looping
// on.
std::string Word(CTextReader& reader) {
  char word[1024];
  return reader.ReadWord(word, sizeof word) ? word : "";
}

// The blocks the mesh template reads after "end-variables", in their order.
sSections ReadSections(CTextReader& reader) {
  sSections out;
  // One word of lookahead carries the control from block to block: a block that is present reads
  // the word after its end, and an absent one leaves the word for the next test. Each block is
  // therefore optional but their order is fixed; one out of order ends up in "unexpected".
  std::string word = Word(reader);
  if (word == "animations") {
    for (word = Word(reader); !word.empty() && word != "end-animations"; word = Word(reader)) {
      if (word != "slot") {
        out.unexpected.push_back(word);
        continue;
      }
      sSections::sSlot slot;
      slot.index = std::atoi(Word(reader).c_str());
      for (word = Word(reader); !word.empty() && word != "end-slot"; word = Word(reader)) {
        // The value is read into the slot and not into "word", so the test for "Name" below still
        // sees "File" and cannot take a file name for a key. Words other than the two keys are
        // passed over.
        if (word == "File") slot.file = Word(reader);
        if (word == "Name") slot.name = Word(reader);
      }
      out.animations.push_back(slot);
    }
    word = Word(reader);
  }
  if (word == "meshes") {
    for (word = Word(reader); !word.empty() && word != "meshes-end"; word = Word(reader)) {
      if (word != "slot") {
        out.unexpected.push_back(word);
        continue;
      }
      sSections::sModel model;
      model.slot = std::atoi(Word(reader).c_str());
      for (word = Word(reader); !word.empty() && word != "end-slot"; word = Word(reader)) {
        // Lower case here, unlike the "File" of an animation slot. The comparison is exact, so a
        // key in the wrong case leaves the file name empty.
        if (word == "file") model.file = Word(reader);
        if (word == "dist") model.distance = std::atoi(Word(reader).c_str());
      }
      out.models.push_back(model);
    }
    word = Word(reader);
  }
  if (word == "material-params") {
    for (word = Word(reader); !word.empty() && word != "end-material-params"; word = Word(reader))
      out.materials += word == "material";
    word = Word(reader);
  }
  if (word == "num-of-associated-cameras") {
    const int count = std::atoi(Word(reader).c_str());
    for (int i = 0; i < count; ++i) {
      // A count greater than the lines that follow stops here, so no camera made of empty words is
      // stored.
      if (Word(reader) != "associated_camera") break;
      std::vector<std::string> words;
      // One camera is its name and eight numbers, as in "raft_view 0 3 -7 15 0 0 6 1".
      for (int w = 0; w < 9; ++w) words.push_back(Word(reader));
      out.cameras.push_back(words);
    }
    word = Word(reader);
  }
  // Only the first word after the last known block is kept; one is enough to fail the test.
  if (!word.empty()) out.unexpected.push_back(word);
  return out;
}

class DemoMeshTemplatesTest : public testing::Test {
 protected:
  // Runs once before the first test, since reading and writing a template's fields both go through
  // its schema.
  static void SetUpTestSuite() { BuildAllPropertySchemas(); }
  void SetUp() override {
    const char* source = std::getenv("DUNVARROW_SOURCE");
    const char* generator = std::getenv("DUNVARROW_XSI");
    // Both variables must be set. A fatal failure in SetUp keeps the test body from running, and
    // it comes before a null pointer can reach a string or a path.
    ASSERT_NE(source, nullptr);
    ASSERT_NE(generator, nullptr) << "the tests' environment names the dotXSI generator";
    Source = source;
    Generated = test_support::UniqueTestFolder("dunvarrow-demo-meshes");
    // The quotes keep a folder with spaces in its path as one argument for the shell.
    const std::string command =
        std::string(generator) + " '" + Generated.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void TearDown() override { fs::remove_all(Generated); }

  fs::path Source;
  fs::path Generated;
};

TEST_F(DemoMeshTemplatesTest, EveryFileReadsIntoTheBlocksTheLevelsUse) {
  struct sLod {
    const char* file;
    int distance;
  };
  struct sExpected {
    const char* file;  // below data/templates/<folder>
    const char* name;
    std::vector<sLod> models;  // the main model at distance 0, then the levels of detail
    std::vector<const char*> animations;  // "<file> <name>" per slot, from slot 0
    const char* camera;                    // the first camera line's words, or null
    int32_t platform;
    const char* folder = "objects";  // below data/templates
    int materials = 0;               // sections of "material-params"
  };
  // Every row stops at the platform value, so the folder is "objects" and the material count 0
  // throughout.
  const sExpected expected[] = {
      {"house_wall", "HouseWall", {{"house_wall.xsi", 0}}, {}, nullptr, 0},
      {"house_roof", "HouseRoof", {{"house_roof.xsi", 0}}, {}, nullptr, 0},
      {"hall_floor", "HallFloor", {{"hall_floor.xsi", 0}}, {}, nullptr, 0},
      {"hall_back_wall", "HallBackWall", {{"hall_back_wall.xsi", 0}}, {}, nullptr, 0},
      {"hall_side_wall", "HallSideWall", {{"hall_side_wall.xsi", 0}}, {}, nullptr, 0},
      {"toll_counter", "TollCounter", {{"toll_counter.xsi", 0}}, {}, nullptr, 0},
      {"cottage",
       "Cottage",
       {{"cottage.xsi", 0}, {"cottage.0.xsi", 60}, {"cottage.1.xsi", 160}},
       {},
       nullptr,
       0},
      {"jetty", "Jetty", {{"jetty.mesh", 0}}, {}, nullptr, 0},
      {"raft", "FerryRaft", {{"raft.xsi", 0}}, {}, "raft_view 0 3 -7 15 0 0 6 1", 1},
      {"chest", "Chest", {{"chest.xsi", 0}}, {}, nullptr, 0},
      {"door",
       "TollDoor",
       {{"door.xsi", 0}},
       {"door_open.xsi open", "door_close.xsi close"},
       nullptr,
       0},
      {"lift",
       "TollLift",
       {{"lift.xsi", 0}},
       {"lift_rise.xsi rise", "lift_lower.xsi lower"},
       nullptr,
       1},
  };
  for (const sExpected& e : expected) {
    SCOPED_TRACE(e.file);
    std::ifstream file(Source / "data" / "templates" / e.folder /
                       (std::string(e.file) + ".tmpdata"));
    ASSERT_TRUE(file.good());
    // The extra parentheses around the first argument keep this from being parsed as the
    // declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());

    // The property block: every key a field of the mesh template, the lines the writer's own.
    const size_t end = text.find("  end-variables\n");
    // The offset splits the text: what lies before it is compared with the writer's output, and
    // what lies after the closing line goes to ReadSections.
    ASSERT_NE(end, std::string::npos);
    CMeshTemplate t;
    CTextReader block(text);
    // Messages about fields are looked for on stderr, so it is captured around the read alone.
    testing::internal::CaptureStderr();
    CPropertySchema::ReadFields(&t, block);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find("Field "), std::string::npos) << printed;
    std::string written;
    t.GetSchema()->WriteFields(&t, written);
    // WriteFields does not print the opening "template" line, so it is added here. The comparison
    // is byte for byte: order, indentation and number format all count.
    EXPECT_EQ("template\n" + written, text.substr(0, end));
    EXPECT_STREQ(t.Name, e.name);
    EXPECT_EQ(t.Type, int32_t(OBJ_MESH));
    EXPECT_EQ(t.Format_version, 5) << "the current model block";
    EXPECT_EQ(t.Is_platform, e.platform);

    // A second reader starts just past the closing line, so the result does not depend on where
    // ReadFields left the first.
    CTextReader reader(std::string_view(text).substr(end + std::strlen("  end-variables\n")));
    const sSections sections = ReadSections(reader);
    // The message is evaluated only when the check fails, and then the vector has a front element.
    EXPECT_TRUE(sections.unexpected.empty()) << sections.unexpected.front();
    // Fatal, because the loop below indexes both vectors by the same count.
    ASSERT_EQ(sections.models.size(), e.models.size());
    for (size_t i = 0; i < e.models.size(); ++i) {
      // Slots must be numbered from 0 without gaps, in file order: the cottage has 0, 1 and 2 at
      // distances 0, 60 and 160.
      EXPECT_EQ(sections.models[i].slot, int(i));
      EXPECT_EQ(sections.models[i].file, e.models[i].file);
      EXPECT_EQ(sections.models[i].distance, e.models[i].distance);
      EXPECT_TRUE(fs::exists(Generated / "templates" / e.folder / e.models[i].file))
          << e.models[i].file;
    }
    ASSERT_EQ(sections.animations.size(), e.animations.size());
    for (size_t i = 0; i < e.animations.size(); ++i) {
      EXPECT_EQ(sections.animations[i].index, int(i));
      EXPECT_EQ(sections.animations[i].file + " " + sections.animations[i].name,
                e.animations[i]);
      EXPECT_TRUE(fs::exists(Generated / "animations" / sections.animations[i].file))
          << sections.animations[i].file;
    }
    EXPECT_EQ(sections.materials, e.materials);
    ASSERT_EQ(sections.cameras.size(), e.camera ? 1u : 0u);
    if (e.camera) {
      std::string words;
      // Joining with single spaces makes the comparison independent of the spacing in the file.
      for (const std::string& w : sections.cameras.front()) words += (words.empty() ? "" : " ") + w;
      EXPECT_EQ(words, e.camera);
    }
  }
}

}  // namespace
