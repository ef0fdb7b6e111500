// The player walked through Riverside from the keyboard and the mouse: a recorded walk to the
// supply chest's sword, a strike at the guard and a word with the ferryman, replayed from its
// input alone, ends where the recorded one ended in every frame; and walking through the gate
// takes him to the Toll House.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DemoGameFixture.h"
#include "app/InputTestSupport.h"
#include "characters/BaseCharacterObject.h"
#include "properties/GameFeel.h"
#include "render/Camera.h"
#include "ui/Dialog.h"
#include "ui/DialogManager.h"
#include "ui/DialogOwner.h"
#include "world/manager/ObjectManager.h"

namespace {

using test_support::InputWindow;

constexpr int kRecordInput = 2;
constexpr int kReplay = 3;

// What is compared frame by frame: where the player stands and faces, what he does and holds,
// where the guard stands, and whether the ferryman's conversation has run.
struct sFrameState {
  float X, Y, Z, Heading, GuardX, GuardZ;
  int MovementMode, ActionMode;
  std::string Weapon;
  bool Talked;
  bool operator==(const sFrameState& o) const {
    return X == o.X && Y == o.Y && Z == o.Z && Heading == o.Heading && GuardX == o.GuardX &&
           GuardZ == o.GuardZ && MovementMode == o.MovementMode && ActionMode == o.ActionMode &&
           Weapon == o.Weapon && Talked == o.Talked;
  }
};

void PrintTo(const sFrameState& s, std::ostream* out) {
  *out << "player (" << s.X << ", " << s.Y << ", " << s.Z << ") heading " << s.Heading
       << " modes " << s.MovementMode << "/" << s.ActionMode << " holding '" << s.Weapon
       << "' talked " << s.Talked << "; guard (" << s.GuardX << ", " << s.GuardZ << ")";
}

// The keys held by the test's hand: an event only where one changes.
class Hand {
 public:
  void Hold(SDL_Scancode key, bool down) {
    if (held[key] == down) return;
    held[key] = down;
    InputWindow::Key(key, down);
  }
  void Click(bool down) { InputWindow::Button(SDL_BUTTON_LEFT, down); }
  void LetGo() {
    for (int key = 0; key < SDL_NUM_SCANCODES; key++) Hold(SDL_Scancode(key), false);
  }

 private:
  bool held[SDL_NUM_SCANCODES] = {};
};

// The replay's game starts in the record mode: game time moves by a fixed step a frame. The test
// does not wait for each frame's real-time share, which only paces a human player.
class PlayerReplayDemo : public test_support::DemoGameFixture {
 protected:
  const char* FolderPrefix() const override { return "dunvarrow-player-replay"; }
  void BeforeStart() override {
    if (RecordsInput()) {
      ASSERT_NO_FATAL_FAILURE(UsePlayMode(kRecordInput));
    }
  }
  // Whether the test's run is recorded: the walk through the gate runs in the standard mode.
  static bool RecordsInput() {
    return std::strstr(testing::UnitTest::GetInstance()->current_test_info()->name(), "Replay");
  }

  void UsePlayMode(int mode) {
    const std::filesystem::path feel = userFolder / "standard_game.feel";
    std::string text;
    {
      std::ifstream in(feel);
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t at = text.find("Play_mode ");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, text.find('\n', at) - at, "Play_mode " + std::to_string(mode));
    std::ofstream(feel) << text;
  }

  // The start of each run: the game as the start left it, unpaced, and the player already met by
  // the ferryman (the meeting's cutscene leaves its flag), so that speaking to him starts his
  // later conversation.
  void Begin() {
    ASSERT_NE(gGameFeel, nullptr);
    if (RecordsInput()) gGameFeel->realTimePacing = false;
    gDialogManager.SetFlagState("MetFerryman", true);
    player = AsCharacter(gObjectManager->PlayerCharacters.first);
    ASSERT_NE(player, nullptr);
  }

  sFrameState State() const {
    sFrameState s{};
    s.X = player->Position.x;
    s.Y = player->Position.y;
    s.Z = player->Position.z;
    s.Heading = player->GetRotation().y;
    s.MovementMode = player->CurrentMovementMode;
    s.ActionMode = player->CurrentActionMode;
    s.Weapon = player->CurrentWeapon ? player->CurrentWeapon->Name : "";
    if (CBaseObject* guard = gObjectManager->FindObjectByName("guard")) {
      s.GuardX = guard->Position.x;
      s.GuardZ = guard->Position.z;
    }
    s.Talked = TalkedToTheFerryman();
    return s;
  }
  static bool TalkedToTheFerryman() {
    for (CDialogOwner* owner : gDialogManager.Owners)
      if (std::strcmp(owner->name, "ferryman") == 0)
        for (CDialog* dialog : owner->dialogs)
          if (std::strcmp(dialog->name, "later") == 0) return dialog->played != 0;
    return false;
  }

  // One frame of the recorded run.
  void Pass() {
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    recorded.push_back(State());
  }
  // Frames until the condition holds, at most the count.
  template <class Done>
  void PassUntil(Done done, int frames) {
    for (int i = 0; i < frames && !done(); i++) ASSERT_NO_FATAL_FAILURE(Pass());
  }
  // The player walks to the named object, or to (x, z) without a name, steering the camera
  // behind him with the turn keys, until he is within the distance or has the object targeted;
  // then he turns to face it.
  void WalkTo(const char* name, float x, float z, float within) {
    for (int frame = 0; frame < 300; frame++) {
      CBaseObject* o = name ? gObjectManager->FindObjectByName(name) : nullptr;
      ASSERT_TRUE(o || !name) << name;
      if (o) {
        x = o->Position.x;
        z = o->Position.z;
      }
      const float dx = x - player->Position.x, dz = z - player->Position.z;
      // He walks away from the camera, which looks along the heading turned half round.
      const float want = std::atan2(dx, dz) * 180 / float(M_PI) + 180;
      const float turn = std::remainder(want - gMainCamera->camRotation[1], 360.0f);
      const bool there = std::hypot(dx, dz) < within || (o && gObjectManager->SelectedObject == o);
      hand.Hold(SDL_SCANCODE_LEFT, turn > 3);
      hand.Hold(SDL_SCANCODE_RIGHT, turn < -3);
      hand.Hold(SDL_SCANCODE_W, !there && std::fabs(turn) < 45);
      if (there && std::fabs(turn) <= 3) break;
      ASSERT_NO_FATAL_FAILURE(Pass());
    }
    hand.LetGo();
    ASSERT_NO_FATAL_FAILURE(Pass());
  }
  void Click() {
    hand.Click(true);
    ASSERT_NO_FATAL_FAILURE(Pass());
    hand.Click(false);
    ASSERT_NO_FATAL_FAILURE(Pass());
  }

  CBaseCharacterObject* player = nullptr;
  Hand hand;
  std::vector<sFrameState> recorded;
};

TEST_F(PlayerReplayDemo, AReplayOfHisWalkMatchesTheRecordedWalkInEveryFrame) {
  ASSERT_NO_FATAL_FAILURE(Begin());
  // Every key is seen up once, or the game would not take a key held from the start.
  ASSERT_NO_FATAL_FAILURE(Pass());

  // The sword lies by the supply chest: he walks up to it and picks it up (the action with the
  // sword targeted), and, as the settings ask, takes it in hand.
  ASSERT_NO_FATAL_FAILURE(WalkTo("chest_sword", 0, 0, 4));
  ASSERT_EQ(gObjectManager->SelectedObject, gObjectManager->FindObjectByName("chest_sword"));
  ASSERT_NO_FATAL_FAILURE(Click());
  ASSERT_NO_FATAL_FAILURE(
      PassUntil([&] { return player->CurrentWeapon && player->CurrentActionMode == 0; }, 90));
  ASSERT_NE(player->CurrentWeapon, nullptr);
  EXPECT_STREQ(player->CurrentWeapon->Name, "chest_sword");

  // Round the chest's west side (the door of the house behind it leads away), to the guard, who
  // is struck and answers.
  const char* answers = "Riverside: the guard answers player's attack";
  const int answered = CountConsoleLines(answers);
  ASSERT_NO_FATAL_FAILURE(WalkTo(nullptr, 4008, 3982, 3));
  ASSERT_NO_FATAL_FAILURE(WalkTo("guard", 0, 0, 9));
  ASSERT_EQ(gObjectManager->SelectedObject, gObjectManager->FindObjectByName("guard"));
  ASSERT_NO_FATAL_FAILURE(Click());
  ASSERT_NO_FATAL_FAILURE(PassUntil([&] { return CountConsoleLines(answers) > answered; }, 60));
  EXPECT_EQ(CountConsoleLines(answers), answered + 1) << "the guard is hit";

  // To the ferryman, who is spoken to (the talk key) once he is targeted.
  ASSERT_NO_FATAL_FAILURE(WalkTo("ferryman", 0, 0, 6));
  ASSERT_EQ(gObjectManager->SelectedObject, gObjectManager->FindObjectByName("ferryman"));
  hand.Hold(SDL_SCANCODE_E, true);
  ASSERT_NO_FATAL_FAILURE(Pass());
  hand.Hold(SDL_SCANCODE_E, false);
  ASSERT_NO_FATAL_FAILURE(PassUntil([&] { return TalkedToTheFerryman(); }, 10));
  EXPECT_TRUE(TalkedToTheFerryman());
  for (int i = 0; i < 3; i++) ASSERT_NO_FATAL_FAILURE(Pass());
  const int frames = int(recorded.size());
  std::fprintf(stderr, "the walk took %d frames\n", frames);

  // The same start again, now replaying the file the walk was recorded in; the test's hand is
  // still. The pass that finds the file's end closes the game down.
  EndTheProgram();
  ASSERT_NO_FATAL_FAILURE(UsePlayMode(kReplay));
  ASSERT_NO_FATAL_FAILURE(StartTheProgram());
  ASSERT_NO_FATAL_FAILURE(Begin());
  const int answeredBefore = CountConsoleLines(answers);
  std::vector<sFrameState> replayed;
  bool swordCarried = false;
  int answeredInReplay = 0;
  for (int pass = 0; pass <= frames && gGame.Running; pass++) {
    ASSERT_TRUE(RunMainLoopPass(&exitCode));
    if (!gGame.Running) break;
    replayed.push_back(State());
    if (replayed.size() + 1 == recorded.size()) {
      // The last frame before the file's end: the game is still there to ask.
      CBaseObject* sword = gObjectManager->FindObjectByName("chest_sword");
      swordCarried = sword && sword->belongsTo == player;
      answeredInReplay = CountConsoleLines(answers) - answeredBefore;
    }
  }
  EXPECT_FALSE(gGame.Running) << "the replay ends with its file";
  ASSERT_EQ(replayed.size() + 1, recorded.size());
  for (size_t i = 0; i < replayed.size(); i++)
    ASSERT_EQ(replayed[i], recorded[i]) << "frame " << i << " of " << frames;
  // He ends by the ferryman, the sword his (put away for the talk), the guard hit once.
  EXPECT_TRUE(swordCarried);
  EXPECT_TRUE(replayed.back().Talked);
  EXPECT_EQ(answeredInReplay, 1) << "the guard is hit in the replay too";
}

// The gate north-east of the chest leads on: he walks along the river's bank, north of the house
// whose door leads there as well, through the gate, and arrives in the Toll House.
TEST_F(PlayerReplayDemo, WalkingThroughTheGateTakesHimToTheTollHouse) {
  ASSERT_NO_FATAL_FAILURE(Begin());
  ASSERT_NO_FATAL_FAILURE(Pass());
  const std::string riverside = gSceneLoader.CurrentScene;
  ASSERT_NO_FATAL_FAILURE(WalkTo(nullptr, 4000, 4012, 4));
  ASSERT_NO_FATAL_FAILURE(WalkTo(nullptr, 4060, 4012, 4));
  const char* through = "Riverside: through the gate to the Toll House";
  for (int frame = 0; frame < 120 && CountConsoleLines(through) == 0; frame++) {
    CBaseObject* gate = gObjectManager->FindObjectByName("gate_trigger");
    ASSERT_NE(gate, nullptr);
    const float dx = gate->Position.x - player->Position.x;
    const float dz = gate->Position.z - player->Position.z;
    const float turn = std::remainder(std::atan2(dx, dz) * 180 / float(M_PI) + 180 -
                                          gMainCamera->camRotation[1],
                                      360.0f);
    hand.Hold(SDL_SCANCODE_LEFT, turn > 3);
    hand.Hold(SDL_SCANCODE_RIGHT, turn < -3);
    hand.Hold(SDL_SCANCODE_W, std::fabs(turn) < 45);
    ASSERT_NO_FATAL_FAILURE(Pass());
  }
  hand.LetGo();
  ASSERT_EQ(CountConsoleLines(through), 1);
  EXPECT_GT(player->Position.x, 4060) << "through the gate, not the house's door";
  ASSERT_NO_FATAL_FAILURE(Serve());
  EXPECT_NE(std::string(gSceneLoader.CurrentScene), riverside);
  EXPECT_NE(std::string(gSceneLoader.CurrentScene).find("tollhouse"), std::string::npos);
  CBaseCharacterObject* arrived = AsCharacter(gObjectManager->PlayerCharacters.first);
  ASSERT_NE(arrived, nullptr);
  EXPECT_STREQ(arrived->Name, "player");
  CBaseObject* flag = gObjectManager->FindObjectByName("arrival");
  ASSERT_NE(flag, nullptr);
  EXPECT_LT(std::hypot(arrived->Position.x - flag->Position.x,
                       arrived->Position.z - flag->Position.z),
            10.0f)
      << "at the flag inside the door";
  EXPECT_EQ(CountConsoleLines("LUA: error in"), 0);
}

}  // namespace
