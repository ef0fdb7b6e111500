/*
 * Checks how the dialog manager writes, reads, merges and resolves dialog files, including odd and
 * damaged ones. The tests fill the manager in memory or write raw chunks by hand, then call
 * SerializeFile with 0 to write or 1 to read, and compare the manager's lists, its log or the
 * bytes of two files. Reading adds to what the manager already holds, so a test that wants only
 * the file's content empties it first. Turning names into indices is a separate step,
 * ResolveReferences, which does nothing while hasErrors is set; Clear keeps that flag and Unload
 * drops it.
 */
#include <gtest/gtest.h>

#include <string>

#include "DialogFixture.h"
#include "core/WideChunkFile.h"
#include "core/DistReport.h"
#include "properties/GameDebugFeel.h"
#include "properties/MainFeel.h"
#include "support/CapturedStderr.h"

namespace {

using namespace dialog_test;
using test_support::Captured;
using test_support::Has;

class DialogFileTest : public DialogTest {
 protected:
  // One owner with one dialog of every kind, and two flags.
  void MakeEveryKind() {
    CDialogOwner* owner = AddOwner(Manager, "ferryman");
    // Three different values, so that one lost or mistaken for another on reading changes the file
    // written next.
    owner->isMF = 1;
    owner->ssPi = 2;
    owner->ssSp = 3;
    FillEveryKind(AddDialog(owner, "crossing"));
    // The order matters: tests expect Paid at index 0 and Warned at index 1.
    Manager.AddFlag("Paid");
    Manager.AddFlag("Warned");
  }

  template <class F>
  static void WriteRaw(const char* path, F&& items) {
    // The callback writes the content by hand, so a test can give counts, kinds and lengths that
    // do not agree with what follows them.
    WriteRawChunkFile(path, "DLGF", items);
  }
};

TEST_F(DialogFileTest, EveryKindWrittenReadAndWrittenAgainIsTheSameFile) {
  MakeEveryKind();
  ASSERT_TRUE(Manager.SerializeFile(0, "first.dialog"));
  // Emptied, so that everything checked below has come from the file.
  Manager.Clear();
  // An ASSERT inside a lambda leaves only the lambda, so the checks that follow still run after a
  // failed read.
  std::string log = Captured([&] { ASSERT_TRUE(Manager.SerializeFile(1, "first.dialog")); });
  EXPECT_FALSE(Manager.hasErrors) << log;
  ASSERT_EQ(Manager.Owners.size(), 1u);
  const CDialog* dialog = Manager.Owners[0]->dialogs.at(0);
  ASSERT_EQ(dialog->actions.size(), 19u);
  // Kind k stands at index k - 1. Other tests rely on this order when they pick actions by number,
  // such as the choice at index 5.
  for (int kind = 1; kind <= 19; kind++)
    EXPECT_EQ(dialog->actions[size_t(kind - 1)]->GetType(), kind);
  std::u16string spoken;
  dialog->actions[2]->GetText2(spoken);
  EXPECT_EQ(spoken, u"Evening, traveller.");
  EXPECT_EQ(Manager.FindFlag("warned"), 1);
  ASSERT_TRUE(Manager.SerializeFile(0, "second.dialog"));
  const std::string first = ReadFile(Program() / "first.dialog");
  // Two nearly empty files would also be equal, so the comparison means something only if the
  // content is really there.
  EXPECT_GT(first.size(), 1000u);
  EXPECT_EQ(ReadFile(Program() / "second.dialog"), first);
  WriteFuzzSeed(Program() / "first.dialog", "DialogFileFuzz", "every_kind.dialog");

  // A clone carries every field: written in its place, the file stays the same.
  CDialog* edited = Manager.Owners[0]->dialogs[0];
  // A reference to the slot, so the assignment below puts the clone into the dialog itself. The
  // original is deleted only after it has been copied, and the dialog then holds the clone in its
  // place.
  for (CDialogAction*& action : edited->actions) {
    CDialogAction* copy = action->Clone();
    ASSERT_NE(copy, nullptr);
    delete action;
    action = copy;
  }
  ASSERT_TRUE(Manager.SerializeFile(0, "third.dialog"));
  EXPECT_EQ(ReadFile(Program() / "third.dialog"), first);
}

TEST_F(DialogFileTest, ActionsAndChoiceOptionsAreFoundById) {
  MakeEveryKind();
  // The second dialog repeats the ids of the first, so a search for 103 must stop at dialog 0.
  // Only the changed id 555 leads to dialog 1.
  FillEveryKind(AddDialog(Manager.Owners[0], "later"));
  Manager.Owners[0]->dialogs[1]->actions[4]->Id = 555;
  struct Case {
    int id;
    bool found;
    int dialog, action, option;
  };
  // An action's own id gives option -1. Id 201 belongs to the second option of the choice at index
  // 5, so it gives action 5 and option 1.
  const Case cases[] = {{103, true, 0, 2, -1}, {201, true, 0, 5, 1}, {200, true, 0, 5, 0},
                        {555, true, 1, 4, -1}, {999, false, -1, -1, -1}};
  for (const Case& c : cases) {
    // The option starts at -7, so the expected -1 has to be written by the search and cannot be
    // left over.
    int owner = -1, dialog = -1, action = -1, option = -7;
    EXPECT_EQ(Manager.FindActionById(c.id, &owner, &dialog, &action, &option), c.found) << c.id;
    if (!c.found) continue;
    EXPECT_EQ(owner, 0) << c.id;
    EXPECT_EQ(dialog, c.dialog) << c.id;
    EXPECT_EQ(action, c.action) << c.id;
    EXPECT_EQ(option, c.option) << c.id;
  }
}

TEST_F(DialogFileTest, UnknownKindsAndHugeCountsReadWhatIsThere) {
  WriteRaw("odd.dialog", [](CWideChunkFile& file) {
    // The largest 32-bit count, far beyond the items that follow. The reader has to stop where the
    // items end and cannot trust the number for its loop or its storage.
    int32_t huge = 0x7fffffff;
    file.ItemI32("nOwn", &huge);
    file.BeginChunk("DLGO");
    // Lengths include the terminating zero: five letters make 6.
    file.ItemString("owNm", const_cast<char*>("guard"), 6);
    file.BeginChunk("DLGS").ItemI32("nDlg", &huge).BeginChunk("DLGA");
    file.ItemString("dlNm", const_cast<char*>("watch"), 6);
    file.ItemI32("nAct", &huge);
    // 77 is no known kind. It stands between two known ones, to show that the reader skips its
    // whole chunk and picks up again at the next action.
    for (int32_t kind : {2, 77, 13}) {
      file.ItemI32("actT", &kind);
      file.BeginChunk("actt").BeginChunk("aDlg");
      // The ids are 12, 87 and 23, so the checks can tell which actions survived.
      int32_t id = 10 + kind;
      file.ItemI32("acID", &id).EndChunk("aDlg");
      file.EndChunk("actt");
    }
    // Counts with no items behind them; the dialog must come out with no conditions.
    file.ItemI32("nFlg", &huge).ItemI32("nAtt", &huge);
    file.EndChunk("DLGA").EndChunk("DLGS");
    file.EndChunk("DLGO");
    file.BeginChunk("FLGS").ItemI32("nFlg", &huge);
    file.ItemString("flNm", const_cast<char*>("Alarm"), 6).EndChunk("FLGS");
  });
  Manager.SerializeFile(1, "odd.dialog");
  ASSERT_EQ(Manager.Owners.size(), 1u);
  ASSERT_EQ(Manager.Owners[0]->dialogs.size(), 1u);
  const CDialog* watch = Manager.Owners[0]->dialogs[0];
  ASSERT_EQ(watch->actions.size(), 2u) << "the unknown kind is passed over";
  EXPECT_EQ(watch->actions[0]->Id, 12);
  EXPECT_EQ(watch->actions[1]->GetType(), DAT_SLEEP);
  EXPECT_EQ(watch->actions[1]->Id, 23);
  EXPECT_TRUE(watch->conditions.empty());
  ASSERT_EQ(Manager.Flags.size(), 1u);
  EXPECT_EQ(Manager.Flags[0].Index, 0);
}

TEST_F(DialogFileTest, TextsLongerThanTheirFieldsAreRefused) {
  // 64 letters and the terminator make the 65 bytes named in the expected message; 124 letters
  // make 125 in the same way.
  const std::string ownerName(64, 'o');
  const std::string dialogName(124, 'd');
  WriteRaw("long.dialog", [&](CWideChunkFile& file) {
    int32_t one = 1;
    file.ItemI32("nOwn", &one).BeginChunk("DLGO");
    file.ItemString("owNm", const_cast<char*>(ownerName.c_str()), 65);
    file.BeginChunk("DLGS").ItemI32("nDlg", &one).BeginChunk("DLGA");
    file.ItemString("dlNm", const_cast<char*>(dialogName.c_str()), 125);
    file.EndChunk("DLGA").EndChunk("DLGS").EndChunk("DLGO");
  });
  const std::string log = Captured([&] { Manager.SerializeFile(1, "long.dialog"); });
  ASSERT_EQ(Manager.Owners.size(), 1u);
  // A text that is too long is refused whole, not cut short, and the reading goes on: the owner
  // and its dialog still exist, with empty names.
  EXPECT_STREQ(Manager.Owners[0]->name, "");
  ASSERT_EQ(Manager.Owners[0]->dialogs.size(), 1u);
  EXPECT_STREQ(Manager.Owners[0]->dialogs[0]->name, "");
  EXPECT_TRUE(Has(log, "\"owNm\" of 65 bytes does not fit")) << log;
  EXPECT_TRUE(Has(log, "\"dlNm\" of 125 bytes does not fit")) << log;
}

TEST_F(DialogFileTest, OwnersOfOneNameMergeAndFlagsStayUnique) {
  CDialogOwner* first = AddOwner(Manager, "Ferryman");
  AddDialog(first, "greeting");
  AddDialog(first, "crossing");
  CDialogOwner* second = AddOwner(Manager, "ferryman");
  // The mode differs from the first definition's, which shows later which of the two was kept.
  AddDialog(second, "Crossing")->mode = 5;
  AddDialog(second, "farewell");
  Manager.AddFlag("Paid");
  ASSERT_TRUE(Manager.SerializeFile(0, "a.dialog"));
  Manager.Clear();
  AddDialog(AddOwner(Manager, "guard"), "watch");
  // Differs from the first file's flag only in case, so it must not become a second flag.
  Manager.AddFlag("paid");
  Manager.AddFlag("Alarm");
  ASSERT_TRUE(Manager.SerializeFile(0, "b.dialog"));
  Manager.Clear();

  // The first file is read again at the end, to show that repeating a file adds no owners, dialogs
  // or flags.
  const std::string log = Captured([&] {
    Manager.SerializeFile(1, "a.dialog");
    Manager.SerializeFile(1, "b.dialog");
    Manager.SerializeFile(1, "a.dialog");
  });
  ASSERT_EQ(Manager.Owners.size(), 2u);
  const CDialogOwner* ferryman = Manager.Owners[0];
  // Greeting and crossing come from the first owner and farewell from the second; the second
  // Crossing is reported and dropped.
  ASSERT_EQ(ferryman->dialogs.size(), 3u);
  EXPECT_STREQ(ferryman->dialogs[1]->name, "crossing");
  EXPECT_EQ(ferryman->dialogs[1]->mode, 1) << "the first definition stays";
  EXPECT_STREQ(ferryman->dialogs[2]->name, "farewell");
  EXPECT_EQ(Manager.FindOwner("GUARD"), 1);
  EXPECT_EQ(Manager.FindOwner("nobody"), -1);
  EXPECT_EQ(Manager.Flags.size(), 2u);
  EXPECT_TRUE(Has(log, "In Dialog Owner 'Ferryman', dialog 'Crossing', already defined in "
                       "previous dialog files."))
      << log;

  Manager.SetFlagState("ALARM", true);
  // Setting an unknown flag does not create it, so asking for its state still gives 0.
  Manager.SetFlagState("nothing", true);
  EXPECT_EQ(Manager.GetFlagState("alarm"), 1);
  EXPECT_EQ(Manager.GetFlagState("nothing"), 0);

  const std::string missing = Captured([&] { Manager.SerializeFile(1, "dialogs\\none.dialog"); });
  EXPECT_TRUE(Has(missing, "Cannot open dialog file dialogs\\none.dialog")) << missing;
}

TEST_F(DialogFileTest, ReferencesAreResolvedOrReported) {
  CDialogOwner* owner = AddOwner(Manager, "ferryman");
  CDialog* dialog = AddDialog(owner, "crossing");
  FillEveryKind(dialog);
  Manager.AddFlag("Paid");
  Manager.AddFlag("Warned");
  // Added behind the condition that FillEveryKind made, so index 0 below is still the valid one.
  dialog->conditions.push_back({false, "Unknown", -1});
  std::string log = Captured([&] { Manager.ResolveReferences(); });
  EXPECT_TRUE(Has(log, "Zla flaga \"Unknown\" w properties dialogu \"crossing\" w postaci "
                       "\"ferryman\"."))
      << log;
  EXPECT_FALSE(Manager.hasErrors) << "an unknown flag blocks nothing";
  EXPECT_EQ(dialog->conditions[0].Index, 0);
  const auto* choice = dynamic_cast<CDialogActionChoice*>(dialog->actions[5]);
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->Options[0].TargetIndex, 2);
  const auto* jump = dynamic_cast<CDialogActionJumpToLabel*>(dialog->actions[7]);
  ASSERT_NE(jump, nullptr);
  // A jump resolves in two steps, first the dialog within the owner and then the action within
  // that dialog.
  EXPECT_EQ(jump->TargetDialogIndex, 0);
  EXPECT_EQ(jump->TargetActionIndex, 1);
  const auto* random = dynamic_cast<CDialogActionRandomLabel*>(dialog->actions[8]);
  ASSERT_NE(random, nullptr);
  EXPECT_EQ(random->Labels[2].TargetIndex, 2);

  // The camera object is missing: a warning only with the debug setting.
  ASSERT_NE(gGameDebugFeel, nullptr);
  // Resolving may be repeated as long as no error stands, so the same content serves with the
  // setting off and then on.
  gGameDebugFeel->Report_missing_objects_in_dialogs = 0;
  log = Captured([&] { Manager.ResolveReferences(); });
  EXPECT_FALSE(Has(log, "Missing Camera Object")) << log;
  gGameDebugFeel->Report_missing_objects_in_dialogs = 1;
  log = Captured([&] { Manager.ResolveReferences(); });
  EXPECT_TRUE(Has(log, "Dialog warning: Missing Camera Object or bad object 'ferryman_camera'. "
                       "Check 'ferryman\\crossing\\MoveCamera'"))
      << log;
  // Off again, so the missing camera adds no warnings to the logs of the cases below.
  gGameDebugFeel->Report_missing_objects_in_dialogs = 0;

  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything; each gets the
    // dialog it spoils as its argument.
    void (*damage)(CDialog*);
    const char* message;
  };
  const Case cases[] = {
      {"choice",
       [](CDialog* d) {
         SetLabel(dynamic_cast<CDialogActionChoice*>(d->actions[5])->Options[1].Label, u"Nowhere");
       },
       "Dialog Error: Missing label 'ferryman\\crossing\\Nowhere'. Check "
       "'ferryman\\crossing\\Choice'"},
      {"jump dialog",
       [](CDialog* d) {
         // The dialog name is spoiled here and the label in the next case, so each of the two
         // lookups fails on its own.
         std::snprintf(dynamic_cast<CDialogActionJumpToLabel*>(d->actions[7])->TargetDialog, 124,
                       "elsewhere");
       },
       "Dialog Error: Missing dialog 'ferryman\\elsewhere'. Check "
       "'ferryman\\crossing\\JumpToLabel'"},
      {"jump label",
       [](CDialog* d) {
         SetLabel(dynamic_cast<CDialogActionJumpToLabel*>(d->actions[7])->TargetLabel, u"Nowhere");
       },
       "Dialog Error: Missing label 'ferryman\\crossing\\Nowhere'. Check "
       "'ferryman\\crossing\\JumpToLabel'"},
      {"random",
       [](CDialog* d) {
         SetLabel(dynamic_cast<CDialogActionRandomLabel*>(d->actions[8])->Labels[0].Name,
                  u"Nowhere");
       },
       "Dialog Error: Missing label 'ferryman\\crossing\\Nowhere'. Check "
       "'ferryman\\crossing\\RandomLabel'"},
  };
  for (const Case& c : cases) {
    // Each round leaves hasErrors set, even after Clear. Without this reset the next
    // ResolveReferences would do nothing and the expected message would be missing.
    Manager.Reset();
    CDialog* fresh = AddDialog(AddOwner(Manager, "ferryman"), "crossing");
    FillEveryKind(fresh);
    c.damage(fresh);
    log = Captured([&] { Manager.ResolveReferences(); });
    EXPECT_TRUE(Has(log, c.message)) << c.what << ": " << log;
    EXPECT_TRUE(Manager.hasErrors) << c.what;
    // The damage is still there, so an empty log shows that the call gave up at once and did not
    // look again.
    log = Captured([&] { Manager.ResolveReferences(); });
    EXPECT_TRUE(log.empty()) << c.what << ": nothing resolves while errors stand";
    Manager.Clear();
    EXPECT_TRUE(Manager.hasErrors) << c.what << ": Clear keeps the errors";
  }
  Manager.Unload();
  EXPECT_FALSE(Manager.hasErrors);
}

}  // namespace

namespace {

// A full file with a huge number written over it anywhere (a size, a count, a kind or text) reads
// what is left whole, and what was read writes, reads and writes again to the same bytes: the
// fuzz target's check over one kind of damage.
TEST_F(DialogFileTest, DamagedFilesReadWhatTheyKeep) {
  MakeEveryKind();
  ASSERT_TRUE(Manager.SerializeFile(0, "whole.dialog"));
  Manager.Unload();
  const std::string whole = ReadFile(Program() / "whole.dialog");
  size_t read = 0;
  // The first four bytes are left alone. A step of 29 moves through every alignment: 4, 33, 62 and
  // 91 leave remainders 0, 1, 2 and 3 when divided by four.
  for (size_t cut = 4; cut + 4 <= whole.size(); cut += 29) {
    std::string bytes = whole;
    // As a little-endian number this is 0x7fffffff. Four bytes replace four, so the rest of the
    // file keeps its place.
    bytes.replace(cut, 4, "\xff\xff\xff\x7f");
    WriteFile(Program() / "cut.dialog", bytes);
    // Capturing keeps the messages of many damaged files out of the test's output. The manager is
    // local, so no round inherits content or errors from the one before.
    Captured([&] {
      CDialogManager manager;
      manager.SerializeFile(1, "cut.dialog");
      if (!manager.Owners.empty()) read++;
      ASSERT_TRUE(manager.SerializeFile(0, "once.dialog"));
      // Emptied before reading back, or the content would merge with what is already held and
      // prove nothing about the file.
      manager.Unload();
      manager.SerializeFile(1, "once.dialog");
      ASSERT_TRUE(manager.SerializeFile(0, "twice.dialog"));
    });
    // The comparison is with the first rewrite, not with the whole file, since damage may lose
    // content. What survived the first reading must then stay the same.
    EXPECT_EQ(ReadFile(Program() / "twice.dialog"), ReadFile(Program() / "once.dialog")) << cut;
  }
  // There is about one round for every 29 bytes: a file of 2900 bytes gives 100 rounds, and the
  // owner must survive in more than 50.
  EXPECT_GT(read, whole.size() / 29 / 2) << "most damage leaves the owner readable";
}

}  // namespace

namespace {

// The distribution report lists the dialog files read and the speech, answer and music files
// their dialogs name.
TEST_F(DialogFileTest, TheDistributionReportListsDialogSounds) {
  MakeEveryKind();
  // Nothing is read from disk in this test, so the list of files is filled by hand.
  Manager.DialogFiles.push_back("dialogs\\river.dialog");
  // The switch is global, so it is on only for the one call that writes the report.
  gDistReport = true;
  Manager.ReportDistributionFiles();
  gDistReport = false;
  const std::string report = ReadFile(Home() / "distreport.txt");
  const std::string sounds = gMainFeel->GetSoundsDirectory();
  // The names come from three kinds of action: speech, the answers of a choice, and music. Each is
  // sought with its line break, so a longer name that merely begins the same way does not count.
  for (const std::string& line :
       {std::string("dialogs\\river.dialog"), sounds + "\\speech\\ferryman_1.ogg",
        sounds + "\\speech\\answer_0.ogg", sounds + "\\speech\\answer_1.ogg",
        gMainFeel->SoundsFolder() + "\\dialog_tune.ogg"})
    EXPECT_TRUE(Has(report, line + "\n")) << line << " in:\n" << report;
}

}  // namespace
