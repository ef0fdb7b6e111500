// The template file: the exact written layout, the reader's key rules, the grouping block and its
// side file, copies under the next names, and the author of a new template.
#include <gtest/gtest.h>

#include <string>

#include "core/FileUtilities.h"
#include "world/templates/ClothTemplate.h"
#include "world/templates/GroupTemplate.h"
#include "world/templates/PathTemplate.h"
#include "world/templates/TestBoxTemplate.h"
#include "world/TemplateFilesFixture.h"

namespace {

using test_support::TemplateFilesTest;

// Works on real files in the fixture's data folder, so that each test can compare the bytes on
// disk with the fields in memory.
class BaseTemplateTest : public TemplateFilesTest {
 protected:
  // A path template of a file of the data folder, loaded through the registry.
  CPathTemplate* LoadPath(const std::string& relative, const std::string& text) {
    // The file is written before its path is registered, and GetTemplate runs inside Printed so
    // that its output is captured. The result can be null, which is why callers assert on it
    // first.
    Write(relative, text);
    const int slot = Registry.RegisterTemplateFile(DataPath(relative).c_str(), false);
    CBaseTemplate* t = nullptr;
    Printed([&] { t = Registry.GetTemplate(slot); });
    // The cast is unchecked, so the text passed in has to carry the path template's type, 0x4002,
    // as the callers here do through Header.
    return static_cast<CPathTemplate*>(t);
  }
};

TEST_F(BaseTemplateTest, SavingWritesTheExactLayoutKeepsABackupAndReadsBack) {
  CPathTemplate* t = LoadPath("templates\\route.tmpdata",
                              Header(0x4002, "Route") + "    Version 4\n  end-variables\n");
  ASSERT_NE(t, nullptr);
  // The text is kept from before the save, because the backup must hold the file as it was and not
  // the new contents.
  const std::string before = Read("templates\\route.tmpdata");
  std::snprintf(t->Last_modified, sizeof t->Last_modified, "tobrin");
  t->Rendered = 1;
  t->Sound_range = 12.5f;
  t->LUA_class = "Ferry";
  t->Object_class = "boat;raft";
  t->Unique = 1;
  t->Wall_path = 1;
  t->SaveText();

  // The comparison is byte for byte, so order, indentation and number format are all part of the
  // contract. The type is written in decimal (0x4002 is 16386), floats get six decimals, and an
  // empty string still leaves the blank after its key.
  const std::string expected =
      "template\n"
      "    Type 16386\n"
      "    Name Route\n"
      "    Version 4\n"
      "    Format_version 3\n"
      "    Last_modified tobrin\n"
      "    Rendered 1\n"
      "    Sound_range 12.500000\n"
      "    Sound_small_range_in_perc 10.000000\n"
      "    Wireframe_color 1 0 0 1\n"
      "    LUA_initializer \n"
      "    LUA_class Ferry\n"
      "    Object_usable 0\n"
      "    Object_targetable 0\n"
      "    Manual_targetting_only 0\n"
      "    Object_movable 0\n"
      "    Object_class boat;raft\n"
      "    Unique 1\n"
      "    Special_effects \n"
      "    Never_blend_automatically 0\n"
      "    Pickup_distance 0.000000\n"
      "    Camera_path 0\n"
      "    Wall_path 1\n"
      "  end-variables\n";
  EXPECT_EQ(Read("templates\\route.tmpdata"), expected);
  EXPECT_EQ(Read("Backup\\templates\\route.tmpdata"), before);
  // The source text gave no format version for this template to keep; saving also sets the field
  // in memory to the version it wrote.
  EXPECT_EQ(t->Format_version, 3);

  // A second object reads the saved file without the registry. It starts from the defaults, so the
  // changed values below can only have come from the file.
  CPathTemplate again(0, "", DataPath("templates\\route.tmpdata").c_str());
  again.SetDefaults();
  again.LoadText();
  EXPECT_TRUE(again.Loaded);
  EXPECT_EQ(again.Format_version, 3);
  EXPECT_STREQ(again.Name, "Route");
  EXPECT_EQ(again.Version, 4);
  EXPECT_EQ(again.Rendered, 1);
  EXPECT_FLOAT_EQ(again.Sound_range, 12.5f);
  EXPECT_EQ(again.LUA_class, "Ferry");
  EXPECT_EQ(again.Object_class, "boat;raft");
  EXPECT_EQ(again.Unique, 1);
  EXPECT_EQ(again.Wall_path, 1);
}

// Every case is read as written and again with CRLF line ends.
TEST_F(BaseTemplateTest, TriggerAndClothTemplatesReadBackWhatTheyWrite) {
  // The backup flag is the expected behaviour of each kind: the first two leave a copy of the old
  // file when saved, the cloth template does not.
  const struct {
    const char* file;
    int kind;
    bool backup;
  } cases[] = {{"templates\\gate.tmpdata", 0x200, true},
               {"templates\\ring.tmpdata", 0x600, true},
               {"templates\\sail.tmpdata", 0x10000, false}};
  for (const auto& c : cases) {
    Write(c.file, Header(c.kind, "Kept") + "  end-variables\n");
    const std::string before = Read(c.file);
    const int slot = Registry.RegisterTemplateFile(DataPath(c.file).c_str(), false);
    CBaseTemplate* t = nullptr;
    Printed([&] { t = Registry.GetTemplate(slot); });
    ASSERT_NE(t, nullptr) << c.file;
    ASSERT_TRUE(t->Loaded) << c.file;
    // The loop holds plain base pointers, so each cast touches its own field only on the matching
    // class. LUA_class is set for every case and covers the shared part.
    if (auto* box = dynamic_cast<CTestBoxTemplate*>(t)) box->Sector_box = 1;
    if (auto* cloth = dynamic_cast<CClothTemplate*>(t)) cloth->Stiffness = 0.25f;
    t->LUA_class = "Gatehouse";
    t->SaveText();
    EXPECT_EQ(filetest::fs::exists(RealPath(std::string("Backup\\") + c.file)), c.backup)
        << c.file;
    if (c.backup) { EXPECT_EQ(Read(std::string("Backup\\") + c.file), before); }

    // The fields and the Loaded flag are wiped in memory before reading. Without this the checks
    // below would pass even if LoadText did nothing. 0.25 has an exact float form, so it can be
    // compared with plain equality.
    t->LUA_class.clear();
    if (auto* box = dynamic_cast<CTestBoxTemplate*>(t)) box->Sector_box = 0;
    if (auto* cloth = dynamic_cast<CClothTemplate*>(t)) cloth->Stiffness = 0;
    t->Loaded = 0;
    t->LoadText();
    EXPECT_TRUE(t->Loaded) << c.file;
    EXPECT_EQ(t->LUA_class, "Gatehouse") << c.file;
    if (auto* box = dynamic_cast<CTestBoxTemplate*>(t)) { EXPECT_EQ(box->Sector_box, 1) << c.file; }
    if (auto* cloth = dynamic_cast<CClothTemplate*>(t)) { EXPECT_EQ(cloth->Stiffness, 0.25f); }
  }
}

// Sound_range belongs to the inherited keys and matches in any case, while the path template's own
// Camera_path must match to the letter.
TEST_F(BaseTemplateTest, OwnKeysCompareExactlyInheritedKeysIgnoreCase) {
  struct sCase {
    const char* what;
    std::string fields;
    float soundRange;
    int cameraPath;
    int formatVersion;
  };
  // The 200 is the default range, left alone when no key matches. An unknown word is skipped by
  // itself, not with its line: in "Bogus Sound_range 9" the next word is still taken as a key and
  // gives 9. A word of 300 letters must not stop the load either.
  const sCase cases[] = {
      {"nothing but the frame", "", 200.0f, 0, 0},
      {"inherited key in lower case", "    sound_range 55\n", 55.0f, 0, 0},
      {"own key in another case", "    camera_path 1\n", 200.0f, 0, 0},
      {"own key exact", "    Camera_path 1\n", 200.0f, 1, 0},
      {"unknown key and two numbers", "    Bogus 12 34\n    Format_version 3\n", 200.0f, 0, 3},
      {"unknown key before a key", "    Bogus Sound_range 9\n", 9.0f, 0, 0},
      {"overlong word", "    " + std::string(300, 'S') + " 1\n", 200.0f, 0, 0},
  };
  for (const sCase& c : cases) {
    // Each text is tried with both line ends, since a carriage return left on a word would spoil
    // the match of a key or the value after it.
    for (bool crlf : {false, true}) {
      std::string text = "template\n" + c.fields + "  end-variables\n";
      if (crlf) {
        std::string converted;
        for (char ch : text) converted += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        text = converted;
      }
      CPathTemplate t(0, "P", "(null)");
      t.SetDefaults();
      // The 7 is a marker. Cases without the key expect 0, so the reader must reset the version
      // itself before it reads, instead of keeping the old value.
      t.Format_version = 7;
      t.LoadTemplateText(text);
      EXPECT_TRUE(t.Loaded) << c.what;
      EXPECT_FLOAT_EQ(t.Sound_range, c.soundRange) << c.what << (crlf ? " CRLF" : "");
      EXPECT_EQ(t.Camera_path, c.cameraPath) << c.what << (crlf ? " CRLF" : "");
      EXPECT_EQ(t.Format_version, c.formatVersion) << c.what;
    }
  }
}

TEST_F(BaseTemplateTest, TheGroupingTextGoesToASideFileNamedInTheTemplate) {
  CPathTemplate* t = LoadPath("templates\\group.tmpdata", Header(0x4002, "G") + "  end-variables\n");
  ASSERT_NE(t, nullptr);
  // With no grouping text the save writes neither the block nor a side file, which the next two
  // checks confirm.
  t->SaveText();
  EXPECT_EQ(Read("templates\\group.tmpdata").find("grouping"), std::string::npos);
  EXPECT_FALSE(filetest::fs::exists(RealPath("templates\\group.group")));

  // The text goes into the side file unchanged, leading line break included. The template itself
  // holds only the file's name, in a block after the variables, and that name is the template's
  // own with the ending .group.
  t->GroupingText = "\n  based-on-template TestBox\n  variables\n  end-variables\n";
  t->SaveText();
  const std::string saved = Read("templates\\group.tmpdata");
  EXPECT_NE(saved.find("  end-variables\nbegin-grouping-template\ngroup-template-file "
                       "group.group\nend-grouping-template\n"),
            std::string::npos)
      << saved;
  EXPECT_EQ(Read("templates\\group.group"), t->GroupingText);

  CPathTemplate again(0, "", DataPath("templates\\group.tmpdata").c_str());
  again.LoadText();
  EXPECT_EQ(again.GroupingText, t->GroupingText);
  // The template stores a bare name, but after loading the path is complete: the name is resolved
  // against the folder of the template file.
  EXPECT_EQ(again.GroupingFilePath, DataPath("templates\\group.group"));
}

TEST_F(BaseTemplateTest, AGroupingFileNameThatIsNotPlainIsRefused) {
  // The side file really exists one folder above the template, so the empty result below comes
  // from the refusal of the name and not from a missing file.
  Write("secret.group", "based-on-template TestBox\n");
  CGroupTemplate t(0, "G", DataPath("templates\\g.tmpdata").c_str());
  const std::string printed = Printed([&] {
    t.LoadTemplateText("template\n  end-variables\nbegin-grouping-template\n"
                       "group-template-file ..\\secret.group\nend-grouping-template\n");
  });
  EXPECT_TRUE(t.GroupingText.empty());
  EXPECT_TRUE(t.GroupingFilePath.empty());
  EXPECT_NE(printed.find("not a plain file name"), std::string::npos) << printed;
}

// The template's name and its file name count up separately, each from its own number: Ferry12
// gives Ferry13 and Raft12 gives Raft13.
TEST_F(BaseTemplateTest, ACopyTakesTheNextNameAndFileName) {
  CPathTemplate* t = LoadPath("templates\\Raft12.tmpdata",
                              Header(0x4002, "Ferry12") + "    Camera_path 1\n  end-variables\n");
  ASSERT_NE(t, nullptr);
  // The grouping is set in memory only and Raft12.group is not written here, so the text in
  // Raft13.group must come from the template object.
  t->GroupingFilePath = DataPath("templates\\Raft12.group");
  t->GroupingText = "based-on-template TestBox\n";
  CBaseTemplate* copy = nullptr;
  Printed([&] { copy = t->SaveTemplateCopy(); });
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->Name, "Ferry13");
  EXPECT_EQ(copy->FilePath, DataPath("templates\\Raft13.tmpdata"));
  // The copy is registered as well and takes the last slot.
  EXPECT_EQ(copy->SlotIndex, Registry.GetCount() - 1);
  EXPECT_TRUE(copy->Loaded);
  EXPECT_EQ(static_cast<CPathTemplate*>(copy)->Camera_path, 1);
  EXPECT_EQ(copy->GroupingText, t->GroupingText);
  EXPECT_EQ(Read("templates\\Raft13.group"), t->GroupingText);
  // The original keeps its names and its own side file.
  EXPECT_STREQ(t->Name, "Ferry12");
  EXPECT_EQ(t->FilePath, DataPath("templates\\Raft12.tmpdata"));
  EXPECT_EQ(t->GroupingFilePath, DataPath("templates\\Raft12.group"));
}

// A name may start with a letter or a digit, but a leading blank or bracket gives the anonymous
// author. The length limit lies between the two long cases: 29 characters pass and 30 do not.
TEST(TemplateAuthor, ComesFromTheLoginNameWhenItLooksLikeOne) {
  struct sCase {
    std::string login;
    std::string author;
  };
  const std::string fits(29, 'u'), tooLong(30, 'u');
  const sCase cases[] = {
      {"tobrin", "tobrin"}, {"7th", "7th"},
      {" tobrin", "<Tobrin anonim>"}, {"[admin]", "<Tobrin anonim>"},
      {"", "<Tobrin anonim>"}, {fits, fits},
      {tooLong, "<Tobrin anonim>"},
  };
  for (const sCase& c : cases)
    EXPECT_EQ(CBaseTemplate::AuthorFromLoginName(c.login), c.author) << "[" << c.login << "]";
}

}  // namespace
