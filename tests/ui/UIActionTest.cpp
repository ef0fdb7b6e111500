// UI actions on a hand-moved clock: the order of blocking and parallel actions in an element's
// list, the easings, the kinds' values, repeats, the script "delete" of finished actions, the
// clocks of pause-aware elements, and handlers that delete what the list walk is working on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "support/FakeCounter.h"
#include "ui/LEUIActionColor.h"
#include "ui/LEUIActionPosition.h"
#include "ui/LEUIActionProgress.h"
#include "ui/LEUIActionRotation.h"
#include "ui/LEUIActionScale.h"
#include "ui/LEUIActionShowHide.h"
#include "ui/LEUIActionSize.h"
#include "ui/LEUserInterfacePicture.h"
#include "ui/LEUserInterfaceProgressBar.h"
#include "ui/UserInterfaceFixture.h"

namespace {

using test_support::Seconds;

// Actions are processed in passes at times the test sets: it makes elements and actions, moves the
// clocks by hand, calls ProcessUIActions and compares the element's values and the log. The log
// holds "name:event " entries written by the script's Note, and TakeLog empties it, so each check
// sees only what happened since the last one.
class UIActionTest : public test_support::UserInterfaceFixture {
 protected:
  void SetUp() override {
    UserInterfaceFixture::SetUp();
    if (HasFatalFailure()) return;
    GameTime = CGameTime(0);
    UniversalTime = CGameTime(0);
    CLEUserInterfaceScreen::Host.GameTime = &GameTime;
    CLEUserInterfaceScreen::Host.UniversalTime = &UniversalTime;
    // These go on the base class for all kinds to find. An action calls them only after
    // EnableHandlers has turned them on, its three flags standing for start, execute and finish,
    // so a test without that call logs deletes alone.
    for (const char* event : {"OnStart", "OnExecute", "OnFinish"}) {
      ASSERT_EQ(
          Run(std::string("function CLEUIAction:") + event + "() Note(self, '" + event + "') end"),
          "");
    }
    // Every kind has a delete of its own, which the test's stands in for.
    ASSERT_EQ(Run("for _, c in ipairs({CLEUIAction, CLEUIActionColor, CLEUIActionScale,"
                  " CLEUIActionRotation, CLEUIActionPosition, CLEUIActionSize, CLEUIActionShowHide,"
                  " CLEUIActionProgress}) do"
                  "  c.delete = function(self) Note(self, 'delete') DeleteElement(self) end"
                  " end"),
              "");
  }

  // Both clocks move on, as in play.
  void Advance(double seconds) {
    // The pause test moves the clocks separately instead, to tell which one an element follows.
    GameTime += Seconds(seconds);
    UniversalTime += Seconds(seconds);
  }

  // A made action, known to scripts by that name.
  template <class T, class... Args>
  T* MakeAction(const char* name, Args&&... args) {
    T* action = Make<T>(std::forward<Args>(args)...);
    // Handing the action over under its own tag lets the script reach the methods of its actual
    // kind. The name field set next is what identifies it in the log.
    Hand(name, action, action->GetTag());
    Run(std::string(name) + ".name = '" + name + "'");
    return action;
  }

  test_support::FakeCounter Counter;
  CGameTime GameTime;
  CGameTime UniversalTime;
};

TEST_F(UIActionTest, BlockingActionsRunInTurnAndANonBlockingOneAlongside) {
  auto* element = Make<CLEUserInterfaceElement>(0, 0, 32, 32);
  element->SetColor(1, 1, 1, 1);
  // The last argument, false, makes the fade non-blocking; the move and the turn leave it out and
  // block.
  auto* fade = MakeAction<CLEUIActionColor>("fade", 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, false);
  auto* move = MakeAction<CLEUIActionPosition>("move", 1.0f, 100.0f, 0.0f);
  auto* turn = MakeAction<CLEUIActionRotation>("turn", 1.0f, 90.0f);
  for (CLEUIAction* action : {static_cast<CLEUIAction*>(fade), static_cast<CLEUIAction*>(move),
                              static_cast<CLEUIAction*>(turn)}) {
    element->AddUIAction(action);
    EXPECT_EQ(action->GetParent(), element);
  }
  // An action's time counts from the pass that starts it, so a pass is needed before the clock
  // moves. Without it the half second below would not count.
  element->ProcessUIActions();
  Advance(0.5);
  element->ProcessUIActions();
  EXPECT_NEAR(element->GetColor().x, 0.5f, 1e-4);
  EXPECT_NEAR(element->GetPosition().x, 50.0f, 1e-3);
  EXPECT_EQ(element->Rotation(), 0.0f) << "held back by the blocking move";
  Advance(0.5);
  element->ProcessUIActions();
  // Both finish in this pass, in list order, and each is removed through its script delete.
  EXPECT_EQ(TakeLog(), "fade:delete move:delete ");
  EXPECT_EQ(element->GetColor().x, 0.0f);
  EXPECT_EQ(element->GetPosition().x, 100.0f);
  EXPECT_EQ(element->FirstAction, turn) << "the turn started as the move finished";
  Advance(0.5);
  element->ProcessUIActions();
  // 90 x 0.5 = 45 holds only because the turn was started in the same pass that finished the move;
  // started one pass later, it would still stand at 0.
  EXPECT_NEAR(element->Rotation(), 45.0f, 1e-3);
  Advance(0.5);
  element->ProcessUIActions();
  EXPECT_EQ(element->Rotation(), 90.0f);
  EXPECT_EQ(TakeLog(), "turn:delete ");
  EXPECT_FALSE(element->IsUIActionActive());
}

TEST_F(UIActionTest, EasingsFollowTheirCurvesAndTheLinearBlend) {
  // With p as the part of the time gone, easing 1 at 0.5 is sin 45° = 0.7071, its inverse 1 - cos
  // 45° = 0.2929, and the full sine at 0.25 is (1 - cos 45°) / 2 = 0.1464. The blend mixes in the
  // straight line: half of 0.7071 plus half of 0.5 is 0.6036. An unknown easing such as 7 counts
  // as linear.
  const struct {
    int easing;
    float blend, p, expected;
  } cases[] = {
      {UI_ACTION_LINEAR, 0, 0.3f, 0.3f},
      {UI_ACTION_HALF_SINE, 0, 0.5f, 0.70710678f},
      {UI_ACTION_INV_HALF_SINE, 0, 0.5f, 0.29289322f},
      {UI_ACTION_SINE, 0, 0.5f, 0.5f},
      {UI_ACTION_SINE, 0, 0.25f, 0.14644661f},
      {UI_ACTION_HALF_SINE, 0.5f, 0.5f, 0.5f * 0.70710678f + 0.25f},
      {7, 0, 0.3f, 0.3f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(CLEUIAction::Ease(c.easing, c.blend, c.p), c.expected, 1e-5)
        << c.easing << " " << c.blend << " " << c.p;
  }
  // A blend of 1 leaves only the straight line, whatever the easing.
  for (int easing = 0; easing <= 3; ++easing) {
    for (float p : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f}) {
      EXPECT_NEAR(CLEUIAction::Ease(easing, 1, p), p, 1e-6) << easing << " " << p;
    }
  }
  // Through an action: easing 1 at half its time.
  auto* element = Make<CLEUserInterfaceElement>(0, 0, 32, 32);
  auto* move =
      MakeAction<CLEUIActionPosition>("move", 2.0f, CVector2(100, 0), true, UI_ACTION_HALF_SINE);
  element->AddUIAction(move);
  element->ProcessUIActions();
  Advance(1);
  element->ProcessUIActions();
  EXPECT_NEAR(move->GetFactor(), 0.7071f, 1e-4);
  // The target lies 100 from the start, so the position is simply 100 times the eased factor.
  EXPECT_NEAR(element->GetPosition().x, 70.71f, 1e-2);
}

TEST_F(UIActionTest, KindsReachTheirTargets) {
  auto* element = Make<CLEUserInterfaceElement>(0, 0, 32, 32);
  // Duration 0: the target in the first processing, and finished.
  element->AddUIAction(MakeAction<CLEUIActionColor>("fade", 0.0f, Vector(0.25f, 0.5f, 0.75f, 1)));
  element->ProcessUIActions();
  EXPECT_EQ(element->GetColor().y, 0.5f);
  EXPECT_EQ(TakeLog(), "fade:delete ");

  // The angle set is reduced modulo 360 with the sign of the value.
  element->SetRotation(350);
  element->AddUIAction(MakeAction<CLEUIActionRotation>("turn", 1.0f, 370.0f));
  element->ProcessUIActions();
  Advance(0.5);
  element->ProcessUIActions();
  // The way is taken from 350 to 370 as given, so halfway is 360, which is stored as 0, and the
  // end is stored as 10. Reducing the target to 10 beforehand would send the element backwards
  // through 180.
  EXPECT_NEAR(element->Rotation(), 0.0f, 1e-3);
  Advance(0.5);
  element->ProcessUIActions();
  EXPECT_NEAR(element->Rotation(), 10.0f, 1e-4);

  // The element rounds sizes down.
  element->AddUIAction(MakeAction<CLEUIActionSize>("grow", 1.0f, 64.0f, 33.0f));
  element->ProcessUIActions();
  Advance(0.5);
  element->ProcessUIActions();
  // Halfway from 32 to 64 is 48; halfway from 32 to 33 is 32.5, of which the element keeps 32.
  EXPECT_EQ(element->SizeX(), 48.0f);
  EXPECT_EQ(element->SizeY(), 32.0f) << "32.5 rounded down";

  // Runs the sizing out, so that the list is empty before the next action is added.
  Advance(0.5);
  element->ProcessUIActions();
  EXPECT_FALSE(element->IsUIActionActive());

  // Shown or hidden as it starts.
  auto* hide = MakeAction<CLEUIActionShowHide>("hide", 5.0f, false);
  element->AddUIAction(hide);
  element->ProcessUIActions();
  // Hidden in the very first pass, although the action itself lasts 5 seconds.
  EXPECT_FALSE(element->IsVisible());
}

TEST_F(UIActionTest, ScaleAndProgressChangeOnlyTheKindsThatHaveThem) {
  auto* plain = Make<CLEUserInterfaceElement>(0, 0, 32, 32);
  auto* picture = Make<CLEUserInterfacePicture>(nullptr, 0.0f, 0.0f, 8);
  auto* bar = Make<CLEUserInterfaceProgressBar>(nullptr, nullptr, 0.0f, 0.0f, 0.0f, 100.0f);
  plain->AddUIAction(MakeAction<CLEUIActionScale>("plainScale", 0.0f, 3.0f));
  plain->AddUIAction(MakeAction<CLEUIActionProgress>("plainProgress", 0.0f, 50.0f));
  picture->AddUIAction(MakeAction<CLEUIActionScale>("scale", 0.0f, 3.0f));
  picture->AddUIAction(MakeAction<CLEUIActionProgress>("pictureProgress", 0.0f, 50.0f));
  bar->AddUIAction(MakeAction<CLEUIActionProgress>("progress", 1.0f, 50.0f));
  // An action whose element lacks the value it changes must still finish, or it would hold up the
  // rest of the list. One pass is enough for both actions of zero duration.
  for (CLEUserInterfaceElement* e : {plain, static_cast<CLEUserInterfaceElement*>(picture)}) {
    e->ProcessUIActions();
    EXPECT_FALSE(e->IsUIActionActive());
  }
  EXPECT_EQ(plain->SizeX(), 32.0f);
  EXPECT_EQ(picture->GetScale(), 3.0f);
  bar->ProcessUIActions();
  Advance(0.5);
  bar->ProcessUIActions();
  // From 0 towards 50 over one second, so 25 at half time.
  EXPECT_NEAR(bar->CurrentValue(), 25.0f, 1e-3);
}

TEST_F(UIActionTest, ARepeatingActionStartsAgainFromTheEndOfTheList) {
  auto* element = Make<CLEUserInterfaceElement>(0, 0, 32, 32);
  // Non-blocking, easing 0 and repeating; the wait after it blocks by default.
  auto* pulse = MakeAction<CLEUIActionColor>("pulse", 1.0f, Vector(0, 0, 0, 1), false, 0, true);
  auto* wait = MakeAction<CLEUIAction>("wait", 5.0f);
  element->AddUIAction(pulse);
  element->AddUIAction(wait);
  element->ProcessUIActions();
  Advance(1);
  element->ProcessUIActions();
  EXPECT_EQ(TakeLog(), "") << "a repeating action is not deleted";
  // As it finishes, the repeating action is moved from the front to the end of the list, which
  // leaves the wait first.
  EXPECT_EQ(element->FirstAction, wait);
  EXPECT_EQ(element->LastAction, pulse);
  EXPECT_EQ(pulse->Previous, wait);
  EXPECT_FALSE(pulse->Running) << "behind the blocking wait it waits to start again";
  // The wait started at 0 and lasts 5 seconds, so 1 + 4 ends it in the next pass.
  Advance(4);
  element->ProcessUIActions();
  EXPECT_EQ(TakeLog(), "wait:delete ");
  EXPECT_TRUE(pulse->Running) << "reached again in the same pass, it started at once";
  // The factor is 0 because the new run counts its time from this pass, not from when the first
  // run ended.
  EXPECT_EQ(pulse->GetFactor(), 0.0f);
}

TEST_F(UIActionTest, AZeroDurationRepeatRunsOnceMoreAtMostAndThePassReturns) {
  auto* element = Make<CLEUserInterfaceElement>(0, 0, 32, 32);
  Name("element", element);
  auto* blink = MakeAction<CLEUIAction>("blink", 0.0f, false, 0, true);
  auto* wait = MakeAction<CLEUIAction>("wait", 5.0f, false);
  blink->EnableHandlers(false, true, false);
  // Should the pass loop, the handler ends it by deleting the element.
  ASSERT_EQ(Run("runs = 0"
                " function blink:OnExecute() runs = runs + 1"
                " if runs > 50 then DeleteElement(element) end end"),
            "");
  element->AddUIAction(blink);
  element->AddUIAction(wait);
  // The blink runs once and moves behind the wait. As the wait does not block, the same pass
  // reaches the blink again and runs it a second time; now last in the list, it is left for the
  // next pass.
  element->ProcessUIActions();
  ASSERT_TRUE(IsMadeAndAlive(element));
  EXPECT_EQ(Global("runs"), "2") << "restarted once after the wait, then held for the next pass";
  element->ProcessUIActions();
  // The list now begins with the wait, so the blink is reached only once in this pass.
  EXPECT_EQ(Global("runs"), "3") << "the last one in the list, it waits";
}

TEST_F(UIActionTest, HiddenElementsRunTheirActionsUnlessTheirParentIsHidden) {
  auto* parent = Make<CLEUserInterfaceElement>(0, 0, 100, 100);
  auto* child = Make<CLEUserInterfaceElement>(0, 0, 10, 10);
  parent->SetTransparent(true);
  parent->AddChild(child);
  child->Hide();
  child->AddUIAction(MakeAction<CLEUIActionColor>("first", 0.0f, Vector(0, 1, 0, 1)));
  // Nothing calls ProcessUIActions here: rendering the parent has to bring the child's actions
  // along, even though the child is hidden.
  parent->Render(0, 0, 0, 0, 1024, 768);
  EXPECT_EQ(child->GetColor().x, 0.0f);
  parent->Hide();
  child->AddUIAction(MakeAction<CLEUIActionColor>("second", 0.0f, Vector(1, 0, 0, 1)));
  parent->Render(0, 0, 0, 0, 1024, 768);
  // The second action would set this component to 1 at once, its duration being 0, so the 0 shows
  // that it has not run. It stays in the list.
  EXPECT_EQ(child->GetColor().x, 0.0f);
  EXPECT_TRUE(child->IsUIActionActive());
}

TEST_F(UIActionTest, PauseAwareElementsWaitThroughAPause) {
  auto* aware = Make<CLEUserInterfaceElement>(0, 0, 10, 10);
  auto* unaware = Make<CLEUserInterfaceElement>(0, 0, 10, 10);
  // Only this element is switched over; the other shows that elements are pause-aware unless told
  // otherwise.
  unaware->PauseAware(false, true);
  aware->AddUIAction(MakeAction<CLEUIActionPosition>("a", 1.0f, 100.0f, 0.0f));
  unaware->AddUIAction(MakeAction<CLEUIActionPosition>("b", 1.0f, 100.0f, 0.0f));
  aware->ProcessUIActions();
  unaware->ProcessUIActions();
  UniversalTime += Seconds(0.5);  // paused: game time stands
  aware->ProcessUIActions();
  unaware->ProcessUIActions();
  EXPECT_EQ(aware->GetPosition().x, 0.0f);
  EXPECT_NEAR(unaware->GetPosition().x, 50.0f, 1e-3);
  GameTime += Seconds(0.25);
  aware->ProcessUIActions();
  // A quarter of a second of game time gives 25; the half second of universal time before it left
  // no trace.
  EXPECT_NEAR(aware->GetPosition().x, 25.0f, 1e-3);
}

TEST_F(UIActionTest, HandlersMayDeleteTheActionTheNextOneOrTheElement) {
  // DeleteElement called directly skips the logging delete, so the first two cases show no delete
  // for the action the handler removed. In the first case the pass must still go on to start the
  // second action, in the second it must not touch the deleted one, and in the third both actions
  // go with the element and nothing starts afterwards.
  struct Case {
    const char* handler;
    const char* expectedLog;
    bool elementSurvives;
  } cases[] = {
      {"function first:OnStart() DeleteElement(first) end", "second:OnStart ", true},
      {"function first:OnExecute() DeleteElement(second) end", "first:delete ", true},
      {"function first:OnFinish() DeleteElement(element) end", "first:delete second:delete ",
       false},
  };
  for (const Case& c : cases) {
    auto* element = Make<CLEUserInterfaceElement>(0, 0, 10, 10);
    Name("element", element);
    // With zero duration it starts, executes and finishes within a single pass, so each of the
    // three handlers gets its turn.
    auto* first = MakeAction<CLEUIAction>("first", 0.0f, false);
    auto* second = MakeAction<CLEUIAction>("second", 1.0f);
    first->EnableHandlers(true, true, true);
    second->EnableHandlers(true, false, false);
    // The handler is set on this one action and hides the noting one of the class; its other two
    // events are still noted.
    ASSERT_EQ(Run(c.handler), "");
    element->AddUIAction(first);
    element->AddUIAction(second);
    TakeLog();
    element->ProcessUIActions();
    std::string log = TakeLog();
    // The handlers' own notes are not the point; the deletes and later starts are.
    for (const char* note : {"first:OnStart ", "first:OnExecute ", "first:OnFinish "}) {
      // Searches again after each erase until the note is gone, as it may occur more than once.
      for (size_t at; (at = log.find(note)) != std::string::npos;) log.erase(at, strlen(note));
    }
    EXPECT_EQ(log, c.expectedLog) << c.handler;
    EXPECT_EQ(IsMadeAndAlive(element), c.elementSurvives) << c.handler;
    // One more pass walks the list again and would run into a link left pointing at a deleted
    // action.
    if (IsMadeAndAlive(element)) element->ProcessUIActions();
    Run("first = nil second = nil element = nil");
  }
}

TEST_F(UIActionTest, TheListKeepsItsLinksAsActionsComeAndGo) {
  auto* element = Make<CLEUserInterfaceElement>(0, 0, 10, 10);
  auto* other = Make<CLEUserInterfaceElement>(0, 0, 10, 10);
  auto* a = MakeAction<CLEUIAction>("a", 1.0f);
  auto* b = MakeAction<CLEUIAction>("b", 1.0f);
  auto* c = MakeAction<CLEUIAction>("c", 1.0f);
  // Null is ignored by both calls, so the list is still empty when the three actions are added.
  element->AddUIAction(nullptr);
  element->RemoveUIAction(nullptr);
  for (CLEUIAction* action : {a, b, c}) element->AddUIAction(action);
  other->AddUIAction(b);  // moves it
  // Adding b to the other element took it out of this list first and joined its neighbours to each
  // other.
  EXPECT_EQ(a->Next, c);
  EXPECT_EQ(c->Previous, a);
  EXPECT_EQ(other->FirstAction, b);
  EXPECT_EQ(b->GetParent(), other);
  element->RemoveUIAction(b);  // not in this list: nothing
  EXPECT_EQ(other->FirstAction, b);
  Run("DeleteElement(a)");  // a deleted action leaves its list
  EXPECT_EQ(element->FirstAction, c);
  EXPECT_EQ(c->Previous, nullptr);
  element->RemoveAllUIActions();
  // RemoveAllUIActions goes through the script's delete. The action a is not in the log, having
  // been deleted directly.
  EXPECT_EQ(TakeLog(), "c:delete ");
  EXPECT_FALSE(element->IsUIActionActive());
  // An element going asks for its actions' deletion.
  Run("DeleteElement(b)");
  auto* d = MakeAction<CLEUIAction>("d", 1.0f);
  other->AddUIAction(d);
  TakeLog();
  // The element needs a script name before DeleteElement can be called on it from Lua.
  Hand("other", other, "CLEUserInterfaceElement");
  Run("DeleteElement(other)");
  EXPECT_EQ(TakeLog(), "d:delete ");
  // A parent set alone and then deleted is never read again.
  auto* e = MakeAction<CLEUIAction>("e", 1.0f);
  auto* gone = Make<CLEUserInterfaceElement>(0, 0, 10, 10);
  // SetParent does not put the action in the element's list, so the element cannot delete it on
  // its way out; the action has to notice by itself that its parent is gone.
  e->SetParent(gone);
  Hand("gone", gone, "CLEUserInterfaceElement");
  Run("DeleteElement(gone)");
  EXPECT_EQ(e->GetParent(), nullptr);
  // Start and Update have to cope with a null parent; Update then answers false.
  e->Start();
  EXPECT_FALSE(e->Update());
}

}  // namespace
