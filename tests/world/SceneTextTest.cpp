// The scene text's reader and writer alone: no window, no world, no object manager.
#include "world/scene/SceneText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TextReader.h"

namespace {

// One record as a line of words, so that a table can say what a text reads as.
std::string Describe(const sSceneRecord& r) {
  switch (r.Kind) {
    case SR_COMMENT: return "comment[" + r.Text + "]";
    case SR_SCENE_ID: return "id " + r.Text;
    case SR_OBJECT_COUNT: return "objects " + std::to_string(r.Number);
    case SR_TEMPLATE_COUNT: return "templates " + std::to_string(r.Number);
    case SR_FORMAT_VERSION: return "version " + std::to_string(r.Number);
    case SR_TERRAIN: {
      std::string text = "terrain " + r.Terrain.Count;
      for (const std::string& name : r.Terrain.Names) text += " [" + name + "]";
      return text;
    }
    case SR_TEMPLATE:
      if (r.Template.Damaged) return "damaged template " + r.Template.Name;
      return "template " + r.Template.Name + " " + std::to_string(r.Template.Type) + " " +
             std::to_string(r.Template.Version) + " " + r.Template.LastModified;
    case SR_OBJECT: return "object " + std::to_string(r.Number);
    case SR_OBJECT_LINE:
      switch (r.ObjectLine.Kind) {
        case SOL_TEMPLATE: return "based-on " + r.ObjectLine.Text;
        case SOL_PARENT: return "parent " + std::to_string(r.ObjectLine.Parent);
        case SOL_VARIABLES: return "variables[" + r.ObjectLine.Text + "]";
      }
      break;
    case SR_FREE_SPACE_MAP: return "free-space map";
    case SR_SETTINGS: return "settings[" + r.Text + "]";
    case SR_LAYER:
      return "layer " + r.Layer.Name + " " + std::to_string(r.Layer.Hidden) + " " +
             std::to_string(r.Layer.Frozen);
    case SR_CAMERA:
      return "camera " + std::to_string(r.Camera.Row) + " " + std::to_string(r.Camera.Column) +
             " " + std::to_string(r.Camera.Kind) + "[" + r.Camera.Variables + "]";
  }
  return "?";
}

// The records of a text after its header, and what the reader printed meanwhile.
std::vector<std::string> ReadRecords(const std::string& body, std::string* printed = nullptr) {
  const std::string text = "scene\n" + body;
  CTextReader reader(text);
  CSceneText scene(reader);
  std::vector<std::string> records;
  testing::internal::CaptureStderr();
  if (scene.ReadHeader()) {
    sSceneRecord record;
    while (scene.Next(record)) records.push_back(Describe(record));
  }
  const std::string log = testing::internal::GetCapturedStderr();
  if (printed) *printed = log;
  return records;
}

using Lines = std::vector<std::string>;

struct KeywordCase {
  const char* text;
  Lines records;
};

TEST(SceneTextTest, EveryKeywordReadsAsItsRecord) {
  const KeywordCase cases[] = {
      {"; file x\n;\n", {"comment[ file x]", "comment[]"}},
      {"scene-id 2024000100020003\n", {"id 2024000100020003"}},
      {"object-count 12\ntemplate-count 3\nFormat-version 2\n",
       {"objects 12", "templates 3", "version 2"}},
      // The terrain's list: its count, then as many lines of names, the first one on the count's
      // line if it stands there; "end-terrain" is a word the scene skips.
      {"terrain\n\t2\n\tgrass\n\tdark rock\nend-terrain\n",
       {"terrain 2 [grass] [dark rock]"}},
      {"terrain 2 grass\n rock\nend-terrain\n", {"terrain 2 [grass] [rock]"}},
      {"terrain\n\tno\nend-terrain\n", {"terrain no"}},
      // A count larger than the names ends the list at the first keyword of the scene.
      {"terrain\n\t9\n\tgrass\nend-terrain\nlayer L 0 1\nobject 0\ncameras\n camera 1 2 3\n"
       "end-variables\nend-cameras\n",
       {"terrain 9 [grass]", "layer L 0 1", "object 0", "camera 1 2 3[]"}},
      {"using-template Box 4 7 -\n", {"template Box 4 7 -"}},
      {"object 5\n  based-on-template Box\n  parent 0\n  variables\n    Name b\n"
       "    Position 1 2 3\n  end-variables\n",
       {"object 5", "based-on Box", "parent 0", "variables[    Name b\n    Position 1 2 3\n]"}},
      // A block's words may begin on its keyword's line; a value that is "end-variables" is a
      // value, and what follows the closing word on its line is read as scene text.
      {"object 1\n variables Name a\n Tag end-variables\n end-variables layer L 1 0\n",
       {"object 1", "variables[Name a\n Tag end-variables\n]", "layer L 1 0"}},
      {"Freespace-map-defined\n", {"free-space map"}},
      {"settings\n    Name Current scene\n    Water 1\nend-variables\n\nend-settings\n",
       {"settings[    Name Current scene\n    Water 1\nend-variables\n\n]"}},
      // The sections end at the first word that is not "Name", which is taken with them.
      {"settings\nName A\nend-variables\nlayer L 0 0\n", {"settings[Name A\nend-variables\n]"}},
      {"layer Trees 0 1\n", {"layer Trees 0 1"}},
      {"cameras\n   camera 3 4 5\n    camZoom 9\nend-variables\nend-cameras\n",
       {"camera 3 4 5[    camZoom 9\n]"}},
      {"something else entirely\nlayer L 0 0\n", {"layer L 0 0"}},
  };
  for (const KeywordCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadRecords(c.text), c.records);
  }
}

TEST(SceneTextTest, OnlySceneTextsAreRead) {
  for (const char* text : {"", "Scene\n", "object 1\n"}) {
    CTextReader reader{std::string_view(text)};
    sSceneRecords records;
    EXPECT_FALSE(CSceneText::Read(reader, records)) << text;
  }
  CTextReader reader{std::string_view("scene")};
  sSceneRecords records;
  EXPECT_TRUE(CSceneText::Read(reader, records));
  EXPECT_EQ(records, sSceneRecords());
}

struct DamageCase {
  const char* text;
  Lines records;
  int errors;  // lines reported as damaged
};

// A damaged line is reported and skipped; the reading goes on with the next line.
TEST(SceneTextTest, DamagedLinesAreReportedAndSkipped) {
  const DamageCase cases[] = {
      {"layer Broken x 1\nlayer Ok 0 1\n", {"layer Ok 0 1"}, 1},
      {"object-count many\ntemplate-count 2\n", {"templates 2"}, 1},
      {"camera 2 1 nine\nlayer L 0 0\n", {"layer L 0 0"}, 1},
      // The id is checked whole and within int.
      {"object 5x\nobject 99999999999\n", {}, 2},
      // A template line that cannot be read still counts as one.
      {"using-template Box four 7 -\n", {"damaged template Box"}, 1},
      {"using-template", {"damaged template "}, 0},
      // An unreadable parent leaves the block open.
      {"object 5\n  parent x\n  parent 2\n", {"object 5", "parent 2"}, 1},
      // Outside a block, its keywords are skipped with their lines, the fields too.
      {"object seven\n  based-on-template Box\n  parent 0\n  variables\n    layer L 0 0\n"
       "  end-variables\n",
       {"layer L 0 0"}, 1},
      // A comment closes the block, as a template line does.
      {"object 5\n; note\n  parent 0\n", {"object 5", "comment[ note]"}, 0},
      {"object 5\nusing-template T 0 0 -\n  parent 0\n", {"object 5", "template T 0 0 -"}, 0},
      // A block that the text cuts short ends there.
      {"object 5\n  variables\n    Name x", {"object 5", "variables[    Name x\n]"}, 0},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string printed;
    EXPECT_EQ(ReadRecords(c.text, &printed), c.records);
    size_t errors = 0;
    for (size_t at = printed.find("has no valid number; line skipped."); at != std::string::npos;
         at = printed.find("has no valid number; line skipped.", at + 1))
      ++errors;
    EXPECT_EQ(int(errors), c.errors) << printed;
  }
  std::string printed;
  ReadRecords("layer Broken x 1\n", &printed);
  EXPECT_NE(printed.find("Error: scene line 'layer' has no valid number; line skipped."),
            std::string::npos)
      << printed;
}

// A text as the scene loader writes it.
const char kWrittenScene[] =
    "scene\n"
    "; file scenes\\test.scene\n"
    "; version 0.5\n"
    "; date 2024-5-6 7:8\n"
    "; user tester\n"
    "scene-id 202400050006000700080009\n"
    "object-count 2\n"
    "Format-version 2\n"
    "template-count 1\n"
    "using-template Box 4 3 -\n"
    "terrain\n"
    "\t2\n"
    "\tgrass\n"
    "\trock\n"
    "end-terrain\n"
    "Freespace-map-defined\n"
    "layer Default 0 0\n"
    "layer Trees 1 0\n"
    "object 0\n"
    "  variables\n"
    "    Name root\n"
    "  end-variables\n"
    "object 3\n"
    "  based-on-template Box\n"
    "  parent 0\n"
    "  variables\n"
    "    Name crate\n"
    "    Position 1 2 3\n"
    "  end-variables\n"
    "\n\ncameras\n"
    "   camera 0 1 4\n"
    "    camZoom 2\n"
    "end-variables\n"
    "end-cameras\n"
    "settings\n"
    "    Name Current scene\n"
    "    Water_alpha_scale 1\n"
    "end-variables\n\n"
    "end-settings\n";

TEST(SceneTextTest, WrittenTextReadsBackToItsRecordsAndBytes) {
  CTextReader reader{std::string_view(kWrittenScene)};
  sSceneRecords records;
  ASSERT_TRUE(CSceneText::Read(reader, records));
  ASSERT_EQ(records.Objects.size(), 2u);
  EXPECT_EQ(records.Objects[1].ID, 3);
  ASSERT_EQ(records.Objects[1].Lines.size(), 3u);
  EXPECT_EQ(records.Objects[1].Lines[2].Text, "    Name crate\n    Position 1 2 3\n");
  ASSERT_TRUE(records.Terrain.has_value());
  EXPECT_EQ(records.Terrain->Names, Lines({"grass", "rock"}));
  EXPECT_EQ(records.Layers.size(), 2u);
  EXPECT_EQ(records.Cameras.size(), 1u);
  EXPECT_TRUE(records.FreeSpaceMapDefined);

  const std::string written = CSceneText::Write(records);
  EXPECT_EQ(written, kWrittenScene);
  CTextReader again(written);
  sSceneRecords reread;
  ASSERT_TRUE(CSceneText::Read(again, reread));
  EXPECT_EQ(reread, records);
}

// Records made by hand, with what the text cannot say twice (ids, counts) once each, come back
// equal; the writer gives the lines a block needs whatever the records hold.
TEST(SceneTextTest, RecordsComeBackThroughTheWriter) {
  sSceneRecords records;
  records.Comments = {" a note"};
  records.SceneID = "id1";
  records.ObjectCount = 0;
  records.TemplateCount = 0;
  records.Terrain = sSceneTerrain{"0", {}};
  records.Layers = {{"Default", 1, 1}};
  records.Objects = {{0, {{SOL_VARIABLES, "", 0}}},
                     {7, {{SOL_TEMPLATE, "Wall", 0}, {SOL_PARENT, "", 0}, {SOL_PARENT, "", 0},
                          {SOL_VARIABLES, "Name end-variables\n", 0}}}};
  records.Cameras = {{3, 4, 5, ""}};
  records.Settings = "Name Engine\nend-variables\n";
  const std::string text = CSceneText::Write(records);
  CTextReader reader(text);
  sSceneRecords reread;
  ASSERT_TRUE(CSceneText::Read(reader, reread));
  EXPECT_EQ(reread, records) << text;

  // Sections cut by the end of a text end without a line end: the closing word gets its own.
  records.Settings = "Name Engine\nend-variables";
  EXPECT_NE(CSceneText::Write(records).find("end-variables\nend-settings\n"), std::string::npos);
}

}  // namespace
