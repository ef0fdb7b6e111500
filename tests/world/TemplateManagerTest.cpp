// The template registry: built-in slots, header registration, lazy loading, folders from the
// data tree and from the templates archive, the table's bound, lookups and unloading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DistReport.h"
#include "core/ProgressScheme.h"
#include "core/PakFile.h"
#include "world/objects/BaseObject.h"
#include "world/templates/GroupTemplate.h"
#include "world/templates/PathTemplate.h"
#include "world/TemplateFilesFixture.h"
#include "world/objects/TestBoxObject.h"
#include "world/templates/TestBoxTemplate.h"

namespace {

using test_support::TemplateFilesTest;

// Exercises the registry through a slot's whole life. Registering a file reads its header and
// stores a placeholder plug; GetTemplate swaps the plug for a full template on first use; objects
// made from it hold uses; UnloadTemplate puts a placeholder back once the uses are gone. The
// fixture has already filled slots 0 to 12 with built-ins, so the first file registered in a test
// lands in slot 13. The registry is new for each test, but the file system mode, the templates
// archive and the progress display are globals, which the tests that change them put back.
class TemplateManagerTest : public TemplateFilesTest {
 protected:
  // The internal names of the slots from the first after the built-in ones.
  std::vector<std::string> RegisteredNames() const {
    std::vector<std::string> names;
    // 13 is the number of built-in templates. Adding one moves this start and the slot numbers
    // written out in the tests below.
    for (int i = 13; i < Registry.GetCount(); ++i) names.push_back(Registry.GetSlot(i)->Name);
    return names;
  }
};

// Slot numbers are part of what is checked here: the table is in slot order, and the later lookups
// by number depend on it.
TEST_F(TemplateManagerTest, BuiltinTemplatesFillTheFirstSlotsInOrderAndNeedNoFile) {
  struct sBuiltin {
    const char* name;
    uint32_t kind;
    const char* className;
  };
  const sBuiltin expected[] = {
      {"Null", 0x2, "CGroupTemplate"},
      {"PointLight", 0x81, "CPointLightTemplate"},
      {"SpotLight", 0x101, "CSpotLightTemplate"},
      {"DirectionalLight", 0x1000001, "CDirectionalLightTemplate"},
      {"TestBox", 0x200, "CTestBoxTemplate"},
      {"TestSphere", 0x600, "CTestSphereTemplate"},
      {"Flag", 0x802, "CFlagTemplate"},
      {"Camera", 0x8002, "CCameraTemplate"},
      {"Path", 0x4002, "CPathTemplate"},
      {"CameraPath", 0x4002, "CPathTemplate"},
      {"WallPath", 0x4002, "CPathTemplate"},
      {"Billboard", 0x20000, "CBillboardTemplate"},
      {"SectorBox", 0x200, "CTestBoxTemplate"},
  };
  ASSERT_EQ(Registry.GetCount(), 13);
  // The assertion inside the lambda leaves only the lambda when it fails; the test itself goes on
  // to the checks after it.
  std::string printed = Printed([&] {
    for (int i = 0; i < 13; ++i) {
      CBaseTemplate* t = Registry.GetTemplate(i);
      ASSERT_NE(t, nullptr) << i;
      EXPECT_STREQ(t->Name, expected[i].name);
      EXPECT_EQ(t->GetFlags(), expected[i].kind) << expected[i].name;
      EXPECT_STREQ(t->GetClassName(), expected[i].className);
      // A template without a file holds this literal text as its path, not an empty string.
      EXPECT_EQ(t->FilePath, "(null)");
      EXPECT_EQ(t->SlotIndex, i);
      EXPECT_FALSE(t->CanBeUnloaded());
    }
  });
  EXPECT_EQ(printed.find("Loading template"), std::string::npos) << "no file is read: " << printed;

  // Slots 8, 9 and 10 share kind 0x4002 and one class, so only the two path fields tell them
  // apart.
  auto* cameraPath = static_cast<CPathTemplate*>(Registry.GetTemplate(9));
  auto* wallPath = static_cast<CPathTemplate*>(Registry.GetTemplate(10));
  auto* plainPath = static_cast<CPathTemplate*>(Registry.GetTemplate(8));
  EXPECT_EQ(cameraPath->Camera_path, 1);
  EXPECT_EQ(cameraPath->Wall_path, 0);
  EXPECT_EQ(wallPath->Wall_path, 1);
  EXPECT_EQ(plainPath->Camera_path + plainPath->Wall_path, 0);

  // Sector boxes come from "Sector_box", not from the template's name.
  for (int slot : {4, 12}) {
    // Slot 4 is TestBox and slot 12 is SectorBox, both of kind 0x200.
    CBaseObject* box = Registry.GetTemplate(slot)->CreateObject();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(static_cast<CTestBoxObject*>(box)->sectorBox, slot == 12 ? 1 : 0);
    // CreateObject hands over ownership, so the box is deleted here while its template still
    // exists.
    delete box;
  }
}

// Each case writes one file, registers it and compares the slot count before and after, so a
// refused header is also shown to leave no slot behind.
TEST_F(TemplateManagerTest, HeadersRegisterByTheirExactKeywords) {
  // These sit on both sides of the length limits: a name of 60 characters fits and 61 does not,
  // while the 256-character word is tried both as a key and as trailing text.
  const std::string sixty(60, 'n'), sixtyOne(61, 'n'), longWord(256, 'w');
  struct sCase {
    const char* what;
    std::string text;
    bool registered;
    uint32_t kind;
  };
  // Small old kind numbers are translated on registration: 3 becomes 0x8, 4 becomes 0x18 and 6
  // becomes 0x48, while 0x802 is kept. An overlong word does no harm after the version, when the
  // header is complete, but as a key it stops the registration. The zero byte is built with a
  // counted string because a plain literal would end at it.
  const sCase cases[] = {
      {"plain group", Header(2, "Plain"), true, 0x2},
      {"capital T", "Template\n    Type 2\n    Name A\n    Version 1\n", false, 0},
      {"lower-case key", "template\n    type 2\n    Name A\n    Version 1\n", false, 0},
      {"old mesh kind", Header(3, "OldMesh"), true, 0x8},
      {"old kind 4", Header(4, "Odd"), true, 0x18},
      {"old character kind", Header(6, "OldChar"), true, 0x48},
      {"kept kind", Header(0x802, "Flag2"), true, 0x802},
      {"name of 60", Header(2, sixty), true, 0x2},
      {"name of 61", Header(2, sixtyOne), false, 0},
      {"word of 256", "template\n    Type 2\n    Name A\n    Version 1 " + longWord, true, 0x2},
      {"key of 256", "template\n    " + longWord + " 2\n", false, 0},
      {"no version", "template\n    Type 2\n    Name A\n", false, 0},
      {"no number", "template\n    Type two\n    Name A\n    Version 1\n", false, 0},
      {"empty", "", false, 0},
      {"name of a zero byte", "template\n    Type 2\n    Name " + std::string(1, '\0') +
                                  "\n    Version 1\n", false, 0},
  };
  int file = 0;
  for (const sCase& c : cases) {
    // A new file name for each case, case0 and upwards, keeps one case from overwriting or
    // matching another.
    const std::string relative = "templates\\case" + std::to_string(file++) + ".tmpdata";
    Write(relative, c.text);
    const int before = Registry.GetCount();
    int slot = -1;
    Printed([&] { slot = Registry.RegisterTemplateFile(DataPath(relative).c_str(), false); });
    EXPECT_EQ(slot >= 0, c.registered) << c.what;
    EXPECT_EQ(Registry.GetCount(), before + (c.registered ? 1 : 0)) << c.what;
    // A refused header has no slot to look into.
    if (slot < 0) continue;
    const CTemplatePlug* plug = Registry.GetSlot(slot);
    // Registration alone never builds the template. The plug carries just what the header gave,
    // which is enough to check the translated kind and the version.
    EXPECT_FALSE(plug->IsTemplate()) << c.what;
    EXPECT_EQ(uint32_t(plug->Type), c.kind) << c.what;
    EXPECT_EQ(plug->Version, 1) << c.what;
  }
}

TEST_F(TemplateManagerTest, OverlongHeadersAreReportedNotRegistered) {
  Write("templates\\long.tmpdata", Header(2, std::string(61, 'n')));
  Write("templates\\word.tmpdata", "template\n    Type 2\n    Name " + std::string(256, 'x'));
  for (const char* file : {"templates\\long.tmpdata", "templates\\word.tmpdata"}) {
    // Starting from 0, a valid slot number, means the -1 below can only have come from the call.
    int slot = 0;
    const std::string printed =
        Printed([&] { slot = Registry.RegisterTemplateFile(DataPath(file).c_str(), false); });
    EXPECT_EQ(slot, -1);
    EXPECT_NE(printed.find("is not registered"), std::string::npos) << file << ": " << printed;
  }
}

// Covers a load that works, one whose kind has no class, and one whose file has gone. Neither
// failure costs the slot its placeholder.
TEST_F(TemplateManagerTest, TemplatesLoadOnFirstUseOrReportThatTheyCannot) {
  Write("templates\\crate.tmpdata", Header(2, "Crate") + "    Sound_range 55\n  end-variables\n");
  Write("templates\\odd.tmpdata", Header(4, "Odd") + "  end-variables\n");
  // The last argument is the same flag as the false passed elsewhere.
  const int crate = Registry.RegisterTemplateFile(DataPath("templates\\crate.tmpdata").c_str(), 0);
  const int odd = Registry.RegisterTemplateFile(DataPath("templates\\odd.tmpdata").c_str(), 0);
  ASSERT_EQ(crate, 13);
  ASSERT_EQ(odd, 14);

  CBaseTemplate* t = nullptr;
  // The first request is what reads the body of the file, so the console line and the Sound_range
  // value appear only from here on.
  std::string printed = Printed([&] { t = Registry.GetTemplate(crate); });
  ASSERT_NE(t, nullptr);
  // The message shows the two names side by side: crate from the file name, Crate from the header.
  EXPECT_NE(printed.find("Loading template crate (internal name: Crate)"), std::string::npos);
  EXPECT_TRUE(t->Loaded);
  EXPECT_EQ(t->SlotIndex, crate);
  EXPECT_FLOAT_EQ(t->Sound_range, 55);
  EXPECT_NE(std::string(t->GetFileTimeText()), "N/A");
  // The same pointer must come back, since objects keep pointing to the template they were made
  // from.
  EXPECT_EQ(Registry.GetTemplate(crate), t) << "the second call reads nothing";

  // Kind 0x18 has no class; the slot keeps its placeholder.
  printed = Printed([&] { EXPECT_EQ(Registry.GetTemplate(odd), nullptr); });
  EXPECT_NE(printed.find("Cannot load template file."), std::string::npos);
  EXPECT_FALSE(Registry.GetSlot(odd)->IsTemplate());

  // A file registered once and removed since.
  Write("templates\\gone.tmpdata", Header(2, "Gone") + "  end-variables\n");
  // The header is read now, which is why the name Gone survives in the slot after the file is
  // removed and the load fails.
  const int gone = Registry.RegisterTemplateFile(DataPath("templates\\gone.tmpdata").c_str(), 0);
  filetest::fs::remove(RealPath("templates\\gone.tmpdata"));
  printed = Printed([&] { EXPECT_EQ(Registry.GetTemplate(gone), nullptr); });
  EXPECT_NE(printed.find("Cannot load template file."), std::string::npos);
  ASSERT_NE(Registry.GetSlot(gone), nullptr);
  EXPECT_FALSE(Registry.GetSlot(gone)->IsTemplate());
  EXPECT_STREQ(Registry.GetSlot(gone)->Name, "Gone");

  // One index below the range and one just past its end: both give null instead of reading outside
  // the slots.
  EXPECT_EQ(Registry.GetTemplate(-1), nullptr);
  EXPECT_EQ(Registry.GetTemplate(Registry.GetCount()), nullptr);
}

// The item list has three sections, #S, #P and #D, with one item in each. Loading the character
// pulls in the templates from the first and last and leaves the middle one as a placeholder.
TEST_F(TemplateManagerTest, ACharacterLoadsTheTemplatesItsCarriedItemsName) {
  Write("templates\\walker.tmpdata",
        Header(0x48, "Walker") + "    Format_version 5\n" +
            "    Carried_items #S\\ncrate 100\\n#P\\nbarrel 100\\n#D\\nsack 50\n  end-variables\n"
            "meshes\n  slot 0\n    file walker.xsi\n    dist 0\n  end-slot\nmeshes-end\n");
  Write("templates\\walker.xsi", "SI_Scene");
  for (const char* name : {"crate", "barrel", "sack"})
    Write(std::string("templates\\") + name + ".tmpdata", Header(2, name) + "  end-variables\n");
  // The items are registered before the walker is loaded, so the names in its list have slots to
  // be found in.
  const int walker = Registry.RegisterTemplateFile(DataPath("templates\\walker.tmpdata").c_str(), 0);
  const int crate = Registry.RegisterTemplateFile(DataPath("templates\\crate.tmpdata").c_str(), 0);
  const int barrel = Registry.RegisterTemplateFile(DataPath("templates\\barrel.tmpdata").c_str(), 0);
  const int sack = Registry.RegisterTemplateFile(DataPath("templates\\sack.tmpdata").c_str(), 0);
  ASSERT_GE(walker, 0);
  // This is the only load the test asks for; a template found in the item slots afterwards was
  // loaded by the walker.
  ASSERT_NE(Registry.GetTemplate(walker), nullptr);
  // GetSlot looks without loading. GetTemplate here would load the item itself and make the checks
  // below meaningless.
  ASSERT_NE(Registry.GetSlot(crate), nullptr);
  EXPECT_TRUE(Registry.GetSlot(crate)->IsTemplate()) << "spawned at the start";
  EXPECT_TRUE(Registry.GetSlot(sack)->IsTemplate()) << "dropped at death";
  EXPECT_FALSE(Registry.GetSlot(barrel)->IsTemplate()) << "nothing hands over";
}

// The space in the first file's Last_modified value is what triggers the warning; the second value
// is letters only and stays silent.
TEST_F(TemplateManagerTest, AnAuthorWithOtherThanLettersAndDigitsWarnsOnce) {
  Write("templates\\a.tmpdata", Header(2, "A") + "    Last_modified Tobrin Smith\n  end-variables\n");
  Write("templates\\b.tmpdata", Header(2, "B") + "    Last_modified tobrin\n  end-variables\n");
  const int a = Registry.RegisterTemplateFile(DataPath("templates\\a.tmpdata").c_str(), false);
  const int b = Registry.RegisterTemplateFile(DataPath("templates\\b.tmpdata").c_str(), false);
  const char* warning = "Template [a] ma jeden z parametrow do dupy.";
  std::string printed = Printed([&] { ASSERT_NE(Registry.GetTemplate(a), nullptr); });
  const size_t first = printed.find(warning);
  EXPECT_NE(first, std::string::npos) << printed;
  // Searching again from one character past the first match finds a second copy if there is one.
  EXPECT_EQ(printed.find(warning, first + 1), std::string::npos) << "once";
  printed = Printed([&] { ASSERT_NE(Registry.GetTemplate(b), nullptr); });
  EXPECT_EQ(printed.find("ma jeden"), std::string::npos);
}

// Byte order puts capitals first, so Z comes before a. Files of a folder come before its
// subfolders, which gives Z, A, B, then C from aa and D from aa\deeper. The extension matches in
// either case, and notes.txt and the folder beside templates are left out.
TEST_F(TemplateManagerTest, FoldersRegisterFilesBeforeSubfoldersInByteOrder) {
  Write("templates\\b.tmpdata", Header(2, "B"));
  Write("templates\\a.tmpdata", Header(2, "A"));
  Write("templates\\Z.TMPDATA", Header(2, "Z"));
  Write("templates\\notes.txt", Header(2, "Notes"));
  Write("templates\\aa\\c.tmpdata", Header(2, "C"));
  Write("templates\\aa\\deeper\\d.tmpdata", Header(2, "D"));
  Write("other\\e.tmpdata", Header(2, "E"));
  const std::string folder = DataPath("templates");

  Registry.RegisterTemplate(folder.c_str(), true);
  const std::vector<std::string> once = {"Z", "A", "B", "C", "D"};
  EXPECT_EQ(RegisteredNames(), once);
  // Slot 14 is the second file registered. Its path is the folder as passed in, followed by the
  // file name.
  EXPECT_EQ(Registry.GetSlot(14)->FilePath, folder + "\\a.tmpdata");

  Registry.RegisterTemplate(folder.c_str(), true);
  EXPECT_EQ(RegisteredNames(), once) << "the duplicate check finds every file registered";
  // Without the duplicate check the same five files take five more slots, making ten after the
  // built-ins.
  Registry.RegisterTemplate(folder.c_str(), false);
  EXPECT_EQ(Registry.GetCount(), 13 + 10);
}

// Builds an archive from five files, deletes the originals and registers from the archive alone.
// Only two entries qualify: templates_old merely begins with the same letters, readme.txt has the
// wrong extension and the last lies in another folder.
TEST_F(TemplateManagerTest, TheArchiveRegistersItsEntriesBelowTheFolder) {
  const char* const files[] = {"templates\\b.tmpdata", "templates\\sub\\a.tmpdata",
                               "templates_old\\old.tmpdata", "templates\\readme.txt",
                               "other\\o.tmpdata"};
  const char* const names[] = {"B", "A", "Old", "Readme", "O"};
  const filetest::fs::path archive = Root / "templates.pak";
  {
    gDistReport = true;  // the archive writer records entries only for the report
    // The writer lives in its own block, so it is gone before the same archive is opened for
    // reading.
    CPakFile writer;
    ASSERT_TRUE(writer.CreateEmpty(archive.string().c_str()));
    for (int i = 0; i < 5; ++i) {
      Write(files[i], Header(2, names[i]) + "    Sound_range 7\n  end-variables\n");
      // The first path is where the file lies on disk, the last is the data path it is stored
      // under, and the registry later matches against the stored one.
      ASSERT_TRUE(writer.AddFileToSession(RealPath(files[i]).string().c_str(), false,
                                          DataPath(files[i]).c_str()));
    }
    // The directory lists the entries, so it is written after the last file is added and before
    // the archive is loaded.
    ASSERT_TRUE(writer.WriteDirectory());
    gDistReport = false;
  }
  ASSERT_TRUE(gTemplatesPak.Load(archive.string().c_str()));
  filetest::fs::remove_all(Root / "data");  // everything now comes out of the archive
  // The fixture turned game mode off to read the folder tree; with it on, the registry takes its
  // files from the archive.
  gFileSystem.SetGameMode(true);

  Registry.RegisterTemplate(DataPath("templates").c_str(), false);
  const std::vector<std::string> registered = {"B", "A"};
  EXPECT_EQ(RegisteredNames(), registered) << "in archive order, not templates_old";
  // Slot 14 holds A, the second entry registered. Its Sound_range can only come from the archive,
  // as the data folder no longer exists.
  CBaseTemplate* a = Registry.GetTemplate(14);
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->Sound_range, 7);

  Registry.RegisterTemplate(DataPath("templates").c_str(), true);
  // Still 13 built-ins plus 2, since both entries are already known; the unchecked pass below adds
  // the two again and makes 17.
  EXPECT_EQ(Registry.GetCount(), 15);
  Registry.RegisterTemplate(DataPath("templates").c_str(), false);
  EXPECT_EQ(Registry.GetCount(), 17);
  gFileSystem.SetGameMode(false);
  // The archive is global, so its entries would otherwise still be there for the tests that
  // follow.
  gTemplatesPak.ClearEntries();
}

// The file is called Crate12 and the template Crate, so a lookup that used the wrong one of the
// two names would fail. File names are matched without folder or extension, and letter case
// counts.
TEST_F(TemplateManagerTest, LookupsCompareExactly) {
  Write("templates\\Crate12.tmpdata", Header(2, "Crate") + "  end-variables\n");
  const int slot = Registry.RegisterTemplateFile(DataPath("templates\\Crate12.tmpdata").c_str(), 0);
  EXPECT_EQ(Registry.FindTemplateByFileName("Crate12"), slot);
  EXPECT_EQ(Registry.FindTemplateByFileName("crate12"), -1);
  EXPECT_EQ(Registry.FindTemplateByInternalName("Crate"), slot);
  EXPECT_EQ(Registry.FindTemplateByInternalName("CRATE"), -1);
  EXPECT_EQ(Registry.FindTemplateByPath(DataPath("templates\\Crate12.tmpdata").c_str()), slot);
  EXPECT_EQ(Registry.FindTemplateByFileName("Null"), -1) << "a built-in has no file name";
}

TEST_F(TemplateManagerTest, OnlyUnusedTemplatesWithAFileUnload) {
  Write("templates\\crate.tmpdata", Header(2, "Crate") + "  end-variables\n");
  const int slot = Registry.RegisterTemplateFile(DataPath("templates\\crate.tmpdata").c_str(), 0);
  CBaseTemplate* t = nullptr;
  Printed([&] { t = Registry.GetTemplate(slot); });
  ASSERT_NE(t, nullptr);
  // The object's only role is to hold a use, which must block the unload below.
  CBaseObject* o = t->CreateObject();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(t->UseCount, 1);
  EXPECT_FALSE(Registry.UnloadTemplate(slot));
  EXPECT_EQ(Registry.GetSlot(slot), t) << "still loaded";
  // The object goes before its template, because its destructor gives the use back to it.
  delete o;
  EXPECT_EQ(t->UseCount, 0);
  // From here the slot holds a placeholder again, so t must not be used any more; the checks below
  // go through GetSlot.
  EXPECT_TRUE(Registry.UnloadTemplate(slot));
  EXPECT_FALSE(Registry.GetSlot(slot)->IsTemplate());
  EXPECT_STREQ(Registry.GetSlot(slot)->Name, "Crate");
  EXPECT_TRUE(Registry.UnloadTemplate(slot)) << "a placeholder has nothing to unload";
  EXPECT_FALSE(Registry.UnloadTemplate(0)) << "built-in";

  // Deleting closes the gap and tells the moved templates their slots.
  Registry.DeleteTemplate(3);
  // There were 14 slots, the built-ins and the crate; deleting DirectionalLight in slot 3 moves
  // TestBox down from slot 4.
  EXPECT_EQ(Registry.GetCount(), 13);
  EXPECT_STREQ(Registry.GetSlot(3)->Name, "TestBox");
  EXPECT_EQ(Registry.GetTemplate(3)->SlotIndex, 3);
  // The count is one past the last slot, so this call must change nothing.
  Registry.DeleteTemplate(Registry.GetCount());
  EXPECT_EQ(Registry.GetCount(), 13);
}

TEST_F(TemplateManagerTest, StatisticsCountSlotsLoadedAndReferencedTemplates) {
  Write("templates\\crate.tmpdata", Header(2, "Crate") + "  end-variables\n");
  Registry.RegisterTemplateFile(DataPath("templates\\crate.tmpdata").c_str(), false);
  // This object must stay alive until the report is printed, as it is the one use behind the
  // single referenced template.
  CBaseObject* o = Registry.GetTemplate(4)->CreateObject();
  const std::string printed = Printed([&] { Registry.ReportStatistics(); });
  EXPECT_NE(printed.find("All registered templates: 14"), std::string::npos) << printed;
  // The crate is registered but never requested, so it counts among the 14 slots and not among the
  // 13 loaded templates.
  EXPECT_NE(printed.find("Loaded templates: 13"), std::string::npos);
  EXPECT_NE(printed.find("Temporary templates: 0"), std::string::npos);
  EXPECT_NE(printed.find("Referenced templates: 1"), std::string::npos);
  delete o;
}

TEST_F(TemplateManagerTest, FinishingTheLoadingStartsItsProgressBlockOverEverySlot) {
  Write("templates\\crate.tmpdata", Header(2, "Crate") + "  end-variables\n");
  Registry.RegisterTemplateFile(DataPath("templates\\crate.tmpdata").c_str(), false);
  // The display is started with a scheme first, so that ReportLoadingDone has one in which to open
  // its block.
  gProgress.Start(PS_FINISH_GAME);
  Registry.ReportLoadingDone();
  EXPECT_EQ(gProgress.CurrentBlock, PB_FINISH_TEMPLATES);
  // The length of the block is counted in slots, so the crate is included although it is still a
  // placeholder.
  EXPECT_EQ(gProgress.ElementCount, 14) << "the thirteen built-in slots and the crate's";
  EXPECT_EQ(gProgress.CurrentElement, 0);
  gProgress.End();
}

TEST_F(TemplateManagerTest, PutTemplateRefusesPastTheLastSlot) {
  // A slot of -1 asks for the next free one. The plugs are built by hand, so filling the table
  // needs no files.
  while (Registry.GetCount() < CTemplateManager::kSlotCount)
    ASSERT_GE(Registry.PutTemplate(new CTemplatePlug(2, "P", 0, "p.tmpdata"), -1), 0);
  int slot = 0;
  const std::string printed = Printed(
      [&] { slot = Registry.PutTemplate(new CTemplatePlug(2, "Extra", 0, "x.tmpdata"), -1); });
  // A full table gives -1 and a message and leaves the count alone, where registration at its own
  // limit ends the program.
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(Registry.GetCount(), CTemplateManager::kSlotCount);
  EXPECT_NE(printed.find("full"), std::string::npos);
}

using TemplateManagerDeathTest = TemplateManagerTest;

// Google Test runs suites whose names end in DeathTest before the others, which is what the alias
// above is for.
TEST_F(TemplateManagerDeathTest, RegistrationStopsTheProgramAtTheLimit) {
  Write("templates\\last.tmpdata", Header(2, "Last"));
  const std::string path = DataPath("templates\\last.tmpdata");
  // Filling stops one short of the limit, at 9,998 slots. The next registration takes index 9,998,
  // bringing the count to 9,999, and the one after it must exit.
  while (Registry.GetCount() < CTemplateManager::kMaxRegistered - 1)
    Registry.PutTemplate(new CTemplatePlug(2, "P", 0, "p.tmpdata"), -1);
  EXPECT_EQ(Registry.RegisterTemplateFile(path.c_str(), false), CTemplateManager::kMaxRegistered - 1)
      << "the registration that reaches 9,999 slots succeeds";
  // The call runs in a child process, so the exit does not end the test run. Both the exit code
  // and the text on stderr must match.
  EXPECT_EXIT(Registry.RegisterTemplateFile(path.c_str(), false), testing::ExitedWithCode(1),
              "Too much templates defined.");
}

}  // namespace
