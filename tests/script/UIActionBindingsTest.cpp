// The actions' script face: the constructors' defaults, overloads and conversions, the parent as
// the script sees it, the factor on a hand-moved clock, the events switched on and off, and the
// refused calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "script/ScriptFixture.h"
#include "support/FakeCounter.h"
#include "ui/LEUIActionColor.h"
#include "ui/LEUIActionPosition.h"
#include "ui/LEUIActionShowHide.h"
#include "ui/LEUIActionSize.h"
#include "ui/LEUserInterfaceElement.h"
#include "ui/LEUserInterfaceScreen.h"

namespace {

using test_support::Seconds;

// Runs actions from script against two clocks that the test moves by hand. The host hooks are
// shared by all screens, so they are saved and put back around each test.
class UIActionBindingsTest : public test_support::ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so the failure has to be
    // checked here before the script state is used.
    if (HasFatalFailure()) return;
    SavedHost = CLEUserInterfaceScreen::Host;
    // Starts from default hooks, so nothing but the two clocks set below reaches the elements.
    CLEUserInterfaceScreen::Host = sUIHostHooks();
    GameTime = CGameTime(0);
    UniversalTime = CGameTime(0);
    CLEUserInterfaceScreen::Host.GameTime = &GameTime;
    CLEUserInterfaceScreen::Host.UniversalTime = &UniversalTime;
    // The handlers are placed on the base action class and append their names to one string, so a
    // test can compare the order of events as text.
    ASSERT_EQ(Run("events = ''"
                  " for _, e in ipairs({'OnStart', 'OnExecute', 'OnFinish'}) do"
                  "  CLEUIAction[e] = function(self) events = events .. e .. ' ' end"
                  " end"),
              "");
  }
  void TearDown() override {
    // Deletes the elements a test left in e and p while the hooks and the script state still
    // exist. The pcall swallows the error for one that has already been deleted.
    Run("for _, name in ipairs({'e', 'p'}) do"
        "  local v = _G[name]"
        "  if v then pcall(function() v:delete() end) end"
        " end");
    CLEUserInterfaceScreen::Host = SavedHost;
    ScriptFixture::TearDown();
  }

  // Moves both clocks together, as in normal play. A test of the paused state moves UniversalTime
  // alone.
  void Advance(double seconds) {
    GameTime += Seconds(seconds);
    UniversalTime += Seconds(seconds);
  }

  // The global's action, with its settings as "blocking easing repeat blend duration".
  std::string Settings(const char* global) {
    // ValueOf casts without checking the type, so the named global must hold an action or nothing.
    auto* a = ValueOf<CLEUIAction>(global);
    if (!a) return "none";
    char text[96];
    snprintf(text, sizeof text, "%d %d %d %g %g", int(a->Blocking), int(a->Easing), int(a->repeat),
             double(a->LinearBlend), double(a->Duration));
    return text;
  }

  test_support::FakeCounter Counter;
  CGameTime GameTime;
  CGameTime UniversalTime;
  sUIHostHooks SavedHost;
};

TEST_F(UIActionBindingsTest, ConstructorsTakeTheTrailingDefaultsAndTruncateTheEasing) {
  // Trailing arguments that are left out give blocking 1, easing 0, no repeat and blend 0. An
  // easing is cut towards zero, so 2.9 becomes 2 and -2.9 becomes -2.
  const struct {
    const char* make;
    const char* settings;
  } cases[] = {
      {"CLEUIAction:new(2)", "1 0 0 0 2"},
      {"CLEUIAction:instance(2, 0, 2.9, 1, 0.25)", "0 2 1 0.25 2"},
      {"CLEUIAction:new(-1, 1, -2.9)", "1 -2 0 0 -1"},
      // Beyond the int range: the nearest end, which acts as linear.
      {"CLEUIAction:new(1, 1, 1e20)", "1 2147483647 0 0 1"},
      {"CLEUIActionColor:new(3, 0.1, 0.2, 0.3, 0.4, 0, 1)", "0 1 0 0 3"},
      {"CLEUIActionColor:new(3, Vector:instance(1, 2, 3, 4), 0, 3, 1, 0.5)", "0 3 1 0.5 3"},
      {"CLEUIActionScale:new(1, 2, 1, 2)", "1 2 0 0 1"},
      {"CLEUIActionRotation:instance(1, 90)", "1 0 0 0 1"},
      {"CLEUIActionPosition:new(1, 10, 20, 0)", "0 0 0 0 1"},
      {"CLEUIActionPosition:instance(1, CVector2:instance(10, 20))", "1 0 0 0 1"},
      {"CLEUIActionSize:new(1, 64, 32, 1, 1)", "1 1 0 0 1"},
      {"CLEUIActionSize:instance(1, CVector2:instance(64, 32), 1, 0, 1)", "1 0 1 0 1"},
      {"CLEUIActionShowHide:new(0.5, 0)", "1 0 0 0 0.5"},
      {"CLEUIActionProgress:new(1, 50)", "1 0 0 0 1"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run(std::string("a = ") + c.make), "") << c.make;
    EXPECT_EQ(Settings("a"), c.settings) << c.make;
    // Clears the global after each case, so a constructor that fails cannot pass on the previous
    // action.
    Run("if a.delete then pcall(function() a:delete() end) end a = nil");
  }

  // The targets of the overload pairs.
  ASSERT_EQ(Run("colour = CLEUIActionColor:new(1, 0.1, 0.2, 0.3, 0.4)"
                " tint = CLEUIActionColor:new(1, Vector:instance(0.5, 0.6, 0.7, 0.8))"
                " move = CLEUIActionPosition:new(1, CVector2:instance(10, 20))"
                " grow = CLEUIActionSize:new(1, 64, 32)"
                " hide = CLEUIActionShowHide:new(1, 0)"),
            "");
  auto* colour = ValueOf<CLEUIActionColor>("colour");
  auto* tint = ValueOf<CLEUIActionColor>("tint");
  auto* move = ValueOf<CLEUIActionPosition>("move");
  auto* grow = ValueOf<CLEUIActionSize>("grow");
  auto* hide = ValueOf<CLEUIActionShowHide>("hide");
  ASSERT_TRUE(colour && tint && move && grow && hide);
  // The four numbers fill the target in order, so w is the fourth, 0.4. The overload that takes a
  // Vector copies its components, so y is 0.6.
  EXPECT_EQ(colour->Target.w, 0.4f);
  EXPECT_EQ(tint->Target.y, 0.6f);
  EXPECT_EQ(move->Target.y, 20.0f);
  EXPECT_EQ(grow->Target.x, 64.0f);
  EXPECT_EQ(hide->Show, 0);
  EXPECT_EQ(Eval("tolua.type(move)"), "CLEUIActionPosition");
  Run("colour:delete() tint:delete() move:delete() grow:delete() hide:delete()");
}

TEST_F(UIActionBindingsTest, MisusedCallsRaiseTheirErrors) {
  for (const char* call :
       {"CLEUIActionColor:new(1, nil)", "CLEUIActionColor:instance(1, nil, 0)",
        "CLEUIActionPosition:new(1, nil)", "CLEUIActionPosition:instance(1, nil)",
        "CLEUIActionSize:new(1, nil)", "CLEUIActionSize:instance(1, nil, 1)"})
    ExpectRaises(call, "(nil passed as reference)");
  // A valid action, so the errors below come from the arguments: one too many for EnableHandlers,
  // and an action where SetParent wants an element.
  ASSERT_EQ(Run("a = CLEUIAction:new(1)"), "");
  ExpectRaises("a:EnableHandlers(1, 1, 1, 1)", "error in function 'EnableHandlers'.");
  ExpectRaises("a:SetParent(a)", "error in function 'SetParent'.");
  // A size needs both numbers or a CVector2, so a width alone matches no overload. The duration
  // has no default either, as the next call shows.
  ExpectRaises("CLEUIActionSize:new(1, 2)", "error in function 'new'.");
  ExpectRaises("CLEUIAction:new()", "error in function 'new'.");
  // A deleted action's value reads as no object.
  ASSERT_EQ(Run("a:delete()"), "");
  ExpectRaises("a:GetFactor()", "invalid 'self' in function 'GetFactor'");
}

// The parent goes out under its tag, and reads nil once it is gone.
TEST_F(UIActionBindingsTest, TheParentIsHandedOutUnderItsTagWhileItLives) {
  ASSERT_EQ(Run("Panel = {} gLua:RegisterClass('Panel', 'CLEUserInterfaceElement')"
                " a = CLEUIAction:instance(1)  first = a:GetParent()"
                " e = CLEUserInterfaceElement:new()  e:SetTag('Panel')  a:SetParent(e)"),
            "");
  // Read before SetParent was called, so an action without a parent gives nil.
  EXPECT_EQ(Global("first"), "nil");
  // The element's own script value is of the class it was made as; the parent goes out as a
  // Panel, the class its tag names now.
  EXPECT_EQ(Eval("tolua.type(a:GetParent())"), "Panel");
  // Adding the action to an element sets its parent as well, and replaces the one given by
  // SetParent.
  ASSERT_EQ(Run("p = CLEUserInterfaceElement:new()  p:AddUIAction(a)"), "");
  EXPECT_EQ(Eval("a:GetParent() == p"), "true");
  ASSERT_EQ(Run("p:RemoveUIAction(a)  p:delete()  p = nil"), "");
  EXPECT_EQ(Eval("a:GetParent()"), "nil") << "a parent set and then deleted is not read";
  ASSERT_EQ(Run("a:SetParent(e)  a:SetParent(nil)"), "");
  EXPECT_EQ(Eval("a:GetParent()"), "nil");
}

TEST_F(UIActionBindingsTest, TheFactorFollowsTheParentsClockAndTheEasing) {
  // Without easing the factor is time over duration: 1 of 2 seconds is 0.5, and 5 of 2 stops at 1.
  // The cases with a blend of 1 come out the same way: 1 of 4 seconds is 0.25, 3 of 4 is 0.75.
  const struct {
    const char* make;
    double at;
    const char* factor;
  } cases[] = {
      {"CLEUIAction:new(2)", 1, "0.5"},
      {"CLEUIAction:new(2, 1, UIACTION_SINE)", 1, "0.5"},
      {"CLEUIAction:new(4, 1, UIACTION_HALFSINE, 0, 1)", 1, "0.25"},
      {"CLEUIAction:new(4, 1, UIACTION_INVHALFSINE, 0, 1)", 3, "0.75"},
      {"CLEUIAction:new(2, 1, UIACTION_SINE, 0, 1)", 0.5, "0.25"},
      {"CLEUIAction:new(2)", 5, "1"},
  };
  for (const auto& c : cases) {
    // The empty delete on the action keeps it readable after it finishes, as in the case that runs
    // past its end. The first ProcessUIActions starts the action at the current time, so it has to
    // come before the clock moves.
    ASSERT_EQ(Run(std::string("e = CLEUserInterfaceElement:new()  a = ") + c.make +
                  " a.delete = function() end  e:AddUIAction(a)  e:ProcessUIActions()"),
              "");
    Advance(c.at);
    ASSERT_EQ(Run("e:ProcessUIActions()"), "");
    EXPECT_EQ(Eval("string.format('%.4g', a:GetFactor())"), c.factor) << c.make;
    // Removing the override uncovers the class's own delete, which then really frees the action.
    Run("a.delete = nil  a:delete()  e:delete()  e = nil");
  }

  // Paused: the game time stands, the real time runs on; only the pause-aware element waits.
  ASSERT_EQ(Run("e = CLEUserInterfaceElement:new()  p = CLEUserInterfaceElement:new()"
                " p:PauseAware(0)  a = CLEUIAction:new(2)  b = CLEUIAction:new(2)"
                " e:AddUIAction(a)  p:AddUIAction(b)  e:ProcessUIActions()  p:ProcessUIActions()"),
            "");
  // Only the real time moves. The action on e stays at 0, and the one on p, which ignores the
  // pause, reaches 1 of 2 seconds, or 0.5.
  UniversalTime += Seconds(1);
  ASSERT_EQ(Run("e:ProcessUIActions()  p:ProcessUIActions()"), "");
  EXPECT_EQ(Eval("a:GetFactor() .. ' ' .. b:GetFactor()"), "0 0.5");
}

TEST_F(UIActionBindingsTest, HandlersRunOnlyWhileSwitchedOn) {
  // The action lasts one second and is processed twice, at its start and at its end. With all
  // handlers on, the first pass gives OnStart and OnExecute, the second OnExecute and OnFinish.
  // Handlers are off by default, and EnableHandlers without arguments turns them off again.
  const struct {
    const char* enable;
    const char* events;
  } cases[] = {
      {"a:EnableHandlers(1, 1, 1)", "OnStart OnExecute OnExecute OnFinish "},
      {"a:EnableHandlers(0, 1)", "OnExecute OnExecute "},
      {"a:EnableHandlers(1, 1, 1)  a:EnableHandlers()", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    // The string is emptied after the action is set up, so only events from the two passes are
    // compared.
    ASSERT_EQ(Run(std::string("e = CLEUserInterfaceElement:new()  a = CLEUIAction:new(1)  ") +
                  c.enable + "  events = ''  e:AddUIAction(a)  e:ProcessUIActions()"),
              "");
    Advance(1);
    ASSERT_EQ(Run("e:ProcessUIActions()"), "");
    EXPECT_EQ(Global("events"), c.events) << c.enable;
    EXPECT_EQ(Eval("e:IsUIActionActive()"), "nil") << "finished and deleted";
    Run("e:delete()  e = nil");
  }
}

// Kinds that need a picture or a progress bar leave another parent as it was; a show-hide
// hides at once.
TEST_F(UIActionBindingsTest, KindsChangeOnlyParentsThatHaveTheirValue) {
  // The zero that ends the scale, progress and rotation calls makes them non-blocking, so the
  // actions added after them run in the same pass.
  ASSERT_EQ(Run("e = CLEUserInterfaceElement:new(0, 0, 32, 32)  e:SetRotation(350)"
                " e:AddUIAction(CLEUIActionScale:new(0, 3, 0))"
                " e:AddUIAction(CLEUIActionProgress:new(0, 50, 0))"
                " e:AddUIAction(CLEUIActionRotation:new(1, 370, 0))"
                " e:AddUIAction(CLEUIActionShowHide:new(5, 0))"
                " e:ProcessUIActions()"),
            "");
  EXPECT_EQ(Eval("e:IsVisible()"), "nil") << "hidden on its first update";
  // The element has no picture to scale, so its size stays 32 by 32 even though the scale action
  // lasts no time at all.
  EXPECT_EQ(Eval("e:SizeX() .. ' ' .. e:SizeY()"), "32 32");
  Advance(1);
  ASSERT_EQ(Run("e:ProcessUIActions()"), "");
  // The rotation ends at its target of 370 degrees, which reads back as 370 - 360 = 10.
  EXPECT_EQ(Eval("string.format('%.3f', e:Rotation())"), "10.000");
}

}  // namespace
