// The screen: its element list, the UI mouse and the OS cursor, clicks, drags and hover, the
// script queries and dialog text, and handlers that delete what is being walked.
#include <gtest/gtest.h>

#include <string>

#include "core/GlobalTimer.h"
#include "ui/LEUserInterfaceText.h"
#include "ui/UserInterfaceFixture.h"

namespace {

using test_support::UserInterfaceFixture;

// Each test builds screens and elements, drives them through the calls that window messages and
// scripts would make, then checks fields and the recorded log. TakeLog and TakeLines hand over
// what has been collected and start afresh, so a bare call to either throws away the noise of the
// setup before the step under test.
class UserInterfaceScreenTest : public UserInterfaceFixture {
 protected:
  // The OS cursor in client pixels of the test window.
  void ClientCursor(int* x, int* y) {
    // The helper returns void because ASSERT_TRUE needs that. A failed assertion leaves only this
    // helper and does not write x and y, so callers set them to 0 first.
    int screenX = 0;
    int screenY = 0;
    ASSERT_TRUE(Sys_GetCursorPos(&screenX, &screenY));
    // The client point (0, 0) is turned into screen coordinates in place. Subtracting it from the
    // cursor's screen position gives client pixels wherever the window stands.
    int originX = 0;
    int originY = 0;
    ASSERT_TRUE(Sys_ClientToScreen(Window, &originX, &originY));
    *x = screenX - originX;
    *y = screenY - originY;
  }

  // Uses up all collected lines, even when an early one matches. Call it once, right after the
  // action it checks, because a second call sees only newer lines.
  bool HasLine(int kind, const std::string& part) {
    for (const auto& line : TakeLines()) {
      if (line.first == kind && line.second.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(UserInterfaceScreenTest, MouseOffAnswersFalseEverywhere) {
  CLEUserInterfaceScreen screen;
  CLEUserInterfaceElement element(0, 0, 1024, 768);
  screen.Add(&element);
  // The element covers the point (10, 10), so false here comes from the mouse being off and not
  // from a miss.
  EXPECT_FALSE(screen.OnMouseMove(0, 10, 10));
  EXPECT_FALSE(screen.OnLButtonDown(0, 10, 10));
  EXPECT_FALSE(screen.OnLButtonUp(0, 10, 10));
  EXPECT_FALSE(screen.OnLButtonDblClk(0, 10, 10));
  EXPECT_FALSE(screen.OnRButtonDown(0, 10, 10));
  EXPECT_FALSE(screen.OnRButtonUp(0, 10, 10));
  EXPECT_EQ(screen.PressedElement, nullptr);
  // The cursor starts at the middle of the 1024 by 768 interface area, and the calls above must
  // not have moved it.
  EXPECT_EQ(screen.Cursor.x, 512);
  EXPECT_EQ(screen.Cursor.y, 384);
}

TEST_F(UserInterfaceScreenTest, MouseLimitClampsTwoUnitsInsideAndMovesTheOsCursor) {
  // A client size other than 1024 by 768 makes the scaling between interface units and client
  // pixels visible in the results.
  ClientWidth = 800;
  ClientHeight = 600;
  CLEUserInterfaceScreen screen;
  screen.EnableMouse(true);
  // The cursor at (512, 384) lies beyond both upper limits, so each coordinate becomes 200 - 2 =
  // 198.
  screen.SetMouseLimit(100, 100, 200, 200);
  EXPECT_EQ(screen.Cursor.x, 198);
  EXPECT_EQ(screen.Cursor.y, 198);
  int x = 0;
  int y = 0;
  ClientCursor(&x, &y);
  // 198 * 800 / 1024 is 154.69, cut to 154. The height has the same ratio, so y is 154 too.
  EXPECT_EQ(x, int(198 * 800 / 1024.0));
  EXPECT_EQ(y, int(198 * 600 / 768.0));

  // Below the limits it goes two units inside the lower edges.
  screen.SetMouseLimit(300, 250, 400, 400);
  EXPECT_EQ(screen.Cursor.x, 302);
  EXPECT_EQ(screen.Cursor.y, 252);

  // A window message moves the cursor by the client size.
  screen.SetMouseLimit(0, 0, 1024, 768);
  // The message carries client pixels: 400 * 1024 / 800 = 512 and 300 * 768 / 600 = 384.
  EXPECT_TRUE(screen.OnMouseMove(0, 400, 300));
  EXPECT_EQ(screen.Cursor.x, 512);
  EXPECT_EQ(screen.Cursor.y, 384);
  // A client area of no size leaves it where it is.
  ClientWidth = 0;
  // The move is still answered with true since the mouse is on. Only the width is zero here, yet
  // neither coordinate changes.
  EXPECT_TRUE(screen.OnMouseMove(0, 100, 100));
  EXPECT_EQ(screen.Cursor.x, 512);
  EXPECT_EQ(screen.Cursor.y, 384);
}

TEST_F(UserInterfaceScreenTest, EnablingRemembersTheOsCursorAndDisablingPutsItBack) {
  CLEUserInterfaceScreen screen;
  // This has to come before EnableMouse(true), which is the moment the position is remembered. The
  // values are screen coordinates.
  ASSERT_TRUE(Sys_SetCursorPos(37, 41));
  screen.EnableMouse(true);
  int x = 0;
  int y = 0;
  ClientCursor(&x, &y);
  EXPECT_EQ(x, 512);
  EXPECT_EQ(y, 384);
  screen.EnableMouse(false);
  // Read in screen coordinates, not through ClientCursor, because that is how the position was set
  // before enabling.
  ASSERT_TRUE(Sys_GetCursorPos(&x, &y));
  EXPECT_EQ(x, 37);
  EXPECT_EQ(y, 41);
}

TEST_F(UserInterfaceScreenTest, ClickDragAndDropRaiseTheirEventsOnce) {
  CLEUserInterfaceScreen screen;
  CLEUserInterfaceElement source(100, 100, 100, 100);
  CLEUserInterfaceElement target(400, 100, 100, 100);
  Name("source", &source);
  Name("target", &target);
  screen.Add(&source);
  screen.Add(&target);
  screen.EnableMouse(true);
  TakeLog();

  // Buttons act where the last movement left the cursor.
  EXPECT_TRUE(screen.OnMouseMove(0, 130, 150));
  EXPECT_EQ(TakeLog(), "source:OnGetFocus ");
  // The message says (0, 0), but source is clicked because the cursor is still at (130, 150). Less
  // the element's corner at (100, 100), that gives the relative point (30, 50).
  EXPECT_TRUE(screen.OnLButtonDown(0, 0, 0));
  EXPECT_EQ(TakeLog(), "source:OnLClick ");
  EXPECT_EQ(screen.PressedElement, &source);
  EXPECT_EQ(source.relativeCursorPosition.x, 30);
  EXPECT_EQ(source.relativeCursorPosition.y, 50);

  // The first movement with the button held begins the drag. At x = 140 the cursor is still inside
  // source, so no focus event comes with it.
  EXPECT_TRUE(screen.OnMouseMove(0, 140, 150));
  EXPECT_EQ(TakeLog(), "source:OnBeginDrag ");
  EXPECT_EQ(screen.DragMode, 1);
  // Focus keeps following the cursor during a drag: 450 lies in target's span of 400 to 500.
  // OnBeginDrag is not raised again.
  EXPECT_TRUE(screen.OnMouseMove(0, 450, 150));
  EXPECT_EQ(TakeLog(), "source:OnLooseFocus target:OnGetFocus ");

  // This handler also notes its argument, so the log shows which element the drop landed on. Run
  // returns an empty string when the script ran without error.
  ASSERT_EQ(Run("function source:OnEndDrag(on) Note(self, 'OnEndDrag(' .. (on and on.name or "
                "'nil') .. ')') end"),
            "");
  EXPECT_TRUE(screen.OnLButtonUp(0, 450, 150));
  EXPECT_EQ(TakeLog(), "source:OnEndDrag(target) ");
  EXPECT_EQ(screen.PressedElement, nullptr);
  EXPECT_EQ(screen.DragMode, 0);
  EXPECT_EQ(screen.LeftDown, 0);

  // A double click goes to the hovered element and leaves the pressed one.
  EXPECT_TRUE(screen.OnLButtonDown(0, 450, 150));
  TakeLog();
  EXPECT_TRUE(screen.OnLButtonDblClk(0, 450, 150));
  EXPECT_EQ(TakeLog(), "target:OnLDblClick ");
  EXPECT_EQ(screen.PressedElement, &target);
}

TEST_F(UserInterfaceScreenTest, UnansweredClicksBubbleWithTheShiftedPoint) {
  CLEUserInterfaceScreen screen;
  CLEUserInterfaceElement outer(100, 100, 400, 400);
  CLEUserInterfaceElement inner(50, 60, 100, 100);
  Name("outer", &outer);
  Name("inner", &inner);
  outer.AddChild(&inner);
  screen.Add(&outer);
  screen.EnableMouse(true);
  TakeLog();

  // inner's corner is at (100 + 50, 100 + 60) = (150, 160) on the screen. The cursor is therefore
  // at (10, 10) within inner, and adding inner's offset gives (60, 70) within outer.
  EXPECT_TRUE(screen.OnMouseMove(0, 160, 170));
  EXPECT_EQ(TakeLog(), "inner:OnGetFocus ");
  EXPECT_TRUE(screen.OnRButtonDown(0, 160, 170));
  EXPECT_EQ(TakeLog(), "inner:OnRClick outer:OnRClick ");
  EXPECT_EQ(inner.relativeCursorPosition.x, 10);
  EXPECT_EQ(inner.relativeCursorPosition.y, 10);
  EXPECT_EQ(outer.relativeCursorPosition.x, 60);
  EXPECT_EQ(outer.relativeCursorPosition.y, 70);
  EXPECT_EQ(outer.GetWindowUnderCursor(false), &inner);

  // Answering true through ReturnBool stops the bubbling, so outer no longer hears of the click.
  ASSERT_EQ(Run("function inner:OnRClick() Note(self, 'OnRClick') self:ReturnBool(true) end"), "");
  EXPECT_TRUE(screen.OnRButtonDown(0, 160, 170));
  EXPECT_EQ(TakeLog(), "inner:OnRClick ");
}

TEST_F(UserInterfaceScreenTest, HoverSkipsElementsThatTakeNoFocusButNotTheirChildren) {
  CLEUserInterfaceScreen screen;
  CLEUserInterfaceElement panel(100, 100, 400, 400);
  CLEUserInterfaceElement button(10, 10, 50, 50);
  CLEUserInterfaceElement below(0, 0, 1024, 768);
  panel.SetFocusable(false);
  panel.AddChild(&button);
  // Order matters: panel is added after below and so is tried first. Otherwise below, which covers
  // the whole area, would win at every point.
  screen.Add(&below);
  screen.Add(&panel);
  screen.EnableMouse(true);

  screen.SetCursorPosition(120, 120);
  EXPECT_EQ(screen.HoveredElement, &button);
  EXPECT_TRUE(button.Hovered);
  screen.SetCursorPosition(300, 300);  // the panel alone: the element below it
  EXPECT_EQ(screen.HoveredElement, &below);
  EXPECT_FALSE(button.Hovered);
  panel.Hide();
  // A hidden panel takes its children out of the hit test as well, although button itself was
  // never hidden.
  screen.SetCursorPosition(120, 120);
  EXPECT_EQ(screen.HoveredElement, &below);
  EXPECT_EQ(panel.HitTest(CVector2(120, 120), true), nullptr);
  panel.Show();
  // Called directly with true, HitTest returns the panel itself even though it takes no focus.
  // Hovering passed over it at this same point.
  EXPECT_EQ(panel.HitTest(CVector2(300, 300), true), &panel);
  // Edges count as inside.
  EXPECT_EQ(panel.HitTest(CVector2(500, 500), true), &panel);
  // The right edge is 100 + 400 = 500, so 500 is inside and 500.5 is outside.
  EXPECT_EQ(panel.HitTest(CVector2(500.5f, 500), true), nullptr);
}

TEST_F(UserInterfaceScreenTest, QueriesAnswerTrueOnlyWhenTheHandlerSaysSo) {
  CLEUserInterfaceScreen screen;
  Name("screen", &screen);
  // With no handler that answers, each query is false, but its event is still raised, as the log
  // shows.
  EXPECT_FALSE(screen.ProcessInput());
  EXPECT_FALSE(screen.IsStandardInputDisabled());
  EXPECT_FALSE(screen.IsFadingComplete());
  EXPECT_EQ(TakeLog(), "screen:OnProcessInput screen:IsStandardInputDisabled "
                       "screen:IsFadingComplete ");
  // One handler answers with true and the other with the number 1. Both count as a yes.
  ASSERT_EQ(Run("function screen:OnProcessInput() self:ReturnBool(true) end"
                " function screen:IsFadingComplete() self:ReturnBool(1) end"),
            "");
  EXPECT_TRUE(screen.ProcessInput());
  EXPECT_TRUE(screen.IsFadingComplete());
  // The answer is cleared before each query.
  EXPECT_FALSE(screen.IsStandardInputDisabled());
  // A broken handler counts as false.
  ASSERT_EQ(Run("function screen:OnProcessInput() error('broken') end"), "");
  EXPECT_FALSE(screen.ProcessInput());
}

TEST_F(UserInterfaceScreenTest, DialogTextLivesOnlyThroughItsEvent) {
  CLEUserInterfaceScreen screen;
  CLEUserInterfaceText line;
  Name("screen", &screen);
  Hand("line", &line, "CLEUserInterfaceText");
  // The two pointers become upvalues 1 and 2 of the closure in the order they are pushed, and
  // lua_pushcclosure pops them. The lambda must capture nothing to serve as a lua_CFunction, so
  // this is how it reaches the screen and the text.
  lua_pushlightuserdata(gLua.State, &screen);
  lua_pushlightuserdata(gLua.State, &line);
  lua_pushcclosure(
      gLua.State,
      [](lua_State* L) {
        // The casts must name the exact types that were pushed, since light userdata carries only
        // an untyped address.
        auto* s = static_cast<CLEUserInterfaceScreen*>(lua_touserdata(L, lua_upvalueindex(1)));
        auto* t = static_cast<CLEUserInterfaceText*>(lua_touserdata(L, lua_upvalueindex(2)));
        s->AppendSpeakerName(t);
        s->AppendDialogText(t);
        return 0;
      },
      2);
  lua_setglobal(gLua.State, "AppendBoth");
  ASSERT_EQ(Run("function screen:OnSetDialogText() Note(self, 'OnSetDialogText') AppendBoth() "
                "end"),
            "");
  // With neither name nor text the event is still raised, and both append calls must cope with
  // null and add nothing.
  screen.OnSetDialogText(nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(TakeLog(), "screen:OnSetDialogText ");
  EXPECT_TRUE(line.Text.empty());

  // The handler appends the name first and the text second, giving "Mira" followed by ": to the
  // gate". Afterwards the screen holds null for both, so it keeps no pointer to the caller's
  // strings.
  screen.OnSetDialogText(nullptr, u"Mira", u": to the gate", 1);
  EXPECT_EQ(line.Text, u"Mira: to the gate");
  EXPECT_EQ(screen.SpeakerName, nullptr);
  EXPECT_EQ(screen.DialogText, nullptr);
  // Outside the event there is nothing to append.
  screen.AppendDialogText(&line);
  EXPECT_EQ(line.Text, u"Mira: to the gate");
}

TEST_F(UserInterfaceScreenTest, AnElementSitsInOneListAndNeverBelowItself) {
  CLEUserInterfaceScreen first;
  CLEUserInterfaceScreen second;
  CLEUserInterfaceElement a;
  CLEUserInterfaceElement b;
  CLEUserInterfaceElement c;
  first.Add(&a);
  // Adding to a second screen takes the element out of the first. The same holds below for moves
  // between parents and from a parent back to a screen.
  second.Add(&a);
  EXPECT_EQ(first.GetElementCount(), 0);
  ASSERT_EQ(second.GetElementCount(), 1);
  EXPECT_EQ(a.GetScreen(), &second);

  b.AddChild(&a);
  EXPECT_EQ(second.GetElementCount(), 0);
  EXPECT_EQ(a.GetParent(), &b);
  c.AddChild(&a);
  EXPECT_EQ(b.GetElementCount(), 0);
  EXPECT_EQ(c.GetElementCount(), 1);
  first.Add(&a);
  EXPECT_EQ(c.GetElementCount(), 0);
  EXPECT_EQ(a.GetParent(), nullptr);

  // a -> b -> c, then c may take neither b nor itself.
  a.AddChild(&b);
  b.AddChild(&c);
  EXPECT_EQ(c.GetScreen(), &first);
  TakeLines();
  // a is already above c, so accepting it would close a loop in the tree. The call is refused with
  // a logged line and changes nothing.
  c.AddChild(&a);
  EXPECT_TRUE(HasLine(1, "AddChild"));
  c.InsertChild(&c, 0);
  EXPECT_TRUE(HasLine(1, "InsertChild"));
  EXPECT_EQ(c.GetElementCount(), 0);
  EXPECT_EQ(a.GetParent(), nullptr);
  EXPECT_EQ(first.GetElementByIndex(0), &a);

  // Indexes outside the list are refused and leave the element where it was.
  first.Insert(&c, 2);
  EXPECT_TRUE(HasLine(1, "Insert"));
  EXPECT_EQ(c.GetParent(), &b);
  b.InsertChild(&c, -1);
  EXPECT_EQ(b.GetElementByIndex(0), &c);
  EXPECT_EQ(b.GetElementByIndex(1), nullptr);
  EXPECT_EQ(first.GetElementByIndex(-1), nullptr);
  first.Insert(&c, 0);
  EXPECT_EQ(first.GetElementByIndex(0), &c);
  EXPECT_EQ(first.GetElementByIndex(1), &a);
  // Re-inserting at the end of its own list keeps it there.
  first.Insert(&c, 2);
  EXPECT_EQ(first.GetElementByIndex(1), &c);

  first.LoadMouseCursor(8, "cursor.tga");
  EXPECT_TRUE(HasLine(1, "LoadMouseCursor"));
  first.RemoveMouseCursor(-1);
  EXPECT_TRUE(HasLine(1, "RemoveMouseCursor"));
}

TEST_F(UserInterfaceScreenTest, TheListGrowsByItsTwoRules) {
  CLEUserInterfaceScreen screen;
  CLEUserInterfaceElement elements[16];
  // Appending grows once the list is more than 0.9 full: at the sixteenth of 16.
  for (CLEUserInterfaceElement& element : elements) screen.Add(&element);
  EXPECT_EQ(screen.Elements.capacity, 32);
  // Inserting grows only when full.
  CLEUserInterfaceScreen other;
  // Each element goes in at the front, so the last one ends up at index 0. Every insert also takes
  // the element out of screen, which is left empty.
  for (CLEUserInterfaceElement& element : elements) other.Insert(&element, 0);
  EXPECT_EQ(other.Elements.capacity, 16);
  EXPECT_EQ(other.GetElementByIndex(0), &elements[15]);
  EXPECT_EQ(screen.GetElementCount(), 0);
}

TEST_F(UserInterfaceScreenTest, HandlersMayDeleteWhatTheyAreCalledOn) {
  // These objects are made on the heap through Make because the scripts below delete them. The
  // screen must not touch an element after its handler has deleted it.
  auto* screen = Make<CLEUserInterfaceScreen>();
  auto* parent = Make<CLEUserInterfaceElement>(100, 100, 400, 400);
  auto* child = Make<CLEUserInterfaceElement>(10, 10, 100, 100);
  Name("screen", screen);
  Name("parent", parent);
  Name("child", child);
  parent->AddChild(child);
  screen->Add(parent);
  screen->EnableMouse(true);

  // The hovered element deletes itself as it is clicked: nothing is pressed.
  ASSERT_EQ(Run("function child:OnLClick() DeleteElement(self) end"), "");
  screen->OnMouseMove(0, 120, 120);
  screen->OnLButtonDown(0, 120, 120);
  EXPECT_EQ(screen->PressedElement, nullptr);
  EXPECT_EQ(screen->HoveredElement, nullptr);
  EXPECT_EQ(parent->GetElementCount(), 0);

  // The parent deletes itself while a click bubbles up from its new child.
  child = Make<CLEUserInterfaceElement>(10, 10, 100, 100);
  Name("child", child);
  parent->AddChild(child);
  // The empty delete handler keeps child alive when its parent's content is deleted. Without it,
  // reading child's parent below would use a freed object.
  ASSERT_EQ(Run("function child:OnLClick() DeleteElement(parent) end"
                " function child:delete() end"),
            "");
  // The hover was cleared with the old child, so the cursor has to move again before a click can
  // find the new one.
  screen->OnMouseMove(0, 120, 120);
  screen->OnLButtonDown(0, 120, 120);
  EXPECT_EQ(screen->GetElementCount(), 0);
  EXPECT_EQ(child->GetParent(), nullptr);  // the parent let it go before its script delete

  // The pressed element deletes itself as its drag begins, then the screen goes in a query.
  screen->Add(child);
  ASSERT_EQ(Run("function child:OnLClick() end"
                " function child:OnBeginDrag() DeleteElement(self) end"),
            "");
  screen->OnMouseMove(0, 20, 20);
  screen->OnLButtonDown(0, 20, 20);
  EXPECT_EQ(screen->PressedElement, child);
  // This movement starts the drag, whose handler deletes the very element the screen holds as
  // pressed. The pointer must be null afterwards.
  screen->OnMouseMove(0, 25, 25);
  EXPECT_EQ(screen->PressedElement, nullptr);
  EXPECT_EQ(screen->GetElementCount(), 0);

  ASSERT_EQ(Run("function screen:OnProcessInput() DeleteElement(self) end"), "");
  EXPECT_FALSE(screen->ProcessInput());
  // The screen is gone by now, so its address is only compared and no member is read.
  EXPECT_EQ(DestroyedScreen, screen);

  // A screen deleted from an element's click, and from inside its own drawing.
  screen = Make<CLEUserInterfaceScreen>();
  child = Make<CLEUserInterfaceElement>(0, 0, 100, 100);
  Name("screen", screen);
  Name("child", child);
  screen->Add(child);
  screen->EnableMouse(true);
  ASSERT_EQ(Run("function child:OnLClick() DeleteElement(screen) end"), "");
  screen->OnMouseMove(0, 20, 20);
  screen->OnLButtonDown(0, 20, 20);
  EXPECT_EQ(DestroyedScreen, screen);
  // Its content went through the script delete.
  EXPECT_FALSE(IsMadeAndAlive(child));
}

TEST_F(UserInterfaceScreenTest, DeleteContentAsksScriptsToDeleteEachElement) {
  CLEUserInterfaceScreen screen;
  auto* a = Make<CLEUserInterfaceElement>();
  auto* b = Make<CLEUserInterfaceElement>();
  auto* kept = Make<CLEUserInterfaceElement>();
  Name("a", a);
  Name("b", b);
  Name("kept", kept);
  // kept sits below a, which shows that deletion reaches nested elements and not just the screen's
  // own list.
  a->AddChild(kept);
  screen.Add(a);
  screen.Add(b);
  // This handler only notes the call and deletes nothing, so kept survives and must come out
  // detached from both parent and screen.
  ASSERT_EQ(Run("function kept:delete() Note(self, 'delete') end"), "");
  // The stamp is read while kept is surely alive. The later ASSERT_TRUE checks address and stamp
  // together before kept is used again.
  const uint64_t keptStamp = kept->GetLifeStamp();
  screen.DeleteContent();
  EXPECT_EQ(screen.GetElementCount(), 0);
  EXPECT_EQ(TakeLog(), "kept:delete ");
  ASSERT_TRUE(CLuaElement::IsAlive(kept, keptStamp));
  EXPECT_EQ(kept->GetParent(), nullptr);
  EXPECT_EQ(kept->GetScreen(), nullptr);
  EXPECT_FALSE(IsMadeAndAlive(a));
  EXPECT_FALSE(IsMadeAndAlive(b));
}

TEST_F(UserInterfaceScreenTest, DataSourcesFollowTheirSourcesLife) {
  CLEUserInterfaceElement reader;
  auto* source = new CLEUserInterfaceElement;
  reader.SetDataSource(source, UI_DATA_MULTIPLY_ALPHA, 0);
  reader.SetDataSource(source, UI_DATA_COPY_COLOR, 1);
  reader.SetDataSource(source, UI_DATA_COPY_COLOR, 4);  // no such slot
  // Two slots read from the same source, but the reader is listed once among its observers. Slot 4
  // is refused and adds nothing.
  EXPECT_EQ(source->Observers.count, 1);
  EXPECT_EQ(reader.SourceKinds[1], UI_DATA_COPY_COLOR);
  // Deleting the source must clear each slot that pointed at it, or the reader would go on reading
  // freed memory.
  delete source;
  EXPECT_EQ(reader.Sources[0], nullptr);
  EXPECT_EQ(reader.SourceKinds[0], UI_DATA_NONE);
  EXPECT_EQ(reader.SourceKinds[1], UI_DATA_NONE);

  // A reader that dies first leaves its source's observers.
  CLEUserInterfaceElement kept;
  auto* gone = new CLEUserInterfaceElement;
  gone->SetDataSource(&kept, UI_DATA_COPY_ALPHA);
  EXPECT_EQ(kept.Observers.count, 1);
  delete gone;
  EXPECT_EQ(kept.Observers.count, 0);
}

TEST_F(UserInterfaceScreenTest, ElementsTakeTheClockOfTheirScreensPauseAwareness) {
  // Two different times make it possible to tell from a result which clock an element uses.
  const CGameTime game(100);
  const CGameTime universal(200);
  CLEUserInterfaceScreen::Host.GameTime = &game;
  CLEUserInterfaceScreen::Host.UniversalTime = &universal;
  CLEUserInterfaceScreen screen;
  CLEUserInterfaceElement parent;
  CLEUserInterfaceElement child;
  parent.AddChild(&child);
  // Without a screen the game clock is the default, since elements start out pause aware.
  EXPECT_EQ(child.GetTimeSource(), game);
  screen.PauseAware(false, false);
  // Adding passes the screen's setting down through parent to child, so both change to the
  // universal clock.
  screen.Add(&parent);
  EXPECT_EQ(child.GetTimeSource(), universal);
  // The second argument decides whether elements already inside follow. Here it is true and child
  // changes; below, parent passes false and child keeps the game clock.
  screen.PauseAware(true, true);
  EXPECT_EQ(child.GetTimeSource(), game);
  // A child added later follows its new parent.
  CLEUserInterfaceElement late;
  parent.PauseAware(false, false);
  parent.AddChild(&late);
  EXPECT_EQ(late.GetTimeSource(), universal);
  EXPECT_EQ(child.GetTimeSource(), game);
}

TEST_F(UserInterfaceScreenTest, SizesRoundDownOnlyThroughTheSetter) {
  CLEUserInterfaceElement element;
  EXPECT_EQ(element.SizeX(), 32);
  // The setter cuts 10.7 to 10 and 20.2 to 20, while the constructor below keeps the fractions of
  // both size and position.
  element.SetSize(10.7f, 20.2f);
  EXPECT_EQ(element.SizeX(), 10);
  EXPECT_EQ(element.SizeY(), 20);
  CLEUserInterfaceElement made(1.5f, 2.5f, 10.7f, 20.2f);
  EXPECT_FLOAT_EQ(made.SizeX(), 10.7f);
  EXPECT_FLOAT_EQ(made.GetPosition().x, 1.5f);
  EXPECT_STREQ(made.GetTag(), "CLEUserInterfaceElement");
}

}  // namespace
