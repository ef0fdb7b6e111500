// Running dialogs: the start rules, the cutscene's start sequence and end, Escape, the music,
// the actions' behaviour and the dialog player element, on characters of a small world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "characters/BaseCharacterObject.h"
#include "characters/BaseCharacterTemplate.h"
#include "characters/MovementModes.h"
#include "properties/GlobalFeel.h"
#include "render/Camera.h"
#include "sound/SoundEngine.h"
#include "script/KindTemplates.h"
#include "support/FakeCounter.h"
#include "ui/DialogActionEnd.h"
#include "ui/LEUserInterfaceDialogPlayer.h"
#include "ui/LEUserInterfaceScreen.h"
#include "world/WorldScriptFixture.h"
#include "world/objects/ItemObject.h"
#include "world/templates/ItemTemplate.h"

namespace {

using namespace dialog_test;
using test_support::gLife;

// Talkers, the fake screen and the host hooks all write to this one list, so a test can check the
// order of calls across them. SetUp empties it, and a test clears it midway to look at one phase
// alone.
std::vector<std::string> gCalls;  // the screen's and the camera's calls, in order

// A character that writes down what it is told instead of doing it. Its two recording methods
// begin the entry with the character's name, so entries of several talkers can be told apart.
class CTalker : public CBaseCharacterObject {
 public:
  void Draw(int) override {}
  int MoveAndRotateCharacter(const CVector3&, float speed, int, float, float) override {
    gCalls.push_back(std::string(Name) + " stops " + std::to_string(int(speed)));
    return 0;
  }
  // Answers true without moving the item or calling the callback. The count is cut to a whole
  // number in the entry, so -1 reads "-1".
  bool TakeItem(CItemObject* item, bool, float count, ItemTakenCallback) override {
    gCalls.push_back(std::string(Name) + " takes " + item->Name + " " +
                     std::to_string(int(count)));
    return true;
  }
};

// Makes talkers without any template data. LUA_class has to be the name of the Lua table that
// DialogRun::SetUp defines, because the script callbacks recorded in gLife live there.
class CTalkerTemplate : public CBaseCharacterTemplate {
 public:
  CTalkerTemplate() : CBaseCharacterTemplate(-1, "Talker", nullptr) {
    Loaded = 1;
    LUA_class = "Talker";
  }
  CBaseObject* CreateObject() override {
    auto* object = new CTalker;
    object->BindTemplate(this);
    return object;
  }
};

// A screen whose fades end when the test says so. FadeDone is true at first, so a test that does
// not care about fades is not held up; setting it to false keeps a cutscene waiting in its start
// sequence.
class CFakeScreen : public CLEUserInterfaceScreen {
 public:
  void OnFade(const Vector& color, float time) override {
    char text[96];
    // %g drops trailing zeros, so a fade to opaque black in half a second reads "fade 0 0 0 1
    // 0.5".
    std::snprintf(text, sizeof text, "fade %g %g %g %g %g", color.x, color.y, color.z, color.w,
                  time);
    gCalls.push_back(text);
    FadeColor = color;
  }
  bool IsFadingComplete() override { return FadeDone; }
  void OnCutsceneBegin() override { gCalls.push_back("screen begins"); }
  void OnCutsceneEnd() override { gCalls.push_back("screen ends"); }
  void OnSetDialogText(CBaseObject*, const char16_t* speaker, const char16_t* text,
                       int) override {
    gCalls.push_back(text ? "line " + std::to_string(std::char_traits<char16_t>::length(text))
                          : std::string("line cleared"));
  }
  bool FadeDone = true;
};

bool gEscapeDown = false;

// Runs dialogs of the global dialog manager between two talkers, the player and the ferryman. The
// manager, the global feel and two sets of host hooks are shared with the rest of the program, so
// SetUp swaps or resets them and TearDown puts them back. Tests build a dialog on Owner, start it
// with Start and move time on with Frame.
class DialogRun : public test_support::WorldScriptFixture {
 protected:
  void SetUp() override {
    WorldScriptFixture::SetUp();
    gCalls.clear();
    SavedGlobals = gGlobalFeel;
    gGlobalFeel = &Globals;
    SavedUIHost = CLEUserInterfaceScreen::Host;
    SavedDialogHost = gDialogHost;
    // One key code alone answers as down, and only while gEscapeDown is set. wasUp is always true,
    // so each frame with the key down looks like a fresh press.
    CLEUserInterfaceScreen::Host.GetKey = [](int key, bool* wasUp) {
      *wasUp = true;
      return key == 92 && gEscapeDown;
    };
    gEscapeDown = false;
    Screen = new CFakeScreen;
    gCurrent = Screen;
    // The hook reads gCurrent at each call, so a test can take the screen away by setting it to
    // null. Screen still holds the pointer then, and TearDown deletes it through that.
    gDialogHost.CurrentScreen = []() -> CLEUserInterfaceScreen* { return gCurrent; };
    gDialogHost.CameraSwitch = [](bool on) { gCalls.push_back(on ? "camera dialog" : "camera play"); };
    gDialogHost.ResetCameraToPlayer = [] { gCalls.push_back("camera to player"); };
    gDialogHost.SetCutsceneRunning = [](bool on) { gCalls.push_back(on ? "cutscene" : "no cutscene"); };
    gDialogHost.UseLinkedCamera = [](CMeshObject* object, const Vector& offset, const Vector&,
                                     float distance) {
      char text[128];
      // Just the height of the offset and the distance are kept, with three decimals, so the
      // distance can be compared as text.
      std::snprintf(text, sizeof text, "link %s %.3f %.3f", object->Name, offset.y, distance);
      gCalls.push_back(text);
    };
    Talker = &Keep(new CTalkerTemplate);
    Potion = &Keep(new test_support::CKindTemplate<CItemObject, CItemTemplate>("Potion",
                                                                              "CItemObject"));
    // The callbacks the dialogs call on their characters. OnDialogEnd and OnCutsceneBegin leave a
    // record with the character's name; OnCutsceneEnd and OnNotify exist but do nothing.
    gLua.DoString(
        "Talker = {} function Talker:OnDialogEnd() Record(self.Name .. ' OnDialogEnd') end"
        " function Talker:OnCutsceneBegin() Record(self.Name .. ' OnCutsceneBegin') end"
        " function Talker:OnCutsceneEnd() end function Talker:OnNotify() end");
    Player = Make("player");
    Player->SetPlayerCharacter(true);
    Ferryman = Make("ferryman");
    Manager_ = &gDialogManager;
    // The manager is global and may still hold what an earlier test left, so it is reset before
    // the flag and the owner are added.
    Manager_->Reset();
    Manager_->AddFlag("Paid");
    Owner = AddOwner(*Manager_, "ferryman");
    // Last, so that records made while the characters were spawned do not count in the test.
    gLife.clear();
  }
  // The manager is reset first, while the screen and the hooks a running dialog may use are still
  // there. The hooks and the global feel go back before the base class takes the world down.
  void TearDown() override {
    Manager_->Reset();
    // Set by hand, so that a dialog with its own music cannot hand its state on to the next test.
    Manager_->musicState = 0;
    delete Screen;
    gCurrent = nullptr;
    CLEUserInterfaceScreen::Host = SavedUIHost;
    gDialogHost = SavedDialogHost;
    gGlobalFeel = SavedGlobals;
    WorldScriptFixture::TearDown();
  }

  // Both switches are turned on, so a talker can own a dialog and also take part as the player.
  // The cast holds because the Talker template makes nothing but CTalker objects.
  CTalker* Make(const char* name) {
    auto* c = static_cast<CTalker*>(Spawn(*Talker, name));
    c->DialogOwnerEnabled = true;
    c->DialogPlayerEnabled = true;
    test_support::NameForScripts(c);
    return c;
  }
  // Mode 2 is a conversation, which another one may replace; the cutscene tests set mode 1
  // themselves. The trigger is a bit mask: 3 answers to starts with mask 1 and with mask 2, the
  // default 2 to mask 2 alone.
  CDialog* Conversation(const char* name, int trigger = 2) {
    CDialog* dialog = AddDialog(Owner, name);
    dialog->mode = 2;
    dialog->triggerMask = trigger;
    dialog->behaviour = 0;
    return dialog;
  }
  // The cast is not checked, so T has to be the class that belongs to the kind.
  template <class T>
  T* Add(CDialog* dialog, int kind) {
    return static_cast<T*>(dialog->AddAction(kind, -1));
  }
  // Mostly a filler that keeps a dialog running for a known time, so a test can look at it before
  // it ends.
  CDialogActionSleep* Sleep(CDialog* dialog, float seconds) {
    auto* sleep = Add<CDialogActionSleep>(dialog, DAT_SLEEP);
    sleep->Seconds = seconds;
    return sleep;
  }
  // With mask 4 the dialog is named and its own trigger mask does not matter; with a null name the
  // manager looks for a dialog that fits the mask. The start is at second 0 of the test's time.
  bool Start(const char* dialog, int mask = 4) {
    return Manager_->StartDialog("ferryman", Ferryman, mask, dialog, At(0));
  }
  // Test times count from game time 1000, so At(1.5) is 1001.5.
  static CGameTime At(double seconds) {
    CGameTime t;
    t.Set(1000 + seconds);
    return t;
  }
  void Frame(double seconds) { Manager_->Update(At(seconds)); }

  static CFakeScreen* gCurrent;
  CFakeScreen* Screen = nullptr;
  CTalkerTemplate* Talker = nullptr;
  CBaseTemplate* Potion = nullptr;
  CTalker* Player = nullptr;
  CTalker* Ferryman = nullptr;
  CDialogManager* Manager_ = nullptr;
  CDialogOwner* Owner = nullptr;
  CGlobalFeel Globals;

 private:
  CGlobalFeel* SavedGlobals = nullptr;
  sUIHostHooks SavedUIHost;
  sDialogHostHooks SavedDialogHost;
};

CFakeScreen* DialogRun::gCurrent = nullptr;

// Mask 2 is asked twice and gives two answers. At first "once" has been played and "paid" lacks
// its flag, so "any" is taken; once Paid is set, "paid" comes before "any" in the owner's list and
// replaces it.
TEST_F(DialogRun, StartsFollowTheMasksConditionsAndPlayOnce) {
  CDialog* once = Conversation("once", 3);
  once->playOnce = 1;
  Sleep(once, 5);
  CDialog* paid = Conversation("paid", 2);
  paid->conditions.push_back({true, "Paid", -1});
  Sleep(paid, 5);
  CDialog* any = Conversation("any", 2);
  Sleep(any, 5);

  EXPECT_FALSE(Start(nullptr, 4)) << "mask 4 names the dialog";
  EXPECT_TRUE(Start(nullptr, 1));
  EXPECT_EQ(Manager_->CurrentDialog, once);
  EXPECT_FALSE(Start(nullptr, 1)) << "a play-once dialog starts once";
  EXPECT_TRUE(Start(nullptr, 2)) << "another conversation replaces the running one";
  EXPECT_EQ(Manager_->CurrentDialog, any) << "the unpaid condition passes over 'paid'";
  EXPECT_FALSE(Start("any")) << "the running conversation does not start again";
  Manager_->SetFlagState("Paid", true);
  EXPECT_TRUE(Start(nullptr, 2));
  EXPECT_EQ(Manager_->CurrentDialog, paid);

  Ferryman->Dead = 1;
  EXPECT_FALSE(Start("any")) << "the dead speak no more";
  Ferryman->Dead = 0;
  Player->DialogPlayerEnabled = false;
  EXPECT_FALSE(Start(nullptr, 2));
  EXPECT_TRUE(Start("any")) << "a named start does not ask the player";

  Manager_->hasErrors = true;
  // Lines() hands out the log and empties it, so the count below sees just the refused start.
  Lines();
  EXPECT_FALSE(Start("paid"));
  EXPECT_EQ(CountLines("Dialog not started because of errors in dialogs."), 1);
}

// Behaviour 2 makes the first dialog put the player's weapon away. The second start ends the first
// dialog and has to hand the sword back, or leave the hand empty when the sword was deleted
// meanwhile and its pointer is no longer valid.
TEST_F(DialogRun, AReplacingConversationGivesBackTheWeaponItPutAwayUnlessItIsGone) {
  for (bool deleted : {false, true}) {
    // Both rounds add to the same owner, so the names differ; otherwise a start by name could find
    // a dialog of the first round.
    SCOPED_TRACE(deleted);
    CDialog* first = Conversation(deleted ? "first deleted" : "first");
    first->behaviour = 2;
    Sleep(first, 5);
    CDialog* second = Conversation(deleted ? "second deleted" : "second");
    Sleep(second, 5);
    CBaseObject* sword = Spawn(*Potion, "sword");
    Player->AddChild(sword);
    Player->SetCurrentWeapon(sword);
    ASSERT_TRUE(Start(first->name));
    EXPECT_EQ(Player->CurrentWeapon, nullptr) << "put away";
    Frame(0.0);
    if (deleted) {
      sword->DeleteChildrenAndDetach();
      delete sword;
    }
    ASSERT_TRUE(Start(second->name));
    EXPECT_EQ(Player->CurrentWeapon, deleted ? nullptr : sword);
    // The second dialog would otherwise still run in the next round, and its weapon would still be
    // in the hand.
    Manager_->End(At(1));
    Player->SetCurrentWeapon(nullptr);
  }
}

// The owner stands at z = 100 and looks along +z. At z = 90 the player is behind him and the start
// is refused; at z = 110 he is in front, and the same start succeeds, so the refusal left no mark
// on the dialog.
TEST_F(DialogRun, NeedsFacingRefusesAPlayerBehindTheOwner) {
  CDialog* facing = Conversation("facing");
  facing->needsFacing = 1;
  Ferryman->SetPosition(Vector(100, 0, 100, 1));
  Ferryman->SetRotation(Vector(0, 0, 0, 1));  // looking along +z
  Player->SetPosition(Vector(100, 0, 90, 1));
  Ferryman->UpdateLocation();
  Player->UpdateLocation();
  EXPECT_FALSE(Start(nullptr, 2)) << "the player stands behind him";
  Player->SetPosition(Vector(100, 0, 110, 1));
  Player->UpdateLocation();
  EXPECT_TRUE(Start(nullptr, 2));
}

TEST_F(DialogRun, ACutsceneFadesWaitsForItsControllerAndRestoresEverythingAtItsEnd) {
  CTalker* controller = Make("controller");
  // This class is what the scene looks for when it picks the object whose event it awaits.
  controller->ModifyClass("+DialogScriptController");
  CDialog* scene = AddDialog(Owner, "scene");
  scene->mode = 1;
  scene->behaviour = 0;
  // A dialog is made with the controller class "+DialogScriptController" and the start events
  // "DLG-START-BEGIN" and "DLG-START-END".
  scene->placements.push_back({"nobody", "flag"});
  // The first placement fails on the object, the second finds its object but not the flag. Both
  // are logged and the scene still goes on.
  scene->placements.push_back({"controller", "nowhere"});
  auto* line = Add<CDialogActionSpeech>(scene, DAT_SPEECH);
  std::snprintf(line->Speaker, sizeof line->Speaker, "ferryman");
  std::snprintf(line->Listener, sizeof line->Listener, "player");
  line->SpokenText = CopyWide(u"Four words, no more.");  // 20 characters: 1 s
  auto* animation = Add<CDialogActionPlayAnimation>(scene, DAT_PLAYANIMATION);
  std::snprintf(animation->ObjectName, sizeof animation->ObjectName, "ferryman");
  // Set to something other than AM_FREE, so that AM_FREE at the end shows that the scene has
  // changed it.
  Ferryman->CurrentActionMode = AM_IMPORTANT_MOVEMENT;
  Screen->FadeDone = false;

  ASSERT_TRUE(Start("scene"));
  EXPECT_EQ(gCalls, (std::vector<std::string>{"camera dialog", "fade 0 0 0 1 0.5"}));
  EXPECT_FALSE(Start("scene")) << "nothing replaces a cutscene";
  gCalls.clear();
  Frame(0.1);
  EXPECT_TRUE(gCalls.empty()) << "it waits for the fade";
  Screen->FadeDone = true;
  Lines();
  // With the fade done, this frame applies the placements and then waits for the controller. The
  // screen stays black until the event comes, so the frame at 0.3 must not fade up.
  Frame(0.2);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "Object 'nobody' not exists in dialog 'scene' properties.",
                         "Flag 'nowhere' not exists in dialog 'scene' properties."}));
  EXPECT_EQ(Manager_->AwaitedObject, controller);
  EXPECT_TRUE(Manager_->IsEventAwaited());
  Frame(0.3);
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "fade 0 0 0 0 0.5"), 0);
  controller->SendEvent("DLG-START-END");
  Frame(0.4);
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "fade 0 0 0 0 0.5"), 1);
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "line 20"), 1) << "the line shows at once";
  EXPECT_TRUE(Ferryman->IsInDialog());
  // The line began at 0.4 and 20 characters run 1 s, so it ends at 1.4: still there at 1.3, gone
  // at 1.5. The animation action after it does not hold the scene, which ends in that same frame.
  Frame(1.3);
  EXPECT_NE(Manager_->CurrentDialog, nullptr) << "the line runs 1 s";
  gCalls.clear();
  Frame(1.5);
  EXPECT_EQ(Manager_->CurrentDialog, nullptr);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"line cleared", "camera play", "camera to player",
                                              "no cutscene", "screen ends"}));
  EXPECT_EQ(Ferryman->CurrentActionMode, AM_FREE);
  EXPECT_NE(std::find(gLife.begin(), gLife.end(), "ferryman OnDialogEnd"), gLife.end());
  EXPECT_NE(std::find(gLife.begin(), gLife.end(), "ferryman OnCutsceneBegin"), gLife.end());
  EXPECT_FALSE(Ferryman->IsInDialog());
}

// With no screen there is no fade to wait for, and no object here has the controller class. The 1
// s sleep must have begun by the frame at 0.1 to be over at 1.2; begun at 0.5, it would last until
// 1.5.
TEST_F(DialogRun, ACutsceneWithoutAScreenSkipsItsFades) {
  gCurrent = nullptr;
  CDialog* scene = AddDialog(Owner, "scene");
  scene->mode = 1;
  Sleep(scene, 1);
  ASSERT_TRUE(Start("scene"));
  Frame(0.1);
  Frame(0.5);
  EXPECT_NE(Manager_->CurrentDialog, nullptr);
  Frame(1.2);
  EXPECT_EQ(Manager_->CurrentDialog, nullptr);
}

// The event "OPEN" is never sent, so only Escape ends the wait. With the label, the dialog jumps
// over the first sleep and sets Paid in the same frame; without it, the dialog moves on to that
// sleep and Paid stays unset. Either way a sleep of 10 s keeps it running for the second key
// press.
TEST_F(DialogRun, EscapeSkipsToTheSkipLabelOnceOrOnlyCancelsAWait) {
  for (bool withLabel : {true, false}) {
    SCOPED_TRACE(withLabel);
    // The second round needs a fresh manager: Paid was set in the first, and the reset drops the
    // flag and the owner, so both are added again.
    Manager_->Reset();
    Manager_->AddFlag("Paid");
    Owner = AddOwner(*Manager_, "ferryman");
    CDialog* talk = Conversation("talk");
    auto* wait = Add<CDialogActionWaitForEvent>(talk, DAT_WAITFOREVENT);
    std::snprintf(wait->EventName, sizeof wait->EventName, "OPEN");
    std::snprintf(wait->CharacterName, sizeof wait->CharacterName, "player");
    Sleep(talk, 10);
    auto* paid = Add<CDialogActionSetFlag>(talk, DAT_SETFLAG);
    paid->Flags.push_back({true, "Paid", -1});
    if (withLabel) SetLabel(paid->Label, u"SkipDialog");
    Sleep(talk, 10);
    ASSERT_TRUE(Start("talk"));
    Frame(0.1);
    EXPECT_TRUE(Manager_->IsEventAwaited());
    Lines();
    gEscapeDown = true;
    Frame(0.2);
    gEscapeDown = false;
    std::vector<std::string> expected = {"Escape key pressed"};
    if (withLabel) expected.push_back("Dialog interrupted!");
    EXPECT_EQ(Lines(), expected);
    EXPECT_FALSE(Manager_->IsEventAwaited());
    EXPECT_EQ(Manager_->GetFlagState("Paid"), withLabel ? 1 : 0);
    gEscapeDown = true;
    Frame(0.3);
    gEscapeDown = false;
    EXPECT_TRUE(Lines().empty()) << "once per dialog";
    EXPECT_NE(Manager_->CurrentDialog, nullptr) << "the dialog goes on";
  }
}

// musicState goes 1, 3, 2, 0: the level's music fades out, the dialog's own plays, that fades out,
// the level's returns. The test sets musicFadeDone in place of the sound engine, and the dialog
// clears it again when it starts its own music, so the next fade can be awaited.
TEST_F(DialogRun, OwnMusicIsPushedAndPoppedAroundTheDialog) {
  gCurrent = nullptr;
  CDialog* scene = AddDialog(Owner, "scene");
  scene->mode = 1;
  scene->musicCommand = 2;
  std::snprintf(scene->ownMusic, sizeof scene->ownMusic, "tune");
  Sleep(scene, 1);
  ASSERT_TRUE(Start("scene"));
  EXPECT_EQ(Manager_->musicState, 1);
  Frame(0.1);
  EXPECT_EQ(Manager_->musicState, 1) << "the level's music is still fading out";
  gSoundEngine.musicFadeDone = true;
  Frame(0.2);
  EXPECT_EQ(Manager_->musicState, 3);
  EXPECT_FALSE(gSoundEngine.musicFadeDone.load());
  Frame(1.5);
  EXPECT_EQ(Manager_->CurrentDialog, nullptr);
  EXPECT_EQ(Manager_->musicState, 2) << "the dialog's music fades out";
  gSoundEngine.musicFadeDone = true;
  Frame(1.6);
  EXPECT_EQ(Manager_->musicState, 0) << "popped, the level's music fades up";
}

TEST_F(DialogRun, InactiveActionsAreSkippedAndAnEmptyConversationEndsAtOnce) {
  CDialog* talk = Conversation("talk");
  Sleep(talk, 5)->inactive = 1;
  ASSERT_TRUE(Start("talk"));
  Frame(0.1);
  EXPECT_EQ(Manager_->CurrentDialog, nullptr);
}

// The check jumps only if its flags match. "Unknown" does not exist, so it is logged and left out;
// Paid is unset as asked, and the jump passes over the end action. In the second run Paid is set,
// the check fails and the next action ends the dialog.
TEST_F(DialogRun, LinesRunByTheirLengthAndJumpsLandWhereTheyShould) {
  CDialog* talk = Conversation("talk");
  auto* line = Add<CDialogActionSpeech>(talk, DAT_SPEECH);
  line->SpokenText = CopyWide(std::u16string(40, u'a').c_str());
  auto* check = Add<CDialogActionCheckFlag>(talk, DAT_CHECKFLAG);
  check->Flags.push_back({false, "Paid", -1});
  check->Flags.push_back({true, "Unknown", -1});
  SetLabel(check->TargetLabel, u"after");
  Add<CDialogActionEnd>(talk, DAT_END);
  auto* after = Sleep(talk, 1);
  SetLabel(after->Label, u"after");
  ASSERT_TRUE(Start("talk"));
  Frame(0.0);
  Frame(1.99);
  EXPECT_EQ(Manager_->CurrentAction, line) << "40 characters run 2 s";
  Lines();
  Frame(2.01);
  EXPECT_EQ(Manager_->CurrentAction, after) << "every known flag matches: the jump";
  EXPECT_EQ(Lines(), std::vector<std::string>{"You tried to CHECK not-existing flag \"Unknown\" "
                                              "in dialog \"talk\" in \"ferryman\""});
  Manager_->SetFlagState("Paid", true);
  Manager_->End(At(3));
  ASSERT_TRUE(Start("talk"));
  Frame(0.0);
  Frame(2.01);
  EXPECT_EQ(Manager_->CurrentDialog, nullptr) << "a mismatch goes on, to the end action";
}

// With three labels drawn evenly, 60 runs miss one of them with a chance of about 3 * (2/3)^60,
// less than one in a billion. The sleep after the labelled ones would show up in the set if a draw
// went past the last label.
TEST_F(DialogRun, ARandomLabelReachesEachOfItsLabelsAndNoneBeyond) {
  CDialog* talk = Conversation("talk");
  auto* random = Add<CDialogActionRandomLabel>(talk, DAT_RANDOMLABEL);
  std::vector<CDialogAction*> targets;
  for (const char16_t* name : {u"a", u"b", u"c"}) {
    random->Labels.emplace_back();
    SetLabel(random->Labels.back().Name, name);
    targets.push_back(Sleep(talk, 5));
    SetLabel(targets.back()->Label, name);
  }
  Sleep(talk, 5);  // beyond the labels
  Manager_->ResolveReferences();
  ASSERT_FALSE(Manager_->hasErrors);
  std::set<CDialogAction*> reached;
  for (int i = 0; i < 60; i++) {
    // A running conversation does not start again, so each pass ends the one before and clears its
    // played mark.
    Manager_->End(At(0));
    talk->played = 0;
    ASSERT_TRUE(Start("talk"));
    Frame(0.0);
    reached.insert(Manager_->CurrentAction);
  }
  EXPECT_EQ(reached, std::set<CDialogAction*>(targets.begin(), targets.end()));
}

// The action's only label is its own, so it jumps to itself without using up any time. The update
// has to give up after some steps; otherwise this call would never return.
TEST_F(DialogRun, AFrameWhoseLabelsLoopReturns) {
  CDialog* talk = Conversation("talk");
  auto* loop = Add<CDialogActionRandomLabel>(talk, DAT_RANDOMLABEL);
  loop->Labels.emplace_back();
  SetLabel(loop->Labels.back().Name, u"loop");
  SetLabel(loop->Label, u"loop");
  Manager_->ResolveReferences();
  ASSERT_TRUE(Start("talk"));
  Frame(0.0);
  EXPECT_EQ(Manager_->CurrentAction, loop) << "it goes on in the next frame";
}

// None of the first three actions waits, so a single frame runs them all. The end action stands
// before a sleep of 5 s: if it did not end the dialog, the sleep would keep it running.
TEST_F(DialogRun, FadesEndsViewsAndTransfersDoWhatTheySay) {
  CDialog* talk = Conversation("talk");
  auto* fade = Add<CDialogActionScreenFade>(talk, DAT_SCREEN_FADE);
  fade->Color[3] = 128;
  fade->Seconds = 1;
  auto* view = Add<CDialogActionMoveCamera>(talk, DAT_MOVECAMERA);
  std::snprintf(view->ObjectName, sizeof view->ObjectName, "ferryman");
  std::snprintf(view->ViewName, sizeof view->ViewName, "SHOULDERS LEFT");
  view->Distance = 2;
  auto* give = Add<CDialogActionTransferObject>(talk, DAT_TRANSFEROBJECT);
  std::snprintf(give->Giver, sizeof give->Giver, "ferryman");
  std::snprintf(give->Receiver, sizeof give->Receiver, "player");
  std::snprintf(give->ItemClass, sizeof give->ItemClass, "+coin");
  // Only the two coins have the class the transfer names; the rope is there to be left behind.
  for (const char* name : {"coin_1", "coin_2", "rope"}) {
    CBaseObject* item = Spawn(*Potion, name);
    item->ModifyClass(name[0] == 'c' ? "+coin" : "+rope");
    Ferryman->AddChild(item);
  }
  Add<CDialogActionEnd>(talk, DAT_END);
  Sleep(talk, 5);
  PerspectiveCamera camera(640, 480);
  camera.camFOV = 1.0f;
  CCamera* savedCamera = gMainCamera;
  gMainCamera = &camera;
  ASSERT_TRUE(Start("talk"));
  Frame(0.0);
  // Put back straight after the frame, because the camera is a local object and the global pointer
  // must not outlive it.
  gMainCamera = savedCamera;
  EXPECT_EQ(Manager_->CurrentDialog, nullptr) << "everything done at once; the end action ends it";
  char distance[32];
  // The view's zoom is divided by the tangent of half the field of view, 1.0 / 2 = 0.5, and the
  // action's own distance of 2 is added.
  std::snprintf(distance, sizeof distance, " %.3f", 2 + Globals.Shoulder_left_zoom / std::tan(0.5f));
  ASSERT_GE(gCalls.size(), 4u);
  // 128 arrives as 0.5, that is 128 / 256; divided by 255 it would print as 0.501961.
  EXPECT_EQ(gCalls[0], "fade 0 0 0 0.5 1");
  EXPECT_EQ(gCalls[1].rfind("link ferryman ", 0), 0u) << gCalls[1];
  EXPECT_EQ(gCalls[1].substr(gCalls[1].rfind(' ')), distance) << gCalls[1];
  EXPECT_EQ(gCalls[2], "player takes coin_1 -1");
  EXPECT_EQ(gCalls[3], "player takes coin_2 -1");
}

// The element finds owner and dialog without regard to case. With true it keeps only the spoken
// line, with false all three actions. It holds the dialog's own actions, not copies, which is why
// it refuses to play a dialog that the manager is running.
TEST_F(DialogRun, ThePlayerElementPlaysSpokenLinesAndHoldsOnAChoice) {
  CDialog* talk = Conversation("talk");
  auto* line = Add<CDialogActionSpeech>(talk, DAT_SPEECH);
  line->SpokenText = CopyWide(u"Hello there.");
  Add<CDialogActionSetFlag>(talk, DAT_SETFLAG);
  Add<CDialogActionChoice>(talk, DAT_CHOICE);
  CLEUserInterfaceDialogPlayer player;
  player.LoadDialog("FERRYMAN", "Talk", true);
  ASSERT_EQ(player.Actions.size(), 1u);
  EXPECT_EQ(player.Actions[0], line);
  // A name that is not found still empties the list of the dialog loaded before, and Play on an
  // empty list does nothing.
  player.LoadDialog("ferryman", "nothing", false);
  EXPECT_TRUE(player.Actions.empty());
  player.Play();
  EXPECT_FALSE(player.Playing);

  player.LoadDialog("ferryman", "talk", false);
  ASSERT_EQ(player.Actions.size(), 3u);
  player.Play();
  player.Visible = 0;
  player.Render(0, 0, 0, 0, 1024, 768);
  EXPECT_TRUE(gCalls.empty()) << "a hidden player does not advance";
  player.Visible = 1;
  player.Draw();
  EXPECT_EQ(gCalls, std::vector<std::string>{"line 12"});
  EXPECT_FALSE(Ferryman->IsInDialog()) << "no participants";
  player.Stop();
  EXPECT_FALSE(player.Playing);
  player.Play();
  // The index is set by hand, so the choice has to be begun by hand too; the two actions before it
  // are not played.
  player.CurrentIndex = 2;  // straight to the choice
  player.Actions[2]->Begin(CGameTime(0));
  for (int i = 0; i < 3; i++) player.Draw();
  EXPECT_TRUE(player.Playing) << "a choice holds the player";

  ASSERT_TRUE(Start("talk"));
  Lines();
  player.Play();
  EXPECT_FALSE(player.Playing);
  EXPECT_EQ(Lines(), std::vector<std::string>{
                         "The dialog player cannot play dialog 'talk' while it runs."});
}

}  // namespace
